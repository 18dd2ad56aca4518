// Random input on a form of two controls: clicks on every button of both bars, keys typed and
// texts pasted into the jump boxes, the host's own calls now and then, and the entry dialog
// driven the same way whenever a click opens it; every message box is answered at random.
// After every action the shared table is whole, each bar shows its control's state, and no
// window is left open.
//
// It runs for KARDOVIA_FORM_SECONDS (default 8) from KARDOVIA_FORM_SEED (default fixed); a
// failure names the seed and the action.
#include "WidgetTestSupport.h"
#include "control/Navigator_p.h"

#include "ui/EntryDialog_p.h"
#include "ui/EntryDialogWindow_p.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <random>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// The order matters to act(): indexes 0 to 4 are the moves and 5 to 7 the buttons that change the
// table, and it draws from the two ranges at different rates.
const char* const kButtons[] = {"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3",
                                "cmdMove_4", "cmdAdd",    "cmdEdit",   "cmdDelete"};

// Used for pasted text, for the values of AddEntries and for captions. hostCall takes captions
// from the first six entries only, so a text inserted near the front changes which ones serve as
// captions. Entry 3 is the empty text, and the last one is 300 characters long.
const QString kPasted[] = {QStringLiteral("5"),
                           QStringLiteral("32768"),
                           QStringLiteral("-1"),
                           QString(),
                           QStringLiteral(" 12 "),
                           QStringLiteral("abc"),
                           QStringLiteral("9999999999999"),
                           QStringLiteral("1e3"),
                           QStringLiteral("٣"),
                           QStringLiteral("ООО \"Ромашка\", Тверь"),
                           QStringLiteral("a\r\nb"),
                           QString(300, u'ж')};

// Ten of the eighteen characters are digits, so typed text is often a number or close to one.
const QString kTyped = QStringLiteral("0123456789-+ ,.eaЖ");

} // namespace

// Keeps the whole run in members: the generator, the form and the counters. The helpers can then
// draw from one random sequence and where() can describe the action in progress from any depth.
class RandomFormTest : public QObject {
    Q_OBJECT

  private:
    // Every random choice comes from this one generator through pick() and chance(). Adding,
    // removing or reordering a draw changes all that follows, so an old seed then no longer
    // replays the same run. The standard distributions may also differ between library
    // implementations.
    std::mt19937 random_;
    unsigned seed_ = 20261224;
    long actions_ = 0;
    // Set before the action's call is made, so that a failure inside the call is reported under
    // the right name.
    QString doing_;
    std::unique_ptr<QWidget> form_;
    // Owned by form_ as child widgets; the pointers dangle once form_ is reset.
    KardoWidget* controls_[2] = {};
    QTemporaryDir files_;
    int messages_ = 0;
    int dialogs_ = 0;

    // Both ends are included: pick(0, 3) gives 0, 1, 2 or 3. `from` must not exceed `to`.
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    QString where() const { return QStringLiteral("seed %1, action %2 (%3)").arg(seed_).arg(actions_).arg(doing_); }

    KardoWidget& anyControl() { return *controls_[pick(0, 1)]; }

    // Replaces the control's message box by a function that answers at once, so no real box opens
    // and blocks the run. The yes/no question gets either answer with equal chance; any other
    // style gets Ok.
    void answerAtRandom(KardoWidget& control)
    {
        control.setMessageBoxFunction([this](QWidget*, const QString&, MessageStyle style, const QString&) {
            ++messages_;
            if (style == MessageStyle::QuestionYesNoDefaultNo) {
                return chance(0.5) ? MessageResult::Yes : MessageResult::No;
            }
            return MessageResult::Ok;
        });
    }

    // Keys into whatever widget: characters, editing keys, Enter, Tab.
    void typeInto(QWidget& widget)
    {
        for (int n = pick(1, 6); n > 0; --n) {
            // Enter, Backspace and Home or End come up once in six each; the other half of the
            // draws type a character from kTyped.
            switch (pick(0, 5)) {
            case 0: QTest::keyClick(&widget, Qt::Key_Return); break;
            case 1: QTest::keyClick(&widget, Qt::Key_Backspace); break;
            case 2: QTest::keyClick(&widget, chance(0.5) ? Qt::Key_Home : Qt::Key_End); break;
            default: typeText(widget, QString(kTyped[pick(0, static_cast<int>(kTyped.size()) - 1)])); break;
            }
        }
    }

    void pasteIntoBox(QLineEdit& box) { pasteInto(box, kPasted[pick(0, static_cast<int>(std::size(kPasted)) - 1)]); }

