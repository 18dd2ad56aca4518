/*
 * Turns a PostgreSQL URL into its fields, and the fields into a QPSQL connection that is not yet
 * open. parsePostgresUrl() cuts off the scheme and the user part, splits the query and the path
 * from the authority, and reads the parameters last, so that they override what stood before them.
 * One Reader serves all these steps: it decodes the parts and holds the password's spellings,
 * which shown() keeps out of quoted text. addPostgresDatabase() and postgresConnectTimeout() both
 * put the caller's options after the URL's own.
 */
#include "sql/PostgresUrl.h"

#include <QByteArray>
#include <QStringView>

#include <algorithm>

namespace kardovia {

namespace {

// A URL's parts decoded, each percent escape checked, and every text a message quotes checked
// against the password: no message ever holds three characters of it in a row.
class Reader {
  public:
    // The caller's string, held by reference so that the const methods can write to it.
    QString& error;
    QString password;

    // `part` as a message may quote it: "…" where it shares three characters with the password.
    [[nodiscard]] QString shown(QStringView part) const
    {
        // Tries each run of three characters: "abcd" gives "abc" and "bcd", so a part "xbcdy"
        // comes out as "…".
        for (qsizetype i = 0; i + 3 <= password.size(); ++i) {
            if (part.contains(QStringView(password).mid(i, 3))) {
                return QStringLiteral("…");
            }
        }
        return part.toString();
    }

    // `part` decoded; none with `error` naming `what` where an escape is no %XX or no UTF-8.
    [[nodiscard]] std::optional<QString> decoded(QStringView part, const char* what) const
    {
        for (qsizetype i = part.indexOf(u'%'); i >= 0; i = part.indexOf(u'%', i + 1)) {
            // The size is tested first, which keeps both index reads in range: in "a%2" the "%" is
            // at 1, and 1 + 2 reaches the size 3.
            if (i + 2 >= part.size() || !isHex(part[i + 1]) || !isHex(part[i + 2])) {
                error = QStringLiteral("%1 has a \"%\" that is no percent escape of two hex digits")
                            .arg(QLatin1String(what));
                return std::nullopt;
            }
        }
        const QByteArray bytes = QByteArray::fromPercentEncoding(part.toUtf8());
        QString text = QString::fromUtf8(bytes);
        // fromUtf8() replaces bad bytes instead of failing, so the text is encoded back and
        // compared: "%FF" is the byte FF, but returns as EF BF BD.
        if (text.toUtf8() != bytes) {
            error = QStringLiteral("%1 has percent escapes that are no UTF-8").arg(QLatin1String(what));
            return std::nullopt;
        }
        return text;
    }

    // Takes 1 to 65535; an empty text, as in "host:", is refused. `port` is overwritten even on
    // failure, so a caller must drop it when this returns false.
    bool readPort(const QString& digits, int& port) const
    {
        bool ok = false;
        port = digits.toInt(&ok);
        // toInt() accepts a leading sign, so "+5432" has to be refused by its first character.
        if (!ok || port < 1 || port > 65535 || digits.startsWith(u'+') || digits.startsWith(u'-')) {
            error = QStringLiteral("the port \"%1\" is no port number").arg(shown(digits));
            return false;
        }
        return true;
    }

  private:
    static bool isHex(QChar c)
    {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
};

} // namespace

// The match is case-sensitive and takes the same two prefixes as parsePostgresUrl().
bool looksLikePostgresUrl(const QString& text)
{
    return text.startsWith(u"postgresql://") || text.startsWith(u"postgres://");
}

// Works on views into `text` and copies only what goes into the result. Each failure sets `error`
// and returns at once, so a half-filled PostgresUrl never gets out.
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
    Reader reader{error, {}};
    // The user part first, to its last "@": a password may hold a "/", "?", "&" or ":" unencoded.
    const qsizetype userAt = rest.lastIndexOf(u'@');
    if (userAt >= 0) {
        const QStringView userInfo = rest.left(userAt);
        // The first colon ends the user name, so "u:a:b@h" gives the user "u" and the password
        // "a:b"; a colon in the user name must be written %3A.
        const qsizetype colon = userInfo.indexOf(u':');
        const std::optional<QString> password =
            colon < 0 ? std::optional<QString>(QString()) : reader.decoded(userInfo.mid(colon + 1), "the password");
        if (!password) {
            return std::nullopt;
        }
        url.password = *password;
        // Set before the first message that quotes a part of the URL, since shown() can only hide
        // what it already knows.
        reader.password = url.password;
        // Every later message is checked against the raw password as well as the decoded one.
        if (colon >= 0 && userInfo.mid(colon + 1) != url.password) {
            // The null character keeps the two spellings apart: a run of three across the joint
            // contains it and so matches no ordinary text.
            reader.password += QChar(0) + userInfo.mid(colon + 1).toString();
        }
        const std::optional<QString> user =
            reader.decoded(userInfo.left(colon < 0 ? userInfo.size() : colon), "the user name");
        if (!user) {
            return std::nullopt;
        }
        url.user = *user;
        rest = rest.mid(userAt + 1);
    }
    // The query is cut off before the path is looked for; otherwise the "/" in
    // "?host=/run/postgresql" would start the path.
    const qsizetype queryAt = rest.indexOf(u'?');
    const QStringView query = queryAt < 0 ? QStringView() : rest.mid(queryAt + 1);
    rest = rest.left(queryAt < 0 ? rest.size() : queryAt);
    const qsizetype pathAt = rest.indexOf(u'/');
    const QStringView authority = rest.left(pathAt < 0 ? rest.size() : pathAt);
    // A missing path is no error yet, because a dbname parameter may still name the database.
    if (pathAt >= 0) {
        const QStringView path = rest.mid(pathAt + 1);
        const std::optional<QString> database = reader.decoded(path, "the database");
        if (!database) {
            return std::nullopt;
        }
        url.database = *database;
        if (path.contains(u'/')) { // an encoded "/" (%2F) is the name's own
            error = QStringLiteral("the database \"%1\" has a \"/\" in its name").arg(reader.shown(url.database));
            return std::nullopt;
        }
    }

