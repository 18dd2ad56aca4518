// How a KeyedTableModel changes its table: each change in a transaction of its own, and then
// the views told where the changed records stand, or, when it cannot tell, a reset.
#include "sql/KeyedTableModel_p.h"

#include "sql/ConnectionProbe_p.h"

#include <QCoreApplication>

#include <algorithm>

namespace kardovia {

// Stores inserted, updated and deleted records by key and brings the rows shown to the views into
// line with the table. The entry points first finish the background count and the position map,
// then run their statements through inTransaction(). Updates and deletes go through execChecked(),
// which compares the stored record with what readFields() says was read and leaves `conflict` and
// `lastError` behind on a refusal. Only after the commit do the windows, the position map and
// `rows` change, through the ShownRows helpers. When a place cannot be counted or the total
// disagrees, startOver() resets the model, and the call still succeeds because the change is
// stored.
QSqlError keyedModelError(const QString& text)
{
    return QSqlError(QString(), text, QSqlError::StatementError);
}

// The work signals failure by returning false and must have set `lastError` itself, since the
// rollback path here adds none. Statements that already succeeded within the work are undone with
// the rest.
template <class Work> bool KeyedTableModelPrivate::inTransaction(Work&& work)
{
    if (!beginTransaction(database, lastError)) {
        return false;
    }
    if (!work()) {
        database.rollback();
        return false;
    }
    if (!database.commit()) {
        // Copied before the rollback, which could replace the connection's last error with its
        // own.
        lastError = database.lastError();
        database.rollback();
        return false;
    }
    return true;
}

// Success means exactly one row affected. With zero, the key names no record any more, `missing`
// becomes the error, and the false return makes inTransaction() roll back.
bool KeyedTableModelPrivate::execChange(const Condition& statement, const QString& missing)
{
    QSqlQuery* query = run(statement);
    if (query == nullptr) {
        return false;
    }
    // Read before finish(), as an inactive QSqlQuery answers -1 here.
    const int affected = query->numRowsAffected();
    query->finish();
    if (affected != 1) {
        lastError = keyedModelError(missing);
        return false;
    }
    return true;
}

// Several desks on one table.

namespace {

QString recordGone()
{
    return QCoreApplication::translate("Kardovia",
                                       "Записи больше нет в таблице: её удалили после того, как она была прочитана");
}

// Whether the value stored now is what `field` read: NULL only as NULL; a cell read cut short by
// the start a window holds of it.
bool holdsRead(const KeyedTableModelPrivate::ReadField& field, const QVariant& stored)
{
    const QVariant& read = field.check.read;
    if (field.cut) {
        if (stored.typeId() == QMetaType::QString) {
            const QString text = stored.toString();
            // The stored text must still be longer than the cut, and its start plus an ellipsis
            // must equal the cell held. Were kShownLength 4, a read "abcd…" would match a stored
            // "abcdef" but not "abcd". Byte arrays are cut without the ellipsis.
            return text.size() > kShownLength && read == QVariant(text.first(kShownLength) + QChar(0x2026));
        }
        if (stored.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = stored.toByteArray();
            return bytes.size() > kShownLength && read == QVariant(bytes.first(kShownLength));
        }
        return false;
    }
    // NULL is settled before the comparison, because a typed null QVariant can compare equal to an
    // empty or zero value.
    if (read.isNull() || stored.isNull()) {
        return read.isNull() && stored.isNull();
    }
    return read == stored;
}

} // namespace

// Gives, for each of the columns asked, the value a store must still find in the table. The list
// is empty when `checksStores` is off or the row's cells cannot be had, and then no field is
// compared.
std::vector<KeyedTableModelPrivate::ReadField> KeyedTableModelPrivate::readFields(int row, const QVariant& recordKey,
                                                                                  const std::vector<int>& columnsRead)
{
    std::vector<ReadField> read;
    const QVariant* cells = checksStores ? cellsOf(row) : nullptr;
    if (cells == nullptr) {
        return read;
    }
    const Window* window = windows.find(row);
    for (const int column : columnsRead) {
        ReadField field{{column, sql.exact(cells, column)}, false};
        // isCut() takes an index into the window's flat cell array, so `cells` must point into
        // this window. With 5 cells to a row, column 2 of the window's third row is 10 + 2 = 12.
        if (window != nullptr && window->isCut(static_cast<std::size_t>(cells - window->cells.data()) + column)) {
            if (wholeCell.key == recordKey && wholeCell.column == column) {
                field.check.read = wholeCell.value; // an editor read it whole
            } else {
                field.cut = true;
            }
        }
        // After a conflict settled in favour of this desk, the window still shows the old value
        // while the table holds another. If 10 was read and 12 accepted, the next try checks for
        // 12. If the window has since read 15, that no longer matches the 10 of the entry, so the
        // entry is dropped and 15 is checked.
        const auto found = std::find_if(accepted.begin(), accepted.end(), [&](const AcceptedValue& value) {
            return value.column == column && value.key == recordKey;
        });
        if (found != accepted.end()) {
            if (holdsRead(field, found->read)) {
                field = {{column, found->stored}, false};
            } else {
                accepted.erase(found); // read anew since: what is read now counts
            }
        }
        read.push_back(field);
    }
    return read;
}

// Replaces an earlier entry for the same key and column, so a cell has one accepted value at most.
// The next try checks against that value, so a still later change by another desk is a conflict
// again.
void KeyedTableModelPrivate::acceptStored(const StoreConflict& settled)
{
    for (const StoreConflict::Field& field : settled.fields) {
        std::erase_if(accepted, [&](const AcceptedValue& value) {
            return value.column == field.column && value.key == settled.key;
        });
        accepted.push_back({settled.key, field.column, field.read, field.stored});
    }
}

// Called once an update or delete is committed: the accepted values describe the record as it was
// before, and would mislead the next check.
void KeyedTableModelPrivate::forgetAccepted(const QVariant& recordKey)
{
    std::erase_if(accepted, [&](const AcceptedValue& value) { return value.key == recordKey; });
}

// Refreshes a shown record in place without moving it. False means this could not be done: a
// change or reset is under way, the read failed, the record is gone or filtered out, or its sort
// value differs, so that its row may no longer be right.
bool KeyedTableModelPrivate::readAnew(const QVariant& recordKey)
{
    if (change || resetting) {
        return false;
    }
    // Found by the key as read, the exact text of a time among them.
    int row = -1;
    for (const Window& window : windows.windows()) {
        for (int at = 0; at < window.rows && row < 0; ++at) {
            if (sql.exact(window.cellsOf(window.first + at, width()), sql.key) == recordKey) {
                row = window.first + at;
            }
        }
    }
    if (row < 0) {
        return true; // read when a view asks for it
    }
    const QVariant* shown = windows.find(row)->cellsOf(row, width());
    const QVariant sortValue = sql.sortsByColumn() ? sql.exact(shown, sql.sortColumn) : QVariant();
    std::optional<std::vector<QVariant>> cells;
    if (!readRecord(recordKey, cells) || !cells ||
        (sql.sortsByColumn() && !(sql.exact(cells->data(), sql.sortColumn) == sortValue))) {
        return false;
    }
    wholeCell = {};
    windows.find(row)->setRow(row, cells->data(), width(), wholeColumns());
    emit q->dataChanged(q->index(row, 0), q->index(row, columns() - 1));
    return true;
}

// Tries the checked statement first, which settles the usual case alone, and reads the record back
// only to learn why it did not match. It must run inside inTransaction(), so that a lock taken by
// that read lasts until `byKey` has run.
bool KeyedTableModelPrivate::execChecked(const QVariant& recordKey, const std::vector<ReadField>& read,
                                         const Condition& checkedStatement, const Condition& byKey,
                                         const QMap<int, QVariant>& typed)
{
    // The callers leave cut cells out of the statement's checks, so running it here would store
    // without comparing them. With a cut cell the record is read and compared first.
    const bool anyCut = std::any_of(read.begin(), read.end(), [](const ReadField& field) { return field.cut; });
    if (!anyCut) {
        QSqlQuery* query = run(checkedStatement);
        if (query == nullptr) {
            return false;
        }
        const int affected = query->numRowsAffected();
        query->finish();
        if (affected == 1) {
            return true;
        }
    }
    // Nothing matched, or a cell is known by its start alone: the record as stored now tells
    // a deletion from a change, locked on PostgreSQL until the transaction ends.
    std::optional<std::vector<QVariant>> stored;
    if (!readOneRecord(sql.storedRecord(recordKey, sql.dbms == QSqlDriver::PostgreSQL), stored)) {
        return false;
    }
    if (!stored) {
        conflict = StoreConflict{recordKey, {}, true};
        lastError = keyedModelError(recordGone());
        return false;
    }
    StoreConflict found{recordKey, {}, false};
    QStringList names;
    for (const ReadField& field : read) {
        const QVariant& now = sql.exact(stored->data(), field.check.column);
        if (!holdsRead(field, now)) {
            // With 10 read, 12 stored now and 11 typed, the conflict carries all three. A delete
            // passes an empty `typed`, so its typed value is an invalid QVariant.
            found.fields.push_back({field.check.column, field.check.read, now, typed.value(field.check.column)});
            names << QCoreApplication::translate("Kardovia", "«%1»").arg(sql.fields.fieldName(field.check.column));
        }
    }
    if (!found.fields.empty()) {
        lastError = keyedModelError(
            QCoreApplication::translate("Kardovia", "Запись изменена другим пользователем после того, как была "
                                                    "прочитана: %1")
                .arg(names.join(QStringLiteral(", "))));
        conflict = std::move(found);
        return false;
    }
    // It holds what was read, in a form the comparison in the statement did not match (a value
    // the driver binds otherwise than it reads): stored by its key alone, the record locked or
    // this transaction's.
    return execChange(byKey, recordGone());
}

// The removed cells are copied out before the windows are renumbered. When beginRemoveRows()
// signals, the windows already have the new numbering but `rows` is still the old count; `change`
// is set over that span, and readAnew() refuses to run during it. Removing rows 4 to 6 of 100
// records first 4 and count 3, and leaves 97.
void KeyedTableModelPrivate::removeShownRows(int first, int last)
{
    ShownChange removal{ShownChange::Kind::Remove, first, last - first + 1, 0, {}};
    for (int row = first; row <= last; ++row) {
        const Window* window = windows.holding(row);
        // A row no window holds keeps an empty entry, so entry i still stands for row first + i.
        removal.removed.emplace_back();
        if (window != nullptr) {
            const QVariant* cells = window->cellsOf(row, width());
            removal.removed.back().assign(cells, cells + width());
        }
    }
    windows.removeRows(first, last);
    positions.removed(first, last);
    change = std::move(removal);
    q->beginRemoveRows(QModelIndex(), first, last);
    rows -= last - first + 1;
    // Cleared before endRemoveRows(), whose signal makes views read again: by then the windows and
    // `rows` agree.
    change.reset();
    q->endRemoveRows();
}

// Leaves the new rows without cells of their own; `rows` grows between the begin and end calls, as
// Qt requires. Two rows inserted at 5 are announced as 5 to 6.
void KeyedTableModelPrivate::insertShownRows(int first, int count)
{
    windows.insertRows(first, count);
    positions.inserted(first, count);
    change = ShownChange{ShownChange::Kind::Insert, first, count, 0, {}};
    q->beginInsertRows(QModelIndex(), first, first + count - 1);
    rows += count;
    change.reset();
    q->endInsertRows();
}

// `from` and `to` must differ, as Qt refuses a move onto the same place. `to` is the row the
// record has after the move.
void KeyedTableModelPrivate::moveShownRow(int from, int to)
{
    windows.moveRow(from, to);
    positions.moved(from, to);
    change = ShownChange{ShownChange::Kind::Move, from, 1, to, {}};
    // Qt wants the row to insert before, numbered as before the move: 2 to 5 passes 6, while 5 to
    // 2 passes 2.
    q->beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    change.reset();
    q->endMoveRows();
}

// Compares the table's count with the one the model arrived at; a difference, such as rows another
// connection added, or a failed count resets the model.
void KeyedTableModelPrivate::recount(int expected)
{
    const std::optional<int> counted = count();
    if (!counted || *counted != expected) {
        startOver(counted);
    }
}

// Without a count the model is left with no rows. The position map is started last, after the
// reset has ended and `rows` is set.
void KeyedTableModelPrivate::startOver(std::optional<int> counted)
{
    q->beginResetModel();
    resetting = true;
    windows.clear();
    forgetRemembered();
    rows = counted.value_or(0);
    q->endResetModel();
    resetting = false;
    startPositionMap();
}

// Stores all the records or none; `records` must hold at least one, as the last key is taken
// afterwards. True means they are committed, even if they ended in a reset or the filter hides
// them.
bool KeyedTableModelPrivate::insertRecords(const QList<QMap<int, QVariant>>& records)
{
    finishCount();
    finishPositionMap();
    if (!hasTable()) {
        lastError = keyedModelError(QCoreApplication::translate("Kardovia", "Таблица не задана"));
        return false;
    }
    QVariantList keys;
    const bool stored = inTransaction([&] {
        for (const QMap<int, QVariant>& values : records) {
            for (auto value = values.begin(); value != values.end(); ++value) {
                if (value.key() < 0 || value.key() >= columns()) {
                    lastError =
                        keyedModelError(QCoreApplication::translate("Kardovia", "Нет столбца %1").arg(value.key()));
                    return false;
                }
            }
            QSqlQuery* query = run(sql.insert(values));
            if (query == nullptr) {
                return false;
            }
            // The insert statement is expected to yield the new key as a row. Without one the
            // record could not be found again, so the whole batch is rolled back.
            const bool returned = query->next();
            if (returned) {
                QVariant newKey = query->value(0);
                if (std::find(sql.longLongColumns.begin(), sql.longLongColumns.end(), sql.key) !=
                        sql.longLongColumns.end() &&
                    newKey.typeId() == QMetaType::ULongLong) {
                    newKey = QVariant(newKey.toLongLong());
                }
                keys << newKey;
            } else {
                lastError =
                    query->lastError().isValid()
                        ? query->lastError()
                        : keyedModelError(QCoreApplication::translate("Kardovia", "Ключ новой записи неизвестен"));
            }
            query->finish();
            if (!returned) {
                return false;
            }
        }
        return true;
    });
    if (!stored) {
        return false;
    }
    lastInsertedKey = keys.last();
    forgetRemembered();

    // Each new record the filter admits takes its place, counted from the end, where a growing
    // key puts it.
    const std::optional<int> total = count();
    std::vector<std::pair<int, QVariant>> shown; // row and key
    bool placed = total.has_value();
    for (const QVariant& newKey : keys) {
        std::optional<std::vector<QVariant>> cells;
        placed = placed && readRecord(newKey, cells);
        // A record the filter hides is passed over and leaves `placed` true; a failed read or
        // count clears it, and the remaining keys are skipped.
        if (!placed || !cells) {
            continue;
        }
        const std::optional<int> after = count(sql.beyond(sql.positionOf(cells->data()), Direction::Forward));
        placed = after.has_value();
        if (placed) {
            // With 100 rows in total and 3 beyond the record, its row is 100 - 1 - 3 = 96.
            shown.emplace_back(*total - 1 - *after, newKey);
        }
    }
    // The total must be the old rows plus the new ones shown. With 98 before and 2 shown, a total
    // of 101 means the table changed otherwise too, and the rows just counted cannot be matched to
    // the windows.
    if (!placed || *total != rows + static_cast<int>(shown.size())) {
        startOver(total);
        return true;
    }
    if (shown.empty()) {
        return true;
    }
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The rows are distinct and sorted, so they are adjacent when the span equals their number: 7,
    // 8, 9 span 3, but 7 and 12 span 6 for two records. One insertion signal can only tell of
    // adjacent rows.
    if (shown.back().first - shown.front().first + 1 != static_cast<int>(shown.size())) {
        // Records that keys scatter over the table: the views start over.
        startOver(total);
        return true;
    }
    insertShownRows(shown.front().first, static_cast<int>(shown.size()));
    for (const auto& [row, newKey] : shown) {
        if (newKey == lastInsertedKey) {
            rememberedKey = newKey;
            rememberedRow = row;
        }
    }
    return true;
}

// Checks the columns, stores the changes against what was read, then reads the record back to see
// where it now belongs. Once the commit has succeeded the result is true, whatever happens to the
// display.
bool KeyedTableModelPrivate::updateRecord(int row, const QMap<int, QVariant>& changes)
{
    finishCount();
    finishPositionMap();
    conflict.reset();
    if (changes.isEmpty()) {
        wholeCell = {};
        return true;
    }
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        if (change.key() < 0 || change.key() >= columns()) {
            lastError = keyedModelError(QCoreApplication::translate("Kardovia", "Нет столбца %1").arg(change.key()));
            return false;
        }
        if (change.key() == sql.key) {
            lastError = keyedModelError(QCoreApplication::translate("Kardovia", "Столбец ключа «%1» нельзя изменить")
                                            .arg(sql.fields.fieldName(sql.key)));
            return false;
        }
    }
    const QVariant recordKey = keyAt(row);
    if (!recordKey.isValid()) {
        wholeCell = {};
        if (!lastError.isValid()) {
            lastError = keyedModelError(QCoreApplication::translate("Kardovia", "Нет строки %1").arg(row));
        }
        return false;
    }
    // What this model read of the fields it writes: the record is written only where it still
    // holds that.
    // A long cell an editor read whole is kept until the record changes: a conflict leaves the
    // record as read.
    const std::vector<ReadField> read =
        readFields(row, recordKey, std::vector<int>(changes.keyBegin(), changes.keyEnd()));
    std::vector<FieldCheck> checks;
    // A cut cell holds only the start of its value, which would not equal the whole one in the
    // statement; execChecked() compares it instead.
    for (const ReadField& field : read) {
        if (!field.cut) {
            checks.push_back(field.check);
        }
    }
    if (!inTransaction([&] {
            return execChecked(recordKey, read, sql.update(changes, recordKey, checks), sql.update(changes, recordKey),
                               changes);
        })) {
        return false;
    }
    wholeCell = {};
    forgetAccepted(recordKey);

