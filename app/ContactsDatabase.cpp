#include "app/ContactsDatabase.h"

#include <kardovia/Error.h>
#include <kardovia/TableFileTransfer.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <atomic>
#include <filesystem>

namespace kardovia {

namespace {

const QStringList& contactColumns()
{
    static const QStringList columns{QStringLiteral("ФИО"), QStringLiteral("Телефон"), QStringLiteral("Организация")};
    return columns;
}

QString sqlFailure(const QSqlError& error)
{
    return QCoreApplication::translate("Kardovia", "Ошибка базы данных: %1").arg(error.text());
}

// How many fields the table file has, found by importing it into a scratch table: asked only
// once an import refused the file for its number of fields.
int fieldsOf(const QString& tableFile, const QSqlDatabase& db)
{
    const QString scratch = QStringLiteral("kardovia_fields");
    try {
        if (!importTableFile(tableFile, db, scratch)) {
            return -1;
        }
    } catch (const Error&) {
        return -1;
    }
    return db.record(scratch).count();
}

// Makes the contacts table in a new SQLite file at `path` and imports the table file into it,
// all or nothing.
QString writeDatabase(const QString& tableFile, const QString& path)
{
    static std::atomic<int> connections = 0;
    const QString name = QStringLiteral("kardovia-import-%1").arg(++connections);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = sqlFailure(db.lastError());
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, "
                                           "\"ФИО\" TEXT NOT NULL CHECK (\"ФИО\" <> ''), "
                                           "\"Телефон\" TEXT, \"Организация\" TEXT)")
                                .arg(QLatin1String(kContactsTable)))) {
                error = sqlFailure(query.lastError());
            } else {
                try {
                    // The import reads the file into a table of its own: the calling thread's
                    // table, and every control on it, stay as they are.
                    (void)importTableFile(tableFile, db, QLatin1String(kContactsTable), contactColumns());
                } catch (const Error& failure) {
                    const int fields = failure.number() == static_cast<int>(ErrorNumber::SubscriptOutOfRange)
                                           ? fieldsOf(tableFile, db)
                                           : -1;
                    error = fields >= 0 && fields != contactColumns().size()
                                ? QCoreApplication::translate("Kardovia", "Таблица %1: полей %2, а нужно 3.")
                                      .arg(QDir::toNativeSeparators(tableFile))
                                      .arg(fields)
                                : QString::fromStdU16String(userMessage(failure));
                }
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

QString createContactsDatabase(const QString& tableFile, const QString& database)
{
    // Two demos starting at once may both make the file: each writes its own and the last
    // rename wins, so neither ever opens half of one.
    const QFileInfo target(database);
    if (!QDir().mkpath(target.absolutePath())) {
        return QCoreApplication::translate("Kardovia", "Нельзя создать папку %1.")
            .arg(QDir::toNativeSeparators(target.absolutePath()));
    }
    const QString part = target.absoluteFilePath() + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(part);
    QString error = writeDatabase(tableFile, part);
    if (error.isEmpty()) {
        std::error_code renamed;
        std::filesystem::rename(QFile::encodeName(part).toStdString(),
                                QFile::encodeName(target.absoluteFilePath()).toStdString(), renamed);
        if (renamed) {
            error = QCoreApplication::translate("Kardovia", "Нельзя записать %1: %2")
                        .arg(QDir::toNativeSeparators(database), QString::fromStdString(renamed.message()));
        }
    }
    if (!error.isEmpty()) {
        QFile::remove(part);
    }
    return error;
}

} // namespace kardovia
