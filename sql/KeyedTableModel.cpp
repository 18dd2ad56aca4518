// A KeyedTableModel's face: the table, filter and order set, select(), and the cells, headers
// and flags the views ask for.
#include "sql/KeyedTableModel_p.h"

#include "sql/DatabaseError.h"
#include "sql/SqlNames_p.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlIndex>

#include <algorithm>

namespace kardovia {

namespace {

// The field of `fields` named `name` exactly as written; one that differs in case alone where
// no field is named so exactly and only one differs so.
int fieldNamed(const QSqlRecord& fields, const QString& name)
{
    int caseless = -1;
    int caselessCount = 0;
    for (int i = 0; i < fields.count(); ++i) {
        if (fields.fieldName(i) == name) {
            return i;
        }
        if (fields.fieldName(i).compare(name, Qt::CaseInsensitive) == 0) {
            caseless = i;
            ++caselessCount;
        }
    }
    // Asked for "id" where the fields are "Id" and "ID", the count is 2 and the answer -1: an
    // ambiguous name is refused, not settled by whichever field came last.
    return caselessCount == 1 ? caseless : -1;
}

} // namespace

KeyedTableModel::KeyedTableModel(QObject* parent, const QSqlDatabase& database)
    : QAbstractTableModel(parent), d(std::make_unique<KeyedTableModelPrivate>(this, database))
{
}

KeyedTableModel::~KeyedTableModel()
{
    // Called here, while the model and d are both still whole, because member destruction starts
    // only after this body ends.
    d->dropCount();
}

void KeyedTableModel::takeBackgroundCount(quint64 selection)
{
    d->takeBackgroundCount(selection);
}

QSqlDatabase KeyedTableModel::database() const
{
    return d->database;
}

// The whole change runs inside one model reset, on failure too, so views never see the old rows
// with the new columns. The rows stay at 0 until select(). The name given is kept even when the
// table is not found, so tableName() still tells what was asked for.
bool KeyedTableModel::setTable(const QString& table, const QString& keyColumn)
{
    beginResetModel();
    // Read by fetchMore(), which puts its work off while this is set.
    d->resetting = true;
    d->dropCount();
    d->positions.clear();
    d->windows.clear();
    d->prepared.clear();
    d->forgetRemembered();
    d->rows = 0;
    d->sql.table = table;
    d->sql.filter.clear();
    d->sql.filterValues.clear();
    // The sort column is an index into the fields of the table shown before and would point at
    // some other column of the new one.
    d->sql.sortColumn = -1;
    d->sql.sortOrder = Qt::AscendingOrder;
    d->sql.key = -1;
    d->headers.clear();
    d->sql.fields.clear();
    d->sql.quotedColumns.clear();
    bool found = false;
    // The name is taken as written and found through bound catalog lookups: no part of it, nor
    // of its columns' names, reaches a statement but quoted.
    try {
        const std::optional<sqlnames::TableName> named = sqlnames::findTable(d->database, table);
        if (!named) {
            d->lastError =
                keyedModelError(QCoreApplication::translate("Kardovia", "В базе данных нет таблицы «%1»").arg(table));
        } else {
            d->sql.fields = sqlnames::tableRecord(d->database, *named);
            if (d->database.driver()->dbmsType() == QSqlDriver::SQLite) {
                // SQLite's computed columns are left out, as its driver's own description does.
                const std::vector<sqlnames::ColumnInfo> columns = sqlnames::tableColumns(d->database, *named);
                for (auto column = columns.rbegin(); column != columns.rend(); ++column) {
                    // The field is looked up by name on each pass, so a removal that shifts the
                    // fields after it does no harm. A generated column that is part of the primary
                    // key stays, as the key lookup below may need it.
                    if (const int field = fieldNamed(d->sql.fields, column->name);
                        column->generated && column->keyPart == 0 && field >= 0) {
                        d->sql.fields.remove(field);
                    }
                }
            }
            QString keyName = keyColumn;
            if (keyName.isEmpty()) {
                // A primary key of several columns leaves keyName empty, which ends in the error
                // for a missing one-column key.
                const QSqlIndex primary = sqlnames::tablePrimaryIndex(d->database, *named);
                if (primary.count() == 1) {
                    keyName = primary.fieldName(0);
                }
            }
            // Taken only after the generated columns are gone, since a removal shifts indexes:
            // with fields a, g, id and g removed, id moves from 2 to 1.
            d->sql.key = keyName.isEmpty() ? -1 : fieldNamed(d->sql.fields, keyName);
            // Tested before the key, because without fields the key is -1 as well and the message
            // would then blame the key.
            if (d->sql.fields.isEmpty()) {
                d->lastError = keyedModelError(
                    QCoreApplication::translate("Kardovia", "В базе данных нет таблицы «%1»").arg(table));
            } else if (d->sql.key < 0) {
                d->lastError = keyedModelError(
                    keyColumn.isEmpty()
                        ? QCoreApplication::translate("Kardovia", "У таблицы «%1» нет первичного ключа из одного "
                                                                  "столбца")
                              .arg(table)
                        : QCoreApplication::translate("Kardovia", "В таблице «%1» нет столбца «%2»")
                              .arg(table, keyColumn));
            } else {
                // Needs the final set of fields. Success is noted only after it returns, so an
                // exception thrown here still counts as a failure.
                d->sql.quoteNames(*d->database.driver(), *named);
                found = true;
            }
        }
    } catch (const DatabaseError& error) {
        d->lastError = error.sqlError().isValid() ? error.sqlError()
                                                  : keyedModelError(QString::fromStdU16String(error.description()));
    }
    // Fields read before a later step failed are dropped, so record() is empty whenever false is
    // returned.
    if (!found) {
        d->sql.fields.clear();
    }
    endResetModel();
    // Lowered only after endResetModel(), because views answer the reset signal from within that
    // call and may call fetchMore() there.
    d->resetting = false;
    return found;
}

QString KeyedTableModel::tableName() const
{
    return d->sql.table;
}

int KeyedTableModel::keyColumn() const
{
    return d->sql.key;
}

QSqlRecord KeyedTableModel::record() const
{
    return d->sql.fields;
}

void KeyedTableModel::setFilter(const QString& condition, const QVariantList& values)
{
    d->sql.filter = condition;
    d->sql.filterValues = values;
}

QString KeyedTableModel::filter() const
{
    return d->sql.filter;
}

QVariantList KeyedTableModel::filterValues() const
{
    return d->sql.filterValues;
}

void KeyedTableModel::setSort(int column, Qt::SortOrder order)
{
    // A column outside the current table becomes -1, which orders by the key alone, still in the
    // order given. The check is against the table set now, so call this after setTable(), which
    // clears the sort anyway.
    d->sql.sortColumn = column >= 0 && column < d->columns() ? column : -1;
    d->sql.sortOrder = order;
}

int KeyedTableModel::sortColumn() const
{
    return d->sql.sortColumn;
}

Qt::SortOrder KeyedTableModel::sortOrder() const
{
    return d->sql.sortOrder;
}

void KeyedTableModel::sort(int column, Qt::SortOrder order)
{
    setSort(column, order);
    // The result has nowhere to go, as QAbstractItemModel::sort() returns nothing; a failure is
    // left in lastError().
    select();
}

// Drops all that was read, then finds the row count in one of two ways: a full count here, or a
// first window read now with the remaining rows counted in the background. On failure the rows
// stay at 0, and the reset is completed on every path.
bool KeyedTableModel::select()
{
    beginResetModel();
    d->resetting = true;
    d->windows.clear();
    // Prepared anew: a connection opened again has lost what the old one prepared.
    d->prepared.clear();
    d->forgetRemembered();
    // A copy of the window size for this selection, so that setWindowSize() called later does not
    // change the size of reads halfway through.
    d->readSize = std::max(d->windowSize, 1);
    d->rows = 0;
    d->dropCount();
    // Raised on each call and before a count starts, so that selections can be told apart by
    // number when a count comes in.
    ++d->selection;
    bool counted = false;
    if (!d->hasTable()) {
        d->lastError = keyedModelError(QCoreApplication::translate("Kardovia", "Таблица не задана"));
    } else if (d->countsInBackground) {
        // The first window now; the rows after it once counted.
        if (std::optional<ReadCells> cells = d->readRows(std::nullopt, Direction::Forward, d->readSize)) {
            // The cells lie in one flat list, row after row: 640 cells at a width of 5 are 128
            // rows.
            const int read = static_cast<int>(cells->cells.size()) / d->width();
            // An empty result adds no window but is still a success, with 0 rows.
            if (read > 0) {
                d->windows.add(0, read, std::move(*cells));
            }
            d->rows = read;
            counted = true;
            // A short read proves the end was reached: 40 rows read of 128 asked for make 40 the
            // final count. A full read of 128 cannot tell whether more follow, so the count is
            // started even if the table ends right there.
            if (read == d->readSize) {
                d->startBackgroundCount();
            }
        }
    } else if (const std::optional<int> rows = d->count()) {
        d->rows = *rows;
        counted = true;
    }
    endResetModel();
    d->resetting = false;
    // Comes last because it looks at the row count and at whether a count is running. It clears
    // the earlier map first, so it is called after a failure too; while a count runs it does no
    // more than that.
    d->startPositionMap();
    return counted;
}

void KeyedTableModel::setCountInBackground(bool background)
{
    d->countsInBackground = background;
}

bool KeyedTableModel::countsInBackground() const
{
    return d->countsInBackground;
}

bool KeyedTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && d->backgroundCount.counting();
}

void KeyedTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid()) {
        return;
    }
    // Finishing the count at once would insert rows in the middle of the reset. The queued call
    // has the model as its context, so Qt discards it if the model is destroyed first.
    if (d->resetting) {
        // A view that fetches as it hears of the reset hears of the rows once it is done.
        QMetaObject::invokeMethod(
            this, [this] { d->finishCount(); }, Qt::QueuedConnection);
        return;
    }
    d->finishCount();
}

void KeyedTableModel::setWindowSize(int rows)
{
    d->windowSize = std::max(rows, 1);
}

int KeyedTableModel::windowSize() const
{
    return d->windowSize;
}

void KeyedTableModel::setWindowLimit(int windows)
{
    d->windows.setLimit(std::max(windows, 1));
}

int KeyedTableModel::windowLimit() const
{
    return d->windows.limit();
}

QVariant KeyedTableModel::keyOf(int row) const
{
    return d->keyAt(row);
}

// Tries the cheapest source first: the remembered row, then the windows held, and only then the
// database. Although const, it may bring in the rows still being counted, and views then hear of
// them during the call.
int KeyedTableModel::rowOf(const QVariant& key) const
{
    if (!d->hasTable() || !key.isValid() || key.isNull()) {
        return -1;
    }
    d->finishCount();
    if (d->rememberedRow >= 0 && d->rememberedKey == key) {
        return d->rememberedRow;
    }
    if (const int row = d->heldRow(key).row; row >= 0) {
        return row;
    }
    std::optional<std::vector<QVariant>> cells;
    // A failed read and a record that does not exist both give -1; the two are not told apart by
    // the result.
    if (!d->readRecord(key, cells) || !cells) {
        return -1;
    }
    return d->rowOfCells(cells->data()).value_or(-1);
}

