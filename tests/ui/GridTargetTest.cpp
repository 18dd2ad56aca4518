/*
 * Drives a TableWidgetGridTarget bound to a real QTableWidget and checks what lands in the table.
 * Writes go through a cursor: setRow and setCol choose a cell, setText fills it, and setRows and
 * setCols resize the widget. The adapter's own position can be read at once, while the widget's
 * current cell follows later, through the event loop, applyCurrentCell or the adapter's
 * destruction. Refused writes are seen as a thrown Error whose number is compared. The table
 * belongs to the test, and two tests destroy it before the adapter.
 */
#include "WidgetTestSupport.h"

#include "ground/Error.h"
#include "ui/TableWidgetGridTarget.h"

#include <functional>
#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

QString textAt(const QTableWidget& table, int row, int column)
{
    const QTableWidgetItem* item = table.item(row, column);
    return item != nullptr ? item->text() : QStringLiteral("<none>");
}

using GridWrite = std::function<void(TableWidgetGridTarget&)>;

} // namespace

// Test data columns carry their values in QVariant, which needs the type declared. The macro
// specialises a template of the global namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(GridWrite)

class GridTargetTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldTakeTheExportsWritesLikeAGrid()
    {
        QTableWidget table(1, 3);
        table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("Имя")));
        table.setItem(0, 2, new QTableWidgetItem(QStringLiteral("Город")));
        TableWidgetGridTarget grid(table);

        // A 2-field, 2-record table with the cursor on record 2, written as the export writes it.
        grid.setCols(3);
        grid.setRows(3);
        for (Integer row = 0; row <= 2; ++row) {
            grid.setCol(0);
            grid.setRow(row);
            grid.setText(u"");
        }
        // Fields run across the columns and records down the rows: field 2 of record 1 is "cell
        // 2.1" in row 1, column 2. Row 0 gets no text here, so the host's headings must survive.
        for (Integer field = 1; field <= 2; ++field) {
            for (Integer record = 1; record <= 2; ++record) {
                grid.setCol(field);
                grid.setRow(record);
                grid.setText(u"cell " + toU16(cellName(field, record)));
            }
        }
        grid.setRow(2);
        grid.setCol(0);
        grid.setText(u"»");

        QCOMPARE(table.columnCount(), 3);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(textAt(table, 0, 0), QString());
        QCOMPARE(textAt(table, 1, 0), QString());
        QCOMPARE(textAt(table, 2, 0), QStringLiteral("»"));
        QCOMPARE(textAt(table, 0, 1), QStringLiteral("Имя"));
        QCOMPARE(textAt(table, 0, 2), QStringLiteral("Город"));
        QCOMPARE(textAt(table, 1, 2), QStringLiteral("cell 2.1"));
        QCOMPARE(textAt(table, 2, 1), QStringLiteral("cell 1.2"));
        QCOMPARE(grid.currentRow(), 2);
        QCOMPARE(grid.currentColumn(), 0);
        // The widget's own current cell follows once control is back in the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(table.currentRow(), 2);
        QCOMPARE(table.currentColumn(), 0);
    }

    void shouldMoveWidgetsCurrentCellWhenAdapterGoes()
    {
        QTableWidget table(4, 4);
        {
            TableWidgetGridTarget grid(table);
            grid.setRow(3);
            grid.setCol(2);
        }
        // No event loop has run since the moves, so the widget's position can come only from the
        // end of the adapter's life.
        QCOMPARE(table.currentRow(), 3);
        QCOMPARE(table.currentColumn(), 2);

        TableWidgetGridTarget grid(table);
        // The column is left unset: 0 below is where a new adapter starts, not the widget's column
        // 2.
        grid.setRow(1);
        grid.applyCurrentCell();
        QCOMPARE(table.currentRow(), 1);
        QCOMPARE(table.currentColumn(), 0);
    }

    void shouldDropQueuedCurrentCellWithTheWidget()
    {
        auto table = std::make_unique<QTableWidget>(2, 2);
        {
            TableWidgetGridTarget grid(*table);
            grid.setRow(1);
            // The table goes while the move to row 1 is still outstanding, and the adapter's
            // destructor then runs without a widget.
            table.reset();
        }
        QCoreApplication::processEvents(); // nothing left to move, and nothing to crash on
        QVERIFY(!table);
    }

    void shouldKeepTheHostsItemWhenWritingItsText()
    {
        QTableWidget table(2, 2);
        auto* item = new QTableWidgetItem(QStringLiteral("old"));
        item->setForeground(Qt::red);
        table.setItem(1, 1, item);
        TableWidgetGridTarget grid(table);
        grid.setRow(1);
        grid.setCol(1);
        grid.setText(u"new");
        // Pointers are compared because a replaced item with the right text would have lost the
        // red foreground.
        QCOMPARE(table.item(1, 1), item);
        QCOMPARE(item->text(), QStringLiteral("new"));
    }

    void shouldShrinkAndGrowCounts()
    {
        QTableWidget table(5, 5);
        table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("kept")));
        TableWidgetGridTarget grid(table);
        grid.setRows(1);
        grid.setCols(1);
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.columnCount(), 1);
        grid.setRows(4);
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(textAt(table, 0, 0), QStringLiteral("kept"));
    }

    void shouldRefuseWhatTheTableCannotTake_data()
    {
        QTest::addColumn<GridWrite>("write");
        QTest::addColumn<int>("number");
        using Write = GridWrite;

        QTest::newRow("negative column count") << Write([](auto& g) { g.setCols(-1); }) << 5;
        QTest::newRow("negative row count") << Write([](auto& g) { g.setRows(-1); }) << 5;
        QTest::newRow("column past the last") << Write([](auto& g) { g.setCol(3); }) << 9;
        QTest::newRow("row past the last") << Write([](auto& g) { g.setRow(2); }) << 9;
        QTest::newRow("negative column") << Write([](auto& g) { g.setCol(-1); }) << 9;
        // Row 1 is valid among two rows, but setRows(1) leaves just row 0.
        QTest::newRow("text after the rows shrank below the current cell") << Write([](auto& g) {
            g.setRow(1);
            g.setRows(1);
            g.setText(u"x");
        }) << 9;
    }

    void shouldRefuseWhatTheTableCannotTake()
    {
        QFETCH(GridWrite, write);
        QFETCH(int, number);
        QTableWidget table(2, 3);
        TableWidgetGridTarget grid(table);
        // Stays 0 when nothing is thrown, which matches none of the expected numbers.
        int raised = 0;
        try {
            write(grid);
        } catch (const Error& error) {
            raised = error.number();
        }
        QCOMPARE(raised, number);
    }

    void shouldReportTableThatIsGone()
    {
        auto table = std::make_unique<QTableWidget>(2, 2);
        TableWidgetGridTarget grid(*table);
        table.reset();
        int raised = 0;
        try {
            grid.setText(u"x");
        } catch (const Error& error) {
            raised = error.number();
        }
        QCOMPARE(raised, int(ErrorNumber::ObjectRequired));
    }
};

QTEST_MAIN(GridTargetTest)
#include "GridTargetTest.moc"
