/*
 * Writes the SQL text for one table and runs it through prepared queries that are cached by that
 * text. quoteNames has to run first, because the builders read the quoted names, the database type
 * and the text columns it sets. Each builder returns its text with the values in the order of the
 * question marks, so code that joins two pieces must join text and values in the same order.
 * PreparedStatements::run takes that pair, prepares the text on its first use and binds the values
 * by position.
 */
#include "sql/KeyedStatements_p.h"

#include "sql/ConnectionProbe_p.h"

#include <QSqlField>

namespace kardovia {

namespace {

// Limits, filters and some offsets are written into the text, so the number of different texts has
// no natural end. At 64 the whole cache is emptied, not just its oldest entry.
constexpr std::size_t kStatementLimit = 64;

} // namespace

// Reads `fields`, which must be filled before the call. The lists are rebuilt from empty, so it
// can be called again for another table, and quotedColumns keeps the column indexes of `fields`.
void KeyedStatements::quoteNames(const QSqlDriver& driver, const sqlnames::TableName& found)
{
    // Every name quoted whole, its quotes doubled: a dot, a quote or a bracket in it is part of
    // the name, never SQL.
    quotedTable = sqlnames::quotedTable(found);
    quotedColumns.clear();
    for (int column = 0; column < fields.count(); ++column) {
        quotedColumns << sqlnames::quotedName(fields.fieldName(column));
    }
    dbms = driver.dbmsType();
    // orderBy writes no NULLS FIRST or LAST, so this must match where the database puts NULLs by
    // default; beyond() decides by it whether NULL rows still lie ahead.
    nullsLargest = driver.dbmsType() == QSqlDriver::PostgreSQL || driver.dbmsType() == QSqlDriver::Oracle;
    // PostgreSQL keeps times to the microsecond, QDateTime and QTime to the millisecond.
    textAt.assign(static_cast<std::size_t>(fields.count()), -1);
    longLongColumns.clear();
    width_ = fields.count();
    if (driver.dbmsType() == QSqlDriver::PostgreSQL) {
        for (int column = 0; column < fields.count(); ++column) {
            const int type = fields.field(column).metaType().id();
            if (type == QMetaType::QDateTime || type == QMetaType::QTime) {
                // The next free slot after the columns. With five columns of which 1 and 3 are
                // times, textAt[1] is 5, textAt[3] is 6 and width_ ends at 7. selectColumns
                // appends the texts in this same ascending order, and the two must stay in step.
                textAt[static_cast<std::size_t>(column)] = width_++;
            } else if (type == QMetaType::LongLong) {
                longLongColumns.push_back(column);
            }
        }
    }
}

// Named apart, so that an ORDER BY of the column's name means the column.
QString KeyedStatements::exactColumn(int column) const
{
    // Carries an alias, so it fits a select list or RETURNING but not a WHERE clause; checked()
    // writes its own cast for that reason.
    return textAt[static_cast<std::size_t>(column)] >= 0
               ? QStringLiteral("CAST(%1 AS TEXT) AS \"kardovia exact text\"").arg(quotedColumns[column])
               : quotedColumns[column];
}

bool KeyedStatements::sortValueMayBeNull() const
{
    // An unknown status counts as nullable. That costs one more clause in beyond(), while a wrong
    // "not null" would lose the NULL rows.
    return fields.field(sortColumn).requiredStatus() != QSqlField::Required;
}

bool KeyedStatements::ascends(Direction direction) const
{
    // True when both tests agree: reading Backward through a descending order gives false ==
    // false, so the values go up.
    return (direction == Direction::Forward) == (sortOrder == Qt::AscendingOrder);
}

QString KeyedStatements::orderColumns() const
{
    const QString exactKey = exactColumn(key);
    return sortsByColumn() ? exactColumn(sortColumn) + QStringLiteral(", ") + exactKey : exactKey;
}

QString KeyedStatements::orderBy(Direction direction) const
{
    // The sort column and the key take the same way, since the single row comparison in beyond()
    // cannot express one going up and the other down. The key comes last to settle ties, which
    // makes the order of rows with equal sort values definite.
    const QString way = ascends(direction) ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QString order = QStringLiteral(" ORDER BY ");
    if (sortsByColumn()) {
        order += quotedColumns[sortColumn] + way + QStringLiteral(", ");
    }
    return order + quotedColumns[key] + way;
}

Condition KeyedStatements::beyond(const Position& at, Direction direction) const
{
    // The comparisons are strict, so the row at `at` is itself left out. Going up from sort value
    // 5 and key 10, the rows (5, 11) and (6, 1) are admitted and (5, 9) is not.
    const bool up = ascends(direction);
    const QString comparison = up ? QStringLiteral(" > ") : QStringLiteral(" < ");
    const QString quotedKey = quotedColumns[key];
    if (!sortsByColumn()) {
        return {quotedKey + comparison + QStringLiteral("?"), {at.key}};
    }
    const QString column = quotedColumns[sortColumn];
    // NULLs sort together at one end, and a row-value comparison with a NULL is never true:
    // they take a clause of their own.
    if (!at.sortValue.isNull()) {
        QString sql = QStringLiteral("(%1, %2)%3(?, ?)").arg(column, quotedKey, comparison);
        // NULL rows lie ahead only when reading toward their end: going up on PostgreSQL, or down
        // on SQLite. In the other direction they have been passed already. The outer parentheses
        // keep the OR from reaching past the AND that where() may put before it.
        if (sortValueMayBeNull() && nullsLargest == up) {
            sql = QStringLiteral("(%1 OR %2 IS NULL)").arg(sql, column);
        }
        return {sql, {at.sortValue, at.key}};
    }
    // Starting among the NULLs, the rest of them are told apart by key alone, and the rows with a
    // value follow only when reading away from the NULL end. The NULL is tested in the text, so
    // just the key is bound.
    QString sql = QStringLiteral("(%1 IS NULL AND %2%3?)").arg(column, quotedKey, comparison);
    if (nullsLargest != up) {
        sql = QStringLiteral("(%1 OR %2 IS NOT NULL)").arg(sql, column);
    }
    return {sql, {at.key}};
}

Condition KeyedStatements::where(const Condition& condition) const
{
    QStringList parts;
    QVariantList values;
    if (!filter.isEmpty()) {
        // In parentheses, so that an OR inside the filter cannot take in the condition joined
        // after it. The filter's values go first because its marks do.
        parts << QLatin1Char('(') + filter + QLatin1Char(')');
        values = filterValues;
    }
    if (!condition.sql.isEmpty()) {
        parts << condition.sql;
        values += condition.values;
    }
    return {parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")), values};
}

QString KeyedStatements::selectColumns() const
{
    QString columns = quotedColumns.join(QStringLiteral(", "));
    for (int column = 0; column < fields.count(); ++column) {
        if (textAt[static_cast<std::size_t>(column)] >= 0) {
            columns += QStringLiteral(", ") + exactColumn(column);
        }
    }
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + quotedTable;
}

Condition KeyedStatements::count(const Condition& condition) const
{
    const Condition clause = where(condition);
    return {QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable + clause.sql, clause.values};
}

Condition KeyedStatements::rows(const Position* from, Direction direction, int limit, int skip) const
{
    Condition clause = where(from ? beyond(*from, direction) : Condition{});
    // Zero still writes OFFSET ?, so every skip from 0 up shares one text; a negative one leaves
    // the clause out. The value goes last because OFFSET follows the WHERE clause. Rows come
    // nearest first, so a backward read from row 100 gives 99, 98 and so on.
    if (skip >= 0) {
        clause.values << skip;
    }
    return {selectColumns() + clause.sql + orderBy(direction) + QStringLiteral(" LIMIT ") + QString::number(limit) +
                (skip >= 0 ? QStringLiteral(" OFFSET ?") : QString()),
            clause.values};
}

Condition KeyedStatements::positionsEvery(int step) const
{
    // The filter stands in the inner query, so only admitted rows are numbered, and the outer
    // query exists because a WHERE cannot use a window function of its own level. With a step of
    // 128 the numbers 1, 129 and 257 pass, which are rows 0, 128 and 256. The step must be above
    // zero.
    const Condition clause = where();
    return {QStringLiteral("SELECT * FROM (SELECT ") + orderColumns() + QStringLiteral(", ROW_NUMBER() OVER (") +
                orderBy(Direction::Forward) + QStringLiteral(") AS \"kardovia row\" FROM ") + quotedTable + clause.sql +
                QStringLiteral(") AS \"kardovia rows\" WHERE (\"kardovia row\" - 1) % ") + QString::number(step) +
                QStringLiteral(" = 0 ORDER BY \"kardovia row\""),
            clause.values};
}

Condition KeyedStatements::positionPast(const Position* from, Direction direction, int skip) const
{
    // The skip is part of the text here, so each different skip takes a cache entry of its own.
    // From row 0 going forward, a skip of 0 gives row 1 and a skip of 127 gives row 128.
    const Condition clause = where(from ? beyond(*from, direction) : Condition{});
    return {QStringLiteral("SELECT ") + orderColumns() + QStringLiteral(" FROM ") + quotedTable + clause.sql +
                orderBy(direction) + QStringLiteral(" LIMIT 1 OFFSET ") + QString::number(skip),
            clause.values};
}

Condition KeyedStatements::record(const QVariant& recordKey) const
{
    const Condition clause = where({quotedColumns[key] + QStringLiteral(" = ?"), {recordKey}});
    return {selectColumns() + clause.sql, clause.values};
}

Condition KeyedStatements::cell(int column, const QVariant& recordKey) const
{
    // Reads by key alone, without the filter, so a record the filter hides is still found, unlike
    // in record().
    return {QStringLiteral("SELECT ") + quotedColumns[column] + QStringLiteral(" FROM ") + quotedTable +
                QStringLiteral(" WHERE ") + quotedColumns[key] + QStringLiteral(" = ?"),
            {recordKey}};
}

Condition KeyedStatements::insert(const QMap<int, QVariant>& values) const
{
    QStringList names;
    QStringList marks;
    QVariantList bound;
    // A QMap runs in column order, so the same set of columns gives the same text and reuses its
    // query. An empty map needs DEFAULT VALUES, as empty column lists are not accepted.
    for (auto value = values.begin(); value != values.end(); ++value) {
        names << quotedColumns[value.key()];
        marks << QStringLiteral("?");
        bound << value.value();
    }
    return {QStringLiteral("INSERT INTO ") + quotedTable +
                (names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                 : QStringLiteral(" (%1) VALUES (%2)")
                                       .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))) +
                QStringLiteral(" RETURNING ") + exactColumn(key),
            bound};
}