    // Inside an open entry dialog: a few keys, pastes, tabs and scrolls, then one of the ways
    // it closes.
    void driveDialog(QWidget& window)
    {
        ++dialogs_;
        // The window comes from driveModal as a plain QWidget; the row count, the text boxes and
        // the scroll area need its real type.
        auto& dialog = *qobject_cast<EntryDialogWindow*>(&window);
        for (int n = pick(0, 6); n > 0; --n) {
            switch (pick(0, 4)) {
            case 0: typeInto(*dialog.textBox(pick(0, dialog.rowCount() - 1))); break;
            case 1: pasteIntoBox(*dialog.textBox(pick(0, dialog.rowCount() - 1))); break;
            case 2:
                // A window may have no focus widget, and then the step does nothing.
                if (QWidget* focused = window.focusWidget()) {
                    QTest::keyClick(focused, chance(0.5) ? Qt::Key_Tab : Qt::Key_Backtab);
                }
                break;
            case 3: {
                QScrollBar* bar = dialog.rowsArea()->verticalScrollBar();
                // With nothing to scroll the maximum is 0, and pick(0, 0) is still a valid draw.
                bar->setValue(pick(0, bar->maximum()));
                break;
            }
            default: typeInto(*dialog.textBox(0)); break;
            }
            if (QApplication::activeModalWidget() != &window) {
                return; // Enter typed into a box closed it
            }
        }
        // Reached only while the dialog is still open. The four ways are the two buttons, Enter
        // and Esc; expectConsistent() afterwards requires that no entry dialog is left open.
        switch (pick(0, 3)) {
        case 0: QTest::mouseClick(&child<QPushButton>(window, "cmdOKCancel_0"), Qt::LeftButton); break;
        case 1: QTest::mouseClick(&child<QPushButton>(window, "cmdOKCancel_1"), Qt::LeftButton); break;
        case 2: QTest::keyClick(dialog.textBox(0), Qt::Key_Return); break;
        default: QTest::keyClick(dialog.textBox(0), Qt::Key_Escape); break;
        }
    }

    // Clicks a button of a bar; a dialog it opens is driven at random.
    void click(KardoWidget& control, const char* name)
    {
        // Many clicks open no dialog, so driveModal's result is discarded: not opening one is no
        // failure here.
        doing_ = QStringLiteral("click %1").arg(QLatin1String(name));
        (void)driveModal([&] { QTest::mouseClick(&child<QPushButton>(control, name), Qt::LeftButton); },
                         [&](QWidget& window) { driveDialog(window); });
    }

    // What the host's own code does now and then, catching what it raises as a host does.
    void hostCall(KardoWidget& control)
    {
        // Only two names exist, t0.txt and t1.txt, so that an OpenDB often meets a file some
        // earlier SaveDB wrote, and at other times one that is not there yet.
        const QString file = files_.filePath(QStringLiteral("t%1.txt").arg(pick(0, 1)));
        try {
            // Cases 0 to 4 come up once in seven each, and setting the position twice in seven.
            switch (pick(0, 6)) {
            case 0: {
                // Nine times in ten a small table of 0 to 5 fields, otherwise one of 30 to 300.
                const Integer fields = static_cast<Integer>(chance(0.1) ? pick(30, 300) : pick(0, 5));
                doing_ = QStringLiteral("NewDB(%1)").arg(fields);
                control.NewDB(fields);
                break;
            }
            case 1: {
                doing_ = QStringLiteral("AddEntries");
                std::vector<Variant> values;
                // Starts from the right number of values; one time in five it is shifted by -1, 0
                // or 1. With no fields and a shift of -1 the loop does not run and the list stays
                // empty.
                for (int n = sharedTable().fields() + (chance(0.2) ? pick(-1, 1) : 0); n > 0; --n) {
                    values.emplace_back(toU16(kPasted[pick(0, static_cast<int>(std::size(kPasted)) - 1)]));
                }
                control.AddEntries(values);
                break;
            }
            case 2:
                doing_ = QStringLiteral("SaveDB");
                control.SaveDB(toU16(file), chance(0.5));
                break;
            case 3:
                doing_ = QStringLiteral("OpenDB");
                control.OpenDB(toU16(file));
                break;
            case 4:
                doing_ = QStringLiteral("Caption");
                control.setCaptionText(chance(0.5) ? QStringLiteral("Запись № 3") : kPasted[pick(0, 5)]);
                break;
            default:
                doing_ = QStringLiteral("CurrentPosition");
                // Reaches below 1 and often beyond the number of records, so positions that name
                // no record are tried as well.
                control.setCurrentPosition(static_cast<Integer>(pick(-2, 40)));
                break;
            }
        } catch (const Error&) {
        }
    }

