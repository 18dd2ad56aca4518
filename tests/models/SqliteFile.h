#pragma once

#include "TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace kardovia::testing {

// An SQLite file of its own with two connections to it: `db()` for the model under test, with
// foreign keys enforced, and another that reads what the file holds, as a second program would.
// The model over db() must be gone before the file is.
class SqliteFile : public TestDatabase {
  public:
    // `schema`: statements run once through the model's connection.
    explicit SqliteFile(const QStringList& schema)
    {
        static int made = 0;
        ++made;
        modelConnection_ = QStringLiteral("model-%1").arg(made);
        readerConnection_ = QStringLiteral("reader-%1").arg(made);
        path_ = dir_.filePath(QStringLiteral("data.sqlite"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), modelConnection_);
        db.setDatabaseName(path_);
        if (!db.open()) {
            qFatal("cannot open %s: %s", qPrintable(path_), qPrintable(db.lastError().text()));
        }
        run(QStringLiteral("PRAGMA foreign_keys = ON"));
        for (const QString& statement : schema) {
            run(statement);
        }
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), readerConnection_);
        reader.setDatabaseName(path_);
        if (!reader.open()) {
            qFatal("cannot open %s again: %s", qPrintable(path_), qPrintable(reader.lastError().text()));
        }
    }

    ~SqliteFile() override
    {
        QSqlDatabase::database(modelConnection_, false).close();
        QSqlDatabase::database(readerConnection_, false).close();
        QSqlDatabase::removeDatabase(modelConnection_);
        QSqlDatabase::removeDatabase(readerConnection_);
    }

    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    [[nodiscard]] Engine engine() const override { return Engine::SQLite; }
    [[nodiscard]] QSqlDatabase db() const override { return QSqlDatabase::database(modelConnection_, false); }
    [[nodiscard]] QSqlDatabase reader() const override { return QSqlDatabase::database(readerConnection_, false); }

  private:
    QTemporaryDir dir_;
    QString path_;
    QString modelConnection_;
    QString readerConnection_;
};

// A QSqlTableModel whose first column, a key the database generates, takes no edits, as a host
// marks such a column so that a form shows it and leaves it to the database.
class GeneratedKeyTableModel : public QSqlTableModel {
  public:
    using QSqlTableModel::QSqlTableModel;

    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Qt::ItemFlags flags = QSqlTableModel::flags(index);
        return index.column() == 0 ? flags & ~Qt::ItemIsEditable : flags;
    }
};

} // namespace kardovia::testing