bool KeyedTableModel::insertRecord(const QMap<int, QVariant>& values)
{
    // A list of one, so a single record goes the same way as those of insertRows().
    return d->insertRecords({values});
}

bool KeyedTableModel::updateRecord(int row, const QMap<int, QVariant>& changes)
{
    return d->updateRecord(row, changes);
}

QVariant KeyedTableModel::lastInsertedKey() const
{
    return d->lastInsertedKey;
}

QSqlError KeyedTableModel::lastError() const
{
    return d->lastError;
}

int KeyedTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below a cell, so a valid parent has to give 0.
    return parent.isValid() ? 0 : d->rows;
}

int KeyedTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->columns();
}

QVariant KeyedTableModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !d->holds(index)) {
        return {};
    }
    return d->cell(index.row(), index.column(), role);
}

QVariant KeyedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= d->columns()) {
        // Row numbers come from the base class, which counts them from 1; sections out of range go
        // there as well.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The exact role is looked for first. Display then falls back to the edit role, because
    // setHeaderData() stores under that role by default: a title set for section 2 without a role
    // lies under {2, EditRole} and is still shown. The field's name comes last, for display only.
    auto given = d->headers.find({section, role});
    if (given == d->headers.end() && role == Qt::DisplayRole) {
        given = d->headers.find({section, Qt::EditRole});
    }
    if (given != d->headers.end()) {
        return given->second;
    }
    return role == Qt::DisplayRole ? QVariant(d->sql.fields.fieldName(section)) : QVariant();
}

bool KeyedTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= d->columns()) {
        return false;
    }
    // Kept across select(), which leaves the headers alone, and cleared by setTable().
    d->headers[{section, role}] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags KeyedTableModel::flags(const QModelIndex& index) const
{
    if (!d->holds(index)) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // The key column is the one column not offered for editing.
    if (index.column() != d->sql.key) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool KeyedTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !d->holds(index)) {
        return false;
    }
    if (d->updateRecord(index.row(), {{index.column(), value}})) {
        return true;
    }
    // Reached only when the update itself was refused; a wrong role or index has returned above
    // without telling the views.
    d->tellViewChangeRefused(false);
    return false;
}

bool KeyedTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // Row may equal the row count, the usual place to append. It is only checked, not passed on,
    // as the keys decide where the records go.
    if (parent.isValid() || count < 1 || row < 0 || row > d->rows) {
        return false;
    }
    // Each of the count maps is empty, so no column is given a value and the defaults apply.
    return d->insertRecords(QList<QMap<int, QVariant>>(count));
}

bool KeyedTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // The range must lie wholly within the rows: of 10 rows, 2 from row 8 pass and 3 from row 8
    // are refused, with nothing deleted.
    if (parent.isValid() || count < 1 || row < 0 || row + count > d->rows || !d->hasTable()) {
        return false;
    }
    if (d->removeRecords(row, count)) {
        return true;
    }
    // After a refused removal of several rows the views are told nothing here; the caller has the
    // false result.
    if (count == 1) {
        d->tellViewChangeRefused(true);
    }
    return false;
}

} // namespace kardovia
