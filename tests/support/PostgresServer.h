#pragma once

// The PostgreSQL server the tests work against: the one KARDOVIA_PG names, a connection string
//
//     postgresql://[USER[:PASSWORD]@][HOST][:PORT]/[DATABASE][?KEY=VALUE&...]
//
// with its parts percent-encoded. HOST may be a socket folder ("%2Frun%2Fpg", or ?host=/run/pg);
// host, port, user, password and dbname may come as KEY=VALUE too, and every other pair is a
// libpq connection option (sslmode, connect_timeout, ...). The test command starts a server of
// its own and sets KARDOVIA_PG to it.
//
// A test opens a PostgresTestSchema and checks it with KARDOVIA_QTEST_REQUIRE_POSTGRES or
// KARDOVIA_GTEST_REQUIRE_POSTGRES: where there is no server the test is skipped with the
// reason, and fails with it where CI is set, so that a machine meant to test everything cannot
// pass without a server.

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kardovia::test {

// What a connection string says, as QSqlDatabase takes it.
struct PostgresAddress {
    QString user;
    QString password;
    QString host; // a name, an address or a socket folder
    int port = -1;
    QString database;
    QStringList options; // libpq's KEY=VALUE pairs, values quoted as libpq reads them
};

// The address `text` names, or none with `error` saying what is wrong with it.
inline std::optional<PostgresAddress> parsePostgresAddress(const QString& text, QString& error)
{
    const auto decoded = [](QStringView part) { return QUrl::fromPercentEncoding(part.toUtf8()); };
    const auto portOf = [&](const QString& digits, int& port) {
        bool ok = false;
        port = digits.toInt(&ok);
        if (!ok || port < 1 || port > 65535 || digits.startsWith(u'+') || digits.startsWith(u'-')) {
            error = QStringLiteral("the port \"%1\" is no port number").arg(digits);
            return false;
        }
        return true;
    };
    QStringView rest = text;
    if (rest.startsWith(u"postgresql://")) {
        rest = rest.mid(13);
    } else if (rest.startsWith(u"postgres://")) {
        rest = rest.mid(11);
    } else {
        error = QStringLiteral("it does not start with postgresql://");
        return std::nullopt;
    }
    PostgresAddress address;
    const qsizetype queryAt = rest.indexOf(u'?');
    const QStringView query = queryAt < 0 ? QStringView() : rest.mid(queryAt + 1);
    rest = rest.left(queryAt < 0 ? rest.size() : queryAt);
    const qsizetype pathAt = rest.indexOf(u'/');
    QStringView authority = rest.left(pathAt < 0 ? rest.size() : pathAt);
    address.database = pathAt < 0 ? QString() : decoded(rest.mid(pathAt + 1));

    const qsizetype userAt = authority.lastIndexOf(u'@');
    if (userAt >= 0) {
        const QStringView userInfo = authority.left(userAt);
        const qsizetype colon = userInfo.indexOf(u':');
        address.user = decoded(userInfo.left(colon < 0 ? userInfo.size() : colon));
        address.password = colon < 0 ? QString() : decoded(userInfo.mid(colon + 1));
        authority = authority.mid(userAt + 1);
    }
    qsizetype portColon = -1;
    if (authority.startsWith(u'[')) { // [IPv6]:port
        const qsizetype close = authority.indexOf(u']');
        if (close < 0) {
            error = QStringLiteral("an IPv6 host without its closing \"]\"");
            return std::nullopt;
        }
        address.host = authority.mid(1, close - 1).toString();
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != u':') {
                error = QStringLiteral("text after the IPv6 host");
                return std::nullopt;
            }
            portColon = close + 1;
        }
    } else {
        portColon = authority.lastIndexOf(u':');
        address.host = decoded(authority.left(portColon < 0 ? authority.size() : portColon));
    }
    if (portColon >= 0 && !portOf(authority.mid(portColon + 1).toString(), address.port)) {
        return std::nullopt;
    }

    for (const QStringView pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals <= 0) {
            error = QStringLiteral("the parameter \"%1\" is no KEY=VALUE").arg(pair);
            return std::nullopt;
        }
        const QString key = decoded(pair.left(equals));
        const QString value = decoded(pair.mid(equals + 1));
        if (key == u"host") {
            address.host = value;
        } else if (key == u"port") {
            if (!portOf(value, address.port)) {
                return std::nullopt;
            }
        } else if (key == u"user") {
            address.user = value;
        } else if (key == u"password") {
            address.password = value;
        } else if (key == u"dbname") {
            address.database = value;
        } else {
            QString quoted = value;
            quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
            address.options.append(key + QStringLiteral("='") + quoted + u'\'');
        }
    }
    return address;
}

