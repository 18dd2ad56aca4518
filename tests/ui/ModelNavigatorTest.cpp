// The model navigator's bar, moves, label and fetching: the same bar as a control's, over any model.
#include "ModelTestSupport.h"

#include "ui/RecordLabel_p.h"

#include <QAccessible>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

using namespace kardovia;
using namespace kardovia::testing;

// Each test gives a fresh navigator a model, moves it by clicks, keys or calls, and compares the
// zero-based current row with the label, which counts from 1. Scripts of one-letter steps let the
// data tables describe long paths of moves briefly, over plain models as well as over one that
// fetches in batches. Other tests hold the bar against a real KardoWidget, or change, sort and
// destroy the model under the navigator. The form owns the navigator, and log_ collects the
// messages it would show.
class ModelNavigatorTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> form_;
    ModelNavigator* navigator_ = nullptr;
    MessageLog log_;

    // Elements are found by object name, the same names in the navigator and in a KardoWidget,
    // which lets the comparison tests use one name for both.
    QPushButton& button(const char* name) { return child<QPushButton>(*navigator_, name); }
    QLineEdit& box() { return child<QLineEdit>(*navigator_, "txtMoveTo"); }

    // Runs the moves a script names, each the way a user or a host makes it: f, p, n, l the four
    // buttons; jN types N into the jump box and presses Enter; sN setCurrentRow(N); D and U
    // Page Down and Up and H and E Ctrl+Home and Ctrl+End on the focused next button.
    void run(const QString& script)
    {
        for (int i = 0; i < script.size(); ++i) {
            const QChar step = script[i];
            QString number;
            // Takes the digits and minus signs after a letter as its number and moves i past them,
            // so the outer loop goes on at the next letter. "s299n" gives s with 299, then n with
            // an empty number. The number stays text, so that j can type one too large for an int.
            while (i + 1 < script.size() && (script[i + 1].isDigit() || script[i + 1] == u'-')) {
                number += script[++i];
            }
            switch (step.unicode()) {
            case 'f': QTest::mouseClick(&button("cmdMove_0"), Qt::LeftButton); break;
            case 'p': QTest::mouseClick(&button("cmdMove_1"), Qt::LeftButton); break;
            case 'n': QTest::mouseClick(&button("cmdMove_2"), Qt::LeftButton); break;
            case 'l': QTest::mouseClick(&button("cmdMove_3"), Qt::LeftButton); break;
            case 'j':
                box().setFocus();
                // What is typed must replace the number already in the box: with 5 in it, typing 3
                // could otherwise give 53.
                box().selectAll();
                QTest::keyClicks(&box(), number);
                QTest::keyClick(&box(), Qt::Key_Return);
                break;
            case 's': navigator_->setCurrentRow(number.toInt()); break;
            case 'D': QTest::keyClick(&button("cmdMove_2"), Qt::Key_PageDown); break;
            case 'U': QTest::keyClick(&button("cmdMove_2"), Qt::Key_PageUp); break;
            case 'H': QTest::keyClick(&button("cmdMove_2"), Qt::Key_Home, Qt::ControlModifier); break;
            case 'E': QTest::keyClick(&button("cmdMove_2"), Qt::Key_End, Qt::ControlModifier); break;
            // A space is an unknown step too, so a script written with spaces has to lose them
            // before it comes here.
            default: QFAIL(qPrintable(QStringLiteral("unknown step %1").arg(step)));
            }
        }
    }

  private Q_SLOTS:
    void init()
    {
        log_ = MessageLog{};
        form_ = std::make_unique<QWidget>();
        form_->resize(640, 120);
        navigator_ = new ModelNavigator(form_.get());
        navigator_->move(10, 10);
        log_.attach(*navigator_);
        form_->show();
        // Keyboard focus needs an active window, not just an exposed one, and several tests set
        // the focus and press keys.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    // The models are locals of the tests and are already destroyed when this runs, so the
    // navigator has to outlive its model here as well.
    void cleanup() { form_.reset(); }

    void shouldCarryTheElementsOfAControlsBar_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3", "lblNum", "cmdMove_4", "txtMoveTo",
                                 "cmdAdd", "cmdEdit", "cmdDelete"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void shouldCarryTheElementsOfAControlsBar()
    {
        QFETCH(QString, name);
        // The control is a child of the same form, so both bars inherit the same font and style
        // and a difference comes from the bars themselves.
        KardoWidget control(form_.get());
        const auto model = standardModel(3);
        navigator_->setModel(model.get());
        const QByteArray latin = name.toLatin1();
        QWidget& mine = child<QWidget>(*navigator_, latin.constData());
        QWidget& its = child<QWidget>(control, latin.constData());
        QCOMPARE(mine.geometry(), its.geometry());
        // geometry() is relative to the direct parent alone. Mapping the corner to the whole bar
        // also catches an element whose container sits elsewhere.
        QCOMPARE(mine.mapTo(navigator_, QPoint()), its.mapTo(&control, QPoint()));
        QCOMPARE(mine.font(), its.font());
        if (name != u"lblNum") { // the label's tooltip is the text it had no room for
            QCOMPARE(mine.toolTip(), its.toolTip());
        }
        QCOMPARE(mine.accessibleName(), its.accessibleName());
        QCOMPARE(mine.focusPolicy(), its.focusPolicy());
        // The description is compared for push buttons only, since the jump box has to differ:
        // Enter jumps in the navigator and is refused in a control.
        if (auto* pushButton = qobject_cast<QPushButton*>(&mine)) {
            QCOMPARE(pushButton->text(), qobject_cast<QPushButton*>(&its)->text());
            QCOMPARE(mine.accessibleDescription(), its.accessibleDescription());
        }
        QCOMPARE(navigator_->sizeHint(), control.sizeHint());
        QCOMPARE(navigator_->height(), control.height());
    }

    // The same box carries opposite descriptions in the two bars, each true to what Enter does
    // there: the navigator jumps, the control beeps.
    void shouldTellThatEnterJumps()
    {
        QVERIFY(box().accessibleDescription().contains(QStringLiteral("клавишей Enter")));
        KardoWidget control(form_.get());
        QVERIFY(child<QLineEdit>(control, "txtMoveTo").accessibleDescription().contains(QStringLiteral("Enter не")));
    }

    void shouldDisableEverythingButTheLabelWithoutAModel()
    {
        // init() gives no model, so this is the bar as first made. Elements are picked by the
        // prefix of their names, which leaves out the label and any inner containers.
        for (QWidget* element : navigator_->findChildren<QWidget*>()) {
            if (element->objectName().startsWith(QStringLiteral("cmd")) || element->objectName() == u"txtMoveTo") {
                QVERIFY2(!element->isEnabled(), qPrintable(element->objectName()));
            }
        }
        QVERIFY(child<QLabel>(*navigator_, "lblNum").isEnabled());
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Нет записей"));
        QCOMPARE(navigator_->currentRow(), -1);
        const auto model = standardModel(2);
        navigator_->setModel(model.get());
        QVERIFY(button("cmdDelete").isEnabled());
        QVERIFY(box().isEnabled());
        // Taking the model away must bring back the first state, disabled buttons and row -1, and
        // not keep what the last model allowed.
        navigator_->setModel(nullptr);
        QVERIFY(!button("cmdMove_0").isEnabled());
        QCOMPARE(navigator_->currentRow(), -1);
    }

    // The label is the control's, as narrow: where the whole text has no room it draws a shorter
    // form of it, the whole text its tooltip and what a screen reader hears.
    void shouldDrawAShorterFormWhereTheLabelHasNoRoom_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        // The forms go from longest to shortest, and the test relies on that order when it looks
        // for the first that fits.
        QTest::addColumn<QStringList>("forms");
        QTest::newRow("small") << 5 << 2 << "Запись № 3 из 5" << QStringList{"Запись № 3 из 5", "№ 3 из 5", "3/5"};
        QTest::newRow("large") << 120000 << 99998 << "Запись № 99999 из 120000"
                               << QStringList{"Запись № 99999 из 120000", "№ 99999 из 120000", "99999/120000"};
    }

    // Which form is drawn depends on the font of the machine, so the test fixes none. It takes the
    // form that was drawn and proves that each longer one had no room.
    void shouldDrawAShorterFormWhereTheLabelHasNoRoom()
    {
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QStringList, forms);
        QStandardItemModel model(rows, 1);
        navigator_->setModel(&model);
        navigator_->setCurrentRow(row);
        // The label is taken as its own class to reach shownText(), the form drawn, beside text(),
        // which stays whole.
        auto& label = child<RecordLabel>(*navigator_, "lblNum");
        QCOMPARE(label.text(), text);
        const QString shown = label.shownText();
        QVERIFY(forms.contains(shown));
        const QFontMetrics metrics(label.font());
        // The first form that fits is drawn; the shortest where none does.
        for (const QString& form : forms) {
            // Stops at the drawn form, so only those before it are measured. If "99999/120000" was
            // drawn, both longer forms must be too wide; if the whole text was drawn, there is
            // nothing to prove.
            if (form == shown) {
                break;
            }
            // A form counts as having no room once it is wider than the label's contents less the
            // width of one "x".
            QVERIFY2(metrics.horizontalAdvance(form) > label.contentsRect().width() - metrics.horizontalAdvance(u'x'),
                     qPrintable(form));
        }
        // A tooltip repeating a text that is already drawn whole would add nothing, so it must be
        // empty then.
        QCOMPARE(label.toolTip(), shown == text ? QString() : text);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
        QCOMPARE(accessible->text(QAccessible::Value), text);
        const QImage image = navigator_->grab().toImage();
        QVERIFY(!image.isNull());
        // QImage::save() does not create directories, so the path is made first. The data tag
        // keeps the pictures of the two rows apart.
        QDir().mkpath(QStringLiteral(KARDOVIA_SCREENSHOT_DIR));
        image.save(QStringLiteral(KARDOVIA_SCREENSHOT_DIR "/model-navigator-%1.png").arg(QTest::currentDataTag()));
    }

    // Shortening belongs to the navigator alone: a control's caption is the host's own text and is
    // drawn whole, without a tooltip, however long it is.
    void shouldKeepAControlsLabelAsItIs()
    {
        KardoWidget control(form_.get());
        control.setCaptionText(QStringLiteral("Запись № 12345 из очень длинной подписи"));
        auto& label = child<RecordLabel>(control, "lblNum");
        QCOMPARE(label.shownText(), label.text());
        QCOMPARE(label.toolTip(), QString());
    }

    void shouldNameItselfByItsLabelForScreenReaders()
    {
        const auto model = standardModel(4);
        navigator_->setModel(model.get());
        // Moves before asking, so the name must follow the label and can't be one fixed when the
        // model was set.
        navigator_->toNext();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(navigator_);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Запись № 2 из 4"));
        QCOMPARE(accessible->role(), QAccessible::ToolBar);
    }

    // Over a plain model every number is known.
    void shouldMoveAndNumberTheRecords_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");

        QTest::newRow("opened") << 5 << "" << 0 << "Запись № 1 из 5";
        QTest::newRow("next thrice") << 5 << "nnn" << 3 << "Запись № 4 из 5";
        QTest::newRow("next past the last") << 5 << "nnnnnnn" << 4 << "Запись № 5 из 5";
        QTest::newRow("previous at the first") << 5 << "p" << 0 << "Запись № 1 из 5";
        QTest::newRow("last then previous") << 5 << "lp" << 3 << "Запись № 4 из 5";
        QTest::newRow("last then first") << 5 << "lf" << 0 << "Запись № 1 из 5";
        QTest::newRow("set a row") << 5 << "s3" << 3 << "Запись № 4 из 5";
        QTest::newRow("set beyond the last") << 5 << "s99" << 4 << "Запись № 5 из 5";
        // The space is for reading and is taken out before the script runs.
        QTest::newRow("set below the first") << 5 << "l s-4" << 0 << "Запись № 1 из 5";
        QTest::newRow("jump with Enter") << 5 << "j3" << 2 << "Запись № 3 из 5";
        QTest::newRow("jump to 0") << 5 << "lj0" << 0 << "Запись № 1 из 5";
        // The number doesn't fit in 32 bits, and must still lead to the last record rather than
        // wrap or be dropped.
        QTest::newRow("jump beyond the last") << 5 << "j999999999999" << 4 << "Запись № 5 из 5";
        QTest::newRow("page down") << 30 << "D" << 10 << "Запись № 11 из 30";
        // A page is 10 rows by default: 0, 10, 20, then 29, since row 30 is past the end.
        QTest::newRow("page down past the end") << 30 << "DDDD" << 29 << "Запись № 30 из 30";
        QTest::newRow("page up") << 30 << "lU" << 19 << "Запись № 20 из 30";
        QTest::newRow("page up past the start") << 30 << "s5U" << 0 << "Запись № 1 из 30";
        QTest::newRow("ctrl end and home") << 30 << "E" << 29 << "Запись № 30 из 30";
        QTest::newRow("ctrl home") << 30 << "EH" << 0 << "Запись № 1 из 30";
        QTest::newRow("past 32767") << 40000 << "s39999" << 39999 << "Запись № 40000 из 40000";
        QTest::newRow("empty") << 0 << "" << -1 << "Нет записей";
        // Without rows there is nothing to stop at, so every kind of step has to leave the row at
        // -1.
        QTest::newRow("moves on empty") << 0 << "nlfpj4s2DE" << -1 << "Нет записей";
    }

    void shouldMoveAndNumberTheRecords()
    {
        QFETCH(int, rows);
        QFETCH(QString, script);
        QFETCH(int, row);
        QFETCH(QString, label);
        auto model = std::make_unique<QStandardItemModel>(rows, 2);
        const auto checked = tester(*model);
        navigator_->setModel(model.get());
        // Made after setModel(), so the change to the first row on opening is not counted.
        QSignalSpy moved(navigator_, &ModelNavigator::currentRowChanged);
        run(QString(script).remove(u' '));
        QCOMPARE(navigator_->currentRow(), row);
        QCOMPARE(labelOf(*navigator_), label);
        // The script starts at row 0, or at -1 without rows. Where it ends elsewhere, the signal
        // must have come and its last value must be the final row. A script that ends where it
        // began may have moved in between or not, so nothing is asked of the signal.
        if (row != (rows > 0 ? 0 : -1)) {
            QVERIFY(!moved.isEmpty());
            QCOMPARE(moved.last().at(0).toInt(), row);
        }
        // Running into an end is no failure, so nothing is told to the user.
        QVERIFY(log_.messages.empty());
    }

    void shouldShowTheJumpedToNumberInTheBox()
    {
        const auto model = standardModel(5);
        navigator_->setModel(model.get());
        // The box shows where the jump ended, 5, and not the 77 that was typed.
        run(QStringLiteral("j77"));
        QCOMPARE(box().text(), QStringLiteral("5"));
    }

    void shouldMoveOnKeysFromEveryElementOfTheBar_data()
    {
        QTest::addColumn<QString>("element");
        for (const char* name : {"cmdMove_0", "cmdMove_3", "cmdMove_4", "txtMoveTo", "cmdAdd", "cmdDelete"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    // Over 30 rows the keys lead from 0 to 10, 29, 19 and back to 0, the same whichever element
    // has the focus. The last press checks that a new page step holds at once.
    void shouldMoveOnKeysFromEveryElementOfTheBar()
    {
        QFETCH(QString, element);
        const auto model = standardModel(30);
        navigator_->setModel(model.get());
        QWidget& focused = child<QWidget>(*navigator_, element.toLatin1().constData());
        focused.setFocus();
        QTest::keyClick(&focused, Qt::Key_PageDown);
        QCOMPARE(navigator_->currentRow(), 10);
        QTest::keyClick(&focused, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(navigator_->currentRow(), 29);
        QTest::keyClick(&focused, Qt::Key_PageUp);
        QCOMPARE(navigator_->currentRow(), 19);
        QTest::keyClick(&focused, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(navigator_->currentRow(), 0);
        navigator_->setPageStep(4);
        QTest::keyClick(&focused, Qt::Key_PageDown);
        QCOMPARE(navigator_->currentRow(), 4);
    }

    void shouldStillRefuseEnterInAControlsJumpBox()
    {
        KardoWidget control(form_.get());
        QSignalSpy beeped(&control, &KardoWidget::beeped);
        QLineEdit& itsBox = child<QLineEdit>(control, "txtMoveTo");
        QTest::keyClick(&itsBox, Qt::Key_Return);
        // Exactly one beep: the control refuses the key once and does not pass it on to be refused
        // again.
        QCOMPARE(beeped.size(), 1);
    }

    // A model that fetches on demand: the moves fetch as far as they need and no further, and the
    // label says the count is a lower bound until the end is reached.
    void shouldFetchAsFarAsAMoveNeeds_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("row");

        QTest::newRow("opened") << "" << 0;
        QTest::newRow("next within the fetched") << "nn" << 2;
        // Rows 0 to 299 are three full batches, so the step from 299 to 300 is the one that needs
        // a fourth.
        QTest::newRow("next past the fetched end") << "s299n" << 300;
        QTest::newRow("set a row far on") << "s733" << 733;
        QTest::newRow("jump with Enter") << "j550" << 549;
        // From 295 a page leads to 305, across the end of the third batch.
        QTest::newRow("page down past the fetched end") << "s295D" << 305;
        QTest::newRow("last") << "l" << 999;
        QTest::newRow("ctrl end") << "E" << 999;
        QTest::newRow("beyond the end") << "s5000" << 999;
        // Record 1001 is row 1000, one past the last, so the whole model is fetched before the
        // move stops at 999.
        QTest::newRow("jump beyond the end") << "j1001" << 999;
    }

    void shouldFetchAsFarAsAMoveNeeds()
    {
        QFETCH(QString, script);
        QFETCH(int, row);
        LazyModel model(1000, 100);
        const auto checked = tester(model); // it fetches too, as a view does
        navigator_->setModel(&model);
        // Taken after both the tester and setModel() have had their chance to fetch, so what they
        // fetched is not put down to the moves.
        const int before = model.rowCount();
        QVERIFY(before < 1000);
        run(script);
        QCOMPARE(navigator_->currentRow(), row);
        // Whole batches up to the one that holds the row: row 733 needs (7 + 1) * 100 = 800, row
        // 300 needs 400. The maximum covers short moves such as to row 2, where no fetch is due
        // and the count stays as it was.
        const int needed = std::max(before, (row / 100 + 1) * 100);
        QCOMPARE(model.rowCount(), needed);
        const QString count = QString::number(model.rowCount());
        // The plus stands for "at least" and goes away once the model has no more to give, when
        // the count is exact.
        QCOMPARE(labelOf(*navigator_), model.canFetchMore({})
                                           ? QStringLiteral("Запись № %1 из %2+").arg(row + 1).arg(count)
                                           : QStringLiteral("Запись № %1 из %2").arg(row + 1).arg(count));
        QCOMPARE(model.canFetchMore({}), needed < 1000);
    }

    void shouldUpdateTheLowerBoundAsAViewFetches()
    {
        // No tester here, since it would fetch by itself and upset the counts. Of 250 rows the
        // batches bring 100, 200, then the remaining 50, each by a direct call as a view would
        // make it, and the navigator has only the model's signals to learn from.
        LazyModel model(250, 100);
        navigator_->setModel(&model);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 100+"));
        model.fetchMore({});
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 200+"));
        model.fetchMore({});
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 250"));
    }

    // A slow model: the progress window shows, and Esc in it stops the fetch with the cursor
    // where it was. What is told is the cancel, to the host only.
    void shouldKeepTheCursorWhenTheUserCancelsTheFetchToTheEnd()
    {
        // At 10 rows a fetch the end is ten thousand fetches away, so there is ample time for the
        // window to show and be cancelled.
        LazyModel model(100'000, 10, std::chrono::milliseconds(5));
        const auto checked = tester(model);
        navigator_->setModel(&model);
        navigator_->setCurrentRow(5);
        // The spies start after the move to row 5, so they record just what the cancelled move
        // does.
        QSignalSpy failed(navigator_, &ModelNavigator::failed);
        QSignalSpy moved(navigator_, &ModelNavigator::currentRowChanged);
        QString title;
        QTimer poll;
        poll.setInterval(10);
        // toLast() returns only when the fetch ends or is cancelled, so the key has to be pressed
        // from a timer that fires while it runs.
        connect(&poll, &QTimer::timeout, [&] {
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (progress != nullptr && progress->isVisible()) {
                // Stopped before the key is sent, so that Esc is pressed once even if events run
                // meanwhile.
                poll.stop();
                title = progress->windowTitle();
                QTest::keyClick(progress, Qt::Key_Escape);
            }
        });
        poll.start();
        navigator_->toLast();
        // Covers the case where no window appeared; the title is then still empty and the next
        // check fails.
        poll.stop();
        QCOMPARE(title, QStringLiteral("Чтение записей"));
        QCOMPARE(navigator_->currentRow(), 5);
        QVERIFY(moved.isEmpty());
        // The fetch stopped short of the end. Rows already read stay in the model, and the label
        // counts them as a lower bound.
        QVERIFY(model.canFetchMore({}));
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 6 из %1+").arg(model.rowCount()));
        QCOMPARE(failed.size(), 1);
        const auto failure = failed.at(0).at(0).value<ModelFailure>();
        QCOMPARE(failure.operation, ModelFailure::Operation::Fetch);
        QCOMPARE(failure.kind, ModelFailure::Kind::Cancelled);
        QCOMPARE(failure.message, QStringLiteral("Чтение записей прервано."));
        QVERIFY(log_.messages.empty());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The bar still moves afterwards.
        navigator_->toNext();
        QCOMPARE(navigator_->currentRow(), 6);
    }

    // A proxy sorts only the rows fetched: the navigator fetches the source whole first, so
    // that its first row is the true first.
    void shouldFetchTheSourceOfASortingProxyBeforeTrustingItsOrder()
    {
        LazyModel model(1000, 100);
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(&model);
        // The order is by text, so with only rows 0 to 99 fetched the first would be "99.0", and
        // later batches would push it down.
        sorted.sort(0, Qt::DescendingOrder); // "999.0" > ... as texts
        const auto checked = tester(sorted);
        navigator_->setModel(&sorted);
        QCOMPARE(model.rowCount(), 1000);
        QCOMPARE(sorted.index(navigator_->currentRow(), 0).data().toString(), QStringLiteral("999.0"));
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 1000"));
    }

    // With a root index the navigator counts that item's children instead of the top level: 2
    // records at first, then the 4 under the first item. Setting the root needs no new setModel().
    void shouldNavigateRowsUnderARootIndex()
    {
        QStandardItemModel tree;
        auto* parent = new QStandardItem(QStringLiteral("группа"));
        for (int r = 0; r < 4; ++r) {
            parent->appendRow({new QStandardItem(QStringLiteral("п%1").arg(r)), new QStandardItem()});
        }
        tree.appendRow(parent);
        tree.appendRow(new QStandardItem(QStringLiteral("другая")));
        const auto checked = tester(tree);
        navigator_->setModel(&tree);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 2"));
        navigator_->setRootIndex(tree.index(0, 0));
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 4"));
        navigator_->toLast();
        QCOMPARE(navigator_->currentRow(), 3);
        QCOMPARE(navigator_->rootIndex(), tree.index(0, 0));
    }

    void shouldFollowItsRecordAsRowsComeAndGo()
    {
        auto model = standardModel(5);
        const auto checked = tester(*model);
        navigator_->setModel(model.get());
        navigator_->setCurrentRow(2); // "2.0"
        QSignalSpy moved(navigator_, &ModelNavigator::currentRowChanged);
        // The record "2.0" is now one row further on. The signal comes though the record is the
        // same, because its number changed.
        model->insertRow(0, new QStandardItem(QStringLiteral("new")));
        QCOMPARE(navigator_->currentRow(), 3);
        QCOMPARE(moved.last().at(0).toInt(), 3);
        // Takes away "new" and "0.0", both before the cursor, so the row drops from 3 to 1 and
        // still holds "2.0".
        model->removeRows(0, 2);
        QCOMPARE(navigator_->currentRow(), 1);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("2.0"));
        model->removeRow(1); // its own record: the one after it takes its place
        QCOMPARE(model->index(navigator_->currentRow(), 0).data().toString(), QStringLiteral("3.0"));
        // Of "1.0", "3.0" and "4.0" the last two go. No record follows the removed one, so the
        // cursor steps back to row 0.
        model->removeRows(1, 2); // its record and the last: it goes to the last there is
        QCOMPARE(navigator_->currentRow(), 0);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 1"));
        model->removeRows(0, 1);
        QCOMPARE(navigator_->currentRow(), -1);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Нет записей"));
        // The first row to come into an empty model becomes current by itself, without a move or a
        // new setModel().
        model->appendRow(new QStandardItem(QStringLiteral("first")));
        QCOMPARE(navigator_->currentRow(), 0);
    }

    void shouldFollowItsRecordWhenTheModelIsSorted()
    {
        auto model = standardModel(5);
        navigator_->setModel(model.get());
        navigator_->setCurrentRow(1);
        // Sorting reorders rows without inserting or removing any, so the cursor must follow
        // through the model's change of layout. In the order 4, 3, 2, 1, 0 the record "1.0" lands
        // on row 3.
        model->sort(0, Qt::DescendingOrder);
        QCOMPARE(navigator_->currentRow(), 3);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 4 из 5"));
    }

    void shouldLetGoOfAModelThatIsDestroyed()
    {
        auto model = standardModel(3);
        navigator_->setModel(model.get());
        // The model goes without a setModel(nullptr) before it. The navigator must then report no
        // model, and a further move must do nothing instead of reaching for the old pointer.
        model.reset();
        QCOMPARE(navigator_->model(), nullptr);
        QCOMPARE(navigator_->currentRow(), -1);
        navigator_->toNext();
        QVERIFY(!button("cmdMove_2").isEnabled());
    }
};

// QTEST_MAIN makes the QApplication that widgets need. The moc output is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(ModelNavigatorTest)
#include "ModelNavigatorTest.moc"
