#pragma once

// Stopping and starting again the PostgreSQL server of the test command's own, for the tests of
// a connection the server dropped under it. KARDOVIA_PG_DATA names the server's data folder; the
// test command sets it for the server it starts, and only then may a test stop the server: one
// the user gives through KARDOVIA_PG alone is never stopped. The server's programs are found
// through the server itself (pg_config), and run as the account that owns the data folder
// (PostgreSQL runs as no root). Every other test loses its connections while the server is
// down, so a test that stops it runs alone (RUN_SERIAL).

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace kardovia::test {

class PostgresServerControl {
  public:
    // The server `database` is connected to.
    explicit PostgresServerControl(const QSqlDatabase& database)
    {
        data_ = qEnvironmentVariable("KARDOVIA_PG_DATA");
        if (data_.isEmpty()) {
            unavailable_ = QStringLiteral("the server is not the test command's own (KARDOVIA_PG_DATA is not set): "
                                          "it is not stopped");
            return;
        }
        QSqlQuery query(database);
        if (!query.exec(QStringLiteral("SELECT current_setting('data_directory'),"
                                       " (SELECT setting FROM pg_config WHERE name = 'BINDIR')")) ||
            !query.next()) {
            unavailable_ = QStringLiteral("the server does not tell its folders: ") + query.lastError().text();
            return;
        }
        if (QFileInfo(query.value(0).toString()).canonicalFilePath() != QFileInfo(data_).canonicalFilePath()) {
            unavailable_ = QStringLiteral("KARDOVIA_PG_DATA (%1) is not the data folder of the server KARDOVIA_PG "
                                          "names (%2): it is not stopped")
                               .arg(data_, query.value(0).toString());
            return;
        }
        pgCtl_ = QDir(query.value(1).toString()).filePath(QStringLiteral("pg_ctl"));
        const QFileInfo folder(data_);
        if (::geteuid() == 0 && folder.ownerId() != 0) {
            asOwner_ = {QStringLiteral("-u"), folder.owner(), QStringLiteral("--")};
        }
    }

    [[nodiscard]] bool available() const { return unavailable_.isEmpty(); }
    [[nodiscard]] const QString& unavailable() const { return unavailable_; }

    // A fast shutdown: every session ends, the server waits for none.
    [[nodiscard]] bool stop(QString& error)
    {
        return pgCtl({QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                      QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop")},
                     error);
    }

    // Started as the test command starts it, its log appended to the same file.
    [[nodiscard]] bool start(QString& error)
    {
        return pgCtl({QStringLiteral("-D"), data_, QStringLiteral("-l"),
                      QDir(data_).filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                      QStringLiteral("60"), QStringLiteral("start")},
                     error);
    }

  private:
    bool pgCtl(const QStringList& arguments, QString& error)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (asOwner_.isEmpty()) {
            process.start(pgCtl_, arguments);
        } else {
            process.start(QStringLiteral("runuser"), asOwner_ + QStringList{pgCtl_} + arguments);
        }
        if (!process.waitForFinished(90000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            error = QStringLiteral("pg_ctl %1 failed: %2")
                        .arg(arguments.last(), QString::fromLocal8Bit(process.readAll()) + process.errorString());
            return false;
        }
        return true;
    }

    QString data_;
    QString pgCtl_;
    QStringList asOwner_; // runuser's arguments before the program, when root runs the tests
    QString unavailable_;
};

} // namespace kardovia::test
