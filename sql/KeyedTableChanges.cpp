// How a KeyedTableModel changes its table: each change in a transaction of its own, and then
// the views told where the changed records stand, or, when it cannot tell, a reset.
#include "sql/KeyedTableModel_p.h"

#include "sql/ConnectionProbe_p.h"

#include <QCoreApplication>

#include <algorithm>

namespace kardovia {

QSqlError keyedModelError(const QString& text)
{
    return QSqlError(QString(), text, QSqlError::StatementError);
}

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
        lastError = database.lastError();
        database.rollback();
        return false;
    }
    return true;
}

bool KeyedTableModelPrivate::execChange(const Condition& statement, const QString& missing)
{
    QSqlQuery* query = run(statement);
    if (query == nullptr) {
        return false;
    }
    const int affected = query->numRowsAffected();
    query->finish();
    if (affected != 1) {
        lastError = keyedModelError(missing);
        return false;
    }
    return true;
}

void KeyedTableModelPrivate::removeShownRows(int first, int last)
{
    ShownChange removal{ShownChange::Kind::Remove, first, last - first + 1, 0, {}};
    for (int row = first; row <= last; ++row) {
        const Window* window = windows.holding(row);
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
    change.reset();
    q->endRemoveRows();
}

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

void KeyedTableModelPrivate::moveShownRow(int from, int to)
{
    windows.moveRow(from, to);
    positions.moved(from, to);
    change = ShownChange{ShownChange::Kind::Move, from, 1, to, {}};
    q->beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    change.reset();
    q->endMoveRows();
}

void KeyedTableModelPrivate::recount(int expected)
{
    const std::optional<int> counted = count();
    if (!counted || *counted != expected) {
        startOver(counted);
    }
}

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
        if (!placed || !cells) {
            continue;
        }
        const std::optional<int> after = count(sql.beyond(sql.positionOf(cells->data()), Direction::Forward));
        placed = after.has_value();
        if (placed) {
            shown.emplace_back(*total - 1 - *after, newKey);
        }
    }
    if (!placed || *total != rows + static_cast<int>(shown.size())) {
        startOver(total);
        return true;
    }
    if (shown.empty()) {
        return true;
    }
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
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

bool KeyedTableModelPrivate::updateRecord(int row, const QMap<int, QVariant>& changes)
{
    finishCount();
    finishPositionMap();
    wholeCell = {};
    if (changes.isEmpty()) {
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
        if (!lastError.isValid()) {
            lastError = keyedModelError(QCoreApplication::translate("Kardovia", "Нет строки %1").arg(row));
        }
        return false;
    }
    if (!inTransaction([&] {
            return execChange(
                sql.update(changes, recordKey),
                QCoreApplication::translate(
                    "Kardovia", "Записи больше нет в таблице: её удалили после того, как она была прочитана"));
        })) {
        return false;
    }

    // The record as stored now: it may have left the filter, or moved in the order.
    std::optional<std::vector<QVariant>> cells;
    if (!readRecord(recordKey, cells)) {
        startOver(count());
        return true;
    }
    if (!cells) {
        forgetRemembered();
        removeShownRows(row, row);
        recount(rows);
        return true;
    }
    int now = row;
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
    if (Window* window = windows.find(now)) {
        window->setRow(now, cells->data(), width(), wholeColumns());
    }
    emit q->dataChanged(q->index(now, 0), q->index(now, columns() - 1));
    return true;
}

bool KeyedTableModelPrivate::removeRecords(int row, int count)
{
    finishCount();
    finishPositionMap();
    QVariantList keys;
    for (int r = row; r < row + count; ++r) {
        keys << keyAt(r);
        if (!keys.last().isValid()) {
            return false;
        }
    }
    const bool removed = inTransaction([&] {
        return std::all_of(keys.begin(), keys.end(), [&](const QVariant& recordKey) {
            return execChange(
                sql.remove(recordKey),
                QCoreApplication::translate(
                    "Kardovia", "Записи больше нет в таблице: её удалили после того, как она была прочитана"));
        });
    });
    if (!removed) {
        return false;
    }
    forgetRemembered();
    removeShownRows(row, row + count - 1);
    recount(rows);
    return true;
}

} // namespace kardovia
