// Where the cursor and the new records end up when the model moves rows under the navigator:
// a delete while a view shares the selection, a record card told by currentRowChanged, an add
// through a sorting proxy, an add that leaves a database key to the database, an add from a
// deleted record waiting for the save, and a save while the cursor stands on a new record.
#include "ModelWalkSupport.h"
#include "SqliteFile.h"

#include "sql/SqlTableAdapter.h"

#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// Four contacts: surname, phone, age.
std::unique_ptr<QStandardItemModel> contacts()
{
    // The table starts with no rows and three columns; each appendRow below adds one contact, and
    // the model takes ownership of the items passed to it.
    auto model = std::make_unique<QStandardItemModel>(0, 3);
    model->setHorizontalHeaderLabels({QStringLiteral("Фамилия"), QStringLiteral("Телефон"), QStringLiteral("Возраст")});
    const std::tuple<const char*, const char*, int> rows[] = {
        {"Иванов", "+7 901", 30}, {"Петрова", "+7 902", 41}, {"Сидоров", "+7 903", 25}, {"Кузнецова", "+7 904", 38}};
    for (const auto& [surname, phone, age] : rows) {
        auto* ageItem = new QStandardItem;
        // The age goes in as an int, so a proxy sorting column 2 compares numbers rather than
        // text. QStandardItem keeps one value for EditRole and DisplayRole, which is why
        // rowValues() can read it back through data().
        ageItem->setData(age, Qt::EditRole);
        model->appendRow(
            {new QStandardItem(QString::fromUtf8(surname)), new QStandardItem(QString::fromUtf8(phone)), ageItem});
    }
    return model;
}

// Keys 1 to 3 are given outright, so the first key that AUTOINCREMENT hands out is 4. The tests
// below count on that number.
QStringList schema()
{
    return {QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, surname TEXT NOT NULL, "
                           "age INTEGER)"),
            QStringLiteral("INSERT INTO contacts VALUES (1, 'Иванов', 30), (2, 'Петрова', 41), (3, 'Сидоров', 25)")};
}

// Reads the display role of each column as text. A null value or an index outside the model comes
// out as an empty string, so a wrong row shows up as a mismatch rather than a crash.
QStringList rowValues(const QAbstractItemModel& model, int row)
{
    QStringList values;
    for (int c = 0; c < model.columnCount(); ++c) {
        values << model.index(row, c).data().toString();
    }
    return values;
}

} // namespace

// QTest::addColumn and QFETCH carry these enums through Qt's meta-type system. The macro
// specialises a Qt template and therefore has to stand at global scope.
Q_DECLARE_METATYPE(NavigatorForm::Wiring)
Q_DECLARE_METATYPE(QSqlTableModel::EditStrategy)

class ModelChangesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt calls slots in the order they were connected, so the wiring can decide whether the view
    // or the navigator hears of a removed row first. Both orders must end on the same record.
    void shouldStandOnRecordThatTookDeletedOnesPlace_data()
    {
        QTest::addColumn<NavigatorForm::Wiring>("wiring");
        QTest::newRow("view given the model first") << NavigatorForm::Wiring::ViewFirst;
        QTest::newRow("navigator given the model first") << NavigatorForm::Wiring::NavigatorFirst;
    }

    // Deleting row 1 (Петрова) moves Сидоров from row 2 to row 1, and both cursors must be there.
    // Left to itself, QItemSelectionModel goes to the row above a removed current row, here row 0,
    // so the last check proves that the shared selection was brought to row 1 as well.
    void shouldStandOnRecordThatTookDeletedOnesPlace()
    {
        QFETCH(NavigatorForm::Wiring, wiring);
        auto model = contacts();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        NavigatorForm form;
        form.open(model.get(), nullptr, wiring);
        form.navigator->setCurrentRow(1);
        // The answer is queued before the click because the question is asked and answered while
        // the click is being handled.
        form.log.answers.push_back(MessageResult::Yes);
        form.click("cmdDelete");
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Сидоров"));
        QCOMPARE(form.navigator->currentRow(), 1);
        QCOMPARE(form.view->selectionModel()->currentIndex().row(), 1);
    }

    // The cursor is on row 1 before and after the delete, yet the record there is another one. The
    // card can follow only if currentRowChanged is sent although the number ends as it began, and
    // sent once the old row is gone; earlier, index 1 would still give Петрова.
    void shouldShowRecordThatTookDeletedOnesPlaceOnCardFollowingNavigator()
    {
        auto model = contacts();
        NavigatorForm form;
        form.open(model.get(), nullptr, NavigatorForm::Wiring::NavigatorFirst, NavigatorForm::CardFollows::Navigator);
        form.navigator->setCurrentRow(1);
        QCOMPARE(form.cardTexts(), (QStringList{"Петрова", "+7 902", "41"}));
        form.log.answers.push_back(MessageResult::Yes);
        form.click("cmdDelete");
        QCOMPARE(form.navigator->currentRow(), 1);
        QCOMPARE(form.cardTexts(), (QStringList{"Сидоров", "+7 903", "25"}));
    }

    // Зуева belongs in a different place each time: proxy row 0 by ascending surname, row 4 by
    // descending surname, and row 2 by age, as 33 falls between 30 and 38.
    void shouldPutNewRecordIntoItsOwnRowUnderSortingProxy_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::newRow("surname ascending") << 0 << Qt::AscendingOrder;
        QTest::newRow("surname descending") << 0 << Qt::DescendingOrder;
        QTest::newRow("age ascending") << 2 << Qt::AscendingOrder;
    }

    // QSortFilterProxyModel re-sorts by default when data changes, so a new row can move as soon
    // as its sorted column is written. Values written afterwards by the old row number would land
    // in another contact.
    void shouldPutNewRecordIntoItsOwnRowUnderSortingProxy()
    {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        auto model = contacts();
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(model.get());
        proxy.sort(column, order);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
        NavigatorForm form;
        form.open(&proxy, nullptr);
        const DialogSeen seen = driveEntry(
            form, "cmdAdd", {{0, QStringLiteral("Зуева")}, {1, QStringLiteral("+7 905")}, {2, QStringLiteral("33")}},
            Closing::OkClick);
        QVERIFY(seen.opened && !seen.stayedOpen);
        QVERIFY(form.log.messages.empty());
        // The source keeps insertion order whatever the proxy does, so comparing all of it shows
        // both that the new record is complete and that none of the four old ones was overwritten.
        QStringList source;
        for (int r = 0; r < model->rowCount(); ++r) {
            source << rowValues(*model, r).join(u'|');
        }
        QCOMPARE(source, (QStringList{"Иванов|+7 901|30", "Петрова|+7 902|41", "Сидоров|+7 903|25",
                                      "Кузнецова|+7 904|38", "Зуева|+7 905|33"}));
        QCOMPARE(rowValues(proxy, form.navigator->currentRow()), (QStringList{"Зуева", "+7 905", "33"}));
    }

    // A plain QSqlTableModel lets the key column be edited; its box left empty on an add, the
    // database gives the key.
    void shouldShowNewRecordWithKeyDatabaseGave_data()
    {
        QTest::addColumn<QSqlTableModel::EditStrategy>("strategy");
        QTest::newRow("OnFieldChange") << QSqlTableModel::OnFieldChange;
        QTest::newRow("OnRowChange") << QSqlTableModel::OnRowChange;
        QTest::newRow("OnManualSubmit") << QSqlTableModel::OnManualSubmit;
    }

    // The key box is left untouched, so the 4 expected at the end can come only from the database,
    // and the model must have read it back.
    void shouldShowNewRecordWithKeyDatabaseGave()
    {
        QFETCH(QSqlTableModel::EditStrategy, strategy);
        SqliteFile file(schema());
        QSqlTableModel table(nullptr, file.db());
        table.setTable(QStringLiteral("contacts"));
        table.setEditStrategy(strategy);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        NavigatorForm form;
        form.open(&table, &adapter);
        const DialogSeen seen =
            driveEntry(form, "cmdAdd", {{1, QStringLiteral("Зуева")}, {2, QStringLiteral("33")}}, Closing::OkClick);
        QVERIFY(seen.opened);
        QCOMPARE(seen.enabled, (QList<bool>{true, true, true})); // the model lets the key be edited
        QVERIFY2(!seen.stayedOpen, qPrintable(form.log.messages.empty() ? QString() : form.log.messages.front().text));
        // Only OnManualSubmit holds the record in the model until a save. Under the other two
        // strategies it must already be in the file when the dialog closes.
        if (strategy == QSqlTableModel::OnManualSubmit) {
            QVERIFY(form.navigator->submit());
        }
        QVERIFY(form.log.messages.empty());
        QCOMPARE(file.read(QStringLiteral("SELECT * FROM contacts ORDER BY id")),
                 (QStringList{"1|Иванов|30", "2|Петрова|41", "3|Сидоров|25", "4|Зуева|33"}));
        QCOMPARE(form.navigator->currentRow(), 3);
        QCOMPARE(rowValues(table, 3), (QStringList{"4", "Зуева", "33"}));
    }

    void shouldAddWhileStandingOnDeletedRecord()
    {
        SqliteFile file(schema());
        GeneratedKeyTableModel table(nullptr, file.db());
        table.setTable(QStringLiteral("contacts"));
        table.setEditStrategy(QSqlTableModel::OnManualSubmit);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        NavigatorForm form;
        form.open(&table, &adapter);
        form.navigator->setCurrentRow(1);
        form.log.answers.push_back(MessageResult::Yes);
        form.click("cmdDelete");
        // The delete question was logged too; it is dropped so that the later check for no
        // messages covers the add alone.
        form.log.messages.clear();
        // Under OnManualSubmit the deleted row stays in the model, marked as removed, so the add
        // starts with the cursor on a record that the save will take away.
        QCOMPARE(adapter.rowState(1), ModelAdapter::RowState::Removed);
        const DialogSeen seen =
            driveEntry(form, "cmdAdd", {{1, QStringLiteral("Зуева")}, {2, QStringLiteral("33")}}, Closing::OkClick);
        QVERIFY(seen.opened);
        QVERIFY(form.log.messages.empty());
        QVERIFY(form.navigator->submit());
        QCOMPARE(file.read(QStringLiteral("SELECT * FROM contacts ORDER BY id")),
                 (QStringList{"1|Иванов|30", "3|Сидоров|25", "4|Зуева|33"}));
    }

    // Under OnRowChange a write through the view's model waits on its record until the cursor
    // leaves it; a click on another row in the view stores it and moves there.
    void shouldMoveToRowClickedInViewStoringWriteLeftThere()
    {
        SqliteFile file(schema());
        GeneratedKeyTableModel table(nullptr, file.db());
        table.setTable(QStringLiteral("contacts"));
        table.setEditStrategy(QSqlTableModel::OnRowChange);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        NavigatorForm form;
        form.open(&table, &adapter);
        form.navigator->setCurrentRow(2);
        // This write goes straight to the model, past the navigator and its dialog, and isDirty()
        // must still notice it.
        QVERIFY(table.setData(table.index(2, 1), QStringLiteral("Сидоров-Младший")));
        QVERIFY(form.navigator->isDirty());
        clickInView(form, 0);
        QVERIFY(form.log.messages.empty());
        QCOMPARE(file.read(QStringLiteral("SELECT * FROM contacts ORDER BY id")),
                 (QStringList{"1|Иванов|30", "2|Петрова|41", "3|Сидоров-Младший|25"}));
        QCOMPARE(form.navigator->currentRow(), 0);
        QCOMPARE(form.view->selectionModel()->currentIndex().row(), 0);
    }

    // Under OnManualSubmit a save re-reads the table; the cursor returns to the new record it
    // stood on, whichever of the new records that is.
    void shouldStayOnNewRecordThroughSave_data()
    {
        QTest::addColumn<bool>("lastAddDeleted");
        QTest::newRow("on the first of two new records") << false;
        QTest::newRow("the last new record deleted before the save") << true;
    }

    void shouldStayOnNewRecordThroughSave()
    {
        QFETCH(bool, lastAddDeleted);
        SqliteFile file(schema());
        GeneratedKeyTableModel table(nullptr, file.db());
        table.setTable(QStringLiteral("contacts"));
        table.setEditStrategy(QSqlTableModel::OnManualSubmit);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        NavigatorForm form;
        form.open(&table, &adapter);
        // QVERIFY leaves by a plain return, so inside this lambda a failed check ends the lambda
        // and not the test.
        const auto add = [&](const QString& surname) {
            const DialogSeen seen = driveEntry(form, "cmdAdd", {{1, surname}}, Closing::OkClick);
            QVERIFY(seen.opened && !seen.stayedOpen);
        };
        add(QStringLiteral("Орлов")); // saved first, so that the adapter has stored an add before
        QVERIFY(form.navigator->submit());
        // With three contacts and the saved Орлов in rows 0 to 3, Зуева becomes row 4 and Смирнов
        // row 5.
        add(QStringLiteral("Зуева"));
        add(QStringLiteral("Смирнов"));
        if (lastAddDeleted) {
            form.log.answers.push_back(MessageResult::Yes);
            // No row is chosen first: the cursor is expected to be on Смирнов, the record just
            // added.
            form.click("cmdDelete");
            form.log.messages.clear();
        }
        form.navigator->setCurrentRow(4);
        QCOMPARE(rowValues(table, 4).at(1), QStringLiteral("Зуева"));
        QVERIFY(form.navigator->submit());
        QVERIFY(form.log.messages.empty());
        // The record is looked up by surname at whatever row the cursor reports, since the save
        // may renumber rows; a cursor of -1 would give an empty string and fail.
        QCOMPARE(rowValues(table, form.navigator->currentRow()).at(1), QStringLiteral("Зуева"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included below it.
QTEST_MAIN(ModelChangesTest)
#include "ModelChangesTest.moc"
