// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The statements a KeyedTableModel runs: their text, written from the table, its key, the
// filter and the order, and the queries prepared once for each text and reused.

#include "sql/SqlNames_p.h"

#include <kardovia/ModelFilter.h>

#include <QMap>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

namespace kardovia {

// Which way a query reads, in the order of the model's rows.
enum class Direction { Forward, Backward };

// The place of a row in the order: its sort column's value (when the order has one besides the
// key) and its key.
struct Position {
    QVariant sortValue;
    QVariant key;
};

// A statement, or a piece of a WHERE clause, and the values of its placeholders, in order.
struct Condition {
    QString sql;
    QVariantList values;

    // Adds `part` to the condition, both to hold.
    void andAlso(const Condition& part)
    {
        if (part.sql.isEmpty()) {
            return;
        }
        sql = sql.isEmpty() ? part.sql : sql + QStringLiteral(" AND ") + part.sql;
        values += part.values;
    }
};

// A field an update or a delete checks: the record is written only where it still holds `read`
// there, compared NULL-safely (a time on PostgreSQL by its text, which holds every digit).
struct FieldCheck {
    int column = -1;
    QVariant read;
};

// The text of every statement over one table read in the order of its key, or of a column and
// then the key, the rows a filter admits.
class KeyedStatements {
  public:
    QString table;
    QString quotedTable;
    QSqlRecord fields;
    QStringList quotedColumns;
    int key = -1;
    // Whether NULL sorts after every value, as in PostgreSQL, or before, as in SQLite.
    bool nullsLargest = false;
    // For each column, where in a row read its value stands as the database's text, for a
    // column whose value the driver gives with less than is stored (PostgreSQL's times, to the
    // millisecond); -1 for any other. Those texts follow the columns in every row read.
    std::vector<int> textAt;
    // The columns whose values the driver gives as qulonglong where they are not negative
    // (PostgreSQL's bigint), to be held as the qlonglong of the column's type.
    std::vector<int> longLongColumns;

    QString filter;
    QVariantList filterValues;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    // The table `found` (the catalog's name of `table`) and its columns quoted whole, whatever
    // they hold; and the columns `driver` reads with less than is stored read as text too.
    void quoteNames(const QSqlDriver& driver, const sqlnames::TableName& found);

    [[nodiscard]] int columns() const { return fields.count(); }
    // The values of a row read: the columns and the texts after them.
    [[nodiscard]] int width() const { return width_; }
    // The exact value of `column` in the row of `cells`: the driver's, or the database's text
    // where the driver's holds less.
    [[nodiscard]] const QVariant& exact(const QVariant* cells, int column) const
    {
        const int text = textAt[static_cast<std::size_t>(column)];
        return text >= 0 ? cells[text] : cells[column];
    }
    [[nodiscard]] bool hasTable() const { return key >= 0; }
    // The order is by a column and then the key, or by the key alone.
    [[nodiscard]] bool sortsByColumn() const { return sortColumn >= 0 && sortColumn != key; }

    // The values of a row as read turned to the columns' own types where the driver's differ.
    void normalize(QVariant* cells) const
    {
        for (const int column : longLongColumns) {
            if (cells[column].typeId() == QMetaType::ULongLong) {
                cells[column] = QVariant(cells[column].toLongLong());
            }
        }
    }

    // The place in the order of the row whose cells are `cells`.
    [[nodiscard]] Position positionOf(const QVariant* cells) const
    {
        return {sortsByColumn() ? exact(cells, sortColumn) : QVariant(), exact(cells, key)};
    }

    // The rows that lie past `at` reading in `direction`.
    [[nodiscard]] Condition beyond(const Position& at, Direction direction) const;

