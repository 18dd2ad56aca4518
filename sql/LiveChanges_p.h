// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// Following what other connections store in one table: PostgreSQL's notifications from the
// change trigger (sql/ChangeTrigger.h), pushed by the server, or SQLite's data version, asked
// on a timer while the follower is on.

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <QVariant>

namespace kardovia {

// One change another connection stored.
struct ForeignChange {
    enum class Kind { Insert, Update, Delete, Unknown } kind = Kind::Unknown;
    QVariantList key; // the record's key, one value per key column; empty where not told
};

// The parts of a PostgreSQL change notification's payload; nullopt-like Unknown for one that
// cannot be read.
[[nodiscard]] ForeignChange parseChangePayload(const QString& payload);
// The name of the trigger and of the channel a table's changes are told on.
[[nodiscard]] QString changeTriggerName();
[[nodiscard]] QString changeChannel(quint32 tableOid);

class LiveChanges : public QObject {
    Q_OBJECT

  public:
    // A follower of `table` on `database`'s connection, off until start().
    LiveChanges(const QSqlDatabase& database, const QString& table, QObject* parent = nullptr);
    ~LiveChanges() override;
    LiveChanges(const LiveChanges&) = delete;
    LiveChanges& operator=(const LiveChanges&) = delete;

    // Follows the table: on PostgreSQL where its change trigger is installed, on SQLite always
    // (its data version, every pollInterval ms). False where it cannot; nothing is told then.
    [[nodiscard]] bool start();
    void stop();
    [[nodiscard]] bool active() const noexcept { return active_; }
    // Subscribes again on the connection opened anew, where it was on.
    void resubscribe();
    // The changes seen since the last take; an Unknown one (SQLite's, or too many) says to
    // read everything anew.
    [[nodiscard]] QList<ForeignChange> takeChanges();

    static constexpr int kPollInterval = 500;  // ms between SQLite's data version checks
    static constexpr int kQueueInterval = 250; // ms between looks into PostgreSQL's queue

  Q_SIGNALS:
    // Something changed: takeChanges() tells what.
    void changed();

  private:
    bool subscribe();
    void unsubscribe();
    void notified(const QString& name, int source, const QVariant& payload);
    void poll();
    void add(ForeignChange change);
    [[nodiscard]] bool isPostgres() const;
    [[nodiscard]] qint64 dataVersion() const;

    QSqlDatabase database_;
    QString table_;
    QString channel_;
    bool active_ = false;
    bool subscribed_ = false;
    bool startedBefore_ = false;
    QMetaObject::Connection notification_;
    QTimer poll_;
    QTimer queued_;
    qint64 version_ = -1;
    QList<ForeignChange> changes_;
};

} // namespace kardovia