    // The record as stored now: it may have left the filter, or moved in the order.
    std::optional<std::vector<QVariant>> cells;
    if (!readRecord(recordKey, cells)) {
        startOver(count());
        return true;
    }
    // The filter no longer admits the record, or it is gone: its row is taken out and the rest
    // counted.
    if (!cells) {
        forgetRemembered();
        removeShownRows(row, row);
        recount(rows);
        return true;
    }
    int now = row;
    // Only a new value in the sort column can move the record, since the key is refused above.
    if (sql.sortsByColumn() && changes.contains(sql.sortColumn)) {
        const std::optional<int> counted = rowOfCells(cells->data());
        if (!counted) {
            startOver(count());
            return true;
        }
        now = *counted;
        // Its place in the order is new.
        positions.forget(row);
        if (now != row) {
            forgetRemembered();
            moveShownRow(row, now);
        }
    }
    // After a move the new row may lie in no window; its cells are then left to be read on demand.
    if (Window* window = windows.find(now)) {
        window->setRow(now, cells->data(), width(), wholeColumns());
    }
    emit q->dataChanged(q->index(now, 0), q->index(now, columns() - 1));
    return true;
}

// Deletes all the records or none. Keys and read values are gathered before the transaction, and a
// row without a valid key ends the call with nothing deleted.
bool KeyedTableModelPrivate::removeRecords(int row, int count)
{
    finishCount();
    finishPositionMap();
    conflict.reset();
    // Every field but the key, as this model read it: a record is deleted only where it still
    // holds all of them.
    std::vector<int> columnsRead;
    for (int column = 0; column < columns(); ++column) {
        if (column != sql.key) {
            columnsRead.push_back(column);
        }
    }
    QVariantList keys;
    std::vector<std::vector<ReadField>> read;
    for (int r = row; r < row + count; ++r) {
        keys << keyAt(r);
        if (!keys.last().isValid()) {
            return false;
        }
        read.push_back(readFields(r, keys.last(), columnsRead));
    }
    const bool removed = inTransaction([&] {
        for (qsizetype at = 0; at < keys.size(); ++at) {
            std::vector<FieldCheck> checks;
            for (const ReadField& field : read[static_cast<std::size_t>(at)]) {
                if (!field.cut) {
                    checks.push_back(field.check);
                }
            }
            if (!execChecked(keys[at], read[static_cast<std::size_t>(at)], sql.remove(keys[at], checks),
                             sql.remove(keys[at]), {})) {
                return false;
            }
        }
        return true;
    });
    if (!removed) {
        return false;
    }
    for (const QVariant& recordKey : keys) {
        forgetAccepted(recordKey);
    }
    forgetRemembered();
    removeShownRows(row, row + count - 1);
    // `rows` is already reduced here: after deleting 3 of 100 the table must count 97, or the
    // model resets.
    recount(rows);
    return true;
}

} // namespace kardovia
