#pragma once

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
class SqliteFile {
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

    ~SqliteFile()
    {
        QSqlDatabase::database(modelConnection_, false).close();
        QSqlDatabase::database(readerConnection_, false).close();
        QSqlDatabase::removeDatabase(modelConnection_);
        QSqlDatabase::removeDatabase(readerConnection_);
    }

    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    [[nodiscard]] QSqlDatabase db() const { return QSqlDatabase::database(modelConnection_, false); }

    // Runs `statement` through the model's connection; a failure ends the test program, as the
    // fixture is then wrong.
    void run(const QString& statement) const
    {
        QSqlQuery query(db());
        if (!query.exec(statement)) {
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        }
    }

    // What `select` reads through the other connection, a row per line, values joined by "|",
    // NULL as "<null>".
    [[nodiscard]] QStringList read(const QString& select) const
    {
        QStringList rows;
        QSqlQuery query(QSqlDatabase::database(readerConnection_, false));
        query.setForwardOnly(true);
        if (!query.exec(select)) {
            rows << QStringLiteral("<error> ") + query.lastError().text();
            return rows;
        }
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < query.record().count(); ++c) {
                const QVariant value = query.value(c);
                values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
            }
            rows << values.join(u'|');
        }
        query.finish(); // holds no read lock on the file once read
        return rows;
    }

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
