// A table without a key that holds two equal records: a change through SqlTableAdapter touches
// exactly one of them or none, in each edit strategy, and never reports a change of several as
// done. Read back through a connection of its own.
#include <kardovia/SqlTableAdapter.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using kardovia::ModelFailure;
using kardovia::SqlTableAdapter;
using Strategy = QSqlTableModel::EditStrategy;

// Lets the strategy be stored in a QVariant, which the data column and QFETCH below depend on.
Q_DECLARE_METATYPE(QSqlTableModel::EditStrategy)

class EqualRowsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QSqlDatabase db_;
    // Counts the databases made so far. init() runs before each data row, so the first gets
    // connection equal-1 and file equal-1.sqlite, the next equal-2, and no row sees another's
    // records.
    int made_ = 0;

    // The rows as stored, in rowid order.
    QStringList stored() const
    {
        QStringList rows;
        QSqlQuery query(db_);
        // A failed read returns the error text as the only row, so the comparison in the test
        // fails and shows the cause.
        if (!query.exec(QStringLiteral("SELECT a, b FROM plain ORDER BY rowid"))) {
            return {query.lastError().text()};
        }
        while (query.next()) {
            // A NULL reads as an empty string, so the third record comes out as "other|".
            rows << query.value(0).toString() + u'|' + query.value(1).toString();
        }
        return rows;
    }

  private Q_SLOTS:
    void init()
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("equal-%1").arg(++made_));
        db_.setDatabaseName(dir_.filePath(QStringLiteral("equal-%1.sqlite").arg(made_)));
        QVERIFY(db_.open());
        QSqlQuery query(db_);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE plain (a TEXT, b TEXT)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO plain VALUES ('same', 'x'), ('same', 'x'), ('other', NULL)")));
    }

    void cleanup()
    {
        // The name is taken first because the handle loses it when it is reset. The reset must
        // come before removeDatabase(), which warns that the connection is still in use while a
        // copy of it is held.
        const QString name = db_.connectionName();
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    void shouldChangeOneOfTwoEqualRowsOrNone_data()
    {
        QTest::addColumn<Strategy>("strategy");
        QTest::addColumn<bool>("remove");
        QTest::newRow("edit, OnManualSubmit") << QSqlTableModel::OnManualSubmit << false;
        QTest::newRow("edit, OnRowChange") << QSqlTableModel::OnRowChange << false;
        QTest::newRow("edit, OnFieldChange") << QSqlTableModel::OnFieldChange << false;
        QTest::newRow("delete, OnManualSubmit") << QSqlTableModel::OnManualSubmit << true;
        QTest::newRow("delete, OnRowChange") << QSqlTableModel::OnRowChange << true;
        QTest::newRow("delete, OnFieldChange") << QSqlTableModel::OnFieldChange << true;
    }

    void shouldChangeOneOfTwoEqualRowsOrNone()
    {
        QFETCH(Strategy, strategy);
        QFETCH(bool, remove);
        const QStringList original{"same|x", "same|x", "other|"};
        QSqlTableModel table(nullptr, db_);
        table.setTable(QStringLiteral("plain"));
        table.setEditStrategy(strategy);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        ModelFailure failure;
        bool done = remove ? adapter.removeRecord(1, failure)
                           : adapter.updateRecord(1, {{1, QStringLiteral("changed")}}, failure);
        // Under OnManualSubmit the model only caches the change, so the outcome counts as done
        // once submitAll() has also succeeded.
        if (done && strategy == QSqlTableModel::OnManualSubmit) {
            done = adapter.submitAll(failure);
        }
        const QStringList after = stored();
        // Row 1 is the second twin. Equal records can't be told apart by their values, so a change
        // that lands on the first twin is accepted too; for a deletion both lists are the same.
        const QStringList one =
            remove ? QStringList{"same|x", "other|"} : QStringList{"same|x", "same|changed", "other|"};
        const QStringList oneOther =
            remove ? QStringList{"same|x", "other|"} : QStringList{"same|changed", "same|x", "other|"};
        if (done) {
            QVERIFY2(after == one || after == oneOther, qPrintable(after.join(u' ')));
        } else {
            // A refusal must leave all three records as they were and say why: the detail has to
            // contain the Russian for "the same".
            QCOMPARE(after, original);
            QVERIFY2(failure.detail.contains(QStringLiteral("такие же")), qPrintable(failure.detail));
        }

        // The other record, which has no twin, changes as ever.
        ModelFailure other;
        // Selecting again drops edits still cached after a refusal, which a later submitAll()
        // would otherwise send along.
        QVERIFY(table.select());
        // The last row is 1 after a deletion and 2 otherwise.
        const int last = table.rowCount() - 1;
        QVERIFY2(adapter.updateRecord(last, {{1, QStringLiteral("alone")}}, other), qPrintable(other.detail));
        if (strategy == QSqlTableModel::OnManualSubmit) {
            QVERIFY2(adapter.submitAll(other), qPrintable(other.detail));
        }
        QCOMPARE(stored().constLast(), QStringLiteral("other|alone"));
    }
};

QTEST_GUILESS_MAIN(EqualRowsTest)
#include "EqualRowsTest.moc"
