/*
 * Runs KardoWidget's add and edit dialog through real mouse and key events and checks the shared
 * record table, the control's position, its events and its messages afterwards. A test prepares
 * the table, then clickAndDrive presses a bar button and runs a lambda inside the modal dialog;
 * checks on the outcome come after the dialog is gone. Two controls sit on one form and share one
 * table and one dialog object per thread, so many tests change the table through one control and
 * look at it through the other. Because table and dialog object outlive the form, init() and
 * cleanup() must reset them around each run.
 */
#include "WidgetTestSupport.h"
#include "control/KardoNavigator_p.h"

#include "ui/EntryDialog_p.h"
#include "ui/EntryDialogWindow_p.h"
#include "ui/RecordTableModel.h"
#include "ui/Twips_p.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>
#include <thread>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// What a test saw of the dialog while it was open.
struct Seen {
    QString title;
    // Object name of the window's focus widget, empty when nothing has the focus.
    QString focus;
    // One entry per field row, with the text "<hidden>" in place of the real one when the widget
    // is not visible, so a hidden row cannot pass for an empty one.
    QStringList labels;
    QStringList texts;
    // Pixel rectangles relative to each widget's parent, so scrolling the rows does not change
    // them.
    QList<QRect> labelPlaces;
    QList<QRect> textPlaces;
    // Height in pixels with the window frame included, comparable with
    // pixels(entryWindowOuterHeight(n)).
    int outerHeight = 0;
};

// Copies what is needed into plain values, because the window is destroyed after the dialog closes
// and the tests compare after that.
Seen look(QWidget& window)
{
    Seen seen;
    seen.title = window.windowTitle();
    seen.focus = window.focusWidget() != nullptr ? window.focusWidget()->objectName() : QString();
    // Rows are found by name, counting up from 0, and the first index that lacks its label or its
    // box ends the loop. The list sizes therefore tell how many complete rows stand in an unbroken
    // run.
    for (int k = 0;; ++k) {
        auto* label = window.findChild<QLabel*>(QStringLiteral("lblField_%1").arg(k));
        auto* box = window.findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(k));
        if (label == nullptr || box == nullptr) {
            break;
        }
        seen.labels << (label->isVisible() ? label->text() : QStringLiteral("<hidden>"));
        seen.texts << (box->isVisible() ? box->text() : QStringLiteral("<hidden>"));
        seen.labelPlaces << label->geometry();
        seen.textPlaces << box->geometry();
    }
    seen.outerHeight = window.frameGeometry().height();
    return seen;
}

QPushButton& okButton(QWidget& window)
{
    return child<QPushButton>(window, "cmdOKCancel_0");
}

QPushButton& cancelButton(QWidget& window)
{
    return child<QPushButton>(window, "cmdOKCancel_1");
}

// `k` counts from 0 while table fields count from 1, so textBox(window, 1) edits field 2. The
// temporary Latin-1 name lives until the call to child returns, which is long enough for the
// lookup.
QLineEdit& textBox(QWidget& window, int k)
{
    return child<QLineEdit>(window, QStringLiteral("txtField_%1").arg(k).toLatin1().constData());
}

// The window must be an EntryDialogWindow: the cast result is used without a check.
QScrollArea& rowsArea(QWidget& window)
{
    return *qobject_cast<EntryDialogWindow*>(&window)->rowsArea();
}

// The most fields whose window the screen shows whole.
int mostFieldsThatFit()
{
    // The available geometry leaves out space the desktop reserves, such as a taskbar, and is in
    // pixels, whereas entryWindowOuterHeight gives twips; hence the conversion below.
    const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
    int fields = 1;
    // Tries one field more than is known to fit. One row needs 855 twips and each further row 345,
    // so at 15 twips to a pixel and 1000 available pixels 42 rows need 855 + 41 * 345 = 15000
    // twips, exactly 1000 pixels, and 42 is returned. The result is never below 1.
    while (pixels(entryWindowOuterHeight(fields + 1)) <= available) {
        ++fields;
    }
    return fields;
}

// Whether the widget lies wholly within the part of the rows area that shows.
bool inView(QWidget& window, const QWidget& widget)
{
    QWidget* viewport = rowsArea(window).viewport();
    // Maps the widget's corner through its parents into viewport coordinates, which already
    // include the scroll offset. The widget must be a descendant of the viewport, so this works
    // for labels and boxes of the rows but not for the two buttons.
    const QRect place(widget.mapTo(viewport, QPoint(0, 0)), widget.size());
    return viewport->rect().contains(place);
}

// Ways of closing the dialog: the two buttons by mouse, and their keys.
enum class Closing { OkClick, OkEnter, CancelClick, CancelEscape };

// The keys are sent to the first text box and not to a button, so they have to travel from the box
// up to the dialog, where Enter presses the default button and Esc rejects. The dialog must have
// at least one field for this.
void close(QWidget& window, Closing closing)
{
    switch (closing) {
    case Closing::OkClick: QTest::mouseClick(&okButton(window), Qt::LeftButton); break;
    case Closing::OkEnter: QTest::keyClick(&textBox(window, 0), Qt::Key_Return); break;
    case Closing::CancelClick: QTest::mouseClick(&cancelButton(window), Qt::LeftButton); break;
    case Closing::CancelEscape: QTest::keyClick(&textBox(window, 0), Qt::Key_Escape); break;
    }
}

// What another control does to the table while an edit of record 3 of 4 is open.
enum class Elsewhere { DeleteBefore, DeleteAfter, DeleteItself, Add, NewTable };

} // namespace

// QFETCH and addColumn carry these enums in a QVariant, which needs the metatype declaration. The
// macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Closing)
Q_DECLARE_METATYPE(Elsewhere)

