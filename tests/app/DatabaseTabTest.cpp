// The demo form's "База данных" tab as a user meets it: the database made from the example
// table on the first run, the navigator, the grid and the card on one record, Сохранить and
// Отменить against what the file holds, and another SQLite file opened in its place.
#include "app/DatabaseTab.h"
#include "app/ContactsDatabase.h"
#include "app/DemoForm.h"
#include "ui/WidgetTestSupport.h"
#include <kardovia/KardoWidget.h>
#include <kardovia/ModelNavigator.h>

#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>

using namespace kardovia;
using namespace kardovia::testing;

namespace {
const QString kExample = QStringLiteral(KARDOVIA_EXAMPLES_DIR "/contacts.txt");
// By column, as the tab shows them: the names of the table's own columns, except that the key `id`
// is shown as №.
const QStringList kHeaders{QStringLiteral("№"), QStringLiteral("ФИО"), QStringLiteral("Телефон"),
                           QStringLiteral("Организация")};

// What an SQLite file holds, read through a connection of its own: the statement's rows, cells
// joined by "|", or the error when it fails.
QStringList query(const QString& path, const QString& statement)
{
    // Each call takes a connection name of its own, since addDatabase() with a name in use would
    // replace the connection that has it.
    static int connections = 0;
    const QString name = QStringLiteral("test-reader-%1").arg(++connections);
    QStringList rows;
    {
        // The inner block ends the life of the connection and its query before removeDatabase(),
        // which must not be called while either still uses the name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only, so a look at the file can neither change it nor create one that is missing; a
        // missing file gives an error row instead.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery reader(db);
        if (!db.open() || !reader.exec(statement)) {
            // The failure goes into the result as a row, so the comparison in the test fails with
            // the reason in its output.
            rows << QStringLiteral("error: ") + (db.isOpen() ? reader.lastError().text() : db.lastError().text());
        }
        // After a failure there is no active result, next() is false at once, and the error stays
        // the only row.
        while (reader.next()) {
            QStringList cells;
            for (int c = 0; c < reader.record().count(); ++c) {
                cells << reader.value(c).toString();
            }
            rows << cells.join(u'|');
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Runs statements on an SQLite file, which it creates when it is not there.
void execute(const QString& path, const QStringList& statements)
{
    // One fixed name is enough here, as the connection is removed again before the next call adds
    // it.
    const QString name = QStringLiteral("test-writer");
    {
        // As in query(), the block closes the connection before its name is removed; it also lets
        // go of the file before the tab opens it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString& statement : statements) {
            QSqlQuery writer(db);
            QVERIFY2(writer.exec(statement), qPrintable(writer.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// The text of the label beside a card's field, found through the form layout that holds both.
// Empty when the field's parent has another kind of layout or the row has no QLabel. The field
// must have a parent widget.
QString labelOf(const QLineEdit& field)
{
    const auto* form = qobject_cast<QFormLayout*>(field.parentWidget()->layout());
    // labelForField() takes a non-const widget but only looks it up, so the cast changes nothing.
    const auto* label =
        form != nullptr ? qobject_cast<QLabel*>(form->labelForField(const_cast<QLineEdit*>(&field))) : nullptr;
    return label != nullptr ? label->text() : QString();
}

// What the grid shows in a cell, both numbers counted from 0, so record 3's phone is at row 2,
// column 2. It is read from the model, so the cell need not be scrolled into view.
QString shownCell(const QTableView& view, int row, int column)
{
    return view.model()->index(row, column).data().toString();
}
} // namespace

// The private slots are the tests, and a slot named with _data at its end supplies the rows for
// the one without. The temporary directory lasts for the whole run while the database path is new
// for each test and each data row, so no test finds a database left by the one before.
class DatabaseTabTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init()
    {
        QVERIFY(dir_.isValid());
        // Only the path is made here, contacts-1.sqlite, then contacts-2.sqlite and so on; the
        // test creates the file itself, or checks that none came to be.
        database_ = dir_.filePath(QStringLiteral("contacts-%1.sqlite").arg(++made_));
    }

    // The import reads the table file into a table of its own: the form's table, open on this
    // thread, keeps its one field and one record.
    void shouldMakeTheDatabaseOfTheContactsWithoutTouchingTheThreadsTable()
    {
        // Declared before the form, so that it is destroyed after the form that was given it.
        QSettings settings(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        DemoForm form(settings);
        // One field and one record, unlike the example's three fields and 25 records, so an import
        // that went through the thread's table would show in the counts below.
        form.firstControl().NewDB(1);
        form.firstControl().AddEntries(u"один");

        QCOMPARE(createContactsDatabase(kExample, database_), QString());
        QCOMPARE(form.firstControl().Count(), 1);
        QCOMPARE(form.firstControl().CountFields(), 1);
        QCOMPARE(toQString(toText(form.firstControl().Fields(1))), QStringLiteral("один"));

        // The last cell is 1 for the primary key column and 0 for the others: id is the key, and
        // the three fields follow it as text.
        QCOMPARE(query(database_, QStringLiteral("SELECT name, type, pk FROM pragma_table_info('contacts')")),
                 QStringList({QStringLiteral("id|INTEGER|1"), QStringLiteral("ФИО|TEXT|0"),
                              QStringLiteral("Телефон|TEXT|0"), QStringLiteral("Организация|TEXT|0")}));
        // Ordered by id, so rows[n] is the record with id n + 1.
        const QStringList rows = query(database_, QStringLiteral("SELECT * FROM contacts ORDER BY id"));
        QCOMPARE(rows.size(), 25);
        // Records 1 and 3 hold the characters the table file itself gives a meaning to: double
        // quotes inside a value in one, a comma in the other. Both must arrive as part of the
        // value.
        QCOMPARE(rows[0], QStringLiteral("1|Иванов Иван Иванович|+7 495 123-45-67|ООО \"Ромашка\""));
        QCOMPARE(rows[2], QStringLiteral("3|Сидоров Пётр|+7 343 345-67-89|Сидоров, Пётр и партнёры"));
        QVERIFY(rows[24].startsWith(QStringLiteral("25|")));
        // Nothing named with .part- may stay beside the finished database.
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("*.part-*")}, QDir::Files), QStringList());

        // The tab shows the columns' names as its headers, in the grid, the card and the dialog.
        DatabaseTab& tab = form.databaseTab();
        QCOMPARE(tab.open(database_), QString());
        QCOMPARE(tab.tableName(), QStringLiteral("contacts"));
        QCOMPARE(tab.view().model()->rowCount(), 25);
        for (int column = 0; column < kHeaders.size(); ++column) {
            QCOMPARE(tab.view().model()->headerData(column, Qt::Horizontal).toString(), kHeaders[column]);
            QCOMPARE(labelOf(*tab.cardField(column)), kHeaders[column]);
        }
        // The key column is not the user's to edit; the columns after it are.
        QVERIFY(tab.cardField(0)->isReadOnly());
        QVERIFY(!tab.cardField(1)->isReadOnly());
        QStringList dialogLabels;
        // editRecord() runs a modal dialog and comes back only when that is closed, so the second
        // callable has to read the labels and close it while the first is still running.
        const bool opened =
            driveModal([&] { tab.navigator().editRecord(); },
                       [&](QWidget& dialog) {
                           for (int k = 0; k < kHeaders.size(); ++k) {
                               // The dialog's labels are numbered from 0 like the columns,
                               // lblField_0 to lblField_3.
                               const QByteArray name = "lblField_" + QByteArray::number(k);
                               dialogLabels << child<QLabel>(dialog, name.constData()).text();
                           }
                           QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_1"), Qt::LeftButton);
                       });
        QVERIFY(opened);
        QCOMPARE(dialogLabels, kHeaders);
    }

    void shouldMakeNoDatabaseOfATableFileItCannotRead_data()
    {
        QTest::addColumn<QString>("tableFile");
        // Compared with the end of the message only, as other text may stand before it.
        QTest::addColumn<QString>("said");
        QTest::addRow("missing") << QStringLiteral("missing.txt") << QStringLiteral("Ошибка 53: Файл не найден");
        QTest::addRow("one field") << QStringLiteral("narrow.txt") << QStringLiteral(": полей 1, а нужно 3.");
    }

    void shouldMakeNoDatabaseOfATableFileItCannotRead()
    {
        QFETCH(QString, tableFile);
        QFETCH(QString, said);
        // Written for both rows, though only "one field" reads it; the "missing" row names a file
        // nobody makes.
        QFile narrow(dir_.filePath(QStringLiteral("narrow.txt")));
        QVERIFY(narrow.open(QIODevice::WriteOnly));
        // A table file that can be read but has one field where the import needs three, so it is
        // refused for its shape.
        narrow.write("1\r\n1\r\n\"x\"\r\n");
        // Closed before the import, so that the buffered bytes are in the file when it is read.
        narrow.close();

        const QString error = createContactsDatabase(dir_.filePath(tableFile), database_);
        QVERIFY2(error.endsWith(said), qPrintable(error));
        // A refused import leaves neither a database nor a partial file behind.
        QVERIFY(!QFile::exists(database_));
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("*.part-*")}, QDir::Files), QStringList());
    }

    // Whichever moves, the bar, a click in the grid or the bar's last, the other two follow.
    void shouldKeepTheNavigatorTheGridAndTheCardOnOneRecord()
    {
        QCOMPARE(createContactsDatabase(kExample, database_), QString());
        QSettings settings(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        DemoForm form(settings);
        MessageLog log;
        log.attach(form);
        form.show();
        form.showDatabase();
        // The clicks below go to places on the screen, and visualRect() needs a view that has been
        // laid out, so the window has to be up first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        DatabaseTab& tab = form.databaseTab();
        QCOMPARE(tab.open(database_), QString());
        ModelNavigator& navigator = tab.navigator();
        QTableView& view = tab.view();
        // The names as the file holds them, in id order, which is the order of the rows in the
        // tab; names[row] is what the card must show.
        const QStringList names = query(database_, QStringLiteral("SELECT \"ФИО\" FROM contacts ORDER BY id"));

        // Checks the bar, the grid and the card against one row number. The ids run from 1 without
        // a gap, so row 4 must show 5 in the key's field.
        const auto expectRecord = [&](int row) {
            QCOMPARE(navigator.currentRow(), row);
            QCOMPARE(view.currentIndex().row(), row);
            QCOMPARE(tab.cardField(0)->text(), QString::number(row + 1));
            QCOMPARE(tab.cardField(1)->text(), names[row]);
        };
        // Opening a database puts all three on its first record.
        expectRecord(0);
        // cmdMove_2 goes one record on: two clicks lead from row 0 to row 2.
        QTest::mouseClick(&child<QPushButton>(navigator, "cmdMove_2"), Qt::LeftButton);
        QTest::mouseClick(&child<QPushButton>(navigator, "cmdMove_2"), Qt::LeftButton);
        expectRecord(2);
        QCOMPARE(tab.cardField(1)->text(), QStringLiteral("Сидоров Пётр"));

        // visualRect() is in the viewport's coordinates, so the click is sent to the viewport and
        // not to the view around it.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(4, 1)).center());
        QTRY_COMPARE(navigator.currentRow(), 4); // the navigator takes the view's row from the event loop
        expectRecord(4);
        QCOMPARE(tab.cardField(1)->text(), QStringLiteral("Смирнов Алексей Викторович"));

        // cmdMove_3 goes to the last record, row 24 of 25.
        QTest::mouseClick(&child<QPushButton>(navigator, "cmdMove_3"), Qt::LeftButton);
        expectRecord(24);
        navigator.toFirst();
        expectRecord(0);
        QVERIFY(log.messages.empty());
    }

    // A change made in the card or in the grid waits: the file keeps what it had until
    // Сохранить stores it; Отменить drops it and the file never sees it.
    void shouldStoreAChangeOnSaveAndDropItOnRevert_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("button");
        // Two places to edit and two buttons make four rows, such as "card, Сохранить". The button
        // is given by its object name, by which the test looks it up.
        for (const char* where : {"card", "grid"}) {
            QTest::addRow("%s, Сохранить", where) << where << QStringLiteral("databaseSave");
            QTest::addRow("%s, Отменить", where) << where << QStringLiteral("databaseRevert");
        }
    }

    void shouldStoreAChangeOnSaveAndDropItOnRevert()
    {
        QFETCH(QString, where);
        QFETCH(QString, button);
        QCOMPARE(createContactsDatabase(kExample, database_), QString());
        const QString everything = QStringLiteral("SELECT * FROM contacts ORDER BY id");
        // The file's rows before any edit: what must still be there while the change waits, and
        // again after Отменить.
        const QStringList before = query(database_, everything);
        QSettings settings(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        DemoForm form(settings);
        MessageLog log;
        log.attach(form);
        form.show();
        form.showDatabase();
        // Keyboard focus belongs to the active window only; without this phone.hasFocus() below
        // could fail.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        DatabaseTab& tab = form.databaseTab();
        QCOMPARE(tab.open(database_), QString());
        ModelNavigator& navigator = tab.navigator();
        QTableView& view = tab.view();
        navigator.setCurrentRow(2);
        QCoreApplication::processEvents(); // the card's new boxes are shown from the event loop
        // With nothing changed there is nothing to store or drop, so both buttons start disabled.
        QVERIFY(!tab.saveButton().isEnabled());
        QVERIFY(!tab.revertButton().isEnabled());

        const QString typed = QStringLiteral("+7 900 111-22-33");
        if (where == QStringLiteral("card")) {
            QLineEdit& phone = *tab.cardField(2);
            phone.setFocus();
            QVERIFY(phone.hasFocus());
            // Selected first, so the typing replaces the old number instead of adding to it.
            phone.selectAll();
            QTest::keyClicks(&phone, typed);
            tab.cardField(3)->setFocus(); // leaving the box writes it into the model
        } else {
            const QModelIndex cell = view.model()->index(2, 2);
            view.setFocus();
            view.setCurrentIndex(cell);
            // Opens the cell's editor, a line edit the view places inside its viewport, which is
            // why it is looked for there.
            view.edit(cell);
            auto* editor = view.viewport()->findChild<QLineEdit*>();
            QVERIFY(editor != nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents(); // the view commits the editor's text from the event loop
        }
        // Wherever the number was typed, the grid and the card both show it.
        QCOMPARE(shownCell(view, 2, 2), typed);
        QCOMPARE(tab.cardField(2)->text(), typed);
        QVERIFY(tab.isDirty());
        QVERIFY(navigator.isDirty());
        QVERIFY(tab.saveButton().isEnabled());
        QVERIFY(tab.revertButton().isEnabled());
        // Read through a connection of its own, so this sees what is stored in the file and not
        // what the tab's model holds.
        QCOMPARE(query(database_, everything), before);

        QTest::mouseClick(&child<QPushButton>(tab, button.toLatin1().constData()), Qt::LeftButton);
        // Отменить must leave every row as it was; Сохранить may change the phone of record 3 and
        // nothing else.
        QStringList expected = before;
        if (button == QStringLiteral("databaseSave")) {
            expected[2] = QStringLiteral("3|Сидоров Пётр|%1|Сидоров, Пётр и партнёры").arg(typed);
        }
        QCOMPARE(query(database_, everything), expected);
        // Cuts the third cell out of the joined row: the typed number after Сохранить, the old +7
        // 343 345-67-89 after Отменить. The checks after it then serve both buttons.
        const QString phone = expected[2].section(u'|', 2, 2);
        QCOMPARE(shownCell(view, 2, 2), phone);
        QCOMPARE(tab.cardField(2)->text(), phone);
        QVERIFY(!tab.isDirty());
        QVERIFY(!tab.saveButton().isEnabled());
        // The same record stays current, also after the save read the table again.
        QCOMPARE(navigator.currentRow(), 2);
        QCOMPARE(view.currentIndex().row(), 2);
        QCOMPARE(tab.cardField(1)->text(), QStringLiteral("Сидоров Пётр"));
        QVERIFY(log.messages.empty());
    }

    // With changes the database has not stored, closing asks; Да stores them, Нет drops them,
    // Отмена keeps the form open with the changes still waiting.
    void shouldAskBeforeClosingOverUnstoredChanges_data()
    {
        QTest::addColumn<int>("answer");
        // The answers travel as ints and become a MessageResult again where the test queues them.
        QTest::addRow("Да") << int(MessageResult::Yes);
        QTest::addRow("Нет") << int(MessageResult::No);
        QTest::addRow("Отмена") << int(MessageResult::Cancel);
    }

    void shouldAskBeforeClosingOverUnstoredChanges()
    {
        QFETCH(int, answer);
        QCOMPARE(createContactsDatabase(kExample, database_), QString());
        QSettings settings(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        DemoForm form(settings);
        MessageLog log;
        log.attach(form);
        form.show();
        DatabaseTab& tab = form.databaseTab();
        QCOMPARE(tab.open(database_), QString());
        // Changed through the model itself, with no typing, so the form needs no focus here.
        // Column 3 is Организация.
        QVERIFY(tab.model()->setData(tab.model()->index(0, 3), QStringLiteral("ИП Иванов")));
        QVERIFY(tab.isDirty());

        // Queued before close(), because the question is asked, and must be answered, inside that
        // call.
        log.answers.push_back(MessageResult{answer});
        form.close();
        // Exactly one question, whatever the answer.
        QCOMPARE(log.messages.size(), size_t(1));
        QCOMPARE(log.messages[0].text, QStringLiteral("Сохранить изменения в базе данных?"));
        QCOMPARE(log.messages[0].style, int(MessageStyle::QuestionYesNoCancel));
        const bool cancelled = answer == int(MessageResult::Cancel);
        // Only Отмена keeps the form on the screen.
        QCOMPARE(form.isVisible(), cancelled);
        QCOMPARE(tab.isDirty(), answer != int(MessageResult::Yes)); // Нет leaves them to go with the form
        // The file has the new value after Да alone; after Нет and Отмена it still holds the
        // imported one.
        QCOMPARE(query(database_, QStringLiteral("SELECT \"Организация\" FROM contacts WHERE id = 1")),
                 QStringList(answer == int(MessageResult::Yes) ? QStringLiteral("ИП Иванов")
                                                               : QStringLiteral("ООО \"Ромашка\"")));
    }

    // Another file opens in the tab's place: its first table, or the one asked for; a file or a
    // table that is not there is refused with the tab as it was.
    void shouldOpenAnotherDatabaseFile()
    {
        const QString other = dir_.filePath(QStringLiteral("other.sqlite"));
        // Two tables of different shapes: notes, made first, has a key, and things has none.
        execute(other, {QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, \"Заметка\" TEXT)"),
                        QStringLiteral("INSERT INTO notes (\"Заметка\") VALUES ('купить хлеб'), ('позвонить')"),
                        QStringLiteral("CREATE TABLE things (name TEXT, count INTEGER)"),
                        QStringLiteral("INSERT INTO things VALUES ('стол', 2)")});
        const QString empty = dir_.filePath(QStringLiteral("empty.sqlite"));
        // SQLite writes nothing until something has to be stored; setting user_version makes it a
        // real database file that has no tables.
        execute(empty, {QStringLiteral("PRAGMA user_version = 1")});
        QCOMPARE(createContactsDatabase(kExample, database_), QString());
        QSettings settings(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        DemoForm form(settings);
        DatabaseTab& tab = form.databaseTab();
        // The tab starts out on the contacts, so what follows replaces four columns already shown.
        QCOMPARE(tab.open(database_), QString());

        // With no table named, the tab takes the file's first, which is notes.
        QCOMPARE(tab.open(other), QString());
        QCOMPARE(tab.path(), other);
        QCOMPARE(tab.tableName(), QStringLiteral("notes"));
        QCOMPARE(contents(*tab.view().model()),
                 QStringList({QStringLiteral("1|купить хлеб"), QStringLiteral("2|позвонить")}));
        QCOMPARE(labelOf(*tab.cardField(1)), QStringLiteral("Заметка"));
        // notes has two columns, so the card must have dropped the fields left from the four of
        // contacts.
        QCOMPARE(tab.cardField(2), nullptr);
        QCOMPARE(tab.cardField(1)->text(), QStringLiteral("купить хлеб"));
        QCOMPARE(tab.navigator().currentRow(), 0);

        // The same file again, this time with the table asked for by name.
        QCOMPARE(tab.open(other, QStringLiteral("things")), QString());
        QCOMPARE(contents(*tab.view().model()), QStringList(QStringLiteral("стол|2")));
        QCOMPARE(labelOf(*tab.cardField(0)), QStringLiteral("name"));
        QVERIFY(!tab.cardField(0)->isReadOnly()); // a table without a key: every column is the user's

        const QString otherShown = QDir::toNativeSeparators(other);
        // Three refusals in a row: a table the file lacks, a file without tables and a file that
        // is not there. Each gives its own message, with the path in the platform's own form.
        QCOMPARE(tab.open(other, QStringLiteral("missing")),
                 QStringLiteral("В файле %1 нет таблицы «missing».").arg(otherShown));
        QCOMPARE(tab.open(empty), QStringLiteral("В файле %1 нет таблиц.").arg(QDir::toNativeSeparators(empty)));
        const QString missing = dir_.filePath(QStringLiteral("missing.sqlite"));
        QCOMPARE(tab.open(missing), QStringLiteral("Файл %1 не найден.").arg(QDir::toNativeSeparators(missing)));
        // SQLite creates a missing file when it opens one for writing, so this checks that the
        // refused open left none.
        QVERIFY(!QFile::exists(missing));
        // After all three refusals the tab still shows things with its one row.
        QCOMPARE(tab.tableName(), QStringLiteral("things"));
        QCOMPARE(tab.view().model()->rowCount(), 1);
    }

  private:
    // Deletes the directory and all the files the tests made in it when the test object goes.
    QTemporaryDir dir_;
    QString database_;
    // Counts the calls of init(), which runs before each test and each data row.
    int made_ = 0;
};

// Supplies main() with the application object that widgets need before the first of them is made.
QTEST_MAIN(DatabaseTabTest)
#include "DatabaseTabTest.moc"
