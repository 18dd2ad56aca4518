/*
 * Drives a live KardoWidget inside a shown window with simulated clicks, keys and pastes, then
 * compares what the bar shows (label, jump box, layout, font) with the position, signals and
 * messages the action should produce. Before each data row init() empties the shared table, builds
 * a fresh form and bar and attaches the message log; cleanup() tears them down again. Most tests
 * open a table, put the bar at a chosen position through its control's restoreProperties, attach
 * signal spies and only then act, so the spies count nothing from the setup. Answers to message
 * boxes have to be queued in the log before the click that asks the question.
 */
#include "WidgetTestSupport.h"
#include "control/Navigator_p.h"

#include "control/PropertyBag.h"
#include "ground/Error.h"
#include "ui/Twips_p.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

// Qt Test calls the private slots by itself. A slot ending in _data fills the rows for the slot of
// the same name, and init() and cleanup() run around each row, so no row inherits the position or
// box text of another.
class NavigationBarTest : public QObject {
    Q_OBJECT

  private:
    // Owns the whole widget tree of a test; resetting it also destroys the bar and every further
    // bar made with this form as parent.
    std::unique_ptr<QWidget> form_;
    // Owned by form_ as its Qt parent, so it must not be deleted here and is valid only between
    // init() and cleanup().
    KardoWidget* kardo_ = nullptr;
    // Records text, style and title of each message and holds the queued replies. It is replaced
    // in init(), so a reply left unused by one test can't answer a question in the next.
    MessageLog log_;

    // This helper and the two below look the element up again at each call, so they follow the bar
    // init() has just built and no reference outlives it.
    QPushButton& button(const char* name) { return child<QPushButton>(*kardo_, name); }
    QLabel& label() { return child<QLabel>(*kardo_, "lblNum"); }
    QLineEdit& box() { return child<QLineEdit>(*kardo_, "txtMoveTo"); }