class EntryDialogTest : public QObject {
    Q_OBJECT

  private:
    // The four ways to close the dialog, and whether each one writes into the table.
    static void closingRows()
    {
        // The column names and types must match the QFETCH lines of the tests that share these
        // rows, shouldAddRecord and shouldEditCurrentRecord.
        QTest::addColumn<Closing>("closing");
        QTest::addColumn<bool>("written");
        QTest::newRow("ОК clicked") << Closing::OkClick << true;
        QTest::newRow("Enter") << Closing::OkEnter << true;
        QTest::newRow("Отмена clicked") << Closing::CancelClick << false;
        QTest::newRow("Esc") << Closing::CancelEscape << false;
    }

    // Owns both controls as child widgets; the raw pointers below are valid from init() until
    // cleanup() resets the form.
    std::unique_ptr<QWidget> form_;
    KardoWidget* kardo_ = nullptr;
    KardoWidget* other_ = nullptr;
    // Collects the messages kardo_ raises; otherLog_ does the same for other_ and also supplies
    // the answers to its questions.
    MessageLog log_;
    MessageLog otherLog_;

    // Finds a bar button by object name in the given control. Both controls have buttons of the
    // same names, so the search has to start at the control and not at the form.
    QPushButton& button(KardoWidget& control, const char* name) { return child<QPushButton>(control, name); }

    // A table of 2 fields and 4 records ("f.r") that both controls have open.
    void openTableInBoth()
    {
        // The order matters. Each control needs its own call to get the table open, and the fourth
        // record comes last because openTable builds the table of 3 records anew. The result is
        // "1.1|2.1" to "1.4|2.4", with kardo_ on record 1.
        other_->NewDB(2);
        openTable(*kardo_, 2, 3);
        other_->AddEntries(u"1.4", u"2.4");
    }

    // The other control deletes record `record`, answering its question Да.
    void deleteElsewhere(Integer record)
    {
        // Places the other control on the record to delete. The caption text is the same for
        // whichever record is passed; the number decides what is deleted.
        other_->control().restoreProperties(record, u"Запись № 1");
        // The answer has to be queued before DeleteEntries, which asks its question during the
        // call.
        otherLog_.answers.push_back(MessageResult::Yes);
        other_->DeleteEntries();
    }

    // Checks that exactly one message was logged and that it is an exclamation with the error
    // title. A failed QCOMPARE returns from this helper only, so the calling test goes on and is
    // still marked as failed.
    void expectRefusal(const QString& text)
    {
        // Comes first because the lines below index element 0.
        QCOMPARE(log_.messages.size(), std::size_t(1));
        QCOMPARE(log_.messages[0].text, text);
        QCOMPARE(log_.messages[0].style, int(MessageStyle::Exclamation));
        QCOMPARE(log_.messages[0].title, QStringLiteral("Ошибка!"));
    }

    // Clicks a bar button and runs `inside` on the dialog it opens; fails when none opens.
    void clickAndDrive(KardoWidget& control, const char* name, const std::function<void(QWidget&)>& inside)
    {
        // The click does not return while the modal dialog runs, so the work on the dialog is
        // handed over as a callback. Several callers only look at the window and leave it open
        // when `inside` returns. A failed check inside the callback leaves the callback, not the
        // test.
        const bool opened = driveModal([&] { QTest::mouseClick(&button(control, name), Qt::LeftButton); }, inside);
        QVERIFY2(opened, name);
    }

  private Q_SLOTS:
    // Runs before each test function and before each data row, so no row sees the table, dialog
    // state or messages of the one before.
    void init()
    {
        sharedTable() = RecordTable{};
        // The dialog object keeps mode and record between openings, so values from an earlier test
        // would otherwise still be there.
        entryDialog().mode = 0;
        entryDialog().record = 0;
        // The logs are emptied before they are attached to the new controls further down.
        log_ = MessageLog{};
        otherLog_ = MessageLog{};
        form_ = std::make_unique<QWidget>();
        form_->resize(420, 80);
        kardo_ = new KardoWidget(form_.get());
        other_ = new KardoWidget(form_.get());
        other_->move(0, 40);
        log_.attach(*kardo_);
        otherLog_.attach(*other_);
        form_->show();
        // Waits until the window system has really shown the form, since the tests send mouse
        // clicks to its buttons.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup()
    {
        // The controls go first, while the table still has its contents; only then is the shared
        // table emptied.
        form_.reset();
        sharedTable() = RecordTable{};
    }

    // Places are designed in twips and turned into pixels in the test by twipsRect, so the rows
    // hold for whatever scale that conversion uses.
    void shouldOpenDesignedWindow_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("tabPosition"); // -1: takes no focus

        QTest::newRow("cmdOKCancel_0") << "cmdOKCancel_0" << QRect(4500, 60, 1215, 315) << "ОК" << 0;
        QTest::newRow("cmdOKCancel_1") << "cmdOKCancel_1" << QRect(4500, 420, 1215, 315) << "Отмена" << 1;
        QTest::newRow("lblField_0") << "lblField_0" << QRect(60, 60, 795, 315) << "Поле 1" << -1;
        QTest::newRow("txtField_0") << "txtField_0" << QRect(1020, 60, 3255, 315) << "" << 2;
    }

