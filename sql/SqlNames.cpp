/*
 * Resolves table and column names against the catalog of a SQLite or PostgreSQL database, and
 * quotes them for use in statements. findTable() checks a name and turns it into a TableName in
 * the catalog's own spelling; tableColumns() reads that table's columns, and tableRecord() and
 * tablePrimaryIndex() build Qt's record and index from them. Catalog lookups go through run(),
 * which binds their values and throws DatabaseError on failure. describeTable() and
 * tableNameForModel() chain these steps for callers outside the namespace. No catalog result is
 * kept between calls, so each call queries the database again.
 */
#include "sql/SqlNames_p.h"

#include "sql/DatabaseError.h"
#include "sql/TableNames.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>

namespace kardovia::sqlnames {

namespace {

// PostgreSQL keeps the first 63 bytes of a longer name and drops the rest without a word, so
// that two long names could meet in one table.
constexpr qsizetype kPostgresNameBytes = 63;

// Any other driver, or none at all, answers false, and the callers in this namespace then take
// their SQLite branch.
bool isPostgres(const QSqlDatabase& database)
{
    return database.driver() != nullptr && database.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

// Returns the query executed but standing before its first row, so the caller must call next()
// before reading a value. An empty result is not an error here: only a failed prepare or exec
// throws.
QSqlQuery run(const QSqlDatabase& database, const QString& statement, const QVariantList& values)
{
    QSqlQuery query(database);
    // Set before prepare(), as Qt requires for it to take effect. The rows can then be read once,
    // in order, which is all the callers do.
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        throw DatabaseError(QCoreApplication::translate("Kardovia", "Не удалось прочитать описание таблиц базы данных"),
                            query.lastError());
    }
    // Values are bound by position: the list must hold one value for each ? of the statement, in
    // the same order, with a value used twice given twice.
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw DatabaseError(QCoreApplication::translate("Kardovia", "Не удалось прочитать описание таблиц базы данных"),
                            query.lastError());
    }
    return query;
}

// The inverse of what findSqlite() does with main: the catalog knows no empty schema, so a lookup
// by schema needs the real name back.
QString sqliteSchema(const TableName& table)
{
    return table.schema.isEmpty() ? QStringLiteral("main") : table.schema;
}

// SQLite: the table `name` of `schema` (any but the engine's own), its name as stored.
std::optional<TableName> findSqlite(const QSqlDatabase& database, const QString& schema, const QString& name)
{
    // The connection's own schemas come first, as SQLite itself looks a bare name up.
    QSqlQuery query = run(database,
                          QStringLiteral("SELECT schema, name FROM pragma_table_list "
                                         "WHERE type IN ('table', 'view', 'virtual') AND name = ? COLLATE NOCASE "
                                         "AND (? IS NULL OR schema = ? COLLATE NOCASE) "
                                         "ORDER BY schema = 'temp' DESC, schema = 'main' DESC LIMIT 1"),
                          {name, schema.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(schema), schema});
    if (!query.next()) {
        return std::nullopt;
    }
    TableName found{query.value(0).toString(), query.value(1).toString()};
    if (found.schema == QLatin1String("main")) {
        found.schema.clear();
    }
    return found;
}

// PostgreSQL: the table `quoted` names, as to_regclass() reads it over the search path.
std::optional<TableName> findPostgres(const QSqlDatabase& database, const QString& quoted)
{
    QSqlQuery query = run(database,
                          QStringLiteral("SELECT n.nspname, c.relname, n.nspname = current_schema() "
                                         "FROM pg_catalog.pg_class c "
                                         "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                         "WHERE c.oid = to_regclass(?) AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"),
                          {quoted});
    // to_regclass() gives NULL for a name that does not exist, and a comparison with NULL matches
    // no row, so a missing table ends here rather than as a database error. An index or a sequence
    // of that name ends here too, through the relkind condition.
    if (!query.next()) {
        return std::nullopt;
    }
    TableName found{query.value(0).toString(), query.value(1).toString()};
    // current_schema() is one schema, not the whole search path: a table found through a later
    // schema of the path keeps its schema and is quoted with it.
    if (query.value(2).toBool()) {
        found.schema.clear(); // the connection's own schema, as a bare name reaches it
    }
    return found;
}

// Walks the UTF-16 units and accepts a high surrogate only with a low one right after it. D83D
// DE00 passes; D83D alone, DE00 alone, or the two in reverse order are broken.
bool isSurrogateBroken(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= name.size() || !name[i + 1].isLowSurrogate()) {
                return true;
            }
            // Steps over the low half of a good pair, which the next turn would otherwise report
            // as a stray one.
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

// The first problem found is the one told. The surrogate test comes before the length test,
// because toUtf8() replaces a broken surrogate and would measure a different name.
QString nameProblem(const QSqlDatabase& database, const QString& name)
{
    if (name.isEmpty()) {
        return QCoreApplication::translate("Kardovia", "Имя таблицы или столбца не может быть пустым");
    }
    if (name.contains(QChar(u'\0'))) {
        return QCoreApplication::translate("Kardovia", "Имя «%1» нельзя использовать: в нём есть нулевой символ")
            .arg(QString(name).replace(QChar(u'\0'), QStringLiteral("\\0")));
    }
    if (isSurrogateBroken(name)) {
        return QCoreApplication::translate("Kardovia", "Имя «%1» нельзя использовать: в нём есть недопустимый символ")
            .arg(name);
    }
    // The limit counts UTF-8 bytes, not characters: 31 Cyrillic letters take 62 bytes and pass, 32
    // take 64 and are refused.
    if (isPostgres(database) && name.toUtf8().size() > kPostgresNameBytes) {
        return QCoreApplication::translate(
                   "Kardovia", "Имя «%1» нельзя использовать: оно длиннее %2 байт, которые хранит PostgreSQL")
            .arg(name)
            .arg(kPostgresNameBytes);
    }
    return {};
}

void requireUsableName(const QSqlDatabase& database, const QString& name)
{
    if (const QString problem = nameProblem(database, name); !problem.isEmpty()) {
        throw DatabaseError(problem);
    }
}

// A name a"b becomes "a""b", so a quote inside the name cannot end the identifier. Nothing else is
// altered, and quoting a name twice would make it a different name.
QString quotedName(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The two replacements do not disturb each other, as neither inserts the other's character: a\'b
// becomes E'a\\''b'.
QString postgresTextConstant(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("E'") + escaped + u'\'';
}

// Each part is quoted on its own with the dot between them outside the quotes, so that a dot
// within a part stays part of that name: schema s and table a.b give "s"."a.b".
QString quotedTable(const TableName& table)
{
    return table.schema.isEmpty() ? quotedName(table.table) : quotedName(table.schema) + u'.' + quotedName(table.table);
}

// For a.b.c the lookups are the whole name, then schema a with table b.c, then schema a.b with
// table c; the first that exists wins.
std::optional<TableName> findTable(const QSqlDatabase& database, const QString& name)
{
    requireUsableName(database, name);
    const bool postgres = isPostgres(database);
    // The whole name first: a table may have a dot in its name.
    std::optional<TableName> found =
        postgres ? findPostgres(database, quotedName(name)) : findSqlite(database, QString(), name);
    // The bounds keep both parts non-empty, and dot > 0 also ends the loop when indexOf() finds no
    // further dot and returns -1.
    for (qsizetype dot = name.indexOf(u'.'); !found && dot > 0 && dot + 1 < name.size();
         dot = name.indexOf(u'.', dot + 1)) {
        const QString schema = name.left(dot);
        const QString table = name.mid(dot + 1);
        if (!nameProblem(database, schema).isEmpty() || !nameProblem(database, table).isEmpty()) {
            continue;
        }
        // to_regclass() parses its text as an identifier, so PostgreSQL gets the parts quoted,
        // which also keeps their case. SQLite's lookup compares plain strings and gets them
        // unquoted.
        found = postgres ? findPostgres(database, quotedName(schema) + u'.' + quotedName(table))
                         : findSqlite(database, schema, table);
    }
    return found;
}

// Nothing is looked up or split: a.b becomes one table with a dot in its name, and whether such a
// table exists already is not checked.
TableName newTable(const QSqlDatabase& database, const QString& name)
{
    requireUsableName(database, name);
    return {QString(), name};
}

// A table that does not exist gives an empty list, not an exception; tableRecord() relies on this.
std::vector<ColumnInfo> tableColumns(const QSqlDatabase& database, const TableName& table)
{
    std::vector<ColumnInfo> columns;
    if (isPostgres(database)) {
        // The subquery numbers the primary key's columns by their place in the index, not in the
        // table: a table (a, b, c) with key (b, a) gives a 2, b 1 and c 0. A column counts as
        // generated when it is an identity, is computed, or has a default that starts with
        // nextval(. System columns have an attnum below 1, and dropped ones stay in pg_attribute,
        // so both are filtered out.
        QSqlQuery query =
            run(database,
                QStringLiteral("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
                               "coalesce((SELECT k.n FROM pg_catalog.pg_index i, "
                               "  unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, n) "
                               "  WHERE i.indrelid = a.attrelid AND i.indisprimary AND k.attnum = a.attnum), 0), "
                               "a.attidentity <> '' OR a.attgenerated <> '' OR "
                               "coalesce(pg_catalog.pg_get_expr(d.adbin, d.adrelid), '') LIKE 'nextval(%' "
                               "FROM pg_catalog.pg_attribute a "
                               "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                               "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped "
                               "ORDER BY a.attnum"),
                {quotedTable(table)});
        while (query.next()) {
            columns.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                               query.value(3).toBool()});
        }
        return columns;
    }
    const QString schema = sqliteSchema(table);
    QSqlQuery rowid = run(database, QStringLiteral("SELECT wr FROM pragma_table_list WHERE name = ? AND schema = ?"),
                          {table.table, schema});
    // Without a row the table is treated as an ordinary one with a rowid.
    const bool withoutRowid = rowid.next() && rowid.value(0).toBool();
    rowid.finish();
    QSqlQuery query = run(database,
                          QStringLiteral("SELECT name, type, pk, hidden FROM pragma_table_xinfo(?, ?) "
                                         "WHERE hidden <> 1 ORDER BY cid"),
                          {table.table, schema});
    int keyParts = 0;
    while (query.next()) {
        const int hidden = query.value(3).toInt();
        ColumnInfo column{query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                          hidden == 2 || hidden == 3};
        keyParts += column.keyPart > 0 ? 1 : 0;
        columns.push_back(column);
    }
    // A key of one INTEGER column is the rowid itself, which SQLite gives where none is stored.
    if (keyParts == 1 && !withoutRowid) {
        // The mark waits until all columns are read, because only then is the number of key parts
        // known. A key of (a INTEGER, b INTEGER) has two parts and marks neither; a single key
        // declared INT is not marked either.
        for (ColumnInfo& column : columns) {
            if (column.keyPart == 1 && column.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
                column.generated = true;
            }
        }
    }
    return columns;
}

// Names, order and generated marks come from the catalog, types from the driver, and the two are
// joined by position. A missing table gives an empty record.
QSqlRecord tableRecord(const QSqlDatabase& database, const TableName& table)
{
    const std::vector<ColumnInfo> columns = tableColumns(database, table);
    if (columns.empty()) {
        return {};
    }
    QStringList quoted;
    for (const ColumnInfo& column : columns) {
        quoted.append(quotedName(column.name));
    }
    // The driver types the fields of a query over the quoted names: nothing of them is spliced.
    QSqlQuery query(database);
    // The condition is false for every row, so only the result's column descriptions come back.
    // Both texts go into one arg() call, which substitutes them together: a %2 inside a column's
    // name is not taken for a placeholder.
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                        .arg(quoted.join(QStringLiteral(", ")), quotedTable(table)))) {
        throw DatabaseError(
            QCoreApplication::translate("Kardovia", "Не удалось прочитать таблицу «%1»").arg(table.table),
            query.lastError());
    }
    QSqlRecord record = query.record();
    for (int c = 0; c < record.count() && c < static_cast<int>(columns.size()); ++c) {
        // field() returns a copy, so the changes reach the record only through replace() below.
        QSqlField field = record.field(c);
        field.setName(columns[static_cast<std::size_t>(c)].name); // QSQLITE drops the quotes of a result's names
        field.setAutoValue(columns[static_cast<std::size_t>(c)].generated);
        field.setTableName(table.table);
        record.replace(c, field);
    }
    return record;
}