    // Element names in the order Tab walks them, starting from cmdMove_0.
    QStringList tabWalk()
    {
        QStringList walk;
        // Fixes the starting point: the walk is relative to the focused widget, and without this
        // the indexes returned would depend on where focus was before.
        button("cmdMove_0").setFocus(Qt::TabFocusReason);
        // Nine elements take focus: six buttons and the box up to cmdAdd, then cmdEdit and
        // cmdDelete. The name is noted before Tab is sent, so index 0 is cmdMove_0 itself and
        // index 8 is the stop after eight Tabs.
        for (int i = 0; i < 9; ++i) {
            walk << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return walk;
    }

  private Q_SLOTS:
    void init()
    {
        // The table lives outside the fixture and outlasts every bar, so it is emptied before the
        // new bar is built as well as after the test.
        sharedTable() = RecordTable{};
        log_ = MessageLog{};
        form_ = std::make_unique<QWidget>();
        form_->resize(640, 120);
        kardo_ = new KardoWidget(form_.get());
        kardo_->move(10, 10);
        // Attached before the form is shown and before anything is clicked, so that a message
        // raised by any later action ends up in the log.
        log_.attach(*kardo_);
        form_->show();
        // Focus and key tests need an active window: until then QApplication::focusWidget() can be
        // null, which tabWalk() dereferences. A failure here makes Qt Test skip the test function.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup()
    {
        // The form goes first and takes the bar with it, so no live bar is left when the table is
        // replaced.
        form_.reset();
        sharedTable() = RecordTable{};
    }

    void shouldPlaceEveryElementAsDesigned_data()
    {
        // Corner and size in twips relative to the bar, converted with twipsRect in the test. At
        // 15 twips to the pixel, a button of 375 twips is 25 pixels wide.
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<int>("focusOrder"); // -1: takes no focus

        // Some neighbours overlap on purpose of the design figures: this button ends at 60 + 375 =
        // 435 while cmdMove_1 starts at 420, one pixel earlier. Spacing them out evenly would fail
        // these rows.
        QTest::newRow("cmdMove_0") << QRect(60, 0, 375, 375) << "<<"
                                   << "К первой записи" << 0;
        QTest::newRow("cmdMove_1") << QRect(420, 0, 375, 375) << "<"
                                   << "К предыдущей записи" << 1;
        QTest::newRow("cmdMove_2") << QRect(960, 0, 375, 375) << ">"
                                   << "К следующей записи" << 2;
        QTest::newRow("cmdMove_3") << QRect(1320, 0, 375, 375) << ">>"
                                   << "К последней записи" << 3;
        QTest::newRow("lblNum") << QRect(1800, 0, 1515, 375) << "Запись № 1"
                                << "" << -1;
        QTest::newRow("cmdMove_4") << QRect(3480, 0, 375, 375) << "=>"
                                   << "К записи № ..." << 4;
        QTest::newRow("txtMoveTo") << QRect(3900, 0, 495, 345) << "1"
                                   << "" << 5;
        QTest::newRow("cmdAdd") << QRect(4560, 0, 375, 375) << "+"
                                << "Добавить запись" << 6;
        QTest::newRow("cmdEdit") << QRect(4980, 0, 375, 375) << "\u2022"
                                 << "Редактировать запись" << 7;
        QTest::newRow("cmdDelete") << QRect(5400, 0, 375, 375) << "\u2014"
                                   << "Удалить запись" << 8;
    }

    void shouldPlaceEveryElementAsDesigned()
    {
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);
        QFETCH(int, focusOrder);
        const char* name = QTest::currentDataTag();
        QWidget& element = child<QWidget>(*kardo_, name);

        // mapTo gives the corner in the bar's own coordinates, even for an element nested in
        // another widget. Corner and size are compared separately, so a failure tells which of the
        // two is off.
        QCOMPARE(element.mapTo(kardo_, QPoint(0, 0)), twipsRect(twips.x(), twips.y(), 0, 0).topLeft());
        QCOMPARE(element.size(), twipsRect(0, 0, twips.width(), twips.height()).size());
        QVERIFY(element.isVisible());
        QVERIFY(element.isEnabled());
        QCOMPARE(element.toolTip(), tooltip);
        // Captions are read through the concrete type, since QWidget has no common text().
        // Anything that is neither button nor label is taken to be the line edit, so a row for
        // another kind of widget needs its own branch.
        if (auto* pushButton = qobject_cast<QPushButton*>(&element)) {
            QCOMPARE(pushButton->text(), caption);
        } else if (auto* text = qobject_cast<QLabel*>(&element)) {
            QCOMPARE(text->text(), caption);
        } else {
            QCOMPARE(qobject_cast<QLineEdit*>(&element)->text(), caption);
        }
        // An element without focus is checked by its policy and not by its absence from the Tab
        // walk, because NoFocus also rules out focus by mouse click.
        if (focusOrder < 0) {
            QCOMPARE(element.focusPolicy(), Qt::NoFocus);
        } else {
            QCOMPARE(tabWalk().indexOf(QString::fromLatin1(name)), focusOrder);
        }
    }

    void shouldShowLabelOnWhiteWithThinBorderInDesignedFont()
    {
        QLabel& number = label();
        // A QLabel paints its palette's Window colour only when autoFillBackground is on, so the
        // white colour checked next would have no effect without it.
        QVERIFY(number.autoFillBackground());
        QCOMPARE(number.palette().color(QPalette::Window), QColor(255, 255, 255));
        QCOMPARE(number.frameShape(), QFrame::Box);
        QCOMPARE(number.frameShadow(), QFrame::Plain);
        QCOMPARE(number.lineWidth(), 1);
        QVERIFY(number.alignment() & Qt::AlignLeft);
        QVERIFY(!number.wordWrap());
        // Inside the border, away from the text, the label paints white.
        const QImage image = number.grab().toImage();
        // Four pixels in from the right edge clears the one-pixel border, and left-aligned text as
        // short as the initial caption doesn't reach that far.
        QCOMPARE(image.pixelColor(image.width() - 4, image.height() / 2), QColor(255, 255, 255));
        QVERIFY(box().alignment() & Qt::AlignLeft);
        // QLineEdit cuts text at 32767 characters by default, so a limit above 100000 shows that
        // the bar raised it.
        QVERIFY(box().maxLength() > 100000);
    }

    void shouldUseDesignedFontForLabelAndBox_data()
    {
        QTest::addColumn<QString>("element");
        QTest::newRow("lblNum") << "lblNum";
        QTest::newRow("txtMoveTo") << "txtMoveTo";
    }

    void shouldUseDesignedFontForLabelAndBox()
    {
        QFETCH(QString, element);
        const QFont font = child<QWidget>(*kardo_, element.toLatin1().constData()).font();
        // family() returns the name that was asked for, whether or not it is installed; QFontInfo
        // further down tells which face is really used.
        QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(font.pointSizeF(), 9.75);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        // Where the face is missing, the one drawn is its installed substitute.
        if (!QFontDatabase::hasFamily(font.family())) {
            const QStringList substitutes = QFont::substitutes(font.family());
            QVERIFY(!substitutes.isEmpty());
            QVERIFY(QFontDatabase::hasFamily(substitutes.first()));
            QCOMPARE(QFontInfo(font).family().compare(substitutes.first(), Qt::CaseInsensitive), 0);
        }
        // The buttons keep the control's face, at most at its size.
        QCOMPARE(button("cmdAdd").font().family(), kardo_->font().family());
        QVERIFY(button("cmdAdd").font().pointSizeF() <= kardo_->font().pointSizeF());
    }

    // What a bar found out about the face is kept, but never in place of what the host did to
    // the substitutions since: a substitute the host removed is found again, one it chose stays.
    void shouldFollowHostSubstitutionsOfDesignedFace()
    {
        const QString designed = QStringLiteral("MS Sans Serif");
        if (QFontDatabase::hasFamily(designed)) {
            QSKIP("the designed face is installed: nothing is substituted");
        }
        // The bar from init() exists by now, so a substitute must already be registered. The list
        // is kept both as the expected result and for restoring it at the end.
        const QStringList before = QFont::substitutes(designed);
        QVERIFY(!before.isEmpty());
        // Builds one more bar, because the face is looked into when a bar is constructed. The bar
        // stays a child of form_ and dies with it; the font is returned by value and remains
        // usable.
        const auto boxOfNewBar = [this] {
            auto* another = new KardoWidget(form_.get());
            return child<QLineEdit>(*another, "txtMoveTo").font();
        };

        // First case: with the substitution gone, the next bar has to register the very same list
        // again and not rely on having done it once.
        QFont::removeSubstitutions(designed);
        const QFont found = boxOfNewBar();
        QCOMPARE(QFont::substitutes(designed), before);
        QCOMPARE(QFontInfo(found).family().compare(before.first(), Qt::CaseInsensitive), 0);

        const QString chosen = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        // Second case: insertSubstitution appends to what is there, so the list is cleared first
        // and the host's choice becomes its only entry. The new bar must then add nothing to it.
        QFont::removeSubstitutions(designed);
        QFont::insertSubstitution(designed, chosen);
        (void)boxOfNewBar();
        QCOMPARE(QFont::substitutes(designed), QStringList{chosen});

        // Substitutions are global to the process, so the original list is put back for the tests
        // that follow.
        QFont::removeSubstitutions(designed);
        QFont::insertSubstitutions(designed, before);
    }

    void shouldKeepHeightRuleOnEveryResize_data()
    {
        QTest::addColumn<QSize>("twips");
        QTest::addColumn<QSize>("expected");
        // Width is free and height is fixed: 1000 twips shrink to 405 and 150 grow to 405, while
        // 8000 and 1500 are kept as they are.
        QTest::newRow("larger than designed") << QSize(8000, 1000) << QSize(8000, 405);
        QTest::newRow("designed") << QSize(5850, 405) << QSize(5850, 405);
        QTest::newRow("narrow and flat") << QSize(1500, 150) << QSize(1500, 405);
    }

    void shouldKeepHeightRuleOnEveryResize()
    {
        QFETCH(QSize, twips);
        QFETCH(QSize, expected);
        kardo_->resize(pixels(twips.width()), pixels(twips.height()));
        QCOMPARE(kardo_->size(), QSize(pixels(expected.width()), pixels(expected.height())));
        // The elements neither scale nor move with the bar. In the narrow row cmdDelete still
        // starts at 5400 twips although the bar ends at 1500.
        QCOMPARE(button("cmdDelete").geometry(), twipsRect(5400, 0, 375, 375));
        QCOMPARE(label().geometry(), twipsRect(1800, 0, 1515, 375));
    }

    void shouldTakeRuledHeightAtFirstSizing()
    {
        // A control sized by its container before it was ever shown.
        QWidget other;
        auto* placed = new KardoWidget(&other);
        // The height of 200 pixels must give way to the 27 pixels of 405 twips, while the width of
        // 500 stays. Being set before show(), it checks that the rule doesn't wait for the first
        // display.
        placed->setGeometry(0, 0, 500, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QCOMPARE(placed->size(), QSize(500, pixels(405)));
        // The bar from init() was only moved, never resized, so it shows the designed size: 5850
        // by 405 twips, which is 390 by 27 pixels.
        QCOMPARE(kardo_->size(), QSize(390, 27));
        QCOMPARE(kardo_->sizeHint(), QSize(390, 27));
    }

    void shouldNotBeSqueezedByALayout()
    {
        QCOMPARE(kardo_->sizeHint(), QSize(390, 27));
        QCOMPARE(kardo_->minimumSizeHint(), QSize(390, 27));
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* placed = new KardoWidget(&window);
        layout->addWidget(placed);
        layout->addWidget(new QLineEdit(&window));
        // 200 pixels are fewer than the bar's 390, and the line edit beside it competes for space
        // as well. Only the minimum size hint keeps the layout from shrinking the bar.
        window.resize(200, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(placed->size(), QSize(390, 27));
        QCOMPARE(child<QPushButton>(*placed, "cmdDelete").geometry(), twipsRect(5400, 0, 375, 375));
    }

    void shouldMoveWithEachNavigationButton_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");

        // The table has five records, so positions run from 1 to 5; the from value is restored and
        // the to value is expected after one click.
        QTest::newRow("first") << "cmdMove_0" << 4 << 1;
        QTest::newRow("prev") << "cmdMove_1" << 3 << 2;
        QTest::newRow("next") << "cmdMove_2" << 3 << 4;
        QTest::newRow("last") << "cmdMove_3" << 2 << 5;
        QTest::newRow("next at last") << "cmdMove_2" << 5 << 5;
        // A restored position isn't clamped and may lie past the end. Next from 9 then lands on
        // the last record, 5, and not on 10.
        QTest::newRow("next beyond the table") << "cmdMove_2" << 9 << 5;
        // shouldKeepPositionWhenPrevAtFirst
        QTest::newRow("prev at first") << "cmdMove_1" << 1 << 1;
    }

    void shouldMoveWithEachNavigationButton()
    {
        QFETCH(QString, element);
        QFETCH(int, from);
        QFETCH(int, to);
        openTable(*kardo_, 1, 5);
        // The label is restored as number 1 whatever the position, so in rows that end elsewhere
        // the new number can only come from the move.
        kardo_->control().restoreProperties(Integer(from), u"Запись № 1");
        const QString boxBefore = box().text();
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);
        QSignalSpy notified(kardo_, &KardoWidget::propertyChangeNotified);

        QTest::mouseClick(&button(element.toLatin1().constData()), Qt::LeftButton);

        QCOMPARE(kardo_->CurrentPosition(), to);
        // One event per click, even where the position can't change, as with next at 5 or prev at
        // 1.
        QCOMPARE(events.count(), 1);
        QCOMPARE(label().text(), QStringLiteral("Запись № %1").arg(to));
        QCOMPARE(box().text(), boxBefore); // only the jump writes the box
        // Moves made with the buttons raise ChangePosition but no property-change notification;
        // that one belongs to property puts, see shouldNotifyPropertyPuts.
        QCOMPARE(notified.count(), 0);
        QVERIFY(log_.messages.empty());
    }

    void shouldRaiseChangePositionBeforeRenumberingLabel()
    {
        openTable(*kardo_, 1, 5);
        kardo_->control().restoreProperties(5, u"Запись № 5");
        QString labelSeen;
        int positionSeen = 0;
        // The slot runs synchronously inside the click, so it captures the state at the very
        // moment of the event: the position is already 1 while the label still reads number 5. A
        // host handler may rely on this order.
        connect(kardo_, &KardoWidget::ChangePosition, this, [&] {
            labelSeen = label().text();
            positionSeen = kardo_->CurrentPosition();
        });
        QTest::mouseClick(&button("cmdMove_0"), Qt::LeftButton);
        QCOMPARE(positionSeen, 1);
        QCOMPARE(labelSeen, QStringLiteral("Запись № 5"));
    }

    void shouldDoNothingWithoutOpenTable_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("afterNewDb");
        // Each element gets two rows, one with no table at all and one with a table that has
        // fields but no records; both must behave alike.
        for (const char* name :
             {"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3", "cmdMove_4", "cmdDelete", "cmdEdit"}) {
            QTest::addRow("%s, nothing created", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s, created empty", name) << QString::fromLatin1(name) << true;
        }
        // cmdAdd has a row only for the missing table, so this test says nothing about adding the
        // first record to an empty one.
        QTest::addRow("cmdAdd, nothing created") << "cmdAdd" << false;
    }

    void shouldDoNothingWithoutOpenTable()
    {
        QFETCH(QString, element);
        QFETCH(bool, afterNewDb);
        if (afterNewDb) {
            kardo_->NewDB(2);
        }
        // A number other than 1 makes a wrong jump visible: cmdMove_4 would have to change the
        // position or rewrite the box, and both are checked below.
        pasteInto(box(), QStringLiteral("3"));
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);
        QSignalSpy beeps(kardo_, &KardoWidget::beeped);

        // Runs the click and reports whether a dialog opened meanwhile. The empty second function
        // does nothing with one, since none is expected.
        const bool opened = driveModal(
            [&] { QTest::mouseClick(&button(element.toLatin1().constData()), Qt::LeftButton); }, [](QWidget&) {});

        QVERIFY(!opened);
        QCOMPARE(events.count(), 0);
        QCOMPARE(beeps.count(), 0);
        QVERIFY(log_.messages.empty());
        QCOMPARE(kardo_->CurrentPosition(), 1);
        QCOMPARE(label().text(), QStringLiteral("Запись № 1"));
        QCOMPARE(box().text(), QStringLiteral("3"));
    }

