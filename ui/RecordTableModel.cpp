/*
 * Shows the shared table as a Qt item model by shifting between two numberings: model rows and
 * columns count from 0, table records and fields from 1. Reads go straight to the table, so no
 * copy of the cells is held here. Edits go only to the table, whose announcements come back
 * through the observer callbacks and are turned into model signals there. The editing methods
 * therefore emit nothing themselves.
 */
#include "ui/RecordTableModel.h"

#include "control/TableCells_p.h"
#include "ui/QtText_p.h"

#include <kardovia/TableObserver.h>

#include <QCoreApplication>

namespace kardovia {

// The model's side of the table's announcements, which bracket each change as the model's
// begin and end signals do: the model answers from the table itself, as it stands.
class RecordTableModelPrivate : public TableObserver {
  public:
    // Registration lasts exactly as long as this object: the constructor adds the observer and the
    // destructor removes it, so the table keeps no pointer to a destroyed model.
    RecordTableModelPrivate(RecordTableModel& model, TableCells& shown) : q(model), table(shown)
    {
        table.addObserver(*this);
    }

    ~RecordTableModelPrivate() override { table.removeObserver(*this); }

    // A copy would never have been registered, yet its destructor would still call removeObserver.
    RecordTableModelPrivate(const RecordTableModelPrivate&) = delete;
    RecordTableModelPrivate& operator=(const RecordTableModelPrivate&) = delete;

    void tableAboutToChange(const TableChange& change) override
    {
        switch (change.kind) {
        // Both ends are inclusive on either side, so only the base shifts: records 3 to 5 become
        // rows 2 to 4.
        case TableChange::Kind::RecordsInserted: q.beginInsertRows({}, change.first - 1, change.last - 1); break;
        case TableChange::Kind::RecordsRemoved: q.beginRemoveRows({}, change.first - 1, change.last - 1); break;
        // Qt has no begin signal for changed data; dataChanged alone follows once the new text is
        // in place.
        case TableChange::Kind::CellsChanged: break;
        case TableChange::Kind::Reset: q.beginResetModel(); break;
        }
    }

    void tableChanged(const TableChange& change) override
    {
        switch (change.kind) {
        case TableChange::Kind::RecordsInserted: q.endInsertRows(); break;
        case TableChange::Kind::RecordsRemoved: q.endRemoveRows(); break;
        case TableChange::Kind::CellsChanged:
            Q_EMIT q.dataChanged(q.index(change.first - 1, change.firstField - 1),
                                 q.index(change.last - 1, change.lastField - 1));
            break;
        case TableChange::Kind::Reset: q.endResetModel(); break;
        }
    }

    // The cell at `index`, when the table holds it.
    [[nodiscard]] bool cell(const QModelIndex& index, int& field, int& record) const
    {
        // The outputs are filled even when the answer is false, so callers use them only after a
        // true result. Row 2, column 0 gives record 3, field 1. An index of another model, such as
        // a proxy's, is refused even if its numbers fit.
        field = index.column() + 1;
        record = index.row() + 1;
        return index.isValid() && index.model() == &q && record >= 1 && record <= table.recordCount() && field >= 1 &&
               field <= table.fieldCount();
    }

    RecordTableModel& q;
    TableCells& table;
};

RecordTableModel::RecordTableModel(QObject* parent)
    : QAbstractTableModel(parent), d(std::make_unique<RecordTableModelPrivate>(*this, sharedTableCells()))
{
}

// Defined here because unique_ptr needs the complete private class to delete it.
RecordTableModel::~RecordTableModel() = default;

int RecordTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->table.recordCount();
}

int RecordTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->table.fieldCount();
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const
{
    int field = 0;
    int record = 0;
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !d->cell(index, field, record)) {
        return {};
    }
    return toQString(d->table.cell(field, record));
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Horizontal) {
        return section < d->table.fieldCount()
                   ? QVariant(QCoreApplication::translate("Kardovia", "Поле %1").arg(section + 1))
                   : QVariant();
    }
    return section < d->table.recordCount() ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    int field = 0;
    int record = 0;
    if (role != Qt::EditRole || !d->cell(index, field, record) || !value.isValid()) {
        return false;
    }
    // Converted on a copy, as convert() changes the variant in place and `value` is const.
    QVariant text = value;
    if (!text.convert(QMetaType::fromType<QString>())) {
        return false;
    }
    try {
        // The table's announcement raises dataChanged through tableChanged(); emitting it here too
        // would signal the change twice.
        d->table.writeCell(field, record, toU16(text.toString()));
    } catch (...) {
        return false; // without memory for the text the cell keeps its old one
    }
    return true;
}

bool RecordTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row != d->table.recordCount()) {
        return false;
    }
    try {
        return d->table.appendEmptyRecords(count);
    } catch (...) {
        return false; // without memory for the records the table stays as it was
    }
}

bool RecordTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid()) {
        return false;
    }
    try {
        // Only the first row is shifted to a record number, the count stays: row 4 with count 2
        // means records 5 and 6. The table's own answer is passed back.
        return d->table.removeRecords(row + 1, count);
    } catch (...) {
        return false;
    }
}

} // namespace kardovia
