// The model navigator's bar on a form: the label and the bar follow the form's width and the
// font, the buttons show the state, the host chooses the buttons, may refuse an action and gets
// the keys anywhere in its form.
#include "ModelTestSupport.h"

#include "sql/SqlTableAdapter.h"
#include "ui/RecordLabel_p.h"

#include <QAction>
#include <QDir>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QTranslator>
#include <QVBoxLayout>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// The connection has a name, so it is not the default one: every query and SQL model here has to
// be given db().
constexpr const char* kConnection = "form_bar";
using Action = ModelNavigator::Action;

// The default rules over a plain model, counting the times the navigator reads the data anew.
class CountingAdapter : public ModelAdapter {
  public:
    using ModelAdapter::ModelAdapter;
    int refreshes = 0;
    // Reports success without touching the model or calling the base class, so the counter is the
    // one trace a refresh leaves.
    bool refresh(ModelFailure& /*failure*/) override
    {
        ++refreshes;
        return true;
    }
};

// enabledButtons() and the visibility test collect names in this order, so the lists they are
// compared with must be written in the same order.
const char* const kButtons[] = {"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3", "cmdMove_4", "cmdAdd",
                                "cmdEdit",   "cmdDelete", "cmdSave",   "cmdCancel", "cmdRefresh"};

} // namespace

// init() and cleanup() run around each data row, so every row gets a new table, form, navigator
// and log. Only the database connection lasts for the whole run.
class FormBarTest : public QObject {
    Q_OBJECT

  private:
    // A form as a host makes one: a field, and the navigator under it in a layout.
    std::unique_ptr<QWidget> form_;
    // This and navigator_ are owned by form_ through Qt's parent link; both pointers dangle from
    // cleanup() until the next init().
    QLineEdit* field_ = nullptr;
    ModelNavigator* navigator_ = nullptr;
    MessageLog log_;

    QPushButton& button(const char* name) { return child<QPushButton>(*navigator_, name); }
    RecordLabel& label() { return child<RecordLabel>(*navigator_, "lblNum"); }
    QLineEdit& box() { return child<QLineEdit>(*navigator_, "txtMoveTo"); }

    // The names of the enabled buttons among those shown.
    QStringList enabledButtons()
    {
        // isVisibleTo() asks whether a button would show once the navigator does, so the answer is
        // right even in tests that never show the form.
        QStringList names;
        for (const char* name : kButtons) {
            QPushButton& each = button(name);
            if (each.isVisibleTo(navigator_) && each.isEnabled()) {
                names << QString::fromLatin1(name);
            }
        }
        return names;
    }

    static QSqlDatabase db() { return QSqlDatabase::database(kConnection); }

    static QStringList stored()
    {
        // Reads the table itself and not a model, so a change still waiting in a model does not
        // appear here.
        QSqlQuery query(db());
        QStringList names;
        if (!query.exec(QStringLiteral("SELECT name FROM contacts ORDER BY id"))) {
            // QVERIFY returns from the function without a value, which a function returning a list
            // cannot do, so a failed query stops the run.
            qFatal("%s", qPrintable(query.lastError().text()));
        }
        while (query.next()) {
            names << query.value(0).toString();
        }
        return names;
    }

    // Shows the form at the size its layout asks for (a window is otherwise kept within two
    // thirds of the screen, which is small under the offscreen platform).
    void showForm()
    {
        form_->resize(form_->sizeHint());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // Lets layout events that are still queued arrive, so that sizes read afterwards are
        // settled.
        QCoreApplication::processEvents();
    }