Condition KeyedStatements::update(const QMap<int, QVariant>& changes, const QVariant& recordKey) const
{
    QStringList assignments;
    QVariantList values;
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        assignments << quotedColumns[change.key()] + QStringLiteral(" = ?");
        values << change.value();
    }
    // The key is bound last, since its mark follows those of SET: changes of "a" and 7 on record 9
    // bind "a", 7, 9. At least one change is needed for the SET clause to be valid.
    values << recordKey;
    return {QStringLiteral("UPDATE ") + quotedTable + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
                QStringLiteral(" WHERE ") + quotedColumns[key] + QStringLiteral(" = ?"),
            values};
}

Condition KeyedStatements::remove(const QVariant& recordKey) const
{
    return {QStringLiteral("DELETE FROM ") + quotedTable + QStringLiteral(" WHERE ") + quotedColumns[key] +
                QStringLiteral(" = ?"),
            {recordKey}};
}

// Several desks on one table.

QString KeyedStatements::checked(const std::vector<FieldCheck>& checks, QVariantList& values) const
{
    // Each piece starts with AND because it is appended to a statement that already has a WHERE on
    // the key. A plain = is never true for NULL, so a field that was NULL and still is would count
    // as changed.
    QString condition;
    for (const FieldCheck& check : checks) {
        // A time PostgreSQL keeps to the microsecond is compared by the text read of it.
        const QString column = textAt[static_cast<std::size_t>(check.column)] >= 0
                                   ? QStringLiteral("CAST(%1 AS TEXT)").arg(quotedColumns[check.column])
                                   : quotedColumns[check.column];
        switch (dbms) {
        case QSqlDriver::PostgreSQL:
            condition += QStringLiteral(" AND %1 IS NOT DISTINCT FROM ?").arg(column);
            values << check.read;
            break;
        case QSqlDriver::SQLite:
            condition += QStringLiteral(" AND %1 IS ?").arg(column);
            values << check.read;
            break;
        default:
            condition += QStringLiteral(" AND (%1 = ? OR (%1 IS NULL AND ? IS NULL))").arg(column);
            // Bound twice, once for each question mark in the clause.
            values << check.read << check.read;
            break;
        }
    }
    return condition;
}

