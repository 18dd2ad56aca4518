// The model navigator and views on one current record through a selection model, both ways,
// through proxies between the two.
#include "ModelTestSupport.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTableView>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// The order is unsorted on purpose. Sorted ascending, view rows 0 to 4 show model rows 1, 3, 4, 2,
// 0, so no row keeps its number and a mix-up of view rows with model rows shows at once.
const QStringList kNames{"Сидоров", "Андреев", "Петров", "Борисов", "Иванов"};

std::unique_ptr<QStandardItemModel> people()
{
    // Starts with no rows because appendRow() adds after those already there; the model takes
    // ownership of the items.
    auto model = std::make_unique<QStandardItemModel>(0, 2);
    model->setHorizontalHeaderLabels({QStringLiteral("Фамилия"), QStringLiteral("Телефон")});
    for (int r = 0; r < kNames.size(); ++r) {
        model->appendRow({new QStandardItem(kNames[r]), new QStandardItem(QString::number(100 + r))});
    }
    return model;
}

// The name on the view's current row; empty for none.
QString currentName(const QTableView& view)
{
    // The current cell may be in the phone column, as after clickRow(), so the name is read from
    // column 0 of the same row.
    const QModelIndex current = view.currentIndex();
    return current.isValid() ? current.siblingAtColumn(0).data().toString() : QString();
}

// A view of the records without their first column, the names: a proxy that hides the column
// every row is otherwise mapped through.
class WithoutNames : public QSortFilterProxyModel {
  protected:
    bool filterAcceptsColumn(int column, const QModelIndex& /*parent*/) const override { return column != 0; }
};

} // namespace

class ModelSelectionTest : public QObject {
    Q_OBJECT

  private:
    // Owns the navigator and the view as child widgets; the two raw pointers below are valid from
    // init() until cleanup().
    std::unique_ptr<QWidget> form_;
    ModelNavigator* navigator_ = nullptr;
    QTableView* view_ = nullptr;
    MessageLog log_;

    QString navigatorsName() const
    {
        // The navigator counts rows in its own model, which may be the source or a proxy, so its
        // row is looked up there and not in the view's model.
        return navigator_->model()->index(navigator_->currentRow(), 0, navigator_->rootIndex()).data().toString();
    }