    void shouldJumpToRecordReadFromBox_data()
    {
        // All rows run against nine records starting from position 2. The text is read as a
        // leading number, rounded, then held between 1 and 9.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("to");

        QTest::newRow("digits") << "4" << 4;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("beyond the table") << "12" << 9;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("above 32767") << "99999" << 9;
        // Too long for any built-in integer type, yet it must end at the last record and neither
        // wrap around nor raise an overflow message.
        QTest::newRow("far above 32767") << "123456789012345678901234567890" << 9;
        QTest::newRow("below -32768") << "-99999" << 1;
        QTest::newRow("leading number of a paste") << "4abc" << 4;
        QTest::newRow("no leading number") << "abc" << 1;
        QTest::newRow("blanks before") << "  6" << 6;
        QTest::newRow("plus sign") << "+5" << 5;
        QTest::newRow("blank inside ends the number") << "4 5" << 4;
        // Reading stops at the letter, so this is 2 and not 2000, which would have ended at 9.
        QTest::newRow("no exponent") << "2e3" << 2;
        QTest::newRow("fraction below half") << "3.49" << 3;
        QTest::newRow("fraction above half") << "5.51" << 6;
        // Exact halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. With any further
        // digit above the half, as in 2.5000001, the result is the nearer number, 3.
        QTest::newRow("half to even, down") << "2.5" << 2;
        QTest::newRow("half to even, up") << "3.5" << 4;
        QTest::newRow("half with more digits rounds up") << "2.5000001" << 3;
        // Half to even gives 0 here, which is then raised to the first record.
        QTest::newRow("half of zero") << "0.5" << 1;
    }

