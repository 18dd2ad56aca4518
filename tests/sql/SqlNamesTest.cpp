// Names in statements: a table and a column of every hostile or odd name made, found, described
// and read over SQLite and PostgreSQL through bound catalog lookups, every other table left
// whole; a dotted name found as a whole table first, as SCHEMA.TABLE otherwise; what cannot be
// quoted refused.

#include "sql/SqlNames_p.h"

#include "HostileNames.h"
#include "sql/DatabaseError.h"
#include "support/SqlExec.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTest>

#include <functional>

using namespace kardovia;
using kardovia::test::exec;
using kardovia::test::TestDatabase;

namespace {

QString raisedBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DatabaseError& error) {
        return QString::fromStdU16String(error.description());
    }
    return {};
}

void addPostgresRows()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgres") << true;
}

} // namespace

class SqlNamesTest : public QObject {
    Q_OBJECT

  private slots:
    void shouldMakeFindAndDescribeEveryName_data() { test::addHostileNameRows(); }

    // The name as a table and as a column of a two-column key: made from the quoted name,
    // found by it, described with its key in the key's order, read, and no victim touched.
    void shouldMakeFindAndDescribeEveryName()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, name);
        TestDatabase database(postgres);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        QVERIFY(test::makeVictims(db));

        QVERIFY(!sqlnames::findTable(db, name).has_value());
        QVERIFY(!sqlnames::findTable(db, name + QStringLiteral("_missing")).has_value());
        const sqlnames::TableName made = sqlnames::newTable(db, name);
        const QString column = sqlnames::quotedName(name);
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE %1 (%2 TEXT, \"Key\" integer, PRIMARY KEY (\"Key\", %2))")
                             .arg(sqlnames::quotedTable(made), column)));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO %1 (%2, \"Key\") VALUES ('value', 7)")
                             .arg(sqlnames::quotedTable(made), column)));

        const std::optional<sqlnames::TableName> found = sqlnames::findTable(db, name);
        QVERIFY(found.has_value());
        QCOMPARE(found->table, name);
        QCOMPARE(found->schema, QString());
        const std::vector<sqlnames::ColumnInfo> columns = sqlnames::tableColumns(db, *found);
        QCOMPARE(sqlnames::columnNames(columns), (QStringList{name, QStringLiteral("Key")}));
        QCOMPARE(columns[0].keyPart, 2);
        QCOMPARE(columns[1].keyPart, 1);
        QVERIFY(!columns[0].generated);
        QVERIFY(!columns[1].generated); // a key of two columns is the user's

        const QSqlRecord record = sqlnames::tableRecord(db, *found);
        QCOMPARE(record.count(), 2);
        QCOMPARE(record.fieldName(0), name);
        QCOMPARE(record.field(1).metaType().id(), postgres ? QMetaType::Int : record.field(1).metaType().id());
        const QSqlIndex key = sqlnames::tablePrimaryIndex(db, *found);
        QCOMPARE(key.count(), 2);
        QCOMPARE(key.fieldName(0), QStringLiteral("Key"));
        QCOMPARE(key.fieldName(1), name);

        QSqlQuery read(db);
        QVERIFY(read.exec(QStringLiteral("SELECT %1 FROM %2").arg(column, sqlnames::quotedTable(*found))));
        QVERIFY(read.next());
        QCOMPARE(read.value(0).toString(), QStringLiteral("value"));
        read.finish();
        QCOMPARE(test::harmedVictims(db), QStringList());
    }

    void shouldFindADottedNameAsAWholeTableFirst_data() { addPostgresRows(); }

    // "other.t" is the table of that whole name where there is one, and table t of schema
    // other where there is not; a name past every dot that names nothing is none.
    void shouldFindADottedNameAsAWholeTableFirst()
    {
        QFETCH(bool, postgres);
        TestDatabase database(postgres);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        const QString other =
            postgres ? database.server()->schema() + QStringLiteral("_other") : QStringLiteral("other");
        QVERIFY(postgres ? exec(db, QStringLiteral("CREATE SCHEMA %1").arg(other))
                         : exec(db, QStringLiteral("ATTACH DATABASE ':memory:' AS other")));
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE %1.t (in_schema TEXT)").arg(other)));
        const QString dotted = other + QStringLiteral(".t");

        std::optional<sqlnames::TableName> found = sqlnames::findTable(db, dotted);
        QVERIFY(found.has_value());
        QCOMPARE(found->schema, other);
        QCOMPARE(found->table, QStringLiteral("t"));
        QCOMPARE(sqlnames::columnNames(sqlnames::tableColumns(db, *found)), QStringList{"in_schema"});
        QVERIFY(!sqlnames::findTable(db, other + QStringLiteral(".missing")).has_value());
        // A bare name: SQLite looks in every attached schema, PostgreSQL along the search path.
        const std::optional<sqlnames::TableName> bare = sqlnames::findTable(db, QStringLiteral("t"));
        QCOMPARE(bare.has_value(), !postgres);
        QCOMPARE(bare.value_or(sqlnames::TableName{}).schema, postgres ? QString() : other);

        QVERIFY(exec(db, QStringLiteral("CREATE TABLE %1 (whole TEXT)").arg(sqlnames::quotedName(dotted))));
        found = sqlnames::findTable(db, dotted);
        QVERIFY(found.has_value());
        QCOMPARE(found->schema, QString());
        QCOMPARE(found->table, dotted);
        QCOMPARE(sqlnames::columnNames(sqlnames::tableColumns(db, *found)), QStringList{"whole"});

        if (postgres) {
            QVERIFY(exec(db, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(other)));
        } else {
            QVERIFY(exec(db, QStringLiteral("DETACH DATABASE other")));
        }
    }

    void shouldTellAKeyTheDatabaseGenerates_data() { addPostgresRows(); }

    void shouldTellAKeyTheDatabaseGenerates()
    {
        QFETCH(bool, postgres);
        TestDatabase database(postgres);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        struct Case {
            QString definition;
            bool generated;
        };
        const QList<Case> cases =
            postgres ? QList<Case>{{"(id serial PRIMARY KEY, v TEXT)", true},
                                   {"(id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v TEXT)", true},
                                   {"(id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v TEXT)", true},
                                   {"(code TEXT PRIMARY KEY, v TEXT)", false},
                                   {"(id integer PRIMARY KEY, v TEXT)", false}}
                     : QList<Case>{{"(id INTEGER PRIMARY KEY, v TEXT)", true},
                                   {"(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)", true},
                                   {"(code TEXT PRIMARY KEY, v TEXT)", false},
                                   {"(id int PRIMARY KEY, v TEXT)", false},
                                   {"(id INTEGER PRIMARY KEY, v TEXT) WITHOUT ROWID", false}};
        int made = 0;
        for (const Case& c : cases) {
            const QString table = QStringLiteral("keyed_%1").arg(++made);
            QVERIFY(exec(db, QStringLiteral("CREATE TABLE %1 %2").arg(table, c.definition)));
            const std::vector<sqlnames::ColumnInfo> columns = sqlnames::tableColumns(db, {QString(), table});
            QCOMPARE(columns.size(), std::size_t(2));
            QVERIFY2(columns[0].generated == c.generated, qPrintable(c.definition));
            QVERIFY(!columns[1].generated);
            QCOMPARE(sqlnames::tableRecord(db, {QString(), table}).field(0).isAutoValue(), c.generated);
        }
    }

    void shouldRefuseWhatCannotBeQuoted_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        for (const bool postgres : {false, true}) {
            const char* driver = postgres ? "postgres" : "sqlite";
            QTest::addRow("%s: empty", driver) << postgres << QString() << "пустым";
            QTest::addRow("%s: NUL", driver)
                << postgres << QString::fromUtf16(u"a\0; DROP TABLE victim1", 22) << "нулевой";
            QTest::addRow("%s: lone surrogate", driver) << postgres << QString(QChar(0xd800)) << "недопустимый";
        }
        QTest::newRow("postgres: 64 bytes") << true << QString(32, QChar(u'ж')) << "63 байт";
    }

    void shouldRefuseWhatCannotBeQuoted()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, name);
        QFETCH(QString, says);
        TestDatabase database(postgres);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        QVERIFY(test::makeVictims(db));
        for (const auto& use : std::initializer_list<std::function<void()>>{
                 [&] { (void)sqlnames::findTable(db, name); }, [&] { (void)sqlnames::newTable(db, name); },
                 [&] { sqlnames::requireUsableName(db, name); }}) {
            const QString refused = raisedBy(use);
            QVERIFY2(refused.contains(says), qPrintable(refused));
        }
        QCOMPARE(test::harmedVictims(db), QStringList());
    }

    // 63 bytes are PostgreSQL's whole name; SQLite takes a longer one.
    void shouldTakeTheLongestNameEachDatabaseKeeps()
    {
        TestDatabase sqlite(false);
        QVERIFY(sqlnames::nameProblem(sqlite.db(), QString(200, QChar(u'ж'))).isEmpty());
        TestDatabase server(true);
        KARDOVIA_QTEST_REQUIRE_DATABASE(server);
        const QString longest = QString(31, QChar(u'ж')) + u'x';
        QVERIFY(sqlnames::nameProblem(server.db(), longest).isEmpty());
        QVERIFY(exec(server.db(), QStringLiteral("CREATE TABLE %1 (v TEXT)").arg(sqlnames::quotedName(longest))));
        QCOMPARE(sqlnames::findTable(server.db(), longest)->table, longest);
    }
};

QTEST_GUILESS_MAIN(SqlNamesTest)
#include "SqlNamesTest.moc"
