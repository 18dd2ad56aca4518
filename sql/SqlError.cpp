#include "sql/SqlError.h"

#include "sql/ConnectionProbe_p.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>

// QSqlError::type() says little: SQLite reports a UNIQUE violation as a connection error and
// PostgreSQL a lost connection as a statement error. The native code says what happened.

namespace kardovia {

namespace {

using Kind = ModelFailure::Kind;

enum class Dialect { SQLite, PostgreSQL, Unknown };

// SQLite's primary result codes, the low byte of its extended ones.
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteReadOnly = 8;
constexpr int sqliteConstraint = 19;

Dialect dialectOfCode(const QString& code)
{
    if (code.size() == 5) {
        return Dialect::PostgreSQL;
    }
    bool number = false;
    code.toInt(&number);
    return number ? Dialect::SQLite : Dialect::Unknown;
}

Kind sqliteKind(const QString& code)
{
    bool number = false;
    const int extended = code.toInt(&number);
    if (!number) {
        return Kind::Other;
    }
    switch (extended & 0xff) {
    case sqliteConstraint: return Kind::Constraint;
    case sqliteBusy:
    case sqliteLocked: return Kind::Conflict;
    case sqliteReadOnly: return Kind::ReadOnly;
    default: return Kind::Other;
    }
}

// "UNIQUE constraint failed: contacts.phone" names the column, "...: t.a, t.b" several;
// "CHECK constraint failed: name" names the constraint, or gives its expression.
QString sqliteField(const QString& text)
{
    static const QRegularExpression named(QStringLiteral("^(\\w[\\w ]*) constraint failed: (.+)$"));
    const QRegularExpressionMatch match = named.match(text.trimmed());
    if (!match.hasMatch()) {
        return {};
    }
    QString what = match.captured(2).trimmed();
    if (match.captured(1) == QLatin1String("CHECK")) {
        return what;
    }
    QStringList columns;
    for (const QString& qualified : what.split(QStringLiteral(", "))) {
        columns.append(qualified.section(QLatin1Char('.'), -1));
    }
    return columns.join(QStringLiteral(", "));
}

// SQLite's words for a violated constraint ("UNIQUE constraint failed: t.c", "FOREIGN KEY
// constraint failed") and for a lock another connection holds.
const QRegularExpression constraintWords(QStringLiteral("^[\\w ]*constraint failed(: .*)?$"));
const QRegularExpression lockWords(QStringLiteral("^database (table )?is locked$"));

bool sqliteSays(const QRegularExpression& words, const QString& text)
{
    return words.match(text.trimmed()).hasMatch();
}

Kind postgresKind(const QString& state)
{
    if (state.startsWith(QLatin1String("23"))) {
        return Kind::Constraint;
    }
    if (state == QLatin1String("40001") || state == QLatin1String("40P01") || state == QLatin1String("55P03")) {
        return Kind::Conflict;
    }
    // Class 08 is the connection's own failure; 57P01-57P03 a server that shut down under it.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P0"))) {
        return Kind::ConnectionLost;
    }
    if (state == QLatin1String("25006") || state == QLatin1String("42501")) {
        return Kind::ReadOnly;
    }
    return Kind::Other;
}

// 'null value in column "name" of relation "contacts" violates not-null constraint' names the
// column; the other violations name their constraint, 'violates unique constraint "x_key"';
// failing that, the DETAIL line's 'Key (phone)=(...)' names the columns.
QString postgresField(const QString& state, const QString& text)
{
    static const QRegularExpression nullColumn(QStringLiteral("null value in column \"([^\"]+)\""));
    static const QRegularExpression constraint(QStringLiteral("constraint \"([^\"]+)\""));
    static const QRegularExpression keyColumns(QStringLiteral("Key \\(([^)]+)\\)"));
    if (state == QLatin1String("23502")) {
        if (const QRegularExpressionMatch match = nullColumn.match(text); match.hasMatch()) {
            return match.captured(1);
        }
    }
    if (const QRegularExpressionMatch match = constraint.match(text); match.hasMatch()) {
        return match.captured(1);
    }
    if (const QRegularExpressionMatch match = keyColumns.match(text); match.hasMatch()) {
        return match.captured(1);
    }
    return {};
}

// The driver's own words; QPSQL ends them with the SQLSTATE in parentheses, which the native
// code carries already.
QString detailOf(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) {
        return error.driverText().trimmed();
    }
    const QString suffix = QLatin1Char('(') + error.nativeErrorCode() + QLatin1Char(')');
    if (text.endsWith(suffix)) { // "()" where the server gave no SQLSTATE
        text.chop(suffix.size());
        text = text.trimmed();
    }
    return text;
}

// libpq's words for a connection that broke under a statement, which come with no SQLSTATE.
bool saysConnectionLost(const QString& text)
{
    return text.contains(QLatin1String("server closed the connection")) ||
           text.contains(QLatin1String("no connection to the server")) ||
           (text.contains(QLatin1String("connection to server")) && text.contains(QLatin1String("lost")));
}

void describe(const QSqlError& error, Dialect dialect, bool connectionOpen, ModelFailure& failure)
{
    const QString code = error.nativeErrorCode();
    failure.nativeCode = code;
    failure.detail = detailOf(error);
    failure.field.clear();
    if (code.isEmpty()) {
        if (!connectionOpen || saysConnectionLost(error.databaseText())) {
            failure.kind = Kind::ConnectionLost;
            if (failure.detail.isEmpty()) { // a statement refused by a driver closed already
                failure.detail = noConnectionError().text();
            }
        } else if (dialect != Dialect::PostgreSQL && sqliteSays(constraintWords, error.databaseText())) {
            // QSQLITE drops the code of a failed COMMIT (a deferred reference, a lock) and
            // keeps SQLite's words.
            failure.kind = Kind::Constraint;
            failure.field = sqliteField(error.databaseText());
        } else if (dialect != Dialect::PostgreSQL && sqliteSays(lockWords, error.databaseText())) {
            failure.kind = Kind::Conflict;
        } else if (error.databaseText().isEmpty() && error.driverText().isEmpty()) {
            failure.kind = Kind::Rejected;
        } else {
            failure.kind = Kind::Other;
        }
        return;
    }
    switch (dialect) {
    case Dialect::SQLite:
        failure.kind = sqliteKind(code);
        if (failure.kind == Kind::Constraint) {
            failure.field = sqliteField(error.databaseText());
        }
        break;
    case Dialect::PostgreSQL:
        failure.kind = postgresKind(code);
        if (failure.kind == Kind::Constraint) {
            failure.field = postgresField(code, error.databaseText());
        }
        break;
    case Dialect::Unknown: failure.kind = Kind::Other; break;
    }
}

} // namespace

void describeSqlError(const QSqlError& error, ModelFailure& failure)
{
    describe(error, dialectOfCode(error.nativeErrorCode()), true, failure);
}

void describeSqlError(const QSqlError& error, const QSqlDatabase& database, ModelFailure& failure)
{
    const QString driver = database.driverName();
    Dialect dialect = dialectOfCode(error.nativeErrorCode());
    if (driver.startsWith(QLatin1String("QSQLITE"))) {
        dialect = Dialect::SQLite;
    } else if (driver.startsWith(QLatin1String("QPSQL"))) {
        dialect = Dialect::PostgreSQL;
    }
    describe(error, dialect, database.isOpen(), failure);
}

} // namespace kardovia
