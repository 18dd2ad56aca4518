// describeSqlError over the errors SQLite and PostgreSQL give through Qt's drivers: the kind
// by the native code whatever QSqlError::type() says, the field or constraint the text names,
// and the driver's own text as the detail.
#include <kardovia/SqlTableAdapter.h>

#include <QSqlDatabase>
#include <QTest>

using kardovia::describeSqlError;
using kardovia::ModelFailure;
using Kind = ModelFailure::Kind;

// addColumn and QFETCH carry each value through Qt's meta-type system, so the enum has to be known
// there before it can be a column of the table.
Q_DECLARE_METATYPE(QSqlError::ErrorType)

class SqlErrorTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test pairs this slot with the one of the same name without _data: it runs first to fill
    // the table, then the other slot runs once for each row.
    void shouldClassifyByNativeCode_data();
    void shouldClassifyByNativeCode();
    void shouldTellALostConnectionByTheDatabase();
    void shouldReadCodesAsTheDatabasesDriverGivesThem();
};

// Each row gives the code, the text and the type that go into a QSqlError, then the kind, field
// and detail expected back. The type often points elsewhere than the expected kind, so a
// classification that trusted it would fail here.
void SqlErrorTest::shouldClassifyByNativeCode_data()
{
    // Used twice: it goes into the error and is also the nativeCode expected back, unchanged.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<QSqlError::ErrorType>("type");
    QTest::addColumn<Kind>("kind");
    // Empty where the text names no column or constraint, or where the kind is not about one.
    QTest::addColumn<QString>("field");
    // Equal to databaseText except for PostgreSQL's last line, such as "\n(23505)", which is
    // expected to be cut off because nativeCode already holds the code.
    QTest::addColumn<QString>("detail");

    const auto connection = QSqlError::ConnectionError;
    const auto statement = QSqlError::StatementError;

    // SQLite's extended result codes; QSQLITE reports a failed step as a connection error.
    QTest::newRow("sqlite unique") << "2067"
                                   << "UNIQUE constraint failed: contacts.phone" << connection << Kind::Constraint
                                   << "phone"
                                   << "UNIQUE constraint failed: contacts.phone";
    // The table's name is dropped from each column, not just from the first: "contacts.surname,
    // contacts.phone" becomes "surname, phone".
    QTest::newRow("sqlite unique of two columns") << "2067"
                                                  << "UNIQUE constraint failed: contacts.surname, contacts.phone"
                                                  << connection << Kind::Constraint << "surname, phone"
                                                  << "UNIQUE constraint failed: contacts.surname, contacts.phone";
    // SQLite words a primary key violation as a UNIQUE one, so the code alone tells them apart. An
    // extended code keeps its primary code in the low byte: 1555 = 6 * 256 + 19, and 19 is the
    // constraint code, as it is for 2067 = 8 * 256 + 19.
    QTest::newRow("sqlite primary key") << "1555"
                                        << "UNIQUE constraint failed: contacts.id" << connection << Kind::Constraint
                                        << "id"
                                        << "UNIQUE constraint failed: contacts.id";
    QTest::newRow("sqlite not null") << "1299"
                                     << "NOT NULL constraint failed: contacts.surname" << connection << Kind::Constraint
                                     << "surname"
                                     << "NOT NULL constraint failed: contacts.surname";
    // SQLite does not say which reference failed, so the field has to be empty rather than hold a
    // piece of the message. 787 = 3 * 256 + 19.
    QTest::newRow("sqlite foreign key names nothing")
        << "787"
        << "FOREIGN KEY constraint failed" << connection << Kind::Constraint << ""
        << "FOREIGN KEY constraint failed";
    QTest::newRow("sqlite check by name")
        << "275"
        << "CHECK constraint failed: phone_length" << connection << Kind::Constraint << "phone_length"
        << "CHECK constraint failed: phone_length";
    // A check without a name is reported by its expression. Cutting at the dot, as is right for
    // "contacts.phone", would leave just "5" of "price > 0.5".
    QTest::newRow("sqlite check by expression, dots kept")
        << "275"
        << "CHECK constraint failed: price > 0.5" << connection << Kind::Constraint << "price > 0.5"
        << "CHECK constraint failed: price > 0.5";
    // The primary code without an extended part, and a text with no colon after which a name could
    // follow.
    QTest::newRow("sqlite plain constraint code") << "19"
                                                  << "constraint failed" << statement << Kind::Constraint << ""
                                                  << "constraint failed";
    QTest::newRow("sqlite busy") << "5"
                                 << "database is locked" << connection << Kind::Conflict << ""
                                 << "database is locked";
    // 517 = 2 * 256 + 5, so its low byte is the plain busy code of the row before; comparing the
    // whole number with 5 would miss it.
    QTest::newRow("sqlite busy snapshot") << "517"
                                          << "database is locked" << connection << Kind::Conflict << ""
                                          << "database is locked";
    // A primary code of its own, not a variant of 5, yet expected to give the same kind.
    QTest::newRow("sqlite locked") << "6"
                                   << "database table is locked" << connection << Kind::Conflict << ""
                                   << "database table is locked";
    QTest::newRow("sqlite read-only") << "8"
                                      << "attempt to write a readonly database" << connection << Kind::ReadOnly << ""
                                      << "attempt to write a readonly database";
    // 1032 = 4 * 256 + 8: again the low byte gives the kind.
    QTest::newRow("sqlite read-only, file moved")
        << "1032"
        << "attempt to write a readonly database" << connection << Kind::ReadOnly << ""
        << "attempt to write a readonly database";
    QTest::newRow("sqlite no such table") << "1"
                                          << "no such table: contacts" << statement << Kind::Other << ""
                                          << "no such table: contacts";

    // PostgreSQL's SQLSTATE; QPSQL gives the server's lines with the code in parentheses.
    QTest::newRow("postgres unique names the constraint")
        << "23505"
        << "ERROR:  duplicate key value violates unique constraint \"contacts_phone_key\"\n"
           "DETAIL:  Key (phone)=(555-01) already exists.\n(23505)"
        << statement << Kind::Constraint << "contacts_phone_key"
        << "ERROR:  duplicate key value violates unique constraint \"contacts_phone_key\"\n"
           "DETAIL:  Key (phone)=(555-01) already exists.";
    // A connection error by its type, yet the session is alive and the code says a key is
    // duplicated; taken as ConnectionLost, it would ask for a reconnect that cannot help. There is
    // no DETAIL line here, so the name has to come from the first line.
    QTest::newRow("postgres unique reported as a connection error")
        << "23505"
        << "ERROR:  duplicate key value violates unique constraint \"contacts_pkey\"\n(23505)" << connection
        << Kind::Constraint << "contacts_pkey"
        << "ERROR:  duplicate key value violates unique constraint \"contacts_pkey\"";
    // Two names are quoted, and the column is the first of them; the second is the table.
    QTest::newRow("postgres not null names the column")
        << "23502"
        << "ERROR:  null value in column \"surname\" of relation \"contacts\" violates not-null constraint\n"
           "DETAIL:  Failing row contains (4, null, 555).\n(23502)"
        << statement << Kind::Constraint << "surname"
        << "ERROR:  null value in column \"surname\" of relation \"contacts\" violates not-null constraint\n"
           "DETAIL:  Failing row contains (4, null, 555).";
    // Three names are quoted in the message, and the constraint is the middle one, so neither the
    // first nor the last quoted name would do. The detail keeps its DETAIL line, which quotes a
    // table once more.
    QTest::newRow("postgres foreign key on delete")
        << "23503"
        << "ERROR:  update or delete on table \"organizations\" violates foreign key constraint "
           "\"contacts_organization_fkey\" on table \"contacts\"\n"
           "DETAIL:  Key (id)=(1) is still referenced from table \"contacts\".\n(23503)"
        << statement << Kind::Constraint << "contacts_organization_fkey"
        << "ERROR:  update or delete on table \"organizations\" violates foreign key constraint "
           "\"contacts_organization_fkey\" on table \"contacts\"\n"
           "DETAIL:  Key (id)=(1) is still referenced from table \"contacts\".";
    // Here the table is quoted first and the constraint second, the reverse of the not-null row,
    // where the wanted name comes first.
    QTest::newRow("postgres check") << "23514"
                                    << "ERROR:  new row for relation \"contacts\" violates check constraint "
                                       "\"contacts_phone_check\"\n(23514)"
                                    << statement << Kind::Constraint << "contacts_phone_check"
                                    << "ERROR:  new row for relation \"contacts\" violates check constraint "
                                       "\"contacts_phone_check\"";
    // A server may speak another language, so the English words around a name can't be relied on.
    // With no quoted name, the column is taken from "Key (phone)=".
    QTest::newRow("postgres constraint named only by its key")
        << "23505"
        << "ERROR:  doppelter Schlüsselwert\nDETAIL:  Key (phone)=(555) already exists.\n(23505)" << statement
        << Kind::Constraint << "phone"
        << "ERROR:  doppelter Schlüsselwert\nDETAIL:  Key (phone)=(555) already exists.";
    QTest::newRow("postgres serialization")
        << "40001"
        << "ERROR:  could not serialize access due to concurrent update\n(40001)" << statement << Kind::Conflict << ""
        << "ERROR:  could not serialize access due to concurrent update";
    // SQLSTATE codes may hold letters, so this one can't be read as a number. It shares class 40
    // with 40001.
    QTest::newRow("postgres deadlock") << "40P01"
                                       << "ERROR:  deadlock detected\n(40P01)" << statement << Kind::Conflict << ""
                                       << "ERROR:  deadlock detected";
    // The leading zero is part of the code and has to survive into nativeCode.
    QTest::newRow("postgres connection failure")
        << "08006"
        << "connection failure\n(08006)" << connection << Kind::ConnectionLost << ""
        << "connection failure";
    // The reverse of the duplicate key reported as a connection error: the type says statement,
    // but the code says the session was ended.
    QTest::newRow("postgres administrator shutdown")
        << "57P01"
        << "FATAL:  terminating connection due to administrator command\n(57P01)" << statement << Kind::ConnectionLost
        << ""
        << "FATAL:  terminating connection due to administrator command";
    QTest::newRow("postgres read-only transaction")
        << "25006"
        << "ERROR:  cannot execute UPDATE in a read-only transaction\n(25006)" << statement << Kind::ReadOnly << ""
        << "ERROR:  cannot execute UPDATE in a read-only transaction";
    // A missing privilege counts as read-only for the user, though the database itself may accept
    // writes from others.
    QTest::newRow("postgres no privilege")
        << "42501"
        << "ERROR:  permission denied for table contacts\n(42501)" << statement << Kind::ReadOnly << ""
        << "ERROR:  permission denied for table contacts";
    // The text quotes a name, but the failure is not about a constraint, so the field stays empty.
    QTest::newRow("postgres undefined table")
        << "42P01"
        << "ERROR:  relation \"contacts\" does not exist\n(42P01)" << statement << Kind::Other << ""
        << "ERROR:  relation \"contacts\" does not exist";
    // With no code and a type of statement error, the text alone shows the loss. It has no code
    // line either, so the detail keeps it whole, with its line break and tab.
    QTest::newRow("postgres lost connection without a code")
        << ""
        << "server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally"
        << statement << Kind::ConnectionLost << ""
        << "server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally";

    // QSQLITE's failed COMMIT keeps SQLite's words and drops its code.
    QTest::newRow("sqlite commit, deferred reference")
        << ""
        << "FOREIGN KEY constraint failed" << QSqlError::TransactionError << Kind::Constraint << ""
        << "FOREIGN KEY constraint failed";
    // The same words as for codes 5 and 517, so the kind does not depend on whether the code
    // arrived.
    QTest::newRow("sqlite commit, locked")
        << ""
        << "database is locked" << QSqlError::TransactionError << Kind::Conflict << ""
        << "database is locked";

    // Neither: another driver's code, and no code at all.
    QTest::newRow("another driver's code") << "HY000"
                                           << "General error" << statement << Kind::Other << ""
                                           << "General error";
    // Without a code, unknown words give Other; a missing code alone does not mean a lost
    // connection.
    QTest::newRow("no code, a text") << ""
                                     << "No fields to update" << statement << Kind::Other << ""
                                     << "No fields to update";
    // A model can refuse a change without any SQL error behind it, and that is told apart from
    // Other.
    QTest::newRow("no error at all") << ""
                                     << "" << QSqlError::NoError << Kind::Rejected << ""
                                     << "";
}

