/*
 * Counts rows on a pool thread, over a cloned connection, while the model goes on working. start()
 * keeps the future of a promise that the task fulfils last, after it has queued
 * takeBackgroundCount() for the model; take() and drop() both wait on that future.
 */
#include "sql/KeyedBackgroundCount_p.h"

#include <QRunnable>
#include <QSqlQuery>
#include <QThreadPool>

#include <atomic>

namespace kardovia {

namespace {

// The rows counted on a connection of the task's own, cloned from the model's connection
// `source`: handed to the model's thread, and to whoever waits for `result`.
class CountTask : public QRunnable {
  public:
    CountTask(QString source, QString connection, Condition statement, QObject* model, quint64 selection,
              std::promise<std::optional<int>> result)
        : source_(std::move(source)), connection_(std::move(connection)), statement_(std::move(statement)),
          model_(model), selection_(selection), result_(std::move(result))
    {
    }

    void run() override
    {
        std::optional<int> rows;
        {
            // The clone is made in the thread that uses it, as Qt requires of a connection. The
            // block ends the query and the handle before removeDatabase(), which must not find the
            // connection in use.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source_, connection_);
            if (db.open()) {
                QSqlQuery query(db);
                query.setForwardOnly(true);
                query.prepare(statement_.sql);
                for (int i = 0; i < statement_.values.size(); ++i) {
                    query.bindValue(i, statement_.values[i]);
                }
                if (query.exec() && query.next()) {
                    rows = query.value(0).toInt();
                }
            }
        }
        QSqlDatabase::removeDatabase(connection_);
        // Queued before the result is set: whoever waits for the result may destroy the model
        // next, so the task must be finished with it by then.
        QMetaObject::invokeMethod(model_, "takeBackgroundCount", Qt::QueuedConnection, Q_ARG(quint64, selection_));
        result_.set_value(rows);
    }

  private:
    QString source_;
    QString connection_;
    Condition statement_;
    QObject* model_;
    quint64 selection_;
    std::promise<std::optional<int>> result_;
};

} // namespace

void BackgroundCount::start(const QSqlDatabase& database, const Condition& statement, QObject* model, quint64 selection)
{
    // Numbers the connections, so that two counts never share a name.
    static std::atomic<int> made{0};
    std::promise<std::optional<int>> result;
    result_ = result.get_future();
    counting_ = true;
    QThreadPool::globalInstance()->start(new CountTask(database.connectionName(),
                                                       QStringLiteral("kardovia-count-%1").arg(++made), statement,
                                                       model, selection, std::move(result)));
}

std::optional<int> BackgroundCount::take()
{
    counting_ = false;
    return result_.get();
}

void BackgroundCount::drop()
{
    counting_ = false;
    // After take() the future is no longer valid, and there is nothing to wait for.
    if (result_.valid()) {
        result_.wait();
        result_ = {};
    }
}

} // namespace kardovia
