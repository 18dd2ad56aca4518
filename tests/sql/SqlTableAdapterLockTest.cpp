// A navigator that only shows an SQLite table of more than a fetch's rows through a
// QSqlTableModel and its adapter holds no lock on the file: another connection writes while it
// shows, after it selects again and after it stores, and the navigator shows what it showed.
#include "sql/SqlTableAdapter.h"
#include "ui/ModelNavigator.h"

#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTest>

using namespace kardovia;

namespace {

constexpr int kRows = 1000;

// A file's table of kRows rows and two connections to it: the form's, and another program's
// that waits for no lock, so that a write meeting one fails at once.
class SharedFile {
  public:
    SharedFile()
    {
        for (const QString& name : {QStringLiteral("form"), QStringLiteral("other")}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dir_.filePath(QStringLiteral("shared.sqlite")));
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            db.open();
        }
        QSqlQuery query(form());
        query.exec(QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT)"));
        form().transaction();
        query.prepare(QStringLiteral("INSERT INTO contacts VALUES (?, ?)"));
        for (int id = 1; id <= kRows; ++id) {
            query.addBindValue(id);
            query.addBindValue(QStringLiteral("name %1").arg(id));
            query.exec();
        }
        form().commit();
    }
    ~SharedFile()
    {
        for (const QString& name : {QStringLiteral("form"), QStringLiteral("other")}) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    [[nodiscard]] static QSqlDatabase form() { return QSqlDatabase::database(QStringLiteral("form")); }

    // What another program's write of the file meets: empty where it was stored.
    [[nodiscard]] static QString otherWrites(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("other")));
        return query.exec(statement) ? QString() : query.lastError().text();
    }

  private:
    QTemporaryDir dir_;
};

} // namespace

class SqlTableAdapterLockTest : public QObject {
    Q_OBJECT

  private slots:
    void shouldLetAnotherConnectionWriteWhileShowing_data()
    {
        QTest::addColumn<bool>("selectedFirst");
        QTest::addColumn<int>("strategy");
        for (const bool first : {true, false}) {
            const char* when = first ? "selected before the adapter" : "selected under the adapter";
            QTest::addRow("%s, OnManualSubmit", when) << first << int(QSqlTableModel::OnManualSubmit);
            QTest::addRow("%s, OnRowChange", when) << first << int(QSqlTableModel::OnRowChange);
        }
    }

    void shouldLetAnotherConnectionWriteWhileShowing()
    {
        QFETCH(bool, selectedFirst);
        QFETCH(int, strategy);
        SharedFile file;
        QSqlTableModel model(nullptr, SharedFile::form());
        model.setTable(QStringLiteral("contacts"));
        model.setEditStrategy(QSqlTableModel::EditStrategy(strategy));
        if (selectedFirst) {
            QVERIFY(model.select());
        }
        SqlTableAdapter adapter(&model);
        if (!selectedFirst) {
            QVERIFY(model.select());
        }
        ModelNavigator navigator;
        navigator.setAdapter(&adapter);
        navigator.show();
        QCOMPARE(navigator.currentRow(), 0);
        // It shows what a model shows that fetches as it goes: the first fetch's rows.
        QCOMPARE(model.rowCount(), 256);
        QVERIFY(model.canFetchMore());
        auto* label = navigator.findChild<QLabel*>(QStringLiteral("lblNum"));
        QVERIFY(label != nullptr);
        const QString shown = label->text();

        QCOMPARE(SharedFile::otherWrites(QStringLiteral("UPDATE contacts SET name = 'other' WHERE id = 1")), QString());
        QCOMPARE(label->text(), shown);
        navigator.toNext();
        QCOMPARE(model.data(model.index(navigator.currentRow(), 1)).toString(), QStringLiteral("name 2"));

        // Fetched further, then to its end: the rows as they were read, one each.
        while (model.canFetchMore()) {
            model.fetchMore();
            QCOMPARE(SharedFile::otherWrites(QStringLiteral("INSERT INTO contacts (name) VALUES ('added')")),
                     QString());
        }
        QCOMPARE(model.rowCount(), kRows);
        for (const int row : {0, 255, 256, 511, 512, kRows - 1}) {
            QCOMPARE(model.data(model.index(row, 0)).toInt(), row + 1);
        }

        // Selected again, by the host or by a store of the adapter.
        QVERIFY(model.select());
        QCOMPARE(SharedFile::otherWrites(QStringLiteral("DELETE FROM contacts WHERE name = 'added'")), QString());
        ModelFailure failure;
        QVERIFY2(adapter.updateRecord(2, {{1, QStringLiteral("changed")}}, failure) &&
                     (!adapter.holdsChanges() || adapter.submitAll(failure)),
                 qPrintable(failure.detail));
        QCOMPARE(SharedFile::otherWrites(QStringLiteral("UPDATE contacts SET name = 'again' WHERE id = 4")), QString());
        QSqlQuery check(SharedFile::form());
        QVERIFY(check.exec(QStringLiteral("SELECT name FROM contacts WHERE id = 3")) && check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("changed"));
    }
};

QTEST_MAIN(SqlTableAdapterLockTest)
#include "SqlTableAdapterLockTest.moc"
