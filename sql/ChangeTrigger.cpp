/*
 * Makes PostgreSQL announce changed rows of a table through pg_notify. changeTriggerSql() looks
 * the table up, gathers its primary key columns in key order and fills two templates, one for the
 * function and one for the trigger that passes it those column names. installChangeTrigger() cuts
 * that text back into its two statements and runs them in one transaction, so it depends on how
 * the builder joins them. Failures reach the caller's QSqlError through setError().
 */
#include "sql/ChangeTrigger.h"

#include "sql/DatabaseError.h"
#include "sql/LiveChanges_p.h"
#include "sql/SqlNames_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>

namespace kardovia {

namespace {

// The function every change trigger runs: the channel carries the table's oid, the payload the
// operation's letter and the key's values, read from the row by the key's column names, which
// the trigger passes as its arguments. Each value goes as its text (->>), never as a JSON
// number: a reader of JSON would take a bigint or numeric past 2^53 for a double.
const QString notifyFunction =
    QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $kardovia$\n"
                   "DECLARE\n"
                   "  changed jsonb;\n"
                   "  key jsonb := '[]'::jsonb;\n"
                   "  part int;\n"
                   "BEGIN\n"
                   "  IF TG_OP = 'DELETE' THEN changed := to_jsonb(OLD); ELSE changed := to_jsonb(NEW); END IF;\n"
                   "  FOR part IN 0 .. TG_NARGS - 1 LOOP\n"
                   "    key := key || jsonb_build_array(changed ->> TG_ARGV[part]);\n"
                   "  END LOOP;\n"
                   "  PERFORM pg_notify('kardovia_' || TG_RELID::text, left(TG_OP, 1) || key::text);\n"
                   "  RETURN NULL;\n"
                   "END\n"
                   "$kardovia$");

// %1 is the trigger, %2 the quoted table, %3 the function and %4 the key's column names as text
// constants, which the function reads as TG_ARGV.
const QString changeTrigger = QStringLiteral("CREATE OR REPLACE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 "
                                             "FOR EACH ROW EXECUTE FUNCTION %3(%4)");

// `text` becomes the driver text and the cause's words the database text. Without a valid cause
// the type is StatementError, so the caller still gets an error that tests as valid.
void setError(QSqlError* error, const QString& text, const QSqlError& cause = QSqlError())
{
    if (error != nullptr) {
        *error = cause.isValid() ? QSqlError(text, cause.text(), cause.type(), cause.nativeErrorCode())
                                 : QSqlError(text, QString(), QSqlError::StatementError);
    }
}

bool isPostgres(const QSqlDatabase& database)
{
    return database.driver() != nullptr && database.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

// The function in the table's own schema (the connection's first, for a table found there).
QString functionName(const sqlnames::TableName& table)
{
    // Lower case letters and underscores need no quotes in PostgreSQL; a schema's name may, so
    // that part alone is quoted.
    const QString name = QStringLiteral("kardovia_notify_change");
    return table.schema.isEmpty() ? name : sqlnames::quotedName(table.schema) + u'.' + name;
}

} // namespace

QString changeTriggerName()
{
    return QStringLiteral("kardovia_change_notify");
}

QString changeTriggerSql(const QSqlDatabase& database, const QString& table, QSqlError* error)
{
    if (!isPostgres(database)) {
        setError(error, QStringLiteral("Триггер изменений нужен только базе PostgreSQL"));
        return {};
    }
    try {
        const std::optional<sqlnames::TableName> found = sqlnames::findTable(database, table);
        if (!found) {
            setError(error, QStringLiteral("Нет таблицы «%1»").arg(table));
            return {};
        }
        QStringList keyNames;
        for (const sqlnames::ColumnInfo& column : sqlnames::tableColumns(database, *found)) {
            if (column.keyPart > 0) {
                // Columns may come in another order than the key's, so each goes to the slot given
                // by keyPart, which counts from 1. For a key (b, a), column a with keyPart 2 grows
                // the list to two and fills slot 1; b then fills slot 0.
                keyNames.resize(std::max<qsizetype>(keyNames.size(), column.keyPart));
                keyNames[column.keyPart - 1] = sqlnames::postgresTextConstant(column.name);
            }
        }
        if (keyNames.isEmpty()) {
            setError(error, QStringLiteral("У таблицы «%1» нет первичного ключа").arg(table));
            return {};
        }
        const QString function = functionName(*found);
        // The arg() with four texts fills its places in one pass, so a table name that contains %3
        // is not filled in again. installChangeTrigger() looks for the semicolon and line break
        // that follow the function.
        return notifyFunction.arg(function) + QStringLiteral(";\n") +
               changeTrigger.arg(changeTriggerName(), sqlnames::quotedTable(*found), function,
                                 keyNames.join(QStringLiteral(", "))) +
               QStringLiteral(";\n");
    } catch (const DatabaseError& failure) {
        setError(error, QString::fromStdU16String(failure.description()), failure.sqlError());
        return {};
    }
}

bool installChangeTrigger(const QSqlDatabase& database, const QString& table, QSqlError* error)
{
    if (database.driver() != nullptr && database.driver()->dbmsType() == QSqlDriver::SQLite) {
        return true;
    }
    const QString sql = changeTriggerSql(database, table, error);
    if (sql.isEmpty()) {
        return false;
    }
    // transaction(), commit() and rollback() are not const; this copy is a second handle on the
    // same connection.
    QSqlDatabase connection = database;
    if (!connection.transaction()) {
        setError(error, QStringLiteral("Триггер изменений не установлен"), connection.lastError());
        return false;
    }
    QSqlQuery query(connection);
    // The two statements apart: a prepared statement holds one.
    const qsizetype split = sql.indexOf(QStringLiteral("$kardovia$;\n")) + QStringLiteral("$kardovia$").size();
    // The search above meets the closing $kardovia$, because a line break, not a semicolon,
    // follows the opening one. The first part ends right behind it, and split + 2 skips the
    // semicolon and the line break.
    for (const QString& statement : {sql.left(split), sql.mid(split + 2)}) {
        if (!query.exec(statement.trimmed().chopped(statement.trimmed().endsWith(u';') ? 1 : 0))) {
            setError(error, QStringLiteral("Триггер изменений не установлен"), query.lastError());
            query.finish();
            connection.rollback();
            return false;
        }
    }
    if (!connection.commit()) {
        setError(error, QStringLiteral("Триггер изменений не установлен"), connection.lastError());
        connection.rollback();
        return false;
    }
    return true;
}

} // namespace kardovia
