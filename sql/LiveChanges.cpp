#include "sql/LiveChanges_p.h"

#include "sql/DatabaseError.h"
#include "sql/PostgresNotifications_p.h"
#include "sql/SqlNames_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <optional>

namespace kardovia {

namespace {

// Past this many changes waiting, the table is read anew whole.
constexpr qsizetype kChangesKept = 64;

} // namespace

QString changeChannel(quint32 tableOid)
{
    return QStringLiteral("kardovia_") + QString::number(tableOid);
}

namespace {

// The parts of a key written as a JSON array of scalars, each number kept as its own digits: a
// qlonglong where it is whole and fits one, else its text (a double would name a record next
// to a bigint or numeric key past 2^53). Nullopt for anything else.
std::optional<QVariantList> keyParts(QStringView text)
{
    qsizetype at = 0;
    const auto skipSpace = [&] {
        while (at < text.size() && text[at].isSpace()) {
            ++at;
        }
    };
    skipSpace();
    if (at >= text.size() || text[at] != u'[') {
        return std::nullopt;
    }
    ++at;
    QVariantList parts;
    skipSpace();
    if (at < text.size() && text[at] == u']') {
        ++at;
        skipSpace();
        return at == text.size() ? std::optional<QVariantList>(parts) : std::nullopt;
    }
    for (;;) {
        skipSpace();
        if (at >= text.size()) {
            return std::nullopt;
        }
        const qsizetype start = at;
        if (text[at] == u'"') {
            for (++at; at < text.size() && text[at] != u'"'; ++at) {
                if (text[at] == u'\\') {
                    ++at;
                }
            }
            if (at >= text.size()) {
                return std::nullopt;
            }
            ++at;
            // The string's escapes are read as JSON reads them.
            const QJsonDocument string = QJsonDocument::fromJson('[' + text.sliced(start, at - start).toUtf8() + ']');
            if (!string.isArray() || string.array().size() != 1 || !string.array().first().isString()) {
                return std::nullopt;
            }
            parts.append(string.array().first().toString());
        } else {
            while (at < text.size() && !text[at].isSpace() && text[at] != u',' && text[at] != u']') {
                ++at;
            }
            const QStringView token = text.sliced(start, at - start);
            if (token == u"null") {
                parts.append(QVariant());
            } else if (token == u"true" || token == u"false") {
                parts.append(token == u"true");
            } else {
                static const QRegularExpression number(
                    QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
                if (!number.match(token).hasMatch()) {
                    return std::nullopt;
                }
                bool whole = false;
                const qlonglong value = token.toLongLong(&whole);
                parts.append(whole ? QVariant(value) : QVariant(token.toString()));
            }
        }
        skipSpace();
        if (at >= text.size()) {
            return std::nullopt;
        }
        if (text[at] == u']') {
            ++at;
            skipSpace();
            return at == text.size() ? std::optional<QVariantList>(parts) : std::nullopt;
        }
        if (text[at] != u',') {
            return std::nullopt;
        }
        ++at;
    }
}

} // namespace

ForeignChange parseChangePayload(const QString& payload)
{
    ForeignChange change;
    if (payload.isEmpty()) {
        return change;
    }
    const QChar kind = payload.front();
    // The trigger writes each part as its text; a payload of an earlier trigger, as a number.
    std::optional<QVariantList> key = keyParts(QStringView(payload).sliced(1));
    if (!key) {
        return change;
    }
    change.key = std::move(*key);
    change.kind = kind == u'I'   ? ForeignChange::Kind::Insert
                  : kind == u'U' ? ForeignChange::Kind::Update
                  : kind == u'D' ? ForeignChange::Kind::Delete
                                 : ForeignChange::Kind::Unknown;
    return change;
}

LiveChanges::LiveChanges(const QSqlDatabase& database, const QString& table, QObject* parent)
    : QObject(parent), database_(database), table_(table)
{
    poll_.setInterval(kPollInterval);
    connect(&poll_, &QTimer::timeout, this, &LiveChanges::poll);
    // A notification that came in with a result read past the driver (a COPY on the
    // connection's own handle) waits in the client library's queue, with nothing more on the
    // socket to wake the driver: it is looked for now and then, which reads the socket and
    // sends the server nothing. Through libpq where this build has it; else through the
    // driver's own handler, by its name, while the driver has one.
    queued_.setInterval(kQueueInterval);
    connect(&queued_, &QTimer::timeout, this, [this] {
        QSqlDriver* driver = database_.driver();
        if (driver == nullptr || !subscribed_ || postgres::deliverQueuedNotifications(database_)) {
            return;
        }
        if (!QMetaObject::invokeMethod(driver, "_q_handleNotification", Qt::DirectConnection)) {
            queued_.stop(); // nothing to look with: the driver's socket is heard all the same
        }
    });
}

LiveChanges::~LiveChanges()
{
    stop();
}

bool LiveChanges::isPostgres() const
{
    return database_.driver() != nullptr && database_.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

bool LiveChanges::start()
{
    if (active_) {
        return true;
    }
    if (database_.driver() != nullptr && database_.driver()->dbmsType() == QSqlDriver::SQLite) {
        const qint64 version = dataVersion();
        if (version < 0) {
            return false;
        }
        if (version_ >= 0 && version != version_) {
            add({}); // committed elsewhere while not followed
        }
        version_ = version;
        poll_.start();
        active_ = true;
        return true;
    }
    if (!isPostgres() || !subscribe()) {
        return false;
    }
    if (startedBefore_) {
        add({}); // what was stored while not followed is not told
    }
    startedBefore_ = true;
    active_ = true;
    return true;
}

void LiveChanges::stop()
{
    poll_.stop();
    unsubscribe();
    active_ = false;
}

void LiveChanges::resubscribe()
{
    if (!active_ || !isPostgres()) {
        return;
    }
    unsubscribe();
    if (!subscribe()) {
        active_ = false;
        return;
    }
    add({}); // what was stored while the session was lost is not told
}

QList<ForeignChange> LiveChanges::takeChanges()
{
    return std::exchange(changes_, {});
}

// The table's oid and its trigger, looked up by bound values; then LISTEN on its channel.
bool LiveChanges::subscribe()
{
    QSqlDriver* driver = database_.driver();
    quint32 oid = 0;
    try {
        // A name the model was given quoted (a QSqlTableModel's, say) is the catalog's already.
        QString quoted = table_;
        if (!table_.startsWith(u'"')) {
            const std::optional<sqlnames::TableName> found = sqlnames::findTable(database_, table_);
            if (!found) {
                return false;
            }
            quoted = sqlnames::quotedTable(*found);
        }
        QSqlQuery query(database_);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT t.tgrelid::bigint FROM pg_trigger t "
                                          "WHERE t.tgrelid = to_regclass(?)::oid AND t.tgname = ?")) ||
            (query.addBindValue(quoted), query.addBindValue(changeTriggerName()), !query.exec()) || !query.next()) {
            return false; // no trigger: nothing is told
        }
        oid = static_cast<quint32>(query.value(0).toLongLong());
    } catch (const DatabaseError&) {
        return false;
    }
    channel_ = changeChannel(oid);
    if (driver->subscribedToNotifications().contains(channel_)) {
        driver->unsubscribeFromNotification(channel_);
    }
    if (!driver->subscribeToNotification(channel_)) {
        return false;
    }
    notification_ = connect(driver, &QSqlDriver::notification, this,
                            [this](const QString& name, QSqlDriver::NotificationSource source,
                                   const QVariant& payload) { notified(name, static_cast<int>(source), payload); });
    subscribed_ = true;
    queued_.start();
    return true;
}