void SqlErrorTest::shouldClassifyByNativeCode()
{
    QFETCH(QString, code);
    QFETCH(QString, databaseText);
    QFETCH(QSqlError::ErrorType, type);
    QFETCH(Kind, kind);
    QFETCH(QString, field);
    QFETCH(QString, detail);

    ModelFailure failure;
    // A caller may reuse one ModelFailure, so an old field must be overwritten even in the rows
    // that expect an empty one.
    failure.field = QStringLiteral("left from before");
    // The driver's wording differs from each databaseText, so the comparison of detail fails if it
    // gets in. Without an error it is empty too, as in a default QSqlError.
    const QString driverText = type == QSqlError::NoError ? QString() : QStringLiteral("Unable to fetch row");
    describeSqlError(QSqlError(driverText, databaseText, type, code), failure);
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.field, field);
    QCOMPARE(failure.nativeCode, code);
    QCOMPARE(failure.detail, detail);
}

// The same error is described twice, with the connection open and then closed, so the state of the
// database is the one thing that can change the kind.
void SqlErrorTest::shouldTellALostConnectionByTheDatabase()
{
    // A named connection leaves the default one alone, and the name is needed again to remove it.
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lost"));
    database.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(database.open());
    // No code, and a text that matches none of the known messages.
    const QSqlError withoutCode(QStringLiteral("Unable to execute statement"), QStringLiteral("gone"),
                                QSqlError::StatementError);

    ModelFailure open;
    describeSqlError(withoutCode, database, open);
    QCOMPARE(open.kind, Kind::Other);

    database.close();
    ModelFailure closed;
    describeSqlError(withoutCode, database, closed);
    QCOMPARE(closed.kind, Kind::ConnectionLost);
    QCOMPARE(closed.detail, QStringLiteral("gone"));

    // The handle has to let go of the connection first: removeDatabase() warns of a connection
    // still in use while a QSqlDatabase refers to it.
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("lost"));
}

void SqlErrorTest::shouldReadCodesAsTheDatabasesDriverGivesThem()
{
    // Five digits would be a SQLSTATE by their shape; from QSQLITE they are SQLite's code.
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("driver"));
    database.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(database.open());
    const QSqlError error(QString(), QStringLiteral("UNIQUE constraint failed: t.a"), QSqlError::ConnectionError,
                          QStringLiteral("23000")); // 23000 & 0xff == 216: no constraint
    ModelFailure byShape;
    // With no database given, the shape of the code has to decide.
    describeSqlError(error, byShape);
    QCOMPARE(byShape.kind, Kind::Constraint); // class 23
    ModelFailure byDriver;
    // Read as SQLite's number, 23000 has the low byte 216, which gives Other although the text
    // speaks of a UNIQUE constraint: a code that is present outweighs the text.
    describeSqlError(error, database, byDriver);
    QCOMPARE(byDriver.kind, Kind::Other);

    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("driver"));
}

// Qt needs an application object to load its SQL driver plugins; this main makes a
// QCoreApplication, so no display is required.
QTEST_GUILESS_MAIN(SqlErrorTest)
#include "SqlErrorTest.moc"