    // An index into `authority`, set by either branch below; -1 leaves the port at its default.
    qsizetype portColon = -1;
    if (authority.startsWith(u'[')) { // [IPv6]:port
        const qsizetype close = authority.indexOf(u']');
        if (close < 0) {
            error = QStringLiteral("an IPv6 host without its closing \"]\"");
            return std::nullopt;
        }
        // The address is taken as it stands, without decoding. In "[::1]:5432" the bracket closes
        // at 4, the host is "::1" and the port's colon is at 5.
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
        const std::optional<QString> host =
            reader.decoded(authority.left(portColon < 0 ? authority.size() : portColon), "the host");
        if (!host) {
            return std::nullopt;
        }
        url.host = *host;
    }
    if (portColon >= 0 && !reader.readPort(authority.mid(portColon + 1).toString(), url.port)) {
        return std::nullopt;
    }

    // A password among the parameters is kept out of every message too, those of the pairs
    // before it as well.
    for (const QStringView pair : query.split(u'&', Qt::SkipEmptyParts)) {
        if (pair.startsWith(u"password=")) {
            const QString raw = pair.mid(9).toString();
            // This decoding reports nothing; a bad escape in the value is refused by the next
            // loop, which decodes it again with checks.
            reader.password +=
                QChar(0) + raw + QChar(0) + QString::fromUtf8(QByteArray::fromPercentEncoding(raw.toUtf8()));
        }
    }
    for (const QStringView pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        // Refuses a pair without "=" and one with an empty name, while an empty value passes. The
        // first "=" splits, so a value may hold more of them.
        if (equals <= 0) {
            error = QStringLiteral("the parameter \"%1\" is no KEY=VALUE").arg(reader.shown(pair));
            return std::nullopt;
        }
        const std::optional<QString> key = reader.decoded(pair.left(equals), "a parameter's name");
        // A name that fails to decode leaves the value empty too, so one test covers both.
        const std::optional<QString> value =
            key ? reader.decoded(pair.mid(equals + 1), "a parameter's value") : std::optional<QString>();
        if (!value) {
            return std::nullopt;
        }
        // These names fill the fields; of a repeated one the last wins.
        if (*key == u"host") {
            url.host = *value;
        } else if (*key == u"port") {
            if (!reader.readPort(*value, url.port)) {
                return std::nullopt;
            }
        } else if (*key == u"user") {
            url.user = *value;
        } else if (*key == u"password") {
            url.password = *value;
        } else if (*key == u"dbname") {
            url.database = *value;
        } else if (*key == u"table") {
            url.table = *value;
        } else {
            QString quoted = *value;
            // Backslashes are doubled first; the other way round, those put before the quotes
            // would be doubled as well. The value it's becomes it\'s.
            quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
            url.options.append(*key + QStringLiteral("='") + quoted + u'\'');
        }
    }
    // Tested only now, as the name may come from the path or from dbname, and an empty dbname
    // clears the path's.
    if (url.database.isEmpty()) {
        error = QStringLiteral("it names no database");
        return std::nullopt;
    }
    return url;
}

// Reads the quoted form that parsePostgresUrl() writes. The last number found wins, so
// `moreOptions` override the URL; a value that is no number is passed over.
int postgresConnectTimeout(const PostgresUrl& url, const QStringList& moreOptions)
{
    int seconds = kPostgresConnectTimeout;
    for (const QString& option : url.options + moreOptions) {
        if (option.startsWith(QLatin1String("connect_timeout='")) && option.endsWith(u'\'')) {
            bool ok = false;
            // The prefix with its quote is 17 characters, the closing quote one more:
            // "connect_timeout='30'" has 20, which leaves 2 for "30".
            const int given = option.mid(17, option.size() - 18).toInt(&ok);
            if (ok) {
                seconds = given;
            }
        }
    }
    return seconds;
}

// Qt replaces a connection already registered under `connectionName`, so the name must not be one
// still in use.
QSqlDatabase addPostgresDatabase(const PostgresUrl& url, const QString& connectionName, const QStringList& moreOptions)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(url.host);
    // At -1 the port stays unset, and libpq picks its own.
    if (url.port > 0) {
        db.setPort(url.port);
    }
    db.setUserName(url.user);
    db.setPassword(url.password);
    db.setDatabaseName(url.database);
    QStringList options = url.options + moreOptions;
    // A server that never answers would hold the connection for as long as the peer keeps it
    // open: libpq waits forever without a timeout.
    if (std::none_of(options.begin(), options.end(),
                     [](const QString& option) { return option.startsWith(QLatin1String("connect_timeout=")); })) {
        options.prepend(QStringLiteral("connect_timeout='%1'").arg(kPostgresConnectTimeout));
    }
    // A space is what separates the pairs in a libpq connection string.
    db.setConnectOptions(options.join(u' '));
    return db;
}

} // namespace kardovia
