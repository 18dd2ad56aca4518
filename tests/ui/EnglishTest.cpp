// The control with its English translation installed, as a host installs it: every text of the
// bar, its tooltips and what a screen reader is told, the entry dialog, the table model's
// headers and every message box the control shows read in English. The control's data (its
// Caption) stays as it is.
#include "ground/Error.h"
#include "ui/ClickGuard_p.h"
#include "ui/MessageBox_p.h"
#include "ui/QtSite_p.h"
#include "ui/ModelNavigator.h"
#include "ui/RecordTableModel.h"
#include "ui/WidgetTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTranslator>

#include <stdexcept>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// Runs the control, its dialog, the table model and the model navigator with the English
// translator installed, and compares what they show with the English wording. The translator is
// installed once before all tests; each test then builds its own objects, with the shared record
// table emptied first. Texts are read from the widgets, from a MessageLog attached in place of
// real boxes, or from a real QMessageBox through shownBox(). Where the exact wording is not
// compared, isEnglish() asks only that a text is not empty and has no character from U+0400 to
// U+04FF.
bool isEnglish(const QString& text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return !text.isEmpty() && !text.contains(cyrillic);
}

// The texts of one message box. The button captions are joined in one string with each in
// brackets, such as [Yes][No], so a single comparison covers their number, wording and order. All
// three stay empty if no box was found.
struct Shown {
    QString text;
    QString title;
    QString buttons;
};

// What the control's own message box shows, read off the box as it opens.
Shown shownBox(MessageStyle style)
{
    Shown shown;
    // Queued before the box is opened, because showMessageBox() blocks until the box is closed.
    // The timer fires inside the box's own event loop, when the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Leaves the result empty, which then fails the caller's comparison with the expected
        // buttons.
        if (box == nullptr) {
            return;
        }
        shown = {box->text(), box->windowTitle(), {}};
        // The order is the one buttons() returns, which need not be the order on screen; with
        // three buttons Cancel comes before Yes and No.
        for (QAbstractButton* button : box->buttons()) {
            shown.buttons += u'[' + button->text() + u']';
        }
        // Ends the box's event loop so that showMessageBox() returns. It has to come after the
        // texts are read; without it the test would wait for a user. The result code does not
        // matter, since the caller discards the answer.
        box->done(0);
    });
    (void)showMessageBox(nullptr, QStringLiteral("Текст"), style, QStringLiteral("Заголовок"));
    return shown;
}

} // namespace

class EnglishTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Runs before any control is made, so every widget in the tests is built with the translator
    // in place. If the file cannot be loaded, the message names the folder searched, and Qt Test
    // skips the tests, which would otherwise each fail on Russian text.
    void initTestCase()
    {
        QVERIFY2(english_.load(QStringLiteral("kardovia_en"), QStringLiteral(KARDOVIA_TRANSLATIONS_DIR)),
                 KARDOVIA_TRANSLATIONS_DIR);
        QVERIFY(QCoreApplication::installTranslator(&english_));
    }

    void init() { sharedTable() = RecordTable{}; }

    void shouldShowTheBarInEnglish()
    {
        KardoWidget control;
        control.initNew();
        control.show();
        // One expected text serves for both the tooltip and the accessible name, which must be
        // equal; the description is a separate, longer text.
        struct Expected {
            const char* name;
            QString tooltip;
            QString description;
        };
        const Expected buttons[] = {
            {"cmdMove_0", QStringLiteral("To the first record"), QStringLiteral("Moves to the table's first record")},
            {"cmdMove_1", QStringLiteral("To the previous record"), QStringLiteral("Moves one record back")},
            {"cmdMove_2", QStringLiteral("To the next record"), QStringLiteral("Moves one record forward")},
            {"cmdMove_3", QStringLiteral("To the last record"), QStringLiteral("Moves to the table's last record")},
            {"cmdMove_4", QStringLiteral("To record No. ..."),
             QStringLiteral("Moves to the record whose number is typed in the box on the right")},
            {"cmdAdd", QStringLiteral("Add record"),
             QStringLiteral("Opens the window to enter a new record at the end of the table")},
            {"cmdEdit", QStringLiteral("Edit record"),
             QStringLiteral("Opens a window with the current record's fields for editing")},
            {"cmdDelete", QStringLiteral("Delete record"),
             QStringLiteral("Deletes the current record after asking for confirmation")},
        };
        for (const Expected& expected : buttons) {
            const auto& button = child<QPushButton>(control, expected.name);
            QCOMPARE(button.toolTip(), expected.tooltip);
            QCOMPARE(button.accessibleName(), expected.tooltip);
            QCOMPARE(button.accessibleDescription(), expected.description);
        }
        const auto& label = child<QLabel>(control, "lblNum");
        QCOMPARE(label.text(), QStringLiteral("Record No. 1"));
        QCOMPARE(control.captionText(), QStringLiteral("Запись № 1")); // the property is data
        QCOMPARE(label.accessibleName(), QStringLiteral("Current record"));
        QCOMPARE(label.accessibleDescription(), QStringLiteral("The number of the record the navigator is on"));
        const auto& jump = child<QLineEdit>(control, "txtMoveTo");
        QCOMPARE(jump.accessibleName(), QStringLiteral("Number of the record to move to"));
        // Only the language is checked here, so the hint can be reworded in the translation
        // without changing this test.
        QVERIFY(isEnglish(jump.accessibleDescription()));
        // The description is asked of the accessibility interface, the way a screen reader gets
        // it, and not of the widget's own property.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Description),
                 QStringLiteral("Record navigator over a table: moving, adding, editing and deleting records"));

        // Two fields and three records. The move makes a new number caption, so this also shows
        // that captions made after the start come out in English.
        openTable(control, 2, 3);
        control.MoveLast();
        QCOMPARE(label.text(), QStringLiteral("Record No. 3"));
        control.setCaptionText(QStringLiteral("Мои контакты")); // a host's own caption shows as it is
        QCOMPARE(label.text(), QStringLiteral("Мои контакты"));

        RecordTableModel model;
        // Sections count from 0 and the headings from 1, so section 1 is headed Field 2.
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Field 2"));
    }

    void shouldShowTheEntryDialogInEnglish()
    {
        KardoWidget control;
        control.initNew();
        control.show();
        openTable(control, 3, 1);
        // The add and the edit dialog differ only in their title here. Both are cancelled, so the
        // second pass finds the same table of three fields and one record as the first.
        for (const auto& [button, title] :
             {std::pair{"cmdAdd", QStringLiteral("Add record")}, std::pair{"cmdEdit", QStringLiteral("Edit record")}}) {
            QStringList texts;
            // The first callback opens the dialog and is held up until it closes; the second runs
            // meanwhile, reads the texts and then clicks Cancel. The click must come last, as the
            // widgets are read from the open dialog.
            const bool opened = driveModal(
                [&] { QTest::mouseClick(&child<QPushButton>(control, button), Qt::LeftButton); },
                [&](QWidget& dialog) {
                    texts << dialog.windowTitle();
                    for (int k = 0; k < 3; ++k) {
                        texts << child<QLabel>(dialog, ("lblField_" + QByteArray::number(k)).constData()).text();
                    }
                    texts << child<QPushButton>(dialog, "cmdOKCancel_0").text()
                          << child<QPushButton>(dialog, "cmdOKCancel_1").text();
                    QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_1"), Qt::LeftButton);
                });
            QVERIFY(opened);
            // The list follows the order of gathering: title, three field labels, OK, Cancel. The
            // extra parentheses keep the macro from taking the commas between the braces as its
            // own.
            QCOMPARE(texts, (QStringList{title, QStringLiteral("Field 1"), QStringLiteral("Field 2"),
                                         QStringLiteral("Field 3"), QStringLiteral("OK"), QStringLiteral("Cancel")}));
        }
    }

    void shouldShowTheMessageBoxButtonsInEnglish()
    {
        QCOMPARE(shownBox(MessageStyle::Information).buttons, QStringLiteral("[OK]"));
        QCOMPARE(shownBox(MessageStyle::Exclamation).buttons, QStringLiteral("[OK]"));
        QCOMPARE(shownBox(MessageStyle::QuestionYesNoDefaultNo).buttons, QStringLiteral("[Yes][No]"));
        QCOMPARE(shownBox(MessageStyle::QuestionYesNoCancel).buttons, QStringLiteral("[Cancel][Yes][No]"));
    }

    // Every message the control sends through its site, made the way a user or a host makes it.
    void shouldShowEveryMessageOfTheControlInEnglish()
    {
        // Holds the file that the save case writes, and is deleted with its contents when the test
        // ends.
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.txt"));
        KardoWidget control;
        control.initNew();
        control.show();
        MessageLog log;
        log.attach(control);
        // One message: a label for failure reports, the steps that bring it up, and the expected
        // text and title. The cases run in order on one control, and each starts from the table
        // the one before it left, so moving, adding or dropping a case can change what later ones
        // show.
        struct Case {
            const char* what;
            std::function<void()> make;
            QString text;
            QString title;
        };
        const auto click = [&](const char* name) {
            QTest::mouseClick(&child<QPushButton>(control, name), Qt::LeftButton);
        };
        const Case cases[] = {
            {"save before any table", [&] { control.SaveDB(saved.toStdU16String(), true); },
             QStringLiteral("The database is not open!"), QStringLiteral("Database save error")},
            {"a table of no fields", [&] { control.NewDB(0); }, QStringLiteral("The database was not created"),
             QStringLiteral("Error!")},
            {"edit in an empty table",
             [&] {
                 // Opens a table of two fields, which the following cases go on using. It has no
                 // records, so after the cancelled add the edit button finds position 0 and the
                 // message names record 0.
                 control.NewDB(2);
                 // An add cancelled on an empty table leaves the position at 0.
                 driveModal([&] { click("cmdAdd"); },
                            [&](QWidget& dialog) {
                                QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_1"), Qt::LeftButton);
                            });
                 click("cmdEdit");
             },
             QStringLiteral("There is no record No. 0!\r\nThe record was not edited!"), QStringLiteral("Error!")},
            {"add once the table has other fields",
             [&] {
                 // The dialog is opened for a table of two fields, and the table is replaced by
                 // one of three before OK is clicked, so what was entered no longer fits. Two
                 // fields are restored afterwards for the cases that follow.
                 driveModal([&] { click("cmdAdd"); },
                            [&](QWidget& dialog) {
                                control.NewDB(3);
                                QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                            });
                 control.NewDB(2);
             },
             QStringLiteral("The table's number of fields has changed!\r\nThe record was not added!"),
             QStringLiteral("Error!")},
            {"edit a record deleted meanwhile",
             [&] {
                 // Adds a record and moves to it, so that the edit dialog has something to open
                 // on. NewDB(2) then swaps in an empty table with the same number of fields, so it
                 // is the missing record that OK reports and not a changed field count.
                 control.AddEntries(u"a", u"b");
                 control.MoveLast();
                 driveModal([&] { click("cmdEdit"); },
                            [&](QWidget& dialog) {
                                control.NewDB(2);
                                QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                            });
             },
             QStringLiteral("The record being edited has been deleted!\r\nThe record was not edited!"),
             QStringLiteral("Error!")},
            {"add too few fields", [&] { control.AddEntries(u"a"); },
             QStringLiteral("Not all fields are given!\r\nThe record was not added!"), QStringLiteral("Error!")},
            {"edit with too few fields",
             [&] {
                 // The full record is accepted and gives the edit a record to work on; only the
                 // one-value edit brings up a message. The table is left with exactly one record,
                 // which the next case relies on.
                 control.AddEntries(u"a", u"b");
                 control.EditEntries(u"a");
             },
             QStringLiteral("Not all fields are given!\r\nThe record was not edited!"), QStringLiteral("Error!")},
            {"delete the only record", [&] { click("cmdDelete"); },
             QStringLiteral("The only record cannot be deleted!"), QStringLiteral("Error!")},
            {"delete a record",
             [&] {
                 // A second record is needed, because with one the button would refuse, as in the
                 // case before, and not ask.
                 control.AddEntries(u"c", u"d");
                 click("cmdDelete");
             },
             QStringLiteral("Do you want to delete the current record?"), QStringLiteral("Deleting")},
            {"save", [&] { control.SaveDB(saved.toStdU16String(), true); },
             QStringLiteral("The database was saved in the text file:\r\n") + saved,
             QStringLiteral("Saving the database")},
            {"add to a full table",
             [&] {
                 // Fills the table up to the limit of 32767 and stops there, so that the message
                 // comes from clicking OK in the dialog and not from this loop. It is the last
                 // case, as it leaves a full table behind.
                 while (control.Count() < kIntegerMax) {
                     control.AddEntries(u"e", u"f");
                 }
                 driveModal([&] { click("cmdAdd"); },
                            [&](QWidget& dialog) {
                                QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                            });
             },
             QStringLiteral("The table already has 32767 records!\r\nThe record was not added!"),
             QStringLiteral("Error!")},
        };
        for (const Case& c : cases) {
            // Empties the log so that front() below is the first message of this case. Later
            // messages of the same case are not compared.
            log.messages.clear();
            c.make();
            // Must stay ahead of the comparisons, since front() on an empty list is undefined. On
            // failure it prints the case's label.
            QVERIFY2(!log.messages.empty(), c.what);
            QCOMPARE(log.messages.front().text, c.text);
            QCOMPARE(log.messages.front().title, c.title);
        }
    }

    // A click's error reads as the standard description in English, for every number the
    // control raises; a description of the error's own stays as it is.
    void shouldShowTheErrorsOfAClickInEnglish()
    {
        QtSite site(nullptr);
        MessageLog log;
        log.attach(site);
        // Runs the work as a click and returns the text of the box it caused. Unless there was
        // exactly one message and its title was Error!, it returns a fixed phrase that equals none
        // of the expected texts, so a missing or doubled box fails the comparison.
        const auto shown = [&](const std::function<void()>& work) {
            log.messages.clear();
            runClick(site, work);
            return log.messages.size() == 1 && log.messages[0].title == QStringLiteral("Error!")
                       ? log.messages[0].text
                       : QStringLiteral("(no single error box)");
        };
        // Goes through a range of numbers instead of a list, so a number within it that gains a
        // description of its own is tested without a change here.
        for (int number = 1; number <= 1100; ++number) {
            const Error error(number, standardDescription(number));
            // A number whose Russian description is the same as that of ApplicationDefined is
            // taken to have none of its own and is skipped. ApplicationDefined itself would match
            // too, so it is let through by name.
            if (number != int(ErrorNumber::ApplicationDefined) &&
                russianDescription(number) == russianDescription(int(ErrorNumber::ApplicationDefined))) {
                continue; // not a number of the control's
            }
            // The expected text is the number and its standard description, as in Error 53: File
            // not found.
            QCOMPARE(
                shown([&] { throw error; }),
                QStringLiteral("Error %1: %2").arg(number).arg(QString::fromStdU16String(standardDescription(number))));
        }
        // The number 5 has a place in the English frame, but the error's own Russian words follow
        // it unchanged.
        QCOMPARE(shown([] { throw Error(5, u"Поле 1 записи 2: своё описание"); }),
                 QStringLiteral("Error 5: Поле 1 записи 2: своё описание"));
        // A standard exception has no number, so only its what() text follows the word Error.
        QCOMPARE(shown([] { throw std::runtime_error("disk on fire"); }), QStringLiteral("Error: disk on fire"));
        // A thrown int carries neither number nor text that can be shown, so a general phrase
        // stands in. The exception still does not escape the click.
        QCOMPARE(shown([] { throw 42; }), QStringLiteral("Unknown error"));
    }

    // A host's own command runs as the bar's clicks do; a host's own words are shown as given,
    // since the host has put them in its language already.
    void shouldRunAHostsCommandAndShowItsWordsAsTheControlDoes()
    {
        KardoWidget control;
        MessageLog log;
        log.attach(control);
        // Returns true when the command ran to its end and false when it threw; in the second case
        // the error has already been shown, so a host needs only the result to know whether to go
        // on.
        QVERIFY(control.runGuarded([] {}));
        QVERIFY(log.messages.empty());
        QVERIFY(!control.runGuarded([] { throw Error(ErrorNumber::FileNotFound); }));
        QCOMPARE(log.messages.size(), size_t(1));
        QCOMPARE(log.messages[0].text, QStringLiteral("Error 53: File not found"));
        QCOMPARE(log.messages[0].title, QStringLiteral("Error!"));
        QCOMPARE(log.messages[0].style, int(MessageStyle::Exclamation));

        log.messages.clear();
        // The answer is queued before the box is asked for, as the log gives it in place of a
        // user. Cancel has to come back as the result of messageBox().
        log.answers.push_back(MessageResult::Cancel);
        QCOMPARE(control.messageBox(QStringLiteral("Ошибка!"), MessageStyle::QuestionYesNoCancel,
                                    QStringLiteral("Удаление")),
                 MessageResult::Cancel);
        QCOMPARE(log.messages.size(), size_t(1));
        QCOMPARE(log.messages[0].text, QStringLiteral("Ошибка!"));
        QCOMPARE(log.messages[0].title, QStringLiteral("Удаление"));
        QCOMPARE(log.messages[0].style, int(MessageStyle::QuestionYesNoCancel));
    }

    void shouldShowTheModelNavigatorInEnglish()
    {
        QStandardItemModel model(3, 2);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c) {
                auto* item = new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c));
                // Every item is made read-only, which is what makes the navigator refuse the edit
                // further down.
                item->setEditable(false);
                model.setItem(r, c, item);
            }
        }
        ModelNavigator navigator;
        MessageLog log;
        log.attach(navigator);
        navigator.setModel(&model);
        navigator.show();
        // The navigator starts on the first record, so one step leads to record 2 of the model's 3
        // rows, and the label gives both numbers.
        navigator.toNext();
        QCOMPARE(child<QLabel>(navigator, "lblNum").text(), QStringLiteral("Record No. 2 of 3"));
        QVERIFY(isEnglish(child<QLineEdit>(navigator, "txtMoveTo").accessibleDescription()));
        // The edit is refused with a single message that names the current record, 2, and the
        // reason. No dialog has to be driven here.
        navigator.editRecord();
        QCOMPARE(log.messages.size(), std::size_t{1});
        QCOMPARE(log.messages[0].text, QStringLiteral("Record No. 2 was not changed!\nThe model is read-only."));
        QVERIFY(isEnglish(log.messages[0].title));
        // A model with a column but no rows: the label then shows a phrase of its own instead of a
        // number and a total.
        QStandardItemModel empty(0, 1);
        navigator.setModel(&empty);
        QCOMPARE(child<QLabel>(navigator, "lblNum").text(), QStringLiteral("No records"));
    }

  private:
    // installTranslator() does not take ownership, so the translator must live as long as the
    // tests need English. As a member it lasts until the test object is destroyed.
    QTranslator english_;
};

QTEST_MAIN(EnglishTest)
#include "EnglishTest.moc"