// A schema of the test's own on the server, made when this is constructed and dropped with all
// it holds when it is destroyed, so that tests run side by side against one server without
// meeting. Every connection it opens has the schema as its search path, reconnections too.
class PostgresTestSchema {
  public:
    PostgresTestSchema()
    {
        static int made = 0;
        schema_ = QStringLiteral("kardovia_test_%1_%2_%3")
                      .arg(QCoreApplication::applicationPid())
                      .arg(QRandomGenerator::global()->generate() % 1000000)
                      .arg(++made);
        const QString given = qEnvironmentVariable("KARDOVIA_PG");
        if (given.isEmpty()) {
            unavailable_ = QStringLiteral("no PostgreSQL server: KARDOVIA_PG is not set (scripts/test starts "
                                          "a server and sets it)");
            return;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            unavailable_ = QStringLiteral("no PostgreSQL server: Qt Sql's QPSQL driver is not installed "
                                          "(libqt6sql6-psql)");
            return;
        }
        QString error;
        const std::optional<PostgresAddress> address = parsePostgresAddress(given, error);
        if (!address) {
            unavailable_ = QStringLiteral("no PostgreSQL server: KARDOVIA_PG is no connection string: ") + error;
            return;
        }
        address_ = *address;
        QSqlDatabase first = open(QStringLiteral("main"));
        if (!first.isOpen()) {
            unavailable_ =
                QStringLiteral("no PostgreSQL server: cannot connect to KARDOVIA_PG: ") + first.lastError().text();
            first = QSqlDatabase();
            forget();
            return;
        }
        QSqlQuery create(first);
        if (!create.exec(QStringLiteral("CREATE SCHEMA ") + schema_)) {
            unavailable_ = QStringLiteral("no PostgreSQL server: cannot create a schema on KARDOVIA_PG: ") +
                           create.lastError().text();
            create = QSqlQuery();
            first = QSqlDatabase();
            forget();
        }
    }

    ~PostgresTestSchema()
    {
        if (available()) {
            // The schema's tables may be locked by the other connections' transactions.
            for (qsizetype i = 1; i < connections_.size(); ++i) {
                QSqlDatabase::database(connections_[i], false).close();
            }
            QSqlDatabase main = database();
            if (!main.isOpen()) {
                main.open(); // a test that broke the connection on purpose
            }
            QSqlQuery(main).exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ + QStringLiteral(" CASCADE"));
        }
        forget();
    }

    PostgresTestSchema(const PostgresTestSchema&) = delete;
    PostgresTestSchema& operator=(const PostgresTestSchema&) = delete;

    [[nodiscard]] bool available() const { return unavailable_.isEmpty(); }
    // Why there is no server, for a skip or a failure to say.
    [[nodiscard]] const QString& unavailable() const { return unavailable_; }
    [[nodiscard]] const QString& schema() const { return schema_; }
    [[nodiscard]] const PostgresAddress& address() const { return address_; }

    // The first connection, made with the schema.
    [[nodiscard]] QSqlDatabase database() const { return QSqlDatabase::database(connections_.value(0), false); }
    // Another connection into the schema, under a name of its own made from `purpose`; closed and
    // removed with the schema.
    [[nodiscard]] QSqlDatabase openConnection(const QString& purpose) { return open(purpose); }

    // Whether a test without a server fails rather than skips: where CI is set, to anything but
    // "false" or "0".
    [[nodiscard]] static bool mustHaveServer()
    {
        const QByteArray ci = qgetenv("CI");
        return !ci.isEmpty() && ci != "false" && ci != "0";
    }

  private:
    QSqlDatabase open(const QString& purpose)
    {
        const QString name = schema_ + u'-' + purpose + u'-' + QString::number(connections_.size());
        connections_.append(name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(address_.host);
        if (address_.port > 0) {
            db.setPort(address_.port);
        }
        db.setUserName(address_.user);
        db.setPassword(address_.password);
        db.setDatabaseName(address_.database);
        // The first connection names the schema before it makes it: the server looks the search
        // path up again once the schema is there.
        QStringList options = address_.options;
        options.append(QStringLiteral("options='-csearch_path=") + schema_ +
                       QStringLiteral(" -cclient_min_messages=warning'"));
        db.setConnectOptions(options.join(u' '));
        db.open();
        return db;
    }

    void forget()
    {
        for (const QString& name : std::as_const(connections_)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        connections_.clear();
    }

    QString schema_;
    QString unavailable_;
    PostgresAddress address_;
    QStringList connections_;
};

} // namespace kardovia::test

// Ends the test where `schema` has no server: skipped with the reason, failed where CI is set.
#define KARDOVIA_QTEST_REQUIRE_POSTGRES(schema)                                                                        \
    do {                                                                                                               \
        if (!(schema).available()) {                                                                                   \
            if (kardovia::test::PostgresTestSchema::mustHaveServer()) {                                                \
                QFAIL(qPrintable((schema).unavailable()));                                                             \
            }                                                                                                          \
            QSKIP(qPrintable((schema).unavailable()));                                                                 \
        }                                                                                                              \
    } while (false)

#define KARDOVIA_GTEST_REQUIRE_POSTGRES(schema)                                                                        \
    do {                                                                                                               \
        if (!(schema).available()) {                                                                                   \
            if (kardovia::test::PostgresTestSchema::mustHaveServer()) {                                                \
                FAIL() << qPrintable((schema).unavailable());                                                          \
            }                                                                                                          \
            GTEST_SKIP() << qPrintable((schema).unavailable());                                                        \
        }                                                                                                              \
    } while (false)
