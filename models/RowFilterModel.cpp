/*
 * Filters a source model's rows by conditions and keeps later additions in view. Setting the
 * conditions or the root makes the base proxy ask filterAcceptsRow() again, which tests the
 * conditions through passes(), and that ranks values through order(). rowsAdded() marks new rows
 * in `added_`, which filterAcceptsRow() looks at before the conditions. The source must be set
 * before the root, since setting a source clears the root.
 */
#include "models/RowFilterModel.h"

#include "models/ModelFind.h"

#include <QPartialOrdering>

namespace kardovia {

namespace {

// Zero and a non-null text of no characters count as values, not as empty cells.
bool isEmptyCell(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// How `cell` stands against `value`; a text is converted to the other's type when the two are
// not ordered as they are ("424" against 300).
QPartialOrdering order(const QVariant& cell, const QVariant& value)
{
    const QPartialOrdering direct = QVariant::compare(cell, value);
    if (direct != QPartialOrdering::Unordered || cell.metaType() == value.metaType()) {
        return direct;
    }
    const auto converted = [](const QVariant& text, QMetaType type) {
        QVariant copy = text;
        return copy.convert(type) ? copy : QVariant();
    };
    // The text "424" becomes the number 424, which is Greater than 300; "abc" does not convert, so
    // the pair stays Unordered.
    if (cell.typeId() == QMetaType::QString) {
        if (const QVariant typed = converted(cell, value.metaType()); typed.isValid()) {
            return QVariant::compare(typed, value);
        }
    } else if (value.typeId() == QMetaType::QString) {
        if (const QVariant typed = converted(value, cell.metaType()); typed.isValid()) {
            return QVariant::compare(cell, typed);
        }
    }
    return QPartialOrdering::Unordered;
}

} // namespace

RowFilterModel::RowFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // The filter chooses when it is set: an edited record stays where it is.
    setDynamicSortFilter(false);
}

RowFilterModel::~RowFilterModel() = default;

void RowFilterModel::setSourceModel(QAbstractItemModel* source)
{
    for (const QMetaObject::Connection& connection : std::as_const(sourceConnections_)) {
        disconnect(connection);
    }
    sourceConnections_.clear();
    added_.clear();
    root_ = QPersistentModelIndex();
    // Connected before the proxy's own handlers, so that a row added is known as added by the
    // time the proxy asks whether it passes.
    if (source != nullptr) {
        // A reset leaves the marks pointing at no row, so they are dropped.
        sourceConnections_ << connect(source, &QAbstractItemModel::rowsInserted, this, &RowFilterModel::rowsAdded)
                           << connect(source, &QAbstractItemModel::modelReset, this, [this] { added_.clear(); });
    }
    QSortFilterProxyModel::setSourceModel(source);
}

void RowFilterModel::setSourceRoot(const QModelIndex& root)
{
    root_ = root;
    invalidateFilter();
}

QModelIndex RowFilterModel::sourceRoot() const
{
    return root_;
}

void RowFilterModel::setConditions(const QList<FieldCondition>& conditions)
{
    conditions_ = conditions;
    // The marks go before the filter runs, or rows added earlier would pass the new conditions
    // untested.
    added_.clear();
    invalidateFilter();
}

QList<FieldCondition> RowFilterModel::conditions() const
{
    return conditions_;
}

bool RowFilterModel::passes(const QVariant& value, const FieldCondition& condition)
{
    using Comparison = FieldCondition::Comparison;
    const bool emptyCell = isEmptyCell(value);
    if (isEmptyCell(condition.value)) {
        switch (condition.comparison) {
        case Comparison::Equal: return emptyCell;
        case Comparison::NotEqual: return !emptyCell;
        default: return false;
        }
    }
    // The condition's value is not null from here on, and an empty cell fails even NotEqual, as
    // NULL does in SQL.
    if (emptyCell) {
        return false;
    }
    if (condition.comparison == Comparison::Contains) {
        // Ё and Е stay distinct here, as the folding flag is false.
        return foldedForFind(value.toString(), false).contains(foldedForFind(condition.value.toString(), false));
    }
    // An Unordered pair passes no comparison: NotEqual asks for Less or Greater, so "abc" against
    // 300 fails it too.
    const QPartialOrdering ordering = order(value, condition.value);
    switch (condition.comparison) {
    case Comparison::Equal: return ordering == QPartialOrdering::Equivalent;
    case Comparison::NotEqual: return ordering == QPartialOrdering::Less || ordering == QPartialOrdering::Greater;
    case Comparison::Less: return ordering == QPartialOrdering::Less;
    case Comparison::LessOrEqual: return ordering == QPartialOrdering::Less || ordering == QPartialOrdering::Equivalent;
    case Comparison::Greater: return ordering == QPartialOrdering::Greater;
    case Comparison::GreaterOrEqual:
        return ordering == QPartialOrdering::Greater || ordering == QPartialOrdering::Equivalent;
    case Comparison::Contains: break;
    }
    return false;
}

bool RowFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Rows under other parents must pass, the root's own row and its ancestors among them, or the
    // rows below the root would vanish too.
    if (conditions_.isEmpty() || sourceParent != QModelIndex(root_)) {
        return true;
    }
    const QAbstractItemModel* source = sourceModel();
    // Column 0 stands for the whole row, as it does in rowsAdded(); the two must agree for the
    // lookup to succeed.
    const QModelIndex first = source->index(sourceRow, 0, sourceParent);
    if (added_.contains(QPersistentModelIndex(first))) {
        return true;
    }
    const int columns = source->columnCount(sourceParent);
    for (const FieldCondition& condition : conditions_) {
        // A condition on a column the source lacks fails, so under the root it leaves just the
        // added rows.
        if (condition.column < 0 || condition.column >= columns ||
            !passes(source->index(sourceRow, condition.column, sourceParent).data(Qt::EditRole), condition)) {
            return false;
        }
    }
    return true;
}

// Without conditions nothing needs a mark, as the rows pass anyway. Persistent indexes keep a mark
// on its row when rows are inserted or removed above it.
void RowFilterModel::rowsAdded(const QModelIndex& parent, int first, int last)
{
    if (conditions_.isEmpty() || parent != QModelIndex(root_)) {
        return;
    }
    for (int row = first; row <= last; ++row) {
        added_ << QPersistentModelIndex(sourceModel()->index(row, 0, parent));
    }
}

} // namespace kardovia
