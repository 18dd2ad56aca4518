// The navigator over 100 000 rows of an SQLite table, which QSqlTableModel fetches 256 rows at a
// time: the last record reached by the last-record button, a jump to record 99 999, and a
// sorting proxy whose first row is the true first of the whole table, not of the rows fetched.
#include "ModelWalkSupport.h"
#include "SqliteFile.h"

#include "sql/SqlTableAdapter.h"

#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include <QSqlTableModel>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

constexpr int kRecords = 100000;

// Record i (1 to kRecords) has key i, surname "Фамилия i" and rank kRecords - i: the greatest
// key and the least rank both belong to the last row fetched.
QStringList largeTable()
{
    return {QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, surname TEXT NOT NULL, rank INTEGER)"),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO contacts SELECT i, 'Фамилия ' || i, %1 - i FROM n")
                .arg(kRecords)};
}

QStringList recordOf(int id)
{
    return {QString::number(id), QStringLiteral("Фамилия %1").arg(id), QString::number(kRecords - id)};
}

} // namespace

class LargeTableFetchTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<SqliteFile> file_;
    std::unique_ptr<QSqlTableModel> table_;
    std::unique_ptr<QSortFilterProxyModel> proxy_;
    std::unique_ptr<SqlTableAdapter> adapter_;
    std::unique_ptr<NavigatorForm> form_;

    // The navigator over a fresh model of the table, through a proxy sorting `column` in
    // `order` when column >= 0.
    void open(int column = -1, Qt::SortOrder order = Qt::AscendingOrder)
    {
        table_ = std::make_unique<QSqlTableModel>(nullptr, file_->db());
        table_->setTable(QStringLiteral("contacts"));
        table_->setEditStrategy(QSqlTableModel::OnManualSubmit);
        QVERIFY(table_->select());
        QAbstractItemModel* navigated = table_.get();
        if (column >= 0) {
            proxy_ = std::make_unique<QSortFilterProxyModel>();
            proxy_->setSourceModel(table_.get());
            proxy_->sort(column, order);
            navigated = proxy_.get();
        }
        adapter_ = std::make_unique<SqlTableAdapter>(table_.get(), navigated);
        form_ = std::make_unique<NavigatorForm>();
        form_->open(navigated, adapter_.get());
    }

    QStringList currentValues() const
    {
        QStringList values;
        const QAbstractItemModel* model = form_->navigator->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            values << model->index(form_->navigator->currentRow(), c).data().toString();
        }
        return values;
    }

  private Q_SLOTS:
    void initTestCase() { file_ = std::make_unique<SqliteFile>(largeTable()); }

    void cleanup()
    {
        form_.reset();
        adapter_.reset();
        proxy_.reset();
        table_.reset();
    }

    void cleanupTestCase() { file_.reset(); }

    void shouldReachLastRecordWithLastButton()
    {
        open();
        QVERIFY(table_->canFetchMore()); // the model has fetched a part only
        QCOMPARE(form_->label().text(), QStringLiteral("Запись № 1 из %1+").arg(table_->rowCount()));
        form_->click("cmdMove_3");
        QCOMPARE(form_->navigator->currentRow(), kRecords - 1);
        QCOMPARE(currentValues(), recordOf(kRecords));
        QCOMPARE(form_->cardTexts(), recordOf(kRecords));
        QCOMPARE(form_->label().text(), QStringLiteral("Запись № %1 из %1").arg(kRecords));
        QVERIFY(form_->log.messages.empty());
    }

    void shouldLandOnRecordJumpedTo()
    {
        open();
        form_->jumpByTyping(QStringLiteral("99999"));
        QCOMPARE(form_->navigator->currentRow(), kRecords - 2);
        QCOMPARE(currentValues(), recordOf(kRecords - 1));
        QCOMPARE(form_->cardTexts(), recordOf(kRecords - 1));
        QCOMPARE(form_->view->selectionModel()->currentIndex().row(), kRecords - 2);
        QVERIFY(form_->log.messages.empty());
    }

    void shouldSortWholeTableUnderProxy_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::newRow("key descending: the greatest key first") << 0 << Qt::DescendingOrder;
        QTest::newRow("rank ascending: the least rank first") << 2 << Qt::AscendingOrder;
    }

    void shouldSortWholeTableUnderProxy()
    {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        open(column, order);
        form_->navigator->toFirst();
        QCOMPARE(form_->navigator->currentRow(), 0);
        QCOMPARE(currentValues(), recordOf(kRecords));
        QCOMPARE(form_->cardTexts(), recordOf(kRecords));
        // The other end of the order is the first record of the table.
        form_->navigator->toLast();
        QCOMPARE(form_->navigator->currentRow(), kRecords - 1);
        QCOMPARE(currentValues(), recordOf(1));
        QCOMPARE(form_->label().text(), QStringLiteral("Запись № %1 из %1").arg(kRecords));
        QVERIFY(form_->log.messages.empty());
    }
};

QTEST_MAIN(LargeTableFetchTest)
#include "LargeTableFetchTest.moc"