    void shouldJumpToRecordReadFromBox()
    {
        QFETCH(QString, text);
        QFETCH(int, to);
        openTable(*kardo_, 1, 9);
        kardo_->control().restoreProperties(2, u"Запись № 2");
        pasteInto(box(), text);
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);

        QTest::mouseClick(&button("cmdMove_4"), Qt::LeftButton);

        QCOMPARE(kardo_->CurrentPosition(), to);
        // Also counts for rows that end at 2, where the jump started: the event shows that the
        // jump took place.
        QCOMPARE(events.count(), 1);
        // The box is rewritten with the record reached, not left as typed: "007" becomes "7", "12"
        // becomes "9" and an empty box becomes "1".
        QCOMPARE(box().text(), QString::number(to));
        QCOMPARE(label().text(), QStringLiteral("Запись № %1").arg(to));
        QVERIFY(log_.messages.empty());
    }

    void shouldKeepJumpBoxAfterOtherMoves()
    {
        openTable(*kardo_, 1, 5);
        QTest::mouseClick(&box(), Qt::LeftButton);
        // With the old text selected, the typed 3 replaces it; otherwise it would be inserted next
        // to the existing number.
        box().selectAll();
        QTest::keyClicks(&box(), QStringLiteral("3"));
        QTest::mouseClick(&button("cmdMove_4"), Qt::LeftButton);
        QCOMPARE(kardo_->CurrentPosition(), 3);

        // Next goes from 3 to 4 and renumbers the label only, so from here on box and label
        // differ.
        QTest::mouseClick(&button("cmdMove_2"), Qt::LeftButton);

        QCOMPARE(kardo_->CurrentPosition(), 4);
        QCOMPARE(box().text(), QStringLiteral("3"));
        QCOMPARE(label().text(), QStringLiteral("Запись № 4"));
    }

    void shouldFilterTypedCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result"); // the box starts at "15" with the cursor at its end
        QTest::addColumn<int>("beeps");

        QTest::newRow("digit") << "7"
                               << "157" << 0;
        QTest::newRow("letter") << "a"
                                << "15" << 1;
        QTest::newRow("Cyrillic letter") << "ж"
                                         << "15" << 1;
        // Only digits pass when typed. The minus sign, full stop and blank are refused here
        // although a pasted text may hold them and the jump can read them.
        QTest::newRow("minus sign") << "-"
                                    << "15" << 1;
        QTest::newRow("full stop") << "."
                                   << "15" << 1;
        QTest::newRow("blank") << " "
                               << "15" << 1;
        // x is dropped with a beep, 7 is appended to "15", y is dropped with a second beep: "157"
        // and two beeps.
        QTest::newRow("one beep per character") << "x7y"
                                                << "157" << 2;
    }

    void shouldFilterTypedCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(int, beeps);
        // Set by pasting, which passes by the character filter; the spy comes afterwards so that
        // only typed characters are counted.
        pasteInto(box(), QStringLiteral("15"));
        QSignalSpy beeped(kardo_, &KardoWidget::beeped);

        typeText(box(), typed);

        QCOMPARE(box().text(), result);
        // The navigator's own jump text has to follow the box after every accepted or refused
        // character.
        QCOMPARE(kardo_->control().navigator().jumpText(), toU16(result));
        QCOMPARE(beeped.count(), beeps);
    }

    void shouldLetEditingKeysWork_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("result"); // from "15" with the cursor at its end

        QTest::newRow("Backspace") << QList<int>{Qt::Key_Backspace} << "1";
        // Home puts the cursor before the 1, so Delete removes it and leaves "5". After Left in
        // the next row the cursor stands between the digits, and Delete takes the 5.
        QTest::newRow("Delete after Home") << QList<int>{Qt::Key_Home, Qt::Key_Delete} << "5";
        QTest::newRow("Delete after Left") << QList<int>{Qt::Key_Left, Qt::Key_Delete} << "1";
        QTest::newRow("End, then a digit") << QList<int>{Qt::Key_Home, Qt::Key_End, Qt::Key_3} << "153";
    }

    void shouldLetEditingKeysWork()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, result);
        pasteInto(box(), QStringLiteral("15"));
        QSignalSpy beeped(kardo_, &KardoWidget::beeped);

        // With the texts a window system gives these keys: Backspace 8 and Delete 127.
        for (const int key : keys) {
            // Backspace and Delete carry control characters as text, so a filter that refuses
            // every non-digit would swallow them with a beep. Home, End and Left carry no text.
            const QString text = key == Qt::Key_Backspace ? QStringLiteral("\b")
                                 : key == Qt::Key_Delete  ? QString(QChar(0x7f))
                                 : key == Qt::Key_3       ? QStringLiteral("3")
                                                          : QString();
            // sendKeyEvent takes the text as given, where keyClick would derive it from the key.
            QTest::sendKeyEvent(QTest::Click, &box(), Qt::Key(key), text, Qt::NoModifier);
        }

        QCOMPARE(box().text(), result);
        QCOMPARE(kardo_->control().navigator().jumpText(), toU16(result));
        QCOMPARE(beeped.count(), 0);
    }

    void shouldDropEnterWithBeepAndNotJump_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void shouldDropEnterWithBeepAndNotJump()
    {
        QFETCH(int, key);
        openTable(*kardo_, 1, 5);
        kardo_->control().restoreProperties(2, u"Запись № 2");
        // Position 2 and a box reading 4 keep the two outcomes apart: if one of these keys
        // triggered the jump, the position would become 4.
        pasteInto(box(), QStringLiteral("4"));
        QSignalSpy beeped(kardo_, &KardoWidget::beeped);
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);

        QTest::keyClick(&box(), Qt::Key(key));

        QCOMPARE(beeped.count(), 1);
        QCOMPARE(events.count(), 0);
        QCOMPARE(kardo_->CurrentPosition(), 2);
        QCOMPARE(box().text(), QStringLiteral("4"));
    }

    void shouldNotFilterPastedText()
    {
        QSignalSpy beeped(kardo_, &KardoWidget::beeped);
        // Both ways of pasting are checked: the helper here and the Ctrl+V shortcut below, whose V
        // must not count as a typed letter and cause a beep.
        pasteInto(box(), QStringLiteral("12ab"));
        QCOMPARE(box().text(), QStringLiteral("12ab"));

        box().selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("-3.5"));
        QTest::keyClick(&box(), Qt::Key_V, Qt::ControlModifier);

        QCOMPARE(box().text(), QStringLiteral("-3.5"));
        QCOMPARE(kardo_->control().navigator().jumpText(), u"-3.5");
        QCOMPARE(beeped.count(), 0);
    }

    void shouldSelectWholeTextOnFocus_data()
    {
        QTest::addColumn<int>("reason");
        QTest::newRow("Tab") << int(Qt::TabFocusReason);
        QTest::newRow("Backtab") << int(Qt::BacktabFocusReason);
        QTest::newRow("other") << int(Qt::OtherFocusReason);
        QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason);
    }

    void shouldSelectWholeTextOnFocus()
    {
        QFETCH(int, reason);
        pasteInto(box(), QStringLiteral("15"));
        // Clears any selection left by the paste, so the one found later must come from gaining
        // focus.
        box().deselect();
        // Focus has to leave the box first; setFocus on a widget that already has it sends no
        // focus event.
        button("cmdMove_4").setFocus();

        box().setFocus(Qt::FocusReason(reason));

        QVERIFY(box().hasFocus());
        QCOMPARE(box().selectionStart(), 0);
        QCOMPARE(box().selectedText(), QStringLiteral("15"));
        // With everything selected the typed digit replaces the text. Without the selection it
        // would give a longer number such as "152".
        QTest::keyClick(&box(), Qt::Key_2);
        QCOMPARE(box().text(), QStringLiteral("2"));
    }

    void shouldSelectWholeTextWhenTabbedInto()
    {
        pasteInto(box(), QStringLiteral("15"));
        box().deselect();
        button("cmdMove_4").setFocus();
        // Unlike the test above, this sends a real Tab key from the element before the box, so the
        // Tab order and the selection are checked together.
        QTest::keyClick(&button("cmdMove_4"), Qt::Key_Tab);
        QVERIFY(box().hasFocus());
        QCOMPARE(box().selectedText(), QStringLiteral("15"));
    }

    void shouldAskBeforeDeleting_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("events");
        // Yes removes one of three records and raises one event; No leaves all three and raises
        // none.
        QTest::newRow("Да") << int(MessageResult::Yes) << 2 << 1;
        QTest::newRow("Нет") << int(MessageResult::No) << 3 << 0;
    }

    void shouldAskBeforeDeleting()
    {
        QFETCH(int, answer);
        QFETCH(int, count);
        QFETCH(int, events);
        openTable(*kardo_, 2, 3);
        kardo_->control().restoreProperties(2, u"Запись № 2");
        // Queued before the click, because the question is asked and answered while the click is
        // still being handled.
        log_.answers.push_back(MessageResult{answer});
        QSignalSpy changed(kardo_, &KardoWidget::ChangePosition);

        QTest::mouseClick(&button("cmdDelete"), Qt::LeftButton);

        QCOMPARE(log_.messages.size(), std::size_t(1));
        QCOMPARE(log_.messages[0].text, QStringLiteral("Вы хотите удалить текущую запись?"));
        QCOMPARE(log_.messages[0].style, int(MessageStyle::QuestionYesNoDefaultNo));
        QCOMPARE(kardo_->Count(), count);
        QCOMPARE(changed.count(), events);
        // After Yes the third record has moved up into slot 2, so the cell there holds the third
        // record's value; after No it still holds its own.
        QCOMPARE(cellOf(1, 2), count == 2 ? cellName(1, 3) : cellName(1, 2));
    }

    void shouldRefuseDeletingOnlyRecordWithoutAsking()
    {
        openTable(*kardo_, 2, 1);
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);

        QTest::mouseClick(&button("cmdDelete"), Qt::LeftButton);

        // Exactly one message, the refusal: the confirmation must not come first.
        QCOMPARE(log_.messages.size(), std::size_t(1));
        QCOMPARE(log_.messages[0].text, QStringLiteral("Нельзя удалить единственную запись!"));
        QCOMPARE(log_.messages[0].style, int(MessageStyle::Exclamation));
        QCOMPARE(log_.messages[0].title, QStringLiteral("Ошибка!"));
        QCOMPARE(kardo_->Count(), 1);
        QCOMPARE(cellOf(2, 1), cellName(2, 1));
        QCOMPARE(events.count(), 0);
    }

    void shouldShowAnyOtherClickErrorAndGoOn_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("restoredPosition");
        QTest::addColumn<bool>("throwingHandler");
        QTest::addColumn<QString>("message");

        // The two handler rows fail while the event is raised. In the third row the failure comes
        // from the restored position 9 in a table of three records.
        QTest::newRow("host handler fails during a move")
            << "cmdMove_2" << 1 << true << "Ошибка 13: Несоответствие типов";
        QTest::newRow("host handler fails during a jump")
            << "cmdMove_4" << 1 << true << "Ошибка 13: Несоответствие типов";
        QTest::newRow("delete where the position names no record")
            << "cmdDelete" << 9 << false << "Ошибка 9: Индекс вне допустимого диапазона";
    }

    void shouldShowAnyOtherClickErrorAndGoOn()
    {
        QFETCH(QString, element);
        QFETCH(int, restoredPosition);
        QFETCH(bool, throwingHandler);
        QFETCH(QString, message);
        openTable(*kardo_, 1, 3);
        kardo_->control().restoreProperties(Integer(restoredPosition), u"Запись № 1");
        log_.answers.push_back(MessageResult::Yes); // the delete confirmation, when asked
        Kardo::Cookie cookie = 0;
        if (throwingHandler) {
            // Connected at the control and not to the widget's Qt signal, since Qt doesn't support
            // exceptions thrown out of a slot. In the delete row nothing is connected and the
            // cookie stays 0.
            cookie = kardo_->control().connectChangePosition([] { throw Error(ErrorNumber::TypeMismatch); });
        }

        QTest::mouseClick(&button(element.toLatin1().constData()), Qt::LeftButton);

        QVERIFY(!log_.messages.empty());
        // The last message is the one to check: when deleting, the confirmation question may stand
        // before the error in the log.
        QCOMPARE(log_.messages.back().text, message);
        QCOMPARE(log_.messages.back().style, int(MessageStyle::Exclamation));
        QCOMPARE(log_.messages.back().title, QStringLiteral("Ошибка!"));
        QCOMPARE(kardo_->Count(), 3);
        // The host goes on: the bar still works.
        kardo_->control().disconnectChangePosition(cookie);
        QTest::mouseClick(&button("cmdMove_0"), Qt::LeftButton);
        QCOMPARE(kardo_->CurrentPosition(), 1);
    }

    void shouldExposeCaptionAndPositionAsProperties_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("designable");
        QTest::newRow("Caption") << QByteArray("Caption") << true;
        QTest::newRow("CurrentPosition") << QByteArray("CurrentPosition") << false;
    }

    void shouldExposeCaptionAndPositionAsProperties()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, designable);
        const QMetaObject* meta = kardo_->metaObject();
        // For an unknown name indexOfProperty returns -1 and the property obtained is invalid,
        // which the first check below catches.
        const QMetaProperty property = meta->property(meta->indexOfProperty(name.constData()));
        QVERIFY(property.isValid());
        QVERIFY(property.isWritable());
        QVERIFY(property.isStored());
        QVERIFY(property.hasNotifySignal());
        // Caption can be edited in a form designer; CurrentPosition is hidden there although it is
        // stored with the form.
        QCOMPARE(property.isDesignable(), designable);
    }

    void shouldNotifyPropertyPuts()
    {
        openTable(*kardo_, 1, 5);
        QSignalSpy notified(kardo_, &KardoWidget::propertyChangeNotified);
        QSignalSpy positions(kardo_, &KardoWidget::currentPositionChanged);
        QSignalSpy captions(kardo_, &KardoWidget::captionChanged);
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);

        // setProperty returns true only for a declared property that took the value; a misspelt
        // name would create a dynamic property and return false.
        QVERIFY(kardo_->setProperty("CurrentPosition", QVariant::fromValue<qint16>(40)));
        QVERIFY(kardo_->setProperty("Caption", QStringLiteral("Карточка")));

        QCOMPARE(kardo_->CurrentPosition(), 5); // the put clamps
        QCOMPARE(kardo_->property("CurrentPosition").value<qint16>(), qint16(5));
        QCOMPARE(label().text(), QStringLiteral("Карточка"));
        QCOMPARE(kardo_->property("Caption").toString(), QStringLiteral("Карточка"));
        QCOMPARE(notified.count(), 2);
        QCOMPARE(notified.at(0).at(0).toString(), QStringLiteral("CurrentPosition"));
        QCOMPARE(notified.at(1).at(0).toString(), QStringLiteral("Caption"));
        QCOMPARE(positions.count(), 1);
        QCOMPARE(positions.at(0).at(0).value<qint16>(), qint16(5));
        QCOMPARE(captions.count(), 1);
        // Putting the position as a property sends the change notification and the changed signal
        // but not ChangePosition, the reverse of a button click.
        QCOMPARE(events.count(), 0);
    }

    void shouldAnnounceEveryPositionAndCaptionChange()
    {
        openTable(*kardo_, 1, 5);
        QSignalSpy positions(kardo_, &KardoWidget::currentPositionChanged);
        QSignalSpy captions(kardo_, &KardoWidget::captionChanged);
        QSignalSpy notified(kardo_, &KardoWidget::propertyChangeNotified);

        QTest::mouseClick(&button("cmdMove_3"), Qt::LeftButton);
        QTest::mouseClick(&button("cmdMove_2"), Qt::LeftButton); // stays at 5: nothing changes

        QCOMPARE(positions.count(), 1);
        QCOMPARE(positions.at(0).at(0).value<qint16>(), qint16(5));
        QCOMPARE(captions.count(), 1);
        QCOMPARE(captions.at(0).at(0).toString(), QStringLiteral("Запись № 5"));
        QCOMPARE(notified.count(), 0); // the bar sends no property-change notification
    }

    void shouldLoadAndSaveFormProperties()
    {
        MemoryPropertyBag bag;
        // No table is open here, so the loaded 9 can't be checked against a record count and is
        // kept as it is.
        bag.set(u"CurrentPosition", Variant(Integer(9)));
        bag.set(u"Caption", Variant(u"Запись № 9"));
        QSignalSpy positions(kardo_, &KardoWidget::currentPositionChanged);

        kardo_->loadProperties(bag);

        QCOMPARE(kardo_->CurrentPosition(), 9);
        QCOMPARE(label().text(), QStringLiteral("Запись № 9"));
        QCOMPARE(box().text(), QStringLiteral("1"));
        QCOMPARE(positions.count(), 1);

        MemoryPropertyBag saved;
        kardo_->saveProperties(saved);
        // Both values differ from their defaults and are written. Once initNew() has put the
        // position back to 1, that value is left out and one entry remains.
        QCOMPARE(saved.values().size(), std::size_t(2));

        kardo_->initNew();
        QCOMPARE(kardo_->CurrentPosition(), 1);
        MemoryPropertyBag fresh;
        kardo_->saveProperties(fresh);
        QCOMPARE(fresh.values().size(), std::size_t(1)); // the caption still differs from its default
    }

    void shouldForwardEveryMemberToItsControl()
    {
        // Calls go through the interface reference, as a host would make them, so each one must
        // reach the widget's implementation and then the control.
        KardoInterface& surface = *kardo_;
        surface.NewDB(2);
        // The arguments are the field values of one new record: the table now holds (a, 1) and (b,
        // 2).
        surface.AddEntries(u"a", Integer(1));
        surface.AddEntries(u"b", Integer(2));
        QCOMPARE(surface.Count(), 2);
        QCOMPARE(surface.CountFields(), 2);
        QCOMPARE(label().text(), QStringLiteral("Запись № 1")); // AddEntries renumbers without moving

        surface.MoveLast();
        QCOMPARE(surface.Fields(1), Variant(u"b"));
        surface.EditEntries(u"c", true);
        // The edit replaces both fields of the current record, and the boolean is read back as the
        // text "True".
        QCOMPARE(surface.Fields(2), Variant(u"True"));
        surface.MoveFirst();
        surface.MoveNext();
        surface.MovePrev();
        QCOMPARE(surface.CurrentPosition(), 1);
        // MoveTo takes its argument by reference and writes back the record reached: 40 becomes 2
        // in a table of two. The box shows the same number.
        Integer number = 40;
        surface.MoveTo(number);
        QCOMPARE(number, 2);
        QCOMPARE(box().text(), QStringLiteral("2"));
        surface.setCurrentPosition(1);
        surface.setCaption(u"Другая");
        QCOMPARE(surface.Caption(), u"Другая");
        log_.answers.push_back(MessageResult::Yes);
        surface.DeleteEntries();
        QCOMPARE(surface.Count(), 1);

        // Errors reach the host exactly as the control itself raises them.
        auto errorOf = [](const std::function<void()>& call) {
            try {
                call();
            } catch (const Error& error) {
                return error.number();
            }
            return 0;
        };
        const std::u16string missing = u"no such folder/no such file.txt";
        QCOMPARE(errorOf([&] { surface.OpenDB(missing); }), int(ErrorNumber::PathNotFound));
        QCOMPARE(errorOf([&] { surface.SaveDB(missing, false); }), int(ErrorNumber::PathNotFound));
        QCOMPARE(errorOf([&] { surface.OperationWithFlexGrid(nullptr); }), int(ErrorNumber::ObjectRequired));
        QCOMPARE(errorOf([&] { (void)surface.Fields(9); }), int(ErrorNumber::SubscriptOutOfRange));
    }

    void shouldWriteScreenshotOfBarWithOpenTable()
    {
        openTable(*kardo_, 3, 12);
        // Last goes to record 12 and previous to 11, which gives the picture a two-digit label to
        // match the 11 in the box.
        QTest::mouseClick(&button("cmdMove_3"), Qt::LeftButton);
        QTest::mouseClick(&button("cmdMove_1"), Qt::LeftButton);
        pasteInto(box(), QStringLiteral("11"));
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/navigation-bar.png");
        const QPixmap shot = kardo_->grab();
        // grab() returns device pixels; dividing by the device pixel ratio gives the logical size,
        // so the check also holds on scaled displays.
        QCOMPARE(shot.size() / shot.devicePixelRatio(), QSize(390, 27));
        QVERIFY(shot.save(path));
    }
};

// Supplies main() with a QApplication and runs the slots. The .moc include after it is needed
// because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(NavigationBarTest)
#include "NavigationBarTest.moc"