  private Q_SLOTS:
    void initTestCase()
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        // An in-memory database lives only as long as its connection, which is why the connection
        // is opened once here and init() rebuilds just the table.
        database.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(database.open());
    }

    void cleanupTestCase()
    {
        // The handle is a temporary that is gone at the end of this statement. removeDatabase()
        // must find no handle in use, so keep none in a variable here.
        QSqlDatabase::database(kConnection).close();
        QSqlDatabase::removeDatabase(kConnection);
    }

    void init()
    {
        QSqlQuery query(db());
        // Dropping the table makes the ids start at 1 again: Иванов 1, Петров 2, Сидоров 3. Row 1
        // of a model ordered by id is therefore Петров, the record the tests change.
        QVERIFY(query.exec(QStringLiteral("DROP TABLE IF EXISTS contacts")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT NOT NULL)")));
        for (const char* name : {"Иванов", "Петров", "Сидоров"}) {
            query.prepare(QStringLiteral("INSERT INTO contacts (name) VALUES (?)"));
            query.addBindValue(QString::fromUtf8(name));
            QVERIFY(query.exec());
        }
        form_ = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(form_.get());
        field_ = new QLineEdit(form_.get());
        field_->setObjectName(QStringLiteral("field"));
        column->addWidget(field_);
        // The form is made anew first, since the navigator is its child and its layout takes the
        // widgets in the order added: the field above, the bar below.
        navigator_ = new ModelNavigator(form_.get());
        navigator_->setFitsForm(true);
        column->addWidget(navigator_);
        // A new log forgets the messages of the previous row, and it has to be attached again
        // because the navigator is new as well.
        log_ = MessageLog();
        log_.attach(*navigator_);
    }

    // Runs after the test function has returned, so the navigator outlives the models that are
    // local to a test.
    void cleanup() { form_.reset(); }

    // The whole text shows at the width the bar asks for, at the default font and at twice its
    // size; the shorter forms only where the form is too narrow for it.
    void shouldShowTheWholeLabelWhereItFits_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("5, default font") << 5 << 1.0 << "Запись № 5 из 5";
        QTest::newRow("200000, default font") << 200000 << 1.0 << "Запись № 200000 из 200000";
        QTest::newRow("5, twice the font") << 5 << 2.0 << "Запись № 5 из 5";
        QTest::newRow("200000, twice the font") << 200000 << 2.0 << "Запись № 200000 из 200000";
    }

    void shouldShowTheWholeLabelWhereItFits()
    {
        QFETCH(int, rows);
        QFETCH(qreal, scale);
        QFETCH(QString, text);
        // The first number is the total and the second how many rows are there from the start;
        // equal, they leave nothing to fetch, so the label can name the full count.
        LazyModel model(rows, rows);
        navigator_->setModel(&model);
        // Taken before the font changes, as the base for the comparison of heights below.
        const int defaultHeight = navigator_->height();
        if (scale != 1.0) {
            QFont font = navigator_->font();
            font.setPointSizeF(font.pointSizeF() * scale);
            navigator_->setFont(font);
            QCOMPARE(label().font().pointSizeF(), font.pointSizeF());
            QCOMPARE(box().font().pointSizeF(), font.pointSizeF());
            // Twice the font need not mean exactly twice the height, so the check asks for more
            // than half as much again: from 30 pixels, anything above 45.
            QVERIFY2(navigator_->height() > defaultHeight * 1.5,
                     qPrintable(QStringLiteral("%1 -> %2").arg(defaultHeight).arg(navigator_->height())));
            QCOMPARE(button("cmdMove_0").height(), navigator_->height());
        }
        // Comes after the font and the model are set, because it sizes the form by the hint its
        // layout gives at that moment.
        showForm();
        navigator_->toLast();
        QCOMPARE(label().text(), text);
        // text() is the whole text and shownText() the form of it that is drawn. The two agree and
        // the tooltip is empty only while the whole text fits.
        QCOMPARE(label().shownText(), text);
        QCOMPARE(label().toolTip(), QString());
        QCOMPARE(box().text(), QString::number(rows));

        // Wider, the label takes the room; narrower than its text, a short form shows.
        const int labelWidth = label().width();
        // All 300 extra pixels must go to the label, so the buttons and the box keep their widths.
        form_->resize(form_->width() + 300, form_->height());
        QCoreApplication::processEvents();
        // The bar has a row of the column layout to itself, so it spans the form less the left and
        // right margins.
        QCOMPARE(navigator_->width(), form_->width() - form_->layout()->contentsMargins().left() -
                                          form_->layout()->contentsMargins().right());
        QCOMPARE(label().width(), labelWidth + 300);
        QCOMPARE(label().shownText(), text);
        // Derived from the bar's own least width, so the label ends up too narrow for its text at
        // either font and either count.
        form_->resize(navigator_->minimumSizeHint().width() + 60, form_->height());
        QCoreApplication::processEvents();
        // Which short form appears depends on the font, so the test asks only that it is not the
        // whole text, and that the tooltip now carries that.
        QVERIFY2(label().shownText() != text, qPrintable(label().shownText()));
        QCOMPARE(label().toolTip(), text);
    }

    // First and Previous on the first record, Next and Last on the last; the jump box follows.
    void shouldEnableTheMovesByWhereTheRecordIs_data()
    {
        // Rows count from 0, so the last of five is 4. cmdMove_4 is in every list: unlike the four
        // moves before it, it does not depend on where the record is.
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("enabled");
        const QStringList changes{"cmdAdd", "cmdEdit", "cmdDelete"};
        QTest::newRow("first") << 0 << QStringList{"cmdMove_2", "cmdMove_3", "cmdMove_4"} + changes;
        QTest::newRow("middle") << 2
                                << QStringList{"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3", "cmdMove_4"} +
                                       changes;
        QTest::newRow("last") << 4 << QStringList{"cmdMove_0", "cmdMove_1", "cmdMove_4"} + changes;
    }

    void shouldEnableTheMovesByWhereTheRecordIs()
    {
        QFETCH(int, row);
        QFETCH(QStringList, enabled);
        const auto model = standardModel(5);
        navigator_->setModel(model.get());
        showForm();
        navigator_->setCurrentRow(row);
        QCOMPARE(enabledButtons(), enabled);
        // The box counts from 1: row 2 shows as "3".
        QCOMPARE(box().text(), QString::number(row + 1));
        // The QAction a host may put in its own menu has to agree with the button, so both are
        // checked against the same list.
        QCOMPARE(navigator_->action(Action::Next)->isEnabled(), enabled.contains(u"cmdMove_2"_qs));
        QCOMPARE(navigator_->action(Action::Previous)->isEnabled(), enabled.contains(u"cmdMove_1"_qs));
    }

    void shouldStayEnabledOnTheLastFetchedWhileMoreCanBeFetched()
    {
        // Thirty rows in all, of which ten are fetched; row 9 is the last one the model has so
        // far.
        LazyModel model(30, 10);
        navigator_->setModel(&model);
        navigator_->setCurrentRow(9);
        // Still 10: neither moving to the last fetched row nor working out the buttons' state may
        // fetch more.
        QCOMPARE(model.rowCount(), 10);
        QVERIFY(button("cmdMove_2").isEnabled());
        QVERIFY(button("cmdMove_3").isEnabled());
        QTest::mouseClick(&button("cmdMove_3"), Qt::LeftButton);
        // Last means the last of all the records, so the click fetches the other twenty and lands
        // on row 29, shown as 30.
        QCOMPARE(navigator_->currentRow(), 29);
        QVERIFY(!button("cmdMove_2").isEnabled());
        QCOMPARE(box().text(), QStringLiteral("30"));
    }

    // A read-only query's records take no changes; the bar says so before anyone clicks.
    void shouldDisableTheChangesOverAReadOnlyModel()
    {
        QSqlQueryModel query;
        query.setQuery(QStringLiteral("SELECT id, name FROM contacts ORDER BY id"), db());
        navigator_->setModel(&query);
        // Save and Cancel are put on the bar so that their absence from enabledButtons() means
        // disabled and not merely hidden.
        navigator_->setVisibleActions(ModelNavigator::Actions::fromInt(ModelNavigator::kDefaultVisibleActions) |
                                      Action::Save | Action::Cancel);
        // Row 1 of three has neighbours on both sides, so all the moves are on, and whatever is
        // missing from the list is missing because the model is read-only.
        navigator_->toNext();
        QCOMPARE(enabledButtons(), (QStringList{"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3", "cmdMove_4"}));
        for (const Action action : {Action::Add, Action::Edit, Action::Delete, Action::Save}) {
            QVERIFY(!navigator_->action(action)->isEnabled());
        }
        // The navigator learnt this without trying a change and reporting its failure.
        QVERIFY(log_.messages.empty());
    }

    // Save and Cancel are on while changes wait, and do what they say.
    void shouldEnableSaveAndCancelWhileChangesArePending_data()
    {
        // The same waiting change is ended in two ways; afterwards is what the database must hold,
        // in id order.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("afterwards");
        QTest::newRow("save") << "cmdSave" << QStringList{"Иванов", "Смирнов", "Сидоров"};
        QTest::newRow("cancel") << "cmdCancel" << QStringList{"Иванов", "Петров", "Сидоров"};
    }

    void shouldEnableSaveAndCancelWhileChangesArePending()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, afterwards);
        QSqlTableModel table(nullptr, db());
        table.setTable(QStringLiteral("contacts"));
        // Under this strategy edits stay in the model until they are submitted, which gives Save
        // and Cancel something to act on.
        table.setEditStrategy(QSqlTableModel::OnManualSubmit);
        // The form owns the adapter, so it is destroyed in cleanup(), after the local table is
        // gone.
        auto* adapter = new SqlTableAdapter(&table, nullptr, form_.get());
        QVERIFY(table.select());
        navigator_->setAdapter(adapter);
        navigator_->setVisibleActions(ModelNavigator::Actions::fromInt(ModelNavigator::kDefaultVisibleActions) |
                                      Action::Save | Action::Cancel);
        showForm();
        QVERIFY(!button("cmdSave").isEnabled());
        QVERIFY(!button("cmdCancel").isEnabled());
        navigator_->toNext();
        ModelFailure failure;
        // Row 1 and column 1, the name of the second record; column 0 is the id. The change goes
        // through the adapter and not the navigator, which still has to notice it and turn its
        // buttons on.
        QVERIFY(adapter->updateRecord(1, {{1, QStringLiteral("Смирнов")}}, failure));
        QVERIFY(navigator_->isDirty());
        QVERIFY(button("cmdSave").isEnabled());
        QVERIFY(button("cmdCancel").isEnabled());
        QVERIFY(navigator_->action(Action::Save)->isEnabled());
        QTest::mouseClick(&button(how.toLatin1().constData()), Qt::LeftButton);
        // Both outcomes are read from the database: Save has written Смирнов, while Cancel has
        // left Петров there.
        QCOMPARE(stored(), afterwards);
        QVERIFY(!navigator_->isDirty());
        QVERIFY(!button("cmdSave").isEnabled());
        QVERIFY(!button("cmdCancel").isEnabled());
    }

    // The buttons shown are the host's choice; Save, Cancel and Refresh only when asked for.
    void shouldShowTheButtonsTheHostChooses_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<QStringList>("shown");
        // Flags travel as plain integers, a type QTest can already store and print, and are turned
        // back into Actions in the test.
        QTest::newRow("default") << int(ModelNavigator::kDefaultVisibleActions)
                                 << QStringList{"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3",
                                                "cmdMove_4", "cmdAdd",    "cmdEdit",   "cmdDelete"};
        // Shows which button stands for which move: First, Previous, Next and Last are cmdMove_0
        // to cmdMove_3.
        QTest::newRow("moves only") << int((Action::First | Action::Previous | Action::Next | Action::Last).toInt())
                                    << QStringList{"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3"};
        QTest::newRow("storing") << int((Action::Next | Action::Save | Action::Cancel | Action::Refresh).toInt())
                                 << QStringList{"cmdMove_2", "cmdSave", "cmdCancel", "cmdRefresh"};
    }

    void shouldShowTheButtonsTheHostChooses()
    {
        QFETCH(int, actions);
        QFETCH(QStringList, shown);
        const auto model = standardModel(3);
        navigator_->setModel(model.get());
        // The default row makes no call, so it tests what a new navigator shows by itself and not
        // what it shows when told to.
        if (actions != int(ModelNavigator::kDefaultVisibleActions)) {
            navigator_->setVisibleActions(ModelNavigator::Actions::fromInt(unsigned(actions)));
        }
        showForm();
        QStringList visible;
        for (const char* name : kButtons) {
            // The form is on screen by now, so isVisible() can be asked directly.
            if (button(name).isVisible()) {
                visible << QString::fromLatin1(name);
            }
        }
        QCOMPARE(visible, shown);
        QVERIFY(label().isVisible());
        // The label shows in every row, even with moves only, and the set read back equals the one
        // given.
        QCOMPARE(int(navigator_->visibleActions().toInt()), actions);
    }

    // Every button has a caption (an icon from the theme or a glyph), a tooltip and a name a
    // screen reader says.
    void shouldNameEveryButton()
    {
        for (const char* name : kButtons) {
            QPushButton& each = button(name);
            // Whether the icon theme has a picture depends on the system, so either an icon or a
            // text will do.
            QVERIFY2(!each.icon().isNull() || !each.text().isEmpty(), name);
            QVERIFY2(!each.toolTip().isEmpty(), name);
            QCOMPARE(each.accessibleName(), each.toolTip());
            QVERIFY2(!each.accessibleDescription().isEmpty(), name);
        }
        // No translator is installed in this test, so the tooltip is the Russian source text.
        QCOMPARE(button("cmdSave").toolTip(), QStringLiteral("Сохранить изменения"));
    }

    // The host hears every action before it runs and may refuse it: nothing runs then.
    void shouldLetTheHostRefuseAnAction_data()
    {
        // Every row starts on row 1 of three. A refusal leaves row 1 and three records; an allowed
        // delete leaves two, with the record after the deleted one moving up into row 1.
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<int>("rowAfter");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("next refused") << "cmdMove_2" << int(Action::Next) << false << 1 << 3;
        QTest::newRow("next allowed") << "cmdMove_2" << int(Action::Next) << true << 2 << 3;
        QTest::newRow("first refused") << "cmdMove_0" << int(Action::First) << false << 1 << 3;
        QTest::newRow("delete refused") << "cmdDelete" << int(Action::Delete) << false << 1 << 3;
        QTest::newRow("delete allowed") << "cmdDelete" << int(Action::Delete) << true << 1 << 2;
        QTest::newRow("jump refused") << "txtMoveTo" << int(Action::Jump) << false << 1 << 3;
        // Typing 3 into the box asks for the third record, which is row 2.
        QTest::newRow("jump allowed") << "txtMoveTo" << int(Action::Jump) << true << 2 << 3;
    }

    void shouldLetTheHostRefuseAnAction()
    {
        QFETCH(QString, element);
        QFETCH(int, action);
        QFETCH(bool, allow);
        QFETCH(int, rowAfter);
        QFETCH(int, rowsAfter);
        const auto model = standardModel(3);
        navigator_->setModel(model.get());
        // With the question on, an allowed delete would wait for an answer, and the log could not
        // be expected to stay empty.
        navigator_->setConfirmDelete(false);
        navigator_->setCurrentRow(1);
        QList<int> asked;
        // The handler runs directly inside the signal, so the answer it writes through the pointer
        // is there when the navigator reads it. The lists and flags it captures by reference are
        // locals, valid only during this test.
        connect(navigator_, &ModelNavigator::actionRequested, this, [&](Action requested, bool* allowed) {
            asked << int(requested);
            *allowed = allow;
        });
        showForm();
        if (element == u"txtMoveTo") {
            // A jump has no button of its own in this table: it is made by typing a number and
            // pressing Return.
            box().setFocus();
            QTest::keyClicks(&box(), QStringLiteral("3"));
            QTest::keyClick(&box(), Qt::Key_Return);
        } else {
            QTest::mouseClick(&button(element.toLatin1().constData()), Qt::LeftButton);
        }
        // Exactly one request, so a click or a Return is neither asked about twice nor reported as
        // some other action.
        QCOMPARE(asked, QList<int>{action});
        QCOMPARE(navigator_->currentRow(), rowAfter);
        QCOMPARE(model->rowCount(), rowsAfter);
        QVERIFY(log_.messages.empty()); // no delete question: the host turned it off
        // Code calls no one.
        navigator_->toFirst();
        QCOMPARE(asked.size(), 1);
        // The move happens even in the rows whose handler refuses everything, as a call from code
        // is not asked about.
        QCOMPARE(navigator_->currentRow(), 0);
    }

    void shouldAskBeforeDeletingUnlessToldNot_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("rowsAfter");
        // The log answers the question with no, so one question is counted and all three records
        // stay.
        QTest::newRow("asks, answered no") << true << 1 << 3;
        QTest::newRow("does not ask") << false << 0 << 2;
    }

    void shouldAskBeforeDeletingUnlessToldNot()
    {
        QFETCH(bool, confirm);
        QFETCH(int, questions);
        QFETCH(int, rowsAfter);
        // Checked before anything is set: asking is the default.
        QCOMPARE(navigator_->confirmDelete(), true);
        const auto model = standardModel(3);
        navigator_->setModel(model.get());
        navigator_->setConfirmDelete(confirm);
        QTest::mouseClick(&button("cmdDelete"), Qt::LeftButton);
        QCOMPARE(int(log_.messages.size()), questions);
        QCOMPARE(model->rowCount(), rowsAfter);
    }

    // Once the host gives its form, the keys work from any of its widgets, the field included:
    // each runs its action (the find box shown, the next or the previous match, the data read
    // anew), asked for through actionRequested() first; a refused one runs nothing.
    void shouldTakeTheKeysAnywhereInTheForm_data()
    {
        // Each state reads "row, find box, refreshes", so one string shows both that the right
        // action ran and that no other did.
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("states"); // before any key, after one, after two
        const QString before = QStringLiteral("row 0, hidden, 0");
        // The second press leaves the find box open: the key shows it and does not toggle it.
        QTest::newRow("Ctrl+F") << QKeySequence(Qt::ControlModifier | Qt::Key_F) << int(Action::Find)
                                << QStringList{before, "row 0, find box, 0", "row 0, find box, 0"};
        QTest::newRow("F3") << QKeySequence(Qt::Key_F3) << int(Action::FindNext)
                            << QStringList{before, "row 1, hidden, 0", "row 2, hidden, 0"};
        // Searching backwards wraps round: from row 0 the previous match is row 2, and the one
        // before that is row 1.
        QTest::newRow("Shift+F3") << QKeySequence(Qt::ShiftModifier | Qt::Key_F3) << int(Action::FindPrevious)
                                  << QStringList{before, "row 2, hidden, 0", "row 1, hidden, 0"};
        QTest::newRow("F5") << QKeySequence(Qt::Key_F5) << int(Action::Refresh)
                            << QStringList{before, "row 0, hidden, 1", "row 0, hidden, 2"};
    }

    void shouldTakeTheKeysAnywhereInTheForm()
    {
        QFETCH(QKeySequence, key);
        QFETCH(int, action);
        QFETCH(QStringList, states);
        const auto model = standardModel(3);
        CountingAdapter adapter(model.get());
        navigator_->setAdapter(&adapter);
        navigator_->setFindText(QStringLiteral(".0")); // in every row: "0.0", "1.0", "2.0"
        QList<Action> requested;
        // This handler only records and leaves the answer untouched, so the actions run: what
        // nobody refuses is allowed.
        connect(navigator_, &ModelNavigator::actionRequested, this,
                [&](Action asked, bool* /*allowed*/) { requested << asked; });
        // Reads the navigator and the counter afresh at each call, so it can be compared before
        // and after a key.
        const auto state = [&] {
            return QStringLiteral("row %1, %2, %3")
                .arg(navigator_->currentRow())
                .arg(navigator_->isFindBoxVisible() ? QStringLiteral("find box") : QStringLiteral("hidden"))
                .arg(adapter.refreshes);
        };
        showForm();
        field_->setFocus();
        QTest::keySequence(field_, key);
        QCOMPARE(state(), states[0]); // not until the host asks
        QVERIFY(requested.isEmpty());
        navigator_->addActionsTo(form_.get());
        QTest::keySequence(field_, key);
        QCOMPARE(state(), states[1]);
        // The second key goes to the navigator's own box and not to the host's field, which covers
        // focus on either side.
        QTest::keySequence(&box(), key);
        QCOMPARE(state(), states[2]);
        // One request for each of the two keys, although the box lies inside both the navigator
        // and the form.
        QCOMPARE(requested, QList<Action>(2, Action(action)));
        // A refused key runs nothing.
        navigator_->setFindBoxVisible(false);
        const QString refusedFrom = state();
        // Added beside the first handler, which keeps recording: the refused key is still asked
        // about and becomes the third request.
        connect(navigator_, &ModelNavigator::actionRequested, this, [](Action, bool* allowed) { *allowed = false; });
        QTest::keySequence(field_, key);
        QCOMPARE(state(), refusedFrom);
        QCOMPARE(requested.size(), 3);
        // The local adapter is destroyed when this function returns, while the navigator lives on
        // until cleanup(), so it has to let go of the adapter here.
        navigator_->setModel(nullptr); // the adapter goes first
    }

    void shouldStoreOnCtrlSAndDropOnEscapeFromTheForm_data()
    {
        // Ctrl+S must write the waiting change to the table, and Escape must drop it.
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QStringList>("afterwards");
        QTest::newRow("Ctrl+S") << QKeySequence(Qt::ControlModifier | Qt::Key_S)
                                << QStringList{"Иванов", "Смирнов", "Сидоров"};
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape) << QStringList{"Иванов", "Петров", "Сидоров"};
    }

    void shouldStoreOnCtrlSAndDropOnEscapeFromTheForm()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QStringList, afterwards);
        QSqlTableModel table(nullptr, db());
        table.setTable(QStringLiteral("contacts"));
        table.setEditStrategy(QSqlTableModel::OnManualSubmit);
        auto* adapter = new SqlTableAdapter(&table, nullptr, form_.get());
        QVERIFY(table.select());
        navigator_->setAdapter(adapter);
        // setVisibleActions() is not called, so the bar shows no Save or Cancel button here; the
        // keys work through the actions alone.
        navigator_->addActionsTo(form_.get());
        showForm();
        ModelFailure failure;
        navigator_->toNext();
        QVERIFY(adapter->updateRecord(1, {{1, QStringLiteral("Смирнов")}}, failure));
        QVERIFY(navigator_->isDirty());
        // The focus is in the host's field, outside the navigator, where Escape and Ctrl+S must
        // still reach it.
        field_->setFocus();
        QTest::keySequence(field_, key);
        QCOMPARE(stored(), afterwards);
        QVERIFY(!navigator_->isDirty());
        QVERIFY(!navigator_->action(Action::Save)->isEnabled());
    }

    // The navigator on a small form, in both languages, for the README.
    void shouldDrawTheBarOnAForm_data()
    {
        QTest::addColumn<QString>("language");
        // The value also ends the screenshot's name, so the two rows write form-bar-ru.png and
        // form-bar-en.png.
        QTest::newRow("ru") << "ru";
        QTest::newRow("en") << "en";
    }

    void shouldDrawTheBarOnAForm()
    {
        QFETCH(QString, language);
        // Declared before the form, so it outlives the widgets that use its texts.
        QTranslator english;
        if (language == u"en") {
            QVERIFY(english.load(QStringLiteral("kardovia_en"), QStringLiteral(KARDOVIA_TRANSLATIONS_DIR)));
            // Installed before the navigator is made, so its captions and tooltips are English
            // from the start.
            QCoreApplication::installTranslator(&english);
        }
        // A form of its own with two fields, as the one init() makes has a single unlabelled
        // field.
        QWidget form;
        form.setWindowTitle(QStringLiteral("Kardovia"));
        auto* column = new QVBoxLayout(&form);
        auto* fields = new QFormLayout;
        auto* name = new QLineEdit(QStringLiteral("Петров"), &form);
        auto* phone = new QLineEdit(QStringLiteral("+7 495 123-45-67"), &form);
        fields->addRow(QStringLiteral("Фамилия"), name);
        fields->addRow(QStringLiteral("Телефон"), phone);
        column->addLayout(fields);
        auto* navigator = new ModelNavigator(&form);
        navigator->setFitsForm(true);
        navigator->setVisibleActions(ModelNavigator::Actions::fromInt(ModelNavigator::kDefaultVisibleActions) |
                                     Action::Save | Action::Cancel);
        column->addWidget(navigator);
        const auto model = standardModel(25);
        navigator->setModel(model.get());
        // Row 4 is the fifth of 25, the numbers the label is checked for below.
        navigator->setCurrentRow(4);
        // The width is fixed so that both pictures match; the height is whatever the layout asks
        // for.
        form.resize(560, form.sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        const QString expected =
            language == u"en" ? QStringLiteral("Record No. 5 of 25") : QStringLiteral("Запись № 5 из 25");
        // shownText() is what is drawn, so this also proves that the whole label fits at this
        // width in both languages.
        QCOMPARE(child<RecordLabel>(*navigator, "lblNum").shownText(), expected);
        QCOMPARE(child<QPushButton>(*navigator, "cmdSave").toolTip(),
                 language == u"en" ? QStringLiteral("Save changes") : QStringLiteral("Сохранить изменения"));
        const QImage image = form.grab().toImage();
        QVERIFY(!image.isNull());
        // save() does not create folders, so the path is made first; mkpath() also succeeds when
        // it already exists.
        QDir().mkpath(QStringLiteral(KARDOVIA_SCREENSHOT_DIR));
        QVERIFY(image.save(QStringLiteral(KARDOVIA_SCREENSHOT_DIR "/form-bar-%1.png").arg(language)));
        // Gives the tests that follow their Russian texts back. In the "ru" row nothing was
        // installed, and the call does nothing.
        QCoreApplication::removeTranslator(&english);
    }
};

QTEST_MAIN(FormBarTest)
#include "FormBarTest.moc"
