// The PostgreSQL URL the demo's --db and the tests' KARDOVIA_PG take: each part where it may stand, percent-encoded
// parts decoded, a socket folder as the host, libpq's own options passed on, and what is no such URL refused with the
// reason.
#include "sql/PostgresUrl.h"

#include <QSqlDatabase>
#include <QTest>

using namespace kardovia;

class PostgresUrlTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldReadEachPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("options");

        QTest::addRow("all of the brief's form") << "postgresql://anna@db.example:5433/crm?table=contacts"
                                                 << "anna"
                                                 << ""
                                                 << "db.example" << 5433 << "crm"
                                                 << "contacts" << QStringList();
        QTest::addRow("a password") << "postgresql://anna:s3cret@localhost/crm"
                                    << "anna"
                                    << "s3cret"
                                    << "localhost" << -1 << "crm"
                                    << "" << QStringList();
        QTest::addRow("the short scheme") << "postgres://h/crm"
                                          << ""
                                          << ""
                                          << "h" << -1 << "crm"
                                          << "" << QStringList();
        QTest::addRow("encoded parts") << "postgresql://%D0%B0%40b:p%3Aw%40@h/%D0%B1%D0%B0%D0%B7%D0%B0?table=%D0%BA%20x"
                                       << "а@b"
                                       << "p:w@"
                                       << "h" << -1 << "база"
                                       << "к x" << QStringList();
        QTest::addRow("a socket folder encoded") << "postgresql://u@%2Frun%2Fpostgresql:55432/d"
                                                 << "u"
                                                 << ""
                                                 << "/run/postgresql" << 55432 << "d"
                                                 << "" << QStringList();
        QTest::addRow("a socket folder as ?host") << "postgresql://u@:55432/d?host=/tmp/pg%20run&table=t"
                                                  << "u"
                                                  << ""
                                                  << "/tmp/pg run" << 55432 << "d"
                                                  << "t" << QStringList();
        QTest::addRow("every part as a parameter") << "postgresql:///?dbname=d&user=u&password=p&host=h&port=7&table=t"
                                                   << "u"
                                                   << "p"
                                                   << "h" << 7 << "d"
                                                   << "t" << QStringList();
        QTest::addRow("an IPv6 host") << "postgresql://[::1]:6000/d"
                                      << ""
                                      << ""
                                      << "::1" << 6000 << "d"
                                      << "" << QStringList();
        QTest::addRow("the test command's") << "postgresql://kardovia@:55432/postgres?host=/tmp/build%20x/run"
                                            << "kardovia"
                                            << ""
                                            << "/tmp/build x/run" << 55432 << "postgres"
                                            << "" << QStringList();
        QTest::addRow("a password with / ? & : unencoded") << "postgresql://anna:pa/9s?e&c:r@db.example/crm?table=t"
                                                           << "anna"
                                                           << "pa/9s?e&c:r"
                                                           << "db.example" << -1 << "crm"
                                                           << "t" << QStringList();
        QTest::addRow("an @ in the password") << "postgresql://anna:p@ss@h:5/d"
                                              << "anna"
                                              << "p@ss"
                                              << "h" << 5 << "d"
                                              << "" << QStringList();
        QTest::addRow("an encoded / in the database") << "postgresql://h/my%2Fdb"
                                                      << ""
                                                      << ""
                                                      << "h" << -1 << "my/db"
                                                      << "" << QStringList();
        QTest::addRow("an encoded / as ?dbname") << "postgresql://h/?dbname=my%2Fdb"
                                                 << ""
                                                 << ""
                                                 << "h" << -1 << "my/db"
                                                 << "" << QStringList();
        QTest::addRow("libpq's options, quoted")
            << "postgresql://h/d?sslmode=disable&options=-csearch_path%3Ds1&application_name=it's"
            << ""
            << ""
            << "h" << -1 << "d"
            << "" << QStringList{"sslmode='disable'", "options='-csearch_path=s1'", "application_name='it\\'s'"};
    }

    void shouldReadEachPart()
    {
        QFETCH(QString, text);
        QString error;
        const std::optional<PostgresUrl> url = parsePostgresUrl(text, error);
        QVERIFY2(url.has_value(), qPrintable(error));
        QVERIFY(looksLikePostgresUrl(text));
        QTEST(url->user, "user");
        QTEST(url->password, "password");
        QTEST(url->host, "host");
        QTEST(url->port, "port");
        QTEST(url->database, "database");
        QTEST(url->table, "table");
        QTEST(url->options, "options");
    }

    void shouldRefuseWhatIsNoUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said");
        QTest::addRow("libpq's keywords") << "host=h dbname=d"
                                          << "it does not start with postgresql://";
        QTest::addRow("a file") << "contacts.sqlite"
                                << "it does not start with postgresql://";
        QTest::addRow("another scheme") << "mysql://h/d"
                                        << "it does not start with postgresql://";
        QTest::addRow("no database") << "postgresql://u@h:5432"
                                     << "it names no database";
        QTest::addRow("an empty database") << "postgresql://u@h/?table=t"
                                           << "it names no database";
        QTest::addRow("a port of letters") << "postgresql://h:abc/d"
                                           << "the port \"abc\" is no port number";
        QTest::addRow("a port too large") << "postgresql://h:65536/d"
                                          << "the port \"65536\" is no port number";
        QTest::addRow("a port of zero") << "postgresql://h:0/d"
                                        << "the port \"0\" is no port number";
        QTest::addRow("a signed port") << "postgresql://h/d?port=+5"
                                       << "the port \"+5\" is no port number";
        QTest::addRow("an empty port") << "postgresql://h:/d"
                                       << "the port \"\" is no port number";
        QTest::addRow("a parameter without a value") << "postgresql://h/d?table"
                                                     << "the parameter \"table\" is no KEY=VALUE";
        QTest::addRow("a parameter without a key") << "postgresql://h/d?=x"
                                                   << "the parameter \"=x\" is no KEY=VALUE";
        QTest::addRow("an open IPv6 host") << "postgresql://[::1/d"
                                           << "an IPv6 host without its closing \"]\"";
        QTest::addRow("text after an IPv6 host") << "postgresql://[::1]x/d"
                                                 << "text after the IPv6 host";
        QTest::addRow("a path of two parts") << "postgresql://h/d/t"
                                             << "the database \"d/t\" has a \"/\" in its name";
    }

    void shouldNeverTellThePassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("a / in it") << "postgresql://u:9secret/x@db.example/crm"
                                   << "9secret/x" << true;
        QTest::addRow("a port of its letters") << "postgresql://u:Xy9secret@h:Xy9/d"
                                               << "Xy9secret" << false;
        QTest::addRow("a port after a : in it") << "postgresql://u:ab:Xy9secret@h:Xy9secret/d"
                                                << "ab:Xy9secret" << false;
        QTest::addRow("a ? in it, a bad port") << "postgresql://u:qw?zxsecret@h:qwz/d"
                                               << "qw?zxsecret" << false;
        QTest::addRow("a parameter of its letters") << "postgresql://u:s?ecret&x@h/d?ecret"
                                                    << "s?ecret&x" << false;
        QTest::addRow("a bad escape") << "postgresql://u:s%zzret@h/d"
                                      << "s%zzret" << false;
        QTest::addRow("a bad escape at the end") << "postgresql://u:sxqre%4@h/d"
                                                 << "sxqre%4" << false;
        QTest::addRow("an escape of no UTF-8") << "postgresql://u:hq%FFzx@h/d"
                                               << "hq%FFzx" << false;
        QTest::addRow("as a parameter, a bad port") << "postgresql://h/d?port=Hq7zx9v&password=Hq7zx9v"
                                                    << "Hq7zx9v" << false;
        QTest::addRow("as a parameter, a bad pair") << "postgresql://h/d?Hq7zx9v&password=Hq7zx9v"
                                                    << "Hq7zx9v" << false;
        QTest::addRow("a database of its letters") << "postgresql://u:zq/x/y@h/zq/x/y"
                                                   << "zq/x/y" << false;
    }

    // The message of a URL refused holds no three characters of its password in a row.
    void shouldNeverTellThePassword()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QString error;
        const std::optional<PostgresUrl> url = parsePostgresUrl(text, error);
        QCOMPARE(url.has_value(), accepted);
        if (url) {
            QCOMPARE(url->password, password);
            return;
        }
        QVERIFY(!error.isEmpty());
        for (qsizetype from = 0; from < password.size(); ++from) {
            for (qsizetype length = 3; from + length <= password.size(); ++length) {
                QVERIFY2(!error.contains(password.mid(from, length)),
                         qPrintable(error + QStringLiteral(" holds ") + password.mid(from, length)));
            }
        }
    }

    // A connection waits 10 s for the server by default, the URL's connect_timeout otherwise.
    void shouldSetAConnectTimeout()
    {
        QString error;
        const std::optional<PostgresUrl> plain = parsePostgresUrl("postgresql://h/d", error);
        const std::optional<PostgresUrl> given = parsePostgresUrl("postgresql://h/d?connect_timeout=3", error);
        QVERIFY(plain && given);
        QCOMPARE(postgresConnectTimeout(*plain), 10);
        QCOMPARE(postgresConnectTimeout(*given), 3);
        QCOMPARE(postgresConnectTimeout(*plain, {"connect_timeout='4'"}), 4);
        {
            const QSqlDatabase db = addPostgresDatabase(*plain, "timeout-default");
            QVERIFY2(db.connectOptions().contains("connect_timeout='10'"), qPrintable(db.connectOptions()));
            const QSqlDatabase other = addPostgresDatabase(*given, "timeout-given");
            QVERIFY2(other.connectOptions().contains("connect_timeout='3'") &&
                         !other.connectOptions().contains("connect_timeout='10'"),
                     qPrintable(other.connectOptions()));
        }
        QSqlDatabase::removeDatabase("timeout-default");
        QSqlDatabase::removeDatabase("timeout-given");
    }

    void shouldRefuseWhatIsNoUrl()
    {
        QFETCH(QString, text);
        QString error;
        QVERIFY(!parsePostgresUrl(text, error).has_value());
        QTEST(error, "said");
    }
};

QTEST_GUILESS_MAIN(PostgresUrlTest)
#include "PostgresUrlTest.moc"
