#include "ui/RecordTableModel.h"

#include "store/RecordTable.h"
#include "store/TableObserver.h"
#include "ui/QtText.h"

#include <QCoreApplication>

namespace kardovia {

// The model's side of the table's announcements. The table changes first and announces
// afterwards, so the model keeps its own counts, changed between the begin and end signals,
// and answers for the rows as they stood before a removal until the removal is announced.
class RecordTableModelPrivate : public TableObserver {
  public:
    explicit RecordTableModelPrivate(RecordTableModel& model)
        : q(model), rows(sharedTable().nRecords), columns(sharedTable().nFields)
    {
        addTableObserver(*this);
    }

    ~RecordTableModelPrivate() override { removeTableObserver(*this); }

    RecordTableModelPrivate(const RecordTableModelPrivate&) = delete;
    RecordTableModelPrivate& operator=(const RecordTableModelPrivate&) = delete;

    void tableChanged(const TableChange& change) override
    {
        announcing = true;
        switch (change.kind) {
        case TableChange::Kind::RecordsInserted:
            q.beginInsertRows({}, change.first - 1, change.last - 1);
            rows += change.last - change.first + 1;
            q.endInsertRows();
            break;
        case TableChange::Kind::RecordsRemoved:
            removedFrom = change.first - 1;
            removedCount = change.last - change.first + 1;
            q.beginRemoveRows({}, change.first - 1, change.last - 1);
            rows -= removedCount;
            removedCount = 0;
            q.endRemoveRows();
            break;
        case TableChange::Kind::CellsChanged:
            Q_EMIT q.dataChanged(q.index(change.first - 1, change.firstField - 1),
                                 q.index(change.last - 1, change.lastField - 1));
            break;
        case TableChange::Kind::Reset: {
            // The shape the reset made: changes made since then are still to come.
            const TableShape shape = announcedShape();
            q.beginResetModel();
            rows = shape.records;
            columns = shape.fields;
            q.endResetModel();
            break;
        }
        }
        announcing = false;
    }

    // The record shown in `row`, or 0 for none.
    [[nodiscard]] int recordOf(int row) const
    {
        if (row < 0 || row >= rows) {
            return 0;
        }
        if (removedCount > 0 && row >= removedFrom) {
            // The rows of a pending removal are gone from the table already.
            return row < removedFrom + removedCount ? 0 : row - removedCount + 1;
        }
        return row + 1;
    }

    // The text of the cell at `index`, when the table still holds it.
    [[nodiscard]] bool cell(const QModelIndex& index, int& field, int& record) const
    {
        const RecordTable& table = sharedTable();
        field = index.column() + 1;
        record = recordOf(index.row());
        return index.isValid() && index.model() == &q && record > 0 && record <= table.nRecords && field <= columns &&
               field <= table.nFields;
    }

    RecordTableModel& q;
    int rows = 0;
    int columns = 0;
    bool announcing = false; // a change of the table is being passed on as model signals
    int removedFrom = 0;
    int removedCount = 0;
};

RecordTableModel::RecordTableModel(QObject* parent)
    : QAbstractTableModel(parent), d(std::make_unique<RecordTableModelPrivate>(*this))
{
}

RecordTableModel::~RecordTableModel() = default;

int RecordTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->rows;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->columns;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const
{
    int field = 0;
    int record = 0;
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !d->cell(index, field, record)) {
        return {};
    }
    return toQString(sharedTable().read(field, record));
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Horizontal) {
        return section < d->columns ? QVariant(QCoreApplication::translate("Kardovia", "Поле %1").arg(section + 1))
                                    : QVariant();
    }
    return section < d->rows ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool RecordTableModel::passingOnChange() const noexcept
{
    return d->announcing;
}

bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    int field = 0;
    int record = 0;
    if (role != Qt::EditRole || !d->cell(index, field, record) || !value.isValid()) {
        return false;
    }
    QVariant text = value;
    if (!text.convert(QMetaType::fromType<QString>())) {
        return false;
    }
    try {
        sharedTable().write(field, record, toU16(text.toString()));
    } catch (...) {
        return false; // without memory for the text the cell keeps its old one
    }
    announceTableChange({TableChange::Kind::CellsChanged, record, record, field, field});
    return true;
}

} // namespace kardovia