void LiveChanges::unsubscribe()
{
    if (!subscribed_) {
        return;
    }
    disconnect(notification_);
    queued_.stop();
    if (QSqlDriver* driver = database_.driver();
        driver != nullptr && driver->subscribedToNotifications().contains(channel_)) {
        driver->unsubscribeFromNotification(channel_);
    }
    subscribed_ = false;
}

void LiveChanges::notified(const QString& name, int source, const QVariant& payload)
{
    // The connection's own changes are in the model already.
    if (name != channel_ || source == static_cast<int>(QSqlDriver::SelfSource)) {
        return;
    }
    add(parseChangePayload(payload.toString()));
}

void LiveChanges::poll()
{
    const qint64 version = dataVersion();
    if (version >= 0 && version != version_) {
        version_ = version;
        add({});
    }
}

void LiveChanges::add(ForeignChange change)
{
    const bool first = changes_.isEmpty();
    if (changes_.size() >= kChangesKept) {
        changes_ = {ForeignChange{}};
    } else {
        changes_.append(std::move(change));
    }
    if (first) { // told once for the changes that come together, from the event loop
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
    }
}

// SQLite's count of commits by other connections to the database file; -1 where it cannot be
// read (the connection is closed, say).
qint64 LiveChanges::dataVersion() const
{
    if (!database_.isOpen()) {
        return -1;
    }
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next()) {
        return -1;
    }
    return query.value(0).toLongLong();
}

} // namespace kardovia