    // The rows the filter and `condition` admit, counted.
    [[nodiscard]] Condition count(const Condition& condition = {}) const;
    // Up to `limit` rows read in `direction` past `from` (from the table's start or end without
    // one), every column; with a `skip`, that many of them passed over first, bound as a value so
    // that one prepared query serves every skip.
    [[nodiscard]] Condition rows(const Position* from, Direction direction, int limit, int skip = -1) const;
    // The sort value and key of rows 0, `step`, 2 `step`, ... in order, each followed by its
    // number counted from 1.
    [[nodiscard]] Condition positionsEvery(int step) const;
    // The sort value and key of the row `skip` rows past the first row past `from`.
    [[nodiscard]] Condition positionPast(const Position* from, Direction direction, int skip) const;
    // Every column of the record `recordKey` names, when the filter admits it.
    [[nodiscard]] Condition record(const QVariant& recordKey) const;
    // The one column `column` of the record `recordKey` names.
    [[nodiscard]] Condition cell(int column, const QVariant& recordKey) const;
    // A record of `values` (column index to value) added, its key returned.
    [[nodiscard]] Condition insert(const QMap<int, QVariant>& values) const;
    // `changes` (column index to value) written into the record `recordKey` names.
    [[nodiscard]] Condition update(const QMap<int, QVariant>& changes, const QVariant& recordKey) const;
    // The record `recordKey` names deleted.
    [[nodiscard]] Condition remove(const QVariant& recordKey) const;

    // Several desks on one table: an update and a delete that
    // name the record by its key and write only where it still holds what `checks` read; and
    // every column of the record as stored now, whatever the filter, locked on PostgreSQL until
    // the transaction ends when `lock`.
    [[nodiscard]] Condition update(const QMap<int, QVariant>& changes, const QVariant& recordKey,
                                   const std::vector<FieldCheck>& checks) const;
    [[nodiscard]] Condition remove(const QVariant& recordKey, const std::vector<FieldCheck>& checks) const;
    [[nodiscard]] Condition storedRecord(const QVariant& recordKey, bool lock) const;
    // The database the statements are written for (set with the names).
    QSqlDriver::DbmsType dbms = QSqlDriver::UnknownDbms;

    // Find (KeyedFindStatements.cpp): every column of the first row past `from` that
    // `condition` admits too; and the condition that a cell of `column` (-1: of any column)
    // contains `text`, case-insensitively, with Ё as Е when `yoAsYe`, its values bound.
    [[nodiscard]] Condition firstPast(const Position* from, Direction direction, const Condition& condition) const;
    [[nodiscard]] Condition contains(const QString& text, int column, bool yoAsYe, bool postgres) const;
    // The condition that every one of `conditions` holds, its values bound; empty for none.
    [[nodiscard]] Condition fieldConditions(const QList<FieldCondition>& conditions, bool postgres) const;

  private:
    // " AND column IS NOT DISTINCT FROM ?" for each check, in the database's words, its values
    // appended to `values`.
    [[nodiscard]] QString checked(const std::vector<FieldCheck>& checks, QVariantList& values) const;
    // The column as read to find a row again: as text where the driver's value holds less.
    [[nodiscard]] QString exactColumn(int column) const;
    [[nodiscard]] bool sortValueMayBeNull() const;
    // Whether a read in `direction` goes up the (sort value, key) order.
    [[nodiscard]] bool ascends(Direction direction) const;
    [[nodiscard]] QString orderColumns() const;
    [[nodiscard]] QString orderBy(Direction direction) const;
    // " WHERE filter AND condition" with its values, or nothing when neither is there.
    [[nodiscard]] Condition where(const Condition& condition = {}) const;
    [[nodiscard]] QString selectColumns() const;

    int width_ = 0;
};

// Queries of one connection prepared once per text, read forward only; the texts kept are
// dropped past a few dozen (every far jump's offset is one), and then prepared again as used.
class PreparedStatements {
  public:
    explicit PreparedStatements(QSqlDatabase database) : database_(std::move(database)) {}

    // The query of `statement`, prepared the first time, run with its values; null, with `error`
    // saying why, when the database refuses. Whoever runs it finishes it once read, so that no
    // result stays open.
    QSqlQuery* run(const Condition& statement, QSqlError& error);
    // Every query dropped, to be prepared anew: a connection opened again has lost them.
    void clear() { queries_.clear(); }

  private:
    QSqlDatabase database_;
    std::map<QString, QSqlQuery> queries_;
};

} // namespace kardovia
