// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The statements a KeyedTableModel runs: their text, written from the table, its key, the
// filter and the order, and the queries prepared once for each text and reused.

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

    QString filter;
    QVariantList filterValues;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    // The table and its columns quoted as `driver` writes names, unless given quoted.
    void quoteNames(const QSqlDriver& driver);

    [[nodiscard]] int columns() const { return fields.count(); }
    [[nodiscard]] bool hasTable() const { return key >= 0; }
    // The order is by a column and then the key, or by the key alone.
    [[nodiscard]] bool sortsByColumn() const { return sortColumn >= 0 && sortColumn != key; }

    // The place in the order of the row whose cells are `cells`.
    [[nodiscard]] Position positionOf(const QVariant* cells) const
    {
        return {sortsByColumn() ? cells[sortColumn] : QVariant(), cells[key]};
    }

    // The rows that lie past `at` reading in `direction`.
    [[nodiscard]] Condition beyond(const Position& at, Direction direction) const;

    // The rows the filter and `condition` admit, counted.
    [[nodiscard]] Condition count(const Condition& condition = {}) const;
    // Up to `limit` rows read in `direction` past `from` (from the table's start or end without
    // one), every column.
    [[nodiscard]] Condition rows(const Position* from, Direction direction, int limit) const;
    // The sort value and key of the row `skip` rows past the first row past `from`.
    [[nodiscard]] Condition positionPast(const Position* from, Direction direction, int skip) const;
    // Every column of the record `recordKey` names, when the filter admits it.
    [[nodiscard]] Condition record(const QVariant& recordKey) const;
    // A record of `values` (column index to value) added, its key returned.
    [[nodiscard]] Condition insert(const QMap<int, QVariant>& values) const;
    // `changes` (column index to value) written into the record `recordKey` names.
    [[nodiscard]] Condition update(const QMap<int, QVariant>& changes, const QVariant& recordKey) const;
    // The record `recordKey` names deleted.
    [[nodiscard]] Condition remove(const QVariant& recordKey) const;

  private:
    [[nodiscard]] bool sortValueMayBeNull() const;
    // Whether a read in `direction` goes up the (sort value, key) order.
    [[nodiscard]] bool ascends(Direction direction) const;
    [[nodiscard]] QString orderColumns() const;
    [[nodiscard]] QString orderBy(Direction direction) const;
    // " WHERE filter AND condition" with its values, or nothing when neither is there.
    [[nodiscard]] Condition where(const Condition& condition = {}) const;
    [[nodiscard]] QString selectColumns() const;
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