QSqlIndex tablePrimaryIndex(const QSqlDatabase& database, const TableName& table)
{
    const QSqlRecord record = tableRecord(database, table);
    const std::vector<ColumnInfo> columns = tableColumns(database, table);
    QSqlIndex index(table.table);
    // Collects the key in its own order, one pass over the columns per part. With a at 2 and b at
    // 1, it appends b, then a, and stops at part 3, which no column has. A table without a key
    // stops at part 1 with an empty index.
    for (int part = 1;; ++part) {
        bool more = false;
        for (const ColumnInfo& column : columns) {
            if (column.keyPart == part) {
                index.append(record.field(column.name));
                more = true;
            }
        }
        if (!more) {
            break;
        }
    }
    return index;
}

QStringList columnNames(const std::vector<ColumnInfo>& columns)
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(columns.size()));
    for (const ColumnInfo& column : columns) {
        names.append(column.name);
    }
    return names;
}

} // namespace kardovia::sqlnames

namespace kardovia {

// No value means that there is no such table. An unusable name throws from findTable() instead.
std::optional<std::vector<TableColumn>> describeTable(const QSqlDatabase& database, const QString& table)
{
    const std::optional<sqlnames::TableName> found = sqlnames::findTable(database, table);
    if (!found) {
        return std::nullopt;
    }
    std::vector<TableColumn> columns;
    for (const sqlnames::ColumnInfo& column : sqlnames::tableColumns(database, *found)) {
        columns.push_back({column.name, column.keyPart, column.generated});
    }
    return columns;
}

// Resolves the name first, then refuses a table whose own name or columns hold signs the models'
// statements cannot carry, so the caller gets either a quoted name or an exception.
QString tableNameForModel(const QSqlDatabase& database, const QString& table)
{
    const std::optional<sqlnames::TableName> found = sqlnames::findTable(database, table);
    if (!found) {
        throw DatabaseError(QCoreApplication::translate("Kardovia", "В базе данных нет таблицы «%1»").arg(table));
    }
    static const QString unsafe = QStringLiteral("'\\\".[]`");
    // The parts are tested before quoting, since quotedTable() itself adds quotes and a dot. An
    // empty schema has no characters and passes.
    for (const QString& part : {found->schema, found->table}) {
        if (std::any_of(part.begin(), part.end(), [](QChar c) { return unsafe.contains(c); })) {
            throw DatabaseError(
                QCoreApplication::translate("Kardovia", "Таблицу «%1» нельзя открыть здесь: знаки %2 в имени таблицы "
                                                        "не поддерживаются. Переименуйте таблицу.")
                    .arg(table, QStringLiteral("' \" \\ . [ ] `")));
        }
    }
    // The models' statements take a column's name as quoted already where it starts or ends
    // with a double quote (SQLite: or holds brackets), and would run it; PostgreSQL's driver
    // splits it at a dot.
    const QString unsafeInColumn =
        database.driver()->dbmsType() == QSqlDriver::PostgreSQL ? QStringLiteral("\"[].") : QStringLiteral("\"[]");
    for (const sqlnames::ColumnInfo& column : sqlnames::tableColumns(database, *found)) {
        if (std::any_of(column.name.begin(), column.name.end(),
                        [&unsafeInColumn](QChar c) { return unsafeInColumn.contains(c); })) {
            // Lists every sign refused on this database, parted by spaces, not just the one found;
            // the loop over columns stops at the first bad one.
            QString signs;
            for (const QChar c : unsafeInColumn) {
                signs += (signs.isEmpty() ? QString() : QStringLiteral(" ")) + c;
            }
            throw DatabaseError(QCoreApplication::translate(
                                    "Kardovia", "Таблицу «%1» нельзя открыть здесь: знаки %2 в имени столбца «%3» "
                                                "не поддерживаются. Переименуйте столбец.")
                                    .arg(table, signs, column.name));
        }
    }
    // The result has the catalog's spelling and is already quoted: it must not go through
    // quotedName() again.
    return sqlnames::quotedTable(*found);
}

} // namespace kardovia