    // Uses a table of one field, the smallest dialog: two buttons, one label and one text box.
    void shouldOpenDesignedWindow()
    {
        QFETCH(QString, element);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        QFETCH(int, tabPosition);
        kardo_->NewDB(1);

        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            QCOMPARE(window.objectName(), QStringLiteral("frmAdd"));
            QWidget& shown = child<QWidget>(window, element.toLatin1().constData());
            QCOMPARE(shown.geometry(), twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
            QVERIFY(shown.isVisible());
            // The element's class decides how its caption is read; what is neither a button nor a
            // label is the text box, whose expected text is empty.
            if (auto* pushButton = qobject_cast<QPushButton*>(&shown)) {
                QCOMPARE(pushButton->text(), caption);
            } else if (auto* label = qobject_cast<QLabel*>(&shown)) {
                QCOMPARE(label->text(), caption);
            } else {
                QCOMPARE(qobject_cast<QLineEdit*>(&shown)->text(), caption);
            }
            // A label must refuse the focus altogether, so there is no tab position to look for.
            if (tabPosition < 0) {
                QCOMPARE(shown.focusPolicy(), Qt::NoFocus);
                return;
            }
            // Notes the focus widget before each Tab. With one field there are exactly three
            // stops, so three steps visit each once: ОК at 0, Отмена at 1, the text box at 2.
            QStringList walk;
            for (int i = 0; i < 3; ++i) {
                walk << window.focusWidget()->objectName();
                QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
            }
            QCOMPARE(walk.indexOf(element), tabPosition);
        });
    }

    void shouldOpenCentredWithoutControlBoxWithOkFocusedAndDefault()
    {
        kardo_->NewDB(2);
        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            auto* dialog = qobject_cast<QDialog*>(&window);
            QVERIFY(dialog != nullptr);
            QVERIFY(dialog->isModal());
            // The dialog is a window of its own without a parent, so the centring below is against
            // the screen and not against the form.
            QCOMPARE(dialog->parentWidget(), nullptr);
            const Qt::WindowFlags flags = window.windowFlags();
            QVERIFY(flags & Qt::WindowTitleHint);
            QVERIFY(!(flags & Qt::WindowSystemMenuHint));
            QVERIFY(!(flags & Qt::WindowCloseButtonHint));
            QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
            QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
            QCOMPARE(window.width(), EntryDialogWindow::kDesignedClientSize.width());
            const QPoint screenCentre = window.screen()->availableGeometry().center();
            // Centres are whole pixels, so an odd or even size can shift them by one; a total
            // offset of 1 over both axes is allowed.
            QVERIFY((window.frameGeometry().center() - screenCentre).manhattanLength() <= 1);
            QCOMPARE(window.focusWidget(), &okButton(window));
            QVERIFY(okButton(window).isDefault());
            QVERIFY(!cancelButton(window).isDefault());
        });
    }

    // The two heights differ by 1035 twips for three rows, which is 345 for each row added.
    void shouldBuildOneRowPerField_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("outerHeightTwips");
        QTest::newRow("1 field") << 1 << 855;
        QTest::newRow("4 fields") << 4 << 1890;
    }

    void shouldBuildOneRowPerField()
    {
        QFETCH(int, fields);
        QFETCH(int, outerHeightTwips);
        // Checks the height calculation in twips first; the real window is compared with the same
        // number in pixels further down.
        QCOMPARE(entryWindowOuterHeight(fields), outerHeightTwips);
        kardo_->NewDB(Integer(fields));

        Seen seen;
        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) { seen = look(window); });

        QCOMPARE(seen.labels.size(), fields);
        for (int k = 0; k < fields; ++k) {
            QCOMPARE(seen.labels[k], QStringLiteral("Поле %1").arg(k + 1));
            QCOMPARE(seen.texts[k], QString());
            // Rows are 315 twips high and start 345 apart. Row 3, the fourth, starts at 60 + 345 *
            // 3 = 1095.
            QCOMPARE(seen.labelPlaces[k], twipsRect(60, 60 + 345 * k, 795, 315));
            QCOMPARE(seen.textPlaces[k], twipsRect(1020, 60 + 345 * k, 3255, 315));
        }
        QCOMPARE(seen.outerHeight, pixels(outerHeightTwips));
        // Whatever the number of rows, 480 twips lie between the last row and the outer bottom
        // edge: for four rows 1095 + 315 + 480 = 1890. The + 1 is needed because QRect::bottom()
        // is the last pixel inside the rectangle.
        QCOMPARE(seen.labelPlaces.last().bottom() + 1 + pixels(480), pixels(outerHeightTwips));
    }

    // The tallest window the screen shows whole keeps the designed layout and height; the
    // rows area around the rows neither shows nor scrolls.
    void shouldKeepDesignedLayoutWhileTheWindowFitsTheScreen()
    {
        // Depends on the screen the test runs on, so the layout is checked right at the limit on
        // each machine.
        const int fields = mostFieldsThatFit();
        kardo_->NewDB(Integer(fields));
        Seen seen;
        // Starts as true so that the check at the end fails if the callback never ran.
        bool scrollBarShown = true;
        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            seen = look(window);
            scrollBarShown = rowsArea(window).verticalScrollBar()->isVisible();
        });
        QCOMPARE(seen.labels.size(), fields);
        QCOMPARE(seen.labels.last(), QStringLiteral("Поле %1").arg(fields));
        QCOMPARE(seen.labelPlaces.last(), twipsRect(60, 60 + 345 * (fields - 1), 795, 315));
        QCOMPARE(seen.textPlaces.last(), twipsRect(1020, 60 + 345 * (fields - 1), 3255, 315));
        QCOMPARE(seen.outerHeight, pixels(entryWindowOuterHeight(fields)));
        QVERIFY(!scrollBarShown);
    }

    // The first row is computed from the screen. The last is the largest number of fields that can
    // be asked for, since the count is passed as an Integer and kIntegerMax is 32767.
    void shouldScrollRowsOfAWindowTallerThanTheScreen_data()
    {
        QTest::addColumn<int>("fields");
        // One row more than fits makes the window too tall, though its rows alone may not be.
        QTest::newRow("one row more than fits") << mostFieldsThatFit() + 1;
        QTest::newRow("1000 fields") << 1000;
        QTest::newRow("15000 fields") << 15000;
        QTest::newRow("32767 fields") << 32767;
    }

    // The window takes the screen's available height, title and buttons within reach, and the
    // rows scroll: the last field is reached by tabbing back from ОК, and what is typed there
    // is stored.
    void shouldScrollRowsOfAWindowTallerThanTheScreen()
    {
        QFETCH(int, fields);
        kardo_->NewDB(Integer(fields));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            // The frame counts towards the available height, so the client area is lower than the
            // screen by the title bar and borders.
            QCOMPARE(window.frameGeometry().height(), available.height());
            QVERIFY(available.contains(window.frameGeometry()));
            QCOMPARE(okButton(window).geometry(), twipsRect(4500, 60, 1215, 315));
            QCOMPARE(cancelButton(window).geometry(), twipsRect(4500, 420, 1215, 315));
            // The rows area reaches from the left edge to where the buttons begin, 4500 twips,
            // over the full client height. The buttons lie outside it and so stay in place while
            // the rows scroll.
            QCOMPARE(rowsArea(window).geometry(), QRect(0, 0, pixels(4500), window.height()));
            QCOMPARE(window.focusWidget(), &okButton(window));
            const QImage shown = window.grab().toImage(); // paints every row in view
            // grab() gives an image in device pixels, so the two heights agree at a device pixel
            // ratio of 1.
            QCOMPARE(shown.height(), window.height());

            // ОК is first in the tab order, so one step back wraps round to the last field without
            // passing through thousands of boxes.
            QTest::keyClick(&okButton(window), Qt::Key_Backtab);
            const QString last = QStringLiteral("txtField_%1").arg(fields - 1);
            QCOMPARE(window.focusWidget()->objectName(), last);
            QVERIFY(inView(window, textBox(window, fields - 1)));
            QLabel& lastLabel = child<QLabel>(window, QStringLiteral("lblField_%1").arg(fields - 1).toLatin1());
            QCOMPARE(lastLabel.text(), QStringLiteral("Поле %1").arg(fields));
            // The place is relative to the scrolled content, not to the viewport, so it follows
            // the same 345-twip step however far down the row is.
            QCOMPARE(lastLabel.geometry(), twipsRect(60, 60 + 345 * (fields - 1), 795, 315));
            QVERIFY(inView(window, lastLabel));
            typeText(*window.focusWidget(), QStringLiteral("последнее"));
            // From the last box Tab wraps to ОК, which closes the circle in the other direction.
            QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
            QCOMPARE(window.focusWidget(), &okButton(window));
            QTest::mouseClick(&okButton(window), Qt::LeftButton);
        });

        QCOMPARE(kardo_->Count(), 1);
        QCOMPARE(cellOf(fields, 1), QStringLiteral("последнее"));
        // The first box was never typed in. At least two fields are present in each row of the
        // data, so this is never the field written above.
        QCOMPARE(cellOf(1, 1), QString());
        QCOMPARE(entryDialog().openWindow(), nullptr);
    }

    // Tabbing on through the fields scrolls each box into view as focus reaches it.
    void shouldScrollToEachBoxTabbedInto()
    {
        kardo_->NewDB(1000);
        // Names are gathered and compared after the dialog has closed, so a failure lists each box
        // that stayed out of view instead of stopping at the first.
        QStringList notShown;
        QString reached;
        bool scrollBarShown = false;
        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            scrollBarShown = rowsArea(window).verticalScrollBar()->isVisible();
            // Moves from ОК to Отмена. The first Tab in the loop then lands on txtField_0 and the
            // 120th on txtField_119.
            QTest::keyClick(&okButton(window), Qt::Key_Tab);
            for (int k = 0; k < 120; ++k) {
                QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
                if (!inView(window, *window.focusWidget())) {
                    notShown << window.focusWidget()->objectName();
                }
            }
            reached = window.focusWidget()->objectName();
            close(window, Closing::CancelClick);
        });
        QVERIFY(scrollBarShown);
        QCOMPARE(reached, QStringLiteral("txtField_119"));
        QCOMPARE(notShown, QStringList());
    }

    // An edit of a wide record writes back every field, those never scrolled to as well.
    void shouldKeepTheFieldsNotScrolledToWhenEditingAWideRecord()
    {
        openTable(*kardo_, 2000, 2);
        clickAndDrive(*kardo_, "cmdEdit", [&](QWidget& window) {
            // Touches the first box alone; the edit still writes all 2000 fields of the record,
            // and the loop below looks for one that lost its text on the way.
            textBox(window, 0).setText(QStringLiteral("changed"));
            close(window, Closing::OkClick);
        });
        QCOMPARE(cellOf(1, 1), QStringLiteral("changed"));
        QStringList wrong;
        // Starts at field 2 because field 1 was changed on purpose.
        for (int f = 2; f <= 2000; ++f) {
            if (cellOf(f, 1) != cellName(f, 1)) {
                wrong << QString::number(f);
            }
        }
        QCOMPARE(wrong, QStringList());
        QCOMPARE(cellOf(2000, 2), cellName(2000, 2));
    }

    void shouldFollowFieldOrderWithTab()
    {
        kardo_->NewDB(3);
        QStringList walk;
        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            // Two buttons and three boxes make five stops; the sixth entry proves that the order
            // wraps back to ОК.
            for (int i = 0; i < 6; ++i) {
                walk << window.focusWidget()->objectName();
                QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
            }
        });
        QCOMPARE(walk, QStringList({"cmdOKCancel_0", "cmdOKCancel_1", "txtField_0", "txtField_1", "txtField_2",
                                    "cmdOKCancel_0"}));
    }

    void shouldAddRecord_data() { closingRows(); }

    void shouldAddRecord()
    {
        QFETCH(Closing, closing);
        QFETCH(bool, written);
        openTable(*kardo_, 3, 2);
        // Created after the table is open, so it counts just the events of this add.
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);
        Seen seen;

        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            seen = look(window);
            for (int k = 0; k < 3; ++k) {
                // Typed key by key with a blank at both ends, which would show any trimming on the
                // way to the table.
                QTest::keyClicks(&textBox(window, k), QStringLiteral(" text %1 ").arg(k + 1));
            }
            // Emptied again after typing, to get a field that was used and then left blank.
            textBox(window, 1).clear();
            close(window, closing);
        });

        QCOMPARE(seen.title, QStringLiteral("Добавить запись"));
        QCOMPARE(seen.focus, QStringLiteral("cmdOKCancel_0"));
        // An add leaves mode at -1 and an edit leaves it at 0, whichever way the dialog was
        // closed.
        QCOMPARE(entryDialog().mode, Integer(-1));
        QCOMPARE(kardo_->Count(), written ? 3 : 2);
        // Both outcomes end on the last record: 3 after a written add, 2 after a cancelled one. A
        // cancelled add therefore also moves the control, which was on record 1, and raises its
        // one event.
        QCOMPARE(kardo_->CurrentPosition(), kardo_->Count());
        QCOMPARE(events.count(), 1);
        QVERIFY(stateOf(kardo_->control()).tableOpen);
        QCOMPARE(child<QLabel>(*kardo_, "lblNum").text(), QStringLiteral("Запись № %1").arg(kardo_->Count()));
        if (written) {
            // Stored exactly as typed: blanks kept, an empty box an empty text.
            QCOMPARE(cellOf(1, 3), QStringLiteral(" text 1 "));
            QCOMPARE(cellOf(2, 3), QString());
            QCOMPARE(cellOf(3, 3), QStringLiteral(" text 3 "));
        }
        QCOMPARE(cellOf(3, 2), cellName(3, 2));
        QCOMPARE(entryDialog().openWindow(), nullptr);
        QVERIFY(log_.messages.empty());
    }

    // After NewDB the control's state is tableNew. Cancelling the first add still turns it into
    // tableOpen, leaving an open table with no records and position 0.
    void shouldCountEmptyTableAsOpenAfterCancelledAdd()
    {
        kardo_->NewDB(2);
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);
        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) { close(window, Closing::CancelClick); });
        QCOMPARE(kardo_->Count(), 0);
        QCOMPARE(kardo_->CurrentPosition(), 0);
        QCOMPARE(events.count(), 1);
        QVERIFY(stateOf(kardo_->control()).tableOpen);
        QVERIFY(!stateOf(kardo_->control()).tableNew);
    }

    void shouldEditCurrentRecord_data() { closingRows(); }

    void shouldEditCurrentRecord()
    {
        QFETCH(Closing, closing);
        QFETCH(bool, written);
        openTable(*kardo_, 4, 3);
        // Goes to record 2, so that records on both sides could show a write to the wrong place.
        // The spy is made afterwards and does not count this move.
        kardo_->MoveNext();
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);
        Seen seen;

        clickAndDrive(*kardo_, "cmdEdit", [&](QWidget& window) {
            seen = look(window);
            textBox(window, 1).setText(QStringLiteral("changed"));
            close(window, closing);
        });

        QCOMPARE(seen.title, QStringLiteral("Редактировать запись"));
        QCOMPARE(seen.focus, QStringLiteral("cmdOKCancel_0"));
        // The boxes are filled from record 2, one for each field in field order.
        QCOMPARE(seen.texts, QStringList({cellName(1, 2), cellName(2, 2), cellName(3, 2), cellName(4, 2)}));
        QCOMPARE(entryDialog().mode, Integer(0));
        QCOMPARE(entryDialog().record, Integer(2));
        // Box 1 belongs to field 2. Cancelling keeps the old text, yet the event below is raised
        // once either way.
        QCOMPARE(cellOf(2, 2), written ? QStringLiteral("changed") : cellName(2, 2));
        for (int f : {1, 3, 4}) {
            QCOMPARE(cellOf(f, 2), cellName(f, 2));
        }
        QCOMPARE(kardo_->Count(), 3);
        QCOMPARE(kardo_->CurrentPosition(), 2);
        QCOMPARE(events.count(), 1);
    }

    // There is no row for an add after NewDB, because a new empty table does accept an add; an
    // edit has no record to open there.
    void shouldRefuseOpeningSilentlyWithoutTable_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("afterNewDb");
        QTest::newRow("add, nothing created") << "cmdAdd" << false;
        QTest::newRow("edit, nothing created") << "cmdEdit" << false;
        QTest::newRow("edit, created empty") << "cmdEdit" << true;
    }

    void shouldRefuseOpeningSilentlyWithoutTable()
    {
        QFETCH(QString, element);
        QFETCH(bool, afterNewDb);
        if (afterNewDb) {
            kardo_->NewDB(2);
        }
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);
        // Calls driveModal directly since clickAndDrive would fail when no dialog opens, and that
        // is the result wanted here.
        const bool opened =
            driveModal([&] { QTest::mouseClick(&button(*kardo_, element.toLatin1().constData()), Qt::LeftButton); },
                       [](QWidget&) {});
        QVERIFY(!opened);
        QCOMPARE(events.count(), 0);
        QVERIFY(log_.messages.empty());
        // The refused click must leave the flag as it was: set after NewDB, clear when nothing was
        // created.
        QCOMPARE(stateOf(kardo_->control()).tableNew, afterNewDb);
    }

    void shouldKeepModeAndRecordBetweenOpenings()
    {
        openTable(*kardo_, 2, 3);
        kardo_->MoveLast();
        // The address is kept to show that closing destroys the window but not the dialog object
        // behind it.
        EntryDialog* const object = &entryDialog();
        clickAndDrive(*kardo_, "cmdEdit", [&](QWidget& window) { close(window, Closing::CancelClick); });
        QCOMPARE(entryDialog().record, Integer(3));

        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) { close(window, Closing::CancelClick); });

        QCOMPARE(&entryDialog(), object);
        QCOMPARE(entryDialog().mode, Integer(-1));
        QCOMPARE(entryDialog().record, Integer(3)); // only the edit opening writes it
    }

    void shouldBuildFreshWindowAtEveryOpening()
    {
        openTable(*kardo_, 4, 1);
        QPointer<QWidget> first;
        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            first = &window;
            close(window, Closing::CancelClick);
        });
        // QPointer becomes null when its widget is deleted, so this proves that the closed window
        // is gone and not just hidden.
        QVERIFY(first.isNull());
        QCOMPARE(entryDialog().openWindow(), nullptr);

        openTable(*kardo_, 2, 1); // a smaller table now
        Seen seen;
        // With 2 fields instead of 4, a window kept from the first opening would still show four
        // rows and the greater height.
        clickAndDrive(*kardo_, "cmdEdit", [&](QWidget& window) { seen = look(window); });
        QCOMPARE(seen.labels, QStringList({"Поле 1", "Поле 2"}));
        QCOMPARE(seen.outerHeight, pixels(entryWindowOuterHeight(2)));
    }

    void shouldShareTableAndDialogBetweenControlsOnOneForm()
    {
        openTable(*kardo_, 2, 3);
        other_->MoveNext(); // its table is not open: nothing moves
        QVERIFY(!stateOf(other_->control()).tableOpen);
        // The record count comes from the shared table, so it is right even for a control that has
        // not opened the table itself.
        QCOMPARE(other_->Count(), 3);

        kardo_->MoveLast();
        // The edit is made on record 3, and that number stays in the dialog object; the second
        // half of the test relies on it.
        clickAndDrive(*kardo_, "cmdEdit", [&](QWidget& window) {
            textBox(window, 0).setText(QStringLiteral("shared"));
            close(window, Closing::OkClick);
        });
        other_->setCurrentPosition(3);
        QCOMPARE(other_->Fields(1), Variant(u"shared"));

        // The second control opens the same dialog object, and its add reaches the first one's table.
        QSignalSpy firstEvents(kardo_, &KardoWidget::ChangePosition);
        QSignalSpy otherEvents(other_, &KardoWidget::ChangePosition);
        // Replaces the table for both controls. The three old records are gone, which is why the
        // first control later counts 1.
        other_->NewDB(2);
        clickAndDrive(*other_, "cmdAdd", [&](QWidget& window) {
            textBox(window, 1).setText(QStringLiteral("from other"));
            close(window, Closing::OkClick);
        });
        QCOMPARE(entryDialog().record, Integer(3)); // left by the first control's edit
        QCOMPARE(kardo_->Count(), 1);
        QCOMPARE(kardo_->CountFields(), 2);
        kardo_->setCurrentPosition(1);
        QCOMPARE(kardo_->Fields(2), Variant(u"from other"));
        QCOMPARE(otherEvents.count(), 1);
        // Events belong to the control whose button was used; the other one sees the new data but
        // is not notified by ChangePosition.
        QCOMPARE(firstEvents.count(), 0);
    }

    void shouldGiveEveryThreadItsOwnDialogObject()
    {
        EntryDialog* elsewhere = nullptr;
        // The new thread stores the address of its own object. join() makes the value ready to
        // read, and afterwards the pointer is compared but never followed, as that thread has
        // ended.
        std::thread([&] { elsewhere = &entryDialog(); }).join();
        QVERIFY(elsewhere != nullptr);
        QVERIFY(elsewhere != &entryDialog());
    }

    // The message names the position itself, so each row covers one side of the valid range: 0
    // below the first record, 9 beyond a table of 3.
    void shouldReportEditWhereThePositionNamesNoRecord_data()
    {
        QTest::addColumn<bool>("cancelledAddOnEmptyTable");
        QTest::addColumn<QString>("message");
        QTest::newRow("position 0") << true << "Нет записи № 0!\r\nЗапись не редактирована!";
        QTest::newRow("position beyond the table") << false << "Нет записи № 9!\r\nЗапись не редактирована!";
    }

    void shouldReportEditWhereThePositionNamesNoRecord()
    {
        QFETCH(bool, cancelledAddOnEmptyTable);
        QFETCH(QString, message);
        if (cancelledAddOnEmptyTable) {
            // A cancelled add on an empty table is the way to an open table with position 0;
            // without that add the edit would be refused silently.
            kardo_->NewDB(2);
            clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) { close(window, Closing::CancelClick); });
        } else {
            openTable(*kardo_, 2, 3);
            // Sets the position directly, past the 3 records.
            kardo_->control().restoreProperties(9, u"Запись № 9");
        }
        const Integer position = kardo_->CurrentPosition();
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);

        const bool opened =
            driveModal([&] { QTest::mouseClick(&button(*kardo_, "cmdEdit"), Qt::LeftButton); }, [](QWidget&) {});

        QVERIFY(!opened);
        QCOMPARE(log_.messages.size(), std::size_t(1));
        QCOMPARE(log_.messages[0].text, message);
        QCOMPARE(log_.messages[0].style, int(MessageStyle::Exclamation));
        QCOMPARE(log_.messages[0].title, QStringLiteral("Ошибка!"));
        QCOMPARE(events.count(), 0);
        QCOMPARE(kardo_->CurrentPosition(), position);
        QCOMPARE(entryDialog().openWindow(), nullptr);
    }

    // Shows that the limit is checked when ОК is pressed: the dialog opens on a full table, and
    // the refusal comes afterwards.
    void shouldReportAddToFullTable()
    {
        kardo_->NewDB(1);
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);
        RecordTable& table = sharedTable();
        // Fills the table directly instead of adding 32767 records through the control. Room is
        // made first, then the count is raised to match, and then the last record is marked so
        // that an overwrite would show.
        table.resizeRecords(kIntegerMax);
        table.setCounts(table.fields(), kIntegerMax);
        table.write(1, kIntegerMax, u"last");

        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            textBox(window, 0).setText(QStringLiteral("one too many"));
            close(window, Closing::OkClick);
            QCOMPARE(log_.messages.size(), std::size_t(1)); // shown while the dialog is still open
        });

        QCOMPARE(log_.messages.size(), std::size_t(1));
        QCOMPARE(log_.messages[0].text, QStringLiteral("В таблице уже 32767 записей!\r\nЗапись не добавлена!"));
        QCOMPARE(log_.messages[0].style, int(MessageStyle::Exclamation));
        QCOMPARE(log_.messages[0].title, QStringLiteral("Ошибка!"));
        QCOMPARE(table.records(), kIntegerMax);
        // Besides the count, the storage must not have grown for the record that was refused.
        QCOMPARE(table.recordExtent(), int(kIntegerMax));
        QCOMPARE(cellOf(1, kIntegerMax), QStringLiteral("last"));
        // A refused ОК changes nothing at all: no move, no event, the flags as they were.
        QCOMPARE(kardo_->CurrentPosition(), 1);
        QCOMPARE(events.count(), 0);
        // The table was filled behind the control's back, so its state is still the one NewDB gave
        // it, and a refused add must not change that.
        QVERIFY(stateOf(kardo_->control()).tableNew);
        QVERIFY(!stateOf(kardo_->control()).tableOpen);
    }

    // All rows start from the same four records with record 3, "1.3|2.3", being edited. With
    // record 1 deleted it has become the second, so "edited" must appear there and not in
    // "1.4|2.4", which now stands third.
    void shouldEditTheRecordItWasOpenedFor_data()
    {
        QTest::addColumn<Elsewhere>("elsewhere");
        QTest::addColumn<QStringList>("records"); // the table after ОК
        QTest::addColumn<bool>("refused");
        QTest::newRow("a record before it deleted")
            << Elsewhere::DeleteBefore << QStringList{"1.2|2.2", "edited|2.3", "1.4|2.4"} << false;
        QTest::newRow("a record after it deleted")
            << Elsewhere::DeleteAfter << QStringList{"1.1|2.1", "1.2|2.2", "edited|2.3"} << false;
        QTest::newRow("a record added") << Elsewhere::Add
                                        << QStringList{"1.1|2.1", "1.2|2.2", "edited|2.3", "1.4|2.4", "1.5|2.5"}
                                        << false;
        QTest::newRow("the record itself deleted")
            << Elsewhere::DeleteItself << QStringList{"1.1|2.1", "1.2|2.2", "1.4|2.4"} << true;
        // The new table has as many fields and also a third record, so comparing numbers would not
        // notice the change; "e|f" must stay untouched.
        QTest::newRow("a new table with a record 3") << Elsewhere::NewTable << QStringList{"a|b", "c|d", "e|f"} << true;
    }

    // While an edit of record 3 is open, another control changes the table: ОК writes the
    // record the edit was opened for, wherever it now stands, or refuses once it is gone.
    void shouldEditTheRecordItWasOpenedFor()
    {
        QFETCH(Elsewhere, elsewhere);
        QFETCH(QStringList, records);
        QFETCH(bool, refused);
        openTableInBoth();
        Integer third = 3;
        kardo_->MoveTo(third);
        // Made before the changes, so comparing it at the end shows that the model followed each
        // of them.
        RecordTableModel model;
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);

        clickAndDrive(*kardo_, "cmdEdit", [&](QWidget& window) {
            switch (elsewhere) {
            case Elsewhere::DeleteBefore: deleteElsewhere(1); break;
            case Elsewhere::DeleteAfter: deleteElsewhere(4); break;
            case Elsewhere::DeleteItself: deleteElsewhere(3); break;
            case Elsewhere::Add: other_->AddEntries(u"1.5", u"2.5"); break;
            case Elsewhere::NewTable:
                other_->NewDB(2);
                other_->AddEntries(u"a", u"b");
                other_->AddEntries(u"c", u"d");
                other_->AddEntries(u"e", u"f");
                break;
            }
            // The typing happens after the table changed, so ОК meets a table that differs from
            // the one the boxes were filled from.
            textBox(window, 0).setText(QStringLiteral("edited"));
            close(window, Closing::OkClick);
        });

        QCOMPARE(tableContents(), records);
        QCOMPARE(contents(model), records);
        QCOMPARE(events.count(), refused ? 0 : 1);
        if (refused) {
            expectRefusal(QStringLiteral("Редактируемая запись удалена!\r\nЗапись не редактирована!"));
        } else {
            QVERIFY(log_.messages.empty());
        }
        // The control keeps position 3 in all five cases, even where the edited record moved to
        // place 2 or no longer exists.
        QCOMPARE(kardo_->CurrentPosition(), 3);
        QCOMPARE(entryDialog().openWindow(), nullptr);
    }

    // The second row shows that a matching number of fields is enough for an add: it goes into the
    // new table, after the other control's record. An edit is stricter, as it needs the very
    // record it was opened for.
    void shouldRefuseAnAddOnceTheTableHasOtherFields_data()
    {
        QTest::addColumn<int>("fields"); // of the table another control makes while the dialog is open
        QTest::addColumn<QStringList>("records");
        QTest::newRow("another number of fields") << 2 << QStringList{"b|b"};
        QTest::newRow("the same number of fields") << 5 << QStringList{"b|b|b|b|b", "a|a|a|a|a"};
    }

    // The add dialog has a box for each field the table had when it opened: once another
    // control made a table of other fields, ОК adds nothing and says why.
    void shouldRefuseAnAddOnceTheTableHasOtherFields()
    {
        QFETCH(int, fields);
        QFETCH(QStringList, records);
        // The dialog was opened for 5 fields, so any other number has to be refused.
        const bool refused = fields != 5;
        kardo_->NewDB(5);
        RecordTableModel model;
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);

        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            other_->NewDB(Integer(fields));
            // Parentheses, not braces, select the constructor that repeats one value `fields`
            // times.
            other_->AddEntries(std::vector<Variant>(std::size_t(fields), Variant(u"b")));
            for (int k = 0; k < 5; ++k) {
                textBox(window, k).setText(QStringLiteral("a"));
            }
            close(window, Closing::OkClick);
        });

        QCOMPARE(tableContents(), records);
        QCOMPARE(contents(model), records);
        QCOMPARE(events.count(), refused ? 0 : 1);
        // The other control's NewDB does not touch this control's flags, so tableNew survives a
        // refusal and is cleared once the add succeeds.
        QCOMPARE(stateOf(kardo_->control()).tableNew, refused);
        if (refused) {
            expectRefusal(QStringLiteral("Число полей таблицы изменилось!\r\nЗапись не добавлена!"));
        } else {
            QVERIFY(log_.messages.empty());
        }
    }

    // The thread has one dialog: another control's add or edit while it is open (a host's
    // click, which modality does not stop) beeps and leaves the open dialog as it was.
    void shouldRefuseASecondOpeningWhileTheDialogIsOpen()
    {
        openTableInBoth();
        QSignalSpy beeps(other_, &KardoWidget::beeped);
        QSignalSpy otherEvents(other_, &KardoWidget::ChangePosition);
        bool stillOpen = false;
        clickAndDrive(*kardo_, "cmdAdd", [&](QWidget& window) {
            // Becomes null if one of the clicks below destroyed the window, so it has to be tested
            // before `window` is used again.
            const QPointer<QWidget> open(&window);
            // click() calls the button directly and so gets past the modal dialog, which would
            // hold back ordinary mouse input to other windows.
            button(*other_, "cmdAdd").click();
            button(*other_, "cmdEdit").click();
            stillOpen = !open.isNull() && QApplication::activeModalWidget() == open && window.isVisible();
            if (stillOpen) {
                textBox(window, 1).setText(QStringLiteral("typed"));
                close(window, Closing::OkClick);
            }
        });
        QVERIFY(stillOpen);
        QCOMPARE(beeps.count(), 2);
        QCOMPARE(otherEvents.count(), 0);
        // Field 1 was left blank and field 2 typed, hence "|typed". Exactly one record was added,
        // so neither refused click left anything behind.
        QCOMPARE(tableContents(), (QStringList{"1.1|2.1", "1.2|2.2", "1.3|2.3", "1.4|2.4", "|typed"}));
        QCOMPARE(kardo_->CurrentPosition(), 5);
        QVERIFY(log_.messages.empty());
        QVERIFY(otherLog_.messages.empty());
    }

    // QLineEdit cuts text at 32767 characters unless its limit is raised. The edit writes all
    // fields back, so a box with the default limit would shorten the untouched 40000-character
    // cell.
    void shouldKeepCellsLongerThanALineEditsDefaultLimit()
    {
        openTable(*kardo_, 2, 1);
        const std::u16string longText(40000, u'ж');
        // Written straight into the table before the dialog opens, so the long text reaches the
        // box by the same way as any other cell.
        sharedTable().write(1, 1, longText);
        clickAndDrive(*kardo_, "cmdEdit", [&](QWidget& window) {
            textBox(window, 1).setText(QStringLiteral("changed"));
            close(window, Closing::OkClick);
        });
        QCOMPARE(sharedTable().read(1, 1).size(), longText.size());
        QCOMPARE(cellOf(2, 1), QStringLiteral("changed"));
    }

    void shouldWriteScreenshotOfScrolledDialog()
    {
        openTable(*kardo_, 200, 1);
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/entry-dialog-scrolled.png");
        bool saved = false;
        clickAndDrive(*kardo_, "cmdEdit", [&](QWidget& window) {
            // Steps back from ОК to the last of the 200 boxes, which scrolls the rows to the end
            // before the picture is taken.
            QTest::keyClick(&okButton(window), Qt::Key_Backtab);
            // Saves next to the test program, replacing the picture of an earlier run; the suffix
            // selects PNG. The test checks that saving worked, not what the picture shows.
            saved = window.grab().save(path);
        });
        QVERIFY(saved);
    }

    void shouldWriteScreenshotOfDialogWithFourFields()
    {
        openTable(*kardo_, 4, 2);
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/entry-dialog.png");
        bool saved = false;
        clickAndDrive(*kardo_, "cmdEdit", [&](QWidget& window) {
            // A text too wide for its box, so the picture shows how the dialog draws one.
            textBox(window, 3).setText(QStringLiteral("Длинный текст четвёртого поля"));
            saved = window.grab().save(path);
        });
        QVERIFY(saved);
    }
};

QTEST_MAIN(EntryDialogTest)
#include "EntryDialogTest.moc"