    void act()
    {
        KardoWidget& control = anyControl();
        // Out of ten draws three click a move button, one clicks add, edit or delete, one types
        // into the jump box, one pastes into it, and four are host calls.
        switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2: click(control, kButtons[pick(0, 4)]); break;
        case 3: click(control, kButtons[pick(5, 7)]); break;
        case 4:
            doing_ = QStringLiteral("keys into the jump box");
            typeInto(child<QLineEdit>(control, "txtMoveTo"));
            break;
        case 5:
            doing_ = QStringLiteral("paste into the jump box");
            pasteIntoBox(child<QLineEdit>(control, "txtMoveTo"));
            break;
        default: hostCall(control); break;
        }
    }

    // The table whole, each bar showing its control's caption and jump text, nothing open.
    void expectConsistent()
    {
        const RecordTable& table = sharedTable();
        QVERIFY2(table.fields() >= 0 && table.records() >= 0, qPrintable(where()));
        // An extent above 0 means the table has storage, and then the counts have to fit it.
        // Without storage there can be no records.
        if (table.fieldExtent() > 0) {
            QVERIFY2(table.fieldExtent() == table.fields(), qPrintable(where()));
            QVERIFY2(table.records() <= table.recordExtent(), qPrintable(where()));
            // Fields and records count from 1. The values read are dropped: the point is that each
            // cell the counts promise can be read.
            for (int r = 1; r <= table.records(); ++r) {
                for (int f = 1; f <= table.fields(); ++f) {
                    (void)table.read(f, r);
                }
            }
        } else {
            QVERIFY2(table.records() == 0, qPrintable(where()));
        }
        // The label and jump box are found in the widget and compared with what the control itself
        // reports, so a bar that missed an update shows up after the very action that caused it.
        for (KardoWidget* control : controls_) {
            QCOMPARE(child<QLabel>(*control, "lblNum").text(), toQString(control->Caption()));
            QCOMPARE(child<QLineEdit>(*control, "txtMoveTo").text(),
                     toQString(control->control().navigator().jumpText()));
        }
        QVERIFY2(entryDialog().openWindow() == nullptr, qPrintable(where()));
        QVERIFY2(QApplication::activeModalWidget() == nullptr, qPrintable(where()));
    }

  private Q_SLOTS:
    void shouldStayConsistentUnderRandomInput()
    {
        QVERIFY(files_.isValid());
        int seconds = 8;
        // An unset or empty variable keeps the default. Text that is no number converts to 0, and
        // with 0 seconds the loop makes no action.
        if (const QByteArray value = qgetenv("KARDOVIA_FORM_SECONDS"); !value.isEmpty()) {
            seconds = value.toInt();
        }
        if (const QByteArray value = qgetenv("KARDOVIA_FORM_SEED"); !value.isEmpty()) {
            seed_ = value.toUInt();
        }
        // Seeded after the environment is read and before the first draw, as the printed seed
        // would not replay the run otherwise.
        random_.seed(seed_);
        sharedTable() = RecordTable{};
        form_ = std::make_unique<QWidget>();
        form_->resize(420, 80);
        controls_[0] = new KardoWidget(form_.get());
        controls_[1] = new KardoWidget(form_.get());
        controls_[1]->move(0, 40);
        for (KardoWidget* control : controls_) {
            answerAtRandom(*control);
        }
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));

        QElapsedTimer clock;
        clock.start();
        // The time is checked between actions, so the last one may run past the limit. Counting
        // before act() gives the first action number 1.
        while (clock.elapsed() < seconds * 1000) {
            ++actions_;
            act();
            expectConsistent();
            // A failed check in expectConsistent() returns from that method only, so the loop has
            // to ask for the failure and stop itself. The warning adds the seed and action that
            // the plain comparisons do not print.
            if (QTest::currentTestFailed()) {
                qWarning("%s", qPrintable(where()));
                return;
            }
        }
        qInfo("seed %u: %ld actions in %d s, %d dialogs driven, %d message boxes answered, %d records at the end",
              seed_, actions_, seconds, dialogs_, messages_, int(sharedTable().records()));
        // The form goes first, and the controls with it, so that none is alive when the shared
        // table is replaced.
        form_.reset();
        sharedTable() = RecordTable{};
    }
};

QTEST_MAIN(RandomFormTest)
#include "RandomFormTest.moc"