Condition KeyedStatements::update(const QMap<int, QVariant>& changes, const QVariant& recordKey,
                                  const std::vector<FieldCheck>& checks) const
{
    // The checks are appended after the key in both text and values. A record that no longer
    // matches gives no SQL error, just no row written, so the caller has to look at the number of
    // rows affected.
    Condition statement = update(changes, recordKey);
    statement.sql += checked(checks, statement.values);
    return statement;
}

Condition KeyedStatements::remove(const QVariant& recordKey, const std::vector<FieldCheck>& checks) const
{
    Condition statement = remove(recordKey);
    statement.sql += checked(checks, statement.values);
    return statement;
}

Condition KeyedStatements::storedRecord(const QVariant& recordKey, bool lock) const
{
    return {selectColumns() + QStringLiteral(" WHERE ") + quotedColumns[key] + QStringLiteral(" = ?") +
                (lock ? QStringLiteral(" FOR UPDATE") : QString()),
            {recordKey}};
}

// The pointer leads into the cache and holds until the cache is emptied, by clear() or by a later
// run of a new text at the limit. Running the same text again reuses the same query and replaces
// its result.
QSqlQuery* PreparedStatements::run(const Condition& statement, QSqlError& error)
{
    if (!database_.isOpen()) {
        error = noConnectionError();
        return nullptr;
    }
    auto found = queries_.find(statement.sql);
    if (found == queries_.end()) {
        if (queries_.size() >= kStatementLimit) {
            queries_.clear();
        }
        QSqlQuery query(database_);
        query.setForwardOnly(true);
        // Numbers as the database holds them: a numeric as its text, a bigint as a qlonglong.
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query.prepare(statement.sql)) {
            error = query.lastError();
            return nullptr;
        }
        // Stored only once prepared, so a refused text is tried afresh next time.
        found = queries_.emplace(statement.sql, std::move(query)).first;
    }
    QSqlQuery& query = found->second;
    for (int i = 0; i < statement.values.size(); ++i) {
        query.bindValue(i, statement.values[i]);
    }
    if (!query.exec()) {
        error = query.lastError();
        // Only this run failed, so the query stays cached for the next one; the error is copied
        // before finish() resets the query.
        query.finish();
        return nullptr;
    }
    return &query;
}

} // namespace kardovia