    // Clicks a row of the view; the navigator follows once the event loop has run.
    void clickRow(int row)
    {
        // The row is one of the view's model, after sorting and filtering. visualRect() gives
        // viewport coordinates, hence the click goes to the viewport and the row has to be on
        // screen.
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {},
                          view_->visualRect(view_->model()->index(row, 1)).center());
        QCoreApplication::processEvents();
    }

  private Q_SLOTS:
    void init()
    {
        // Messages and queued answers of the previous test must not leak into this one, as the
        // tests count messages exactly.
        log_ = MessageLog{};
        form_ = std::make_unique<QWidget>();
        form_->resize(640, 480);
        navigator_ = new ModelNavigator(form_.get());
        view_ = new QTableView(form_.get());
        view_->setGeometry(0, 40, 640, 400);
        log_.attach(*navigator_);
        form_->show();
        // Keyboard focus needs an active window, and clicks need a view already laid out.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    // Runs after the test function has returned, so the models, being its locals, are destroyed
    // before the widgets that showed them.
    void cleanup() { form_.reset(); }

    // The view sorts; the navigator walks the model as it stands. A click moves the bar to the
    // record clicked, and Edit and Delete act on that record.
    void shouldActOnTheRecordClickedInASortedView()
    {
        const auto model = people();
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(model.get());
        sorted.sort(0);
        // The testers are never read but have to stay in scope: while they live they check the
        // model's signals and indexes, and abort the run on a breach.
        const auto checkedModel = tester(*model);
        const auto checkedProxy = tester(sorted);
        // setModel() gives the view a new selection model, so it has to come before
        // selectionModel() is handed to the navigator.
        view_->setModel(&sorted);
        navigator_->setModel(model.get());
        navigator_->setSelectionModel(view_->selectionModel());
        QCOMPARE(navigator_->selectionModel(), view_->selectionModel());
        QCOMPARE(currentName(*view_), QStringLiteral("Сидоров")); // the navigator's record, shown

        clickRow(0); // Андреев, row 1 of the model
        QCOMPARE(navigator_->currentRow(), 1);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 2 из 5"));

        // The second lambda works the dialog while editRecord() is still running. A failed
        // QCOMPARE inside it leaves the lambda, not the test.
        const bool edited =
            driveModal([&] { navigator_->editRecord(); },
                       [](QWidget& dialog) {
                           QCOMPARE(child<QLineEdit>(dialog, "txtField_0").text(), QStringLiteral("Андреев"));
                           child<QLineEdit>(dialog, "txtField_0").setText(QStringLiteral("Яковлев"));
                           QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                       });
        QVERIFY(edited);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Яковлев"));
        QCOMPARE(currentName(*view_), QStringLiteral("Яковлев")); // sorted to the end, still current
        // The order is now Борисов, Иванов, Петров, Сидоров, Яковлев. The edited record went from
        // view row 0 to 4 but is still row 1 of the model.
        QCOMPARE(view_->currentIndex().row(), 4);

        clickRow(1); // Иванов, row 4 of the model
        QCOMPARE(navigatorsName(), QStringLiteral("Иванов"));
        // The answer is queued first, because deleteRecord() is one call with no point at which
        // the test could step in.
        log_.answers.push_back(MessageResult::Yes);
        navigator_->deleteRecord();
        QCOMPARE(model->rowCount(), 4);
        // Had view row 1 been taken for model row 1, Яковлев would be gone and Иванов still here.
        for (int r = 0; r < model->rowCount(); ++r) {
            QVERIFY(model->index(r, 0).data().toString() != u"Иванов");
        }
        QCOMPARE(navigator_->currentRow(), 3); // the last: the record after the deleted one
        // Names are compared, not row numbers: model row 3 is Борисов, which the sorted view shows
        // in row 0.
        QCOMPARE(currentName(*view_), navigatorsName());
    }

    // The expected names follow the model's order from row 0: next is row 1, last is row 4. In the
    // descending view these records stand in rows 4, 2 and 3.
    void shouldShowTheNavigatorsRecordInTheView_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("name");
        QTest::newRow("next") << "n"
                              << "Андреев";
        QTest::newRow("last") << "l"
                              << "Иванов";
        QTest::newRow("row 3") << "3"
                               << "Борисов";
    }

    void shouldShowTheNavigatorsRecordInTheView()
    {
        QFETCH(QString, move);
        QFETCH(QString, name);
        const auto model = people();
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(model.get());
        sorted.sort(0, Qt::DescendingOrder);
        view_->setModel(&sorted);
        navigator_->setSelectionModel(view_->selectionModel()); // before the model: tied once it is set
        navigator_->setModel(model.get());
        // Created after the tie is made, so that the view's first jump to the navigator's record
        // is not counted.
        QSignalSpy clicked(view_->selectionModel(), &QItemSelectionModel::currentRowChanged);
        if (move == u"n") {
            navigator_->toNext();
        } else if (move == u"l") {
            navigator_->toLast();
        } else {
            navigator_->setCurrentRow(move.toInt());
        }
        QCOMPARE(currentName(*view_), name);
        // True when the whole row is selected, so a current cell without its selection would fail
        // here.
        QVERIFY(view_->selectionModel()->isRowSelected(view_->currentIndex().row(), {}));
        // One move of the navigator changes the view's row once; an echo back through the
        // selection would add a second signal.
        QCOMPARE(clicked.size(), 1);
    }

    // Two proxies over one source: the navigator's sorts, the view's filters. They meet in the
    // source; a record the filter leaves out is current in no row.
    void shouldMeetTheViewInTheSourceBothSidesProxy()
    {
        const auto model = people();
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(model.get());
        sorted.sort(0);
        QSortFilterProxyModel filtered;
        filtered.setSourceModel(model.get());
        // The filter reads column 0 by default and keeps the source order, so the view shows
        // Сидоров, Петров, Борисов, Иванов.
        filtered.setFilterRegularExpression(QStringLiteral("ов$")); // all but Андреев
        const auto checked = tester(filtered);
        view_->setModel(&filtered);
        navigator_->setModel(&sorted);
        navigator_->setSelectionModel(view_->selectionModel());
        QCOMPARE(navigatorsName(), QStringLiteral("Андреев"));
        // Андреев is first in the sorted proxy but filtered out of the view, so there is no row to
        // make current.
        QVERIFY(!view_->currentIndex().isValid());
        clickRow(2); // Борисов in the view: row 1 of the sorted proxy
        QCOMPARE(navigator_->currentRow(), 1);
        QCOMPARE(navigatorsName(), QStringLiteral("Борисов"));
        navigator_->toLast();
        QCOMPARE(currentName(*view_), QStringLiteral("Сидоров"));
        navigator_->toFirst();
        // Back on Андреев, the view's current index has to be cleared, not left on Сидоров from
        // the move before.
        QVERIFY(!view_->currentIndex().isValid());
    }

    // The view leaves out the column the navigator's rows are mapped through, and sorts by the
    // phone, descending: the record still shows, and a click still moves the navigator.
    void shouldTieAViewThatHidesTheFirstColumn()
    {
        const auto model = people();
        WithoutNames phones;
        phones.setSourceModel(model.get());
        phones.sort(0, Qt::DescendingOrder); // 104 (Иванов), 103, 102, 101, 100 (Сидоров)
        const auto checked = tester(phones);
        view_->setModel(&phones);
        navigator_->setModel(model.get());
        navigator_->setSelectionModel(view_->selectionModel());
        QCOMPARE(view_->currentIndex(), phones.index(4, 0)); // Сидоров's 100
        navigator_->setCurrentRow(3);
        QCOMPARE(view_->currentIndex().data().toString(), QStringLiteral("103"));
        QVERIFY(view_->selectionModel()->isRowSelected(1, {}));

        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, view_->visualRect(phones.index(0, 0)).center());
        QCoreApplication::processEvents();
        QCOMPARE(navigatorsName(), QStringLiteral("Иванов"));
        QCOMPARE(view_->currentIndex().row(), 0);
    }

    void shouldTakeTheViewBackWhenTheMoveIsRefused()
    {
        const auto model = people();
        class StickyAdapter : public ModelAdapter {
          public:
            using ModelAdapter::ModelAdapter;
            // Refuses to leave whatever the row; the kind and field set here supply the second
            // line of the message checked below.
            bool leaveRow(int, ModelFailure& failure) override
            {
                failure.kind = ModelFailure::Kind::Constraint;
                failure.field = QStringLiteral("phone");
                return false;
            }
        } adapter(model.get());
        view_->setModel(model.get());
        navigator_->setAdapter(&adapter);
        navigator_->setSelectionModel(view_->selectionModel());
        QSignalSpy failed(navigator_, &ModelNavigator::failed);
        // The click has already made row 3 current in the view when the navigator tries to leave
        // row 0, so the refusal must also bring the view back.
        clickRow(3);
        QCOMPARE(navigator_->currentRow(), 0);
        QCOMPARE(view_->currentIndex().row(), 0);
        // Exactly one failure and one message: returning the view to row 0 must not count as
        // another attempt to move.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QCOMPARE(log_.messages[0].text,
                 QStringLiteral("Запись № 1 не сохранена, переход не выполнен!\nНарушено ограничение: phone."));
    }

    // The selection model moves its current row while rows are removed; that is the removal's
    // doing and moves nothing, and afterwards the view shows the navigator's record.
    void shouldNotMoveOnTheSelectionsOwnMovesDuringAChange()
    {
        const auto model = people();
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(model.get());
        sorted.sort(0);
        view_->setModel(&sorted);
        navigator_->setModel(model.get());
        navigator_->setSelectionModel(view_->selectionModel());
        navigator_->setCurrentRow(2); // Петров
        QSignalSpy moved(navigator_, &ModelNavigator::currentRowChanged);
        // Петров's neighbours in the sorted view are Иванов and Сидоров, while the model's next
        // record is Борисов. Following the selection's own choice would therefore end on the wrong
        // name.
        model->removeRow(2);
        // Lets any deferred follow-up run before the signals are counted, otherwise a late move
        // would go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(moved.size(), 0); // the next record took its place: still row 2
        QCOMPARE(navigatorsName(), QStringLiteral("Борисов"));
        QCOMPARE(currentName(*view_), QStringLiteral("Борисов"));
        // A row put in above shifts Борисов from row 2 to 3; the navigator keeps the record, not
        // the number.
        model->insertRow(0, {new QStandardItem(QStringLiteral("Абрамов")), new QStandardItem()});
        QCOMPARE(navigatorsName(), QStringLiteral("Борисов"));
        QCOMPARE(navigator_->currentRow(), 3);
        QCOMPARE(currentName(*view_), QStringLiteral("Борисов"));
        // In the view the record goes from row 2 to the last row, 4, while its model row stays 3.
        model->setData(model->index(3, 0), QStringLiteral("Юрьев")); // the view re-sorts
        QCOMPARE(navigator_->currentRow(), 3);
        QCOMPARE(currentName(*view_), QStringLiteral("Юрьев"));
    }

    void shouldFollowKeysAndTheHostsMovesInTheView()
    {
        const auto model = people();
        view_->setModel(model.get());
        navigator_->setModel(model.get());
        navigator_->setSelectionModel(view_->selectionModel());
        view_->setFocus();
        // Two presses go from row 0 to row 2, and events are processed once after both, so the
        // navigator has to end on the latest row.
        QTest::keyClick(view_, Qt::Key_Down);
        QTest::keyClick(view_, Qt::Key_Down);
        QCoreApplication::processEvents();
        QCOMPARE(navigator_->currentRow(), 2);
        // Moves the current cell from code, without mouse or keys, and to column 1 so that the
        // next check can tell whether the navigator overwrote the column.
        view_->selectionModel()->setCurrentIndex(model->index(4, 1), QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        QCOMPARE(navigator_->currentRow(), 4);
        QCOMPARE(view_->currentIndex(), model->index(4, 1)); // the column stays the view's
    }

    void shouldRefuseASelectionOverAnotherModel()
    {
        const auto model = people();
        QStringListModel other(QStringList{"a", "b"});
        QItemSelectionModel selection(&other);
        navigator_->setModel(model.get());
        // Has to be set up before the call that warns; the test also fails if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("share no source model")));
        navigator_->setSelectionModel(&selection);
        QCOMPARE(navigator_->selectionModel(), nullptr);
        // Row 1 exists in both models, so a selection still tied by mistake would pull the
        // navigator off row 0.
        selection.setCurrentIndex(other.index(1, 0), QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        QCOMPARE(navigator_->currentRow(), 0);
        navigator_->setSelectionModel(nullptr);
        QCOMPARE(navigator_->selectionModel(), nullptr);
    }

    void shouldUntieTheSelection()
    {
        const auto model = people();
        view_->setModel(model.get());
        navigator_->setModel(model.get());
        navigator_->setSelectionModel(view_->selectionModel());
        // Both directions are tried after this: the click on row 3 leaves the navigator on 0, and
        // the navigator's jump to row 4 leaves the view on 3.
        navigator_->setSelectionModel(nullptr);
        clickRow(3);
        QCOMPARE(navigator_->currentRow(), 0);
        navigator_->toLast();
        QCOMPARE(view_->currentIndex().row(), 3);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the class
// definition.
QTEST_MAIN(ModelSelectionTest)
#include "ModelSelectionTest.moc"
