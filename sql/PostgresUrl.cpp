/*
 * Splits a PostgreSQL URL into connection fields and registers a QPSQL connection from them.
 * Parsing cuts the text at its delimiters first and percent-decodes the pieces afterwards, so an
 * encoded delimiter stays part of its value. The query is read last and writes into the same
 * fields, so its pairs override what stood before the "?". A failure at any step fills `error` and
 * yields no URL.
 */
#include "sql/PostgresUrl.h"

#include <QStringView>
#include <QUrl>

namespace kardovia {

namespace {

QString decoded(QStringView part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

bool readPort(const QString& digits, int& port, QString& error)
{
    bool ok = false;
    port = digits.toInt(&ok);
    // toInt() accepts a sign, so "+5432" would pass the range check; an empty text, as in "host:",
    // fails the conversion.
    if (!ok || port < 1 || port > 65535 || digits.startsWith(u'+') || digits.startsWith(u'-')) {
        error = QStringLiteral("the port \"%1\" is no port number").arg(digits);
        return false;
    }
    return true;
}

} // namespace

bool looksLikePostgresUrl(const QString& text)
{
    return text.startsWith(u"postgresql://") || text.startsWith(u"postgres://");
}

std::optional<PostgresUrl> parsePostgresUrl(const QString& text, QString& error)
{
    QStringView rest = text;
    if (rest.startsWith(u"postgresql://")) {
        rest = rest.mid(13);
    } else if (rest.startsWith(u"postgres://")) {
        rest = rest.mid(11);
    } else {
        error = QStringLiteral("it does not start with postgresql://");
        return std::nullopt;
    }
    PostgresUrl url;
    // The query goes first: a value such as host=/run/postgresql holds slashes that would
    // otherwise be taken for the start of the path.
    const qsizetype queryAt = rest.indexOf(u'?');
    const QStringView query = queryAt < 0 ? QStringView() : rest.mid(queryAt + 1);
    rest = rest.left(queryAt < 0 ? rest.size() : queryAt);
    const qsizetype pathAt = rest.indexOf(u'/');
    QStringView authority = rest.left(pathAt < 0 ? rest.size() : pathAt);
    url.database = pathAt < 0 ? QString() : decoded(rest.mid(pathAt + 1));
    // Tested after decoding, so "a%2Fb" is refused just like "a/b".
    if (url.database.contains(u'/')) {
        error = QStringLiteral("the database \"%1\" has a \"/\" in its name").arg(url.database);
        return std::nullopt;
    }

    // The last "@" ends the user info and the first ":" in it ends the user: "me:a:b@c@db" gives
    // user "me", password "a:b@c" and host "db".
    const qsizetype userAt = authority.lastIndexOf(u'@');
    if (userAt >= 0) {
        const QStringView userInfo = authority.left(userAt);
        const qsizetype colon = userInfo.indexOf(u':');
        url.user = decoded(userInfo.left(colon < 0 ? userInfo.size() : colon));
        url.password = colon < 0 ? QString() : decoded(userInfo.mid(colon + 1));
        authority = authority.mid(userAt + 1);
    }
    qsizetype portColon = -1;
    if (authority.startsWith(u'[')) { // [IPv6]:port
        const qsizetype close = authority.indexOf(u']');
        if (close < 0) {
            error = QStringLiteral("an IPv6 host without its closing \"]\"");
            return std::nullopt;
        }
        // For "[::1]:5432" `close` is 4, so three characters from 1 give "::1" and the port's
        // colon is at 5.
        url.host = authority.mid(1, close - 1).toString();
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != u':') {
                error = QStringLiteral("text after the IPv6 host");
                return std::nullopt;
            }
            portColon = close + 1;
        }
    } else {
        portColon = authority.lastIndexOf(u':');
        url.host = decoded(authority.left(portColon < 0 ? authority.size() : portColon));
    }
    if (portColon >= 0 && !readPort(authority.mid(portColon + 1).toString(), url.port, error)) {
        return std::nullopt;
    }

    for (const QStringView pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        // Refuses a pair without "=" and one with an empty key; "key=" passes with an empty value.
        // Only the first "=" separates, so a value may contain more.
        if (equals <= 0) {
            error = QStringLiteral("the parameter \"%1\" is no KEY=VALUE").arg(pair);
            return std::nullopt;
        }
        const QString key = decoded(pair.left(equals));
        const QString value = decoded(pair.mid(equals + 1));
        if (key == u"host") {
            url.host = value;
        } else if (key == u"port") {
            if (!readPort(value, url.port, error)) {
                return std::nullopt;
            }
        } else if (key == u"user") {
            url.user = value;
        } else if (key == u"password") {
            url.password = value;
        } else if (key == u"dbname") {
            url.database = value;
        } else if (key == u"table") {
            url.table = value;
        } else {
            QString quoted = value;
            // Backslashes are doubled before quotes are escaped; the other way round, the
            // backslash added for a quote would be doubled too. The value it's becomes 'it\'s'.
            quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
            url.options.append(key + QStringLiteral("='") + quoted + u'\'');
        }
    }
    // Checked only now because dbname in the query may supply or replace the path's database.
    if (url.database.isEmpty()) {
        error = QStringLiteral("it names no database");
        return std::nullopt;
    }
    return url;
}

QSqlDatabase addPostgresDatabase(const PostgresUrl& url, const QString& connectionName, const QStringList& moreOptions)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(url.host);
    // A URL without a port leaves -1 here, and the driver keeps its default.
    if (url.port > 0) {
        db.setPort(url.port);
    }
    db.setUserName(url.user);
    db.setPassword(url.password);
    db.setDatabaseName(url.database);
    db.setConnectOptions((url.options + moreOptions).join(u' '));
    return db;
}

} // namespace kardovia
