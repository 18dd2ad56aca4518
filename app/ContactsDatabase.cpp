#include "app/ContactsDatabase.h"

#include <kardovia/Error.h>
#include <kardovia/Kardo.h>
#include <kardovia/Ports.h>
#include <kardovia/Variant.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace kardovia {

namespace {

constexpr int kContactFields = 3;

// Nobody watches the reading thread: a question gets its default answer, and a failure comes
// back as the error the member raises.
class QuietSite final : public Site {
  public:
    void propertyChanged(std::u16string_view /*name*/) override {}
    MessageResult messageBox(std::u16string_view /*text*/, MessageStyle style, std::u16string_view /*title*/) override
    {
        return style == MessageStyle::QuestionYesNoDefaultNo ? MessageResult::No : MessageResult::Ok;
    }
    void beep() override {}
};

struct ReadTable {
    std::vector<QStringList> records;
    QString error;
};

// The records of the table file, read by a control on the calling thread's own table.
ReadTable readRecords(const QString& tableFile)
{
    ReadTable read;
    try {
        QuietSite site;
        Kardo control(site);
        control.OpenDB(tableFile.toStdU16String());
        const int fields = control.CountFields();
        if (fields != kContactFields) {
            read.error = QCoreApplication::translate("Kardovia", "Таблица %1: полей %2, а нужно 3.")
                             .arg(QDir::toNativeSeparators(tableFile))
                             .arg(fields);
            return read;
        }
        const int count = control.Count();
        read.records.reserve(count);
        if (count > 0) {
            control.MoveFirst();
        }
        for (int record = 1; record <= count; ++record) {
            QStringList values;
            for (Integer field = 1; field <= kContactFields; ++field) {
                values << QString::fromStdU16String(toText(control.Fields(field)));
            }
            read.records.push_back(values);
            if (record < count) {
                control.MoveNext();
            }
        }
    } catch (const Error& error) {
        read.records.clear();
        read.error = QString::fromStdU16String(userMessage(error));
    }
    return read;
}

QString sqlFailure(const QSqlError& error)
{
    return QCoreApplication::translate("Kardovia", "Ошибка базы данных: %1").arg(error.text());
}

// Writes the records into a new SQLite file at `path`, all in one transaction.
QString writeDatabase(const std::vector<QStringList>& records, const QString& path)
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
            const bool written =
                db.transaction() &&
                query.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, "
                                          "\"ФИО\" TEXT NOT NULL CHECK (\"ФИО\" <> ''), "
                                          "\"Телефон\" TEXT, \"Организация\" TEXT)")
                               .arg(QLatin1String(kContactsTable))) &&
                query.prepare(QStringLiteral("INSERT INTO %1 (\"ФИО\", \"Телефон\", \"Организация\") VALUES (?, ?, ?)")
                                  .arg(QLatin1String(kContactsTable))) &&
                std::all_of(records.begin(), records.end(),
                            [&](const QStringList& record) {
                                for (int field = 0; field < kContactFields; ++field) {
                                    query.bindValue(field, record[field]);
                                }
                                return query.exec();
                            }) &&
                db.commit();
            if (!written) {
                error = sqlFailure(query.lastError().isValid() ? query.lastError() : db.lastError());
                db.rollback();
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
    ReadTable read;
    std::thread reader([&] { read = readRecords(tableFile); });
    reader.join();
    if (!read.error.isEmpty()) {
        return read.error;
    }

    // Two demos starting at once may both make the file: each writes its own and the last
    // rename wins, so neither ever opens half of one.
    const QFileInfo target(database);
    if (!QDir().mkpath(target.absolutePath())) {
        return QCoreApplication::translate("Kardovia", "Нельзя создать папку %1.")
            .arg(QDir::toNativeSeparators(target.absolutePath()));
    }
    const QString part = target.absoluteFilePath() + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(part);
    QString error = writeDatabase(read.records, part);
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
