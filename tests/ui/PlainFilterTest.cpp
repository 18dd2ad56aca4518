// Filter and sort from the model navigator over a plain model, which has neither of its own:
// through the navigator's proxy, the bar and a view tied by its selection model on the rows the
// filter keeps, the cursor on its record, nothing read anew (a model's own pending changes
// stay), the proxy taken away again when the filter is removed.
#include "ModelTestSupport.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kardovia;
using namespace kardovia::testing;

Q_DECLARE_METATYPE(QList<kardovia::FieldCondition>)

namespace {

using Comparison = FieldCondition::Comparison;

// City, region (none for Самара), population: a number, as the model's edit value.
std::unique_ptr<QStandardItemModel> cities()
{
    struct City {
        const char* name;
        const char* region;
        int people;
    };
    auto model = std::make_unique<QStandardItemModel>(0, 3);
    model->setHorizontalHeaderLabels({QStringLiteral("Город"), QStringLiteral("Область"), QStringLiteral("Население")});
    for (const City& city :
         {City{"Тверь", "Тверская", 424}, City{"Омск", "Омская", 1126}, City{"Ржев", "Тверская", 58},
          City{"Псков", "Псковская", 188}, City{"Торжок", "Тверская", 44}, City{"Самара", nullptr, 1136}}) {
        auto* region = new QStandardItem;
        if (city.region != nullptr) {
            region->setText(QString::fromUtf8(city.region));
        }
        auto* people = new QStandardItem;
        people->setData(city.people, Qt::EditRole);
        model->appendRow({new QStandardItem(QString::fromUtf8(city.name)), region, people});
    }
    return model;
}

} // namespace

class PlainFilterTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> form_;
    ModelNavigator* navigator_ = nullptr;
    QTableView* view_ = nullptr;
    MessageLog log_;

    // The names of the rows the navigator walks.
    [[nodiscard]] QStringList walked() const
    {
        QStringList names;
        const QAbstractItemModel* model = navigator_->model();
        for (int row = 0; row < model->rowCount(navigator_->rootIndex()); ++row) {
            names << model->index(row, 0, navigator_->rootIndex()).data().toString();
        }
        return names;
    }
    [[nodiscard]] QString current() const
    {
        return navigator_->model()->index(navigator_->currentRow(), 0, navigator_->rootIndex()).data().toString();
    }
    [[nodiscard]] QString label() const { return navigator_->findChild<QLabel*>(QStringLiteral("lblNum"))->text(); }
    [[nodiscard]] QString viewsName() const { return view_->currentIndex().siblingAtColumn(0).data().toString(); }
    void clickRow(int row)
    {
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {},
                          view_->visualRect(view_->model()->index(row, 0)).center());
        QCoreApplication::processEvents();
    }
    // The navigator and a view over `model`, on one selection.
    void show(QAbstractItemModel& navigated, QAbstractItemModel& viewed)
    {
        navigator_->setModel(&navigated);
        view_->setModel(&viewed);
        navigator_->setSelectionModel(view_->selectionModel());
    }

  private Q_SLOTS:
    void init()
    {
        log_ = MessageLog{};
        form_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form_.get());
        navigator_ = new ModelNavigator(form_.get());
        navigator_->setFitsForm(true);
        navigator_->setFindBoxVisible(true);
        view_ = new QTableView(form_.get());
        view_->setSelectionBehavior(QAbstractItemView::SelectRows);
        layout->addWidget(navigator_);
        layout->addWidget(view_);
        log_.attach(*navigator_);
        form_->resize(720, 420);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup() { form_.reset(); }

    // By the current field's value: the bar walks the rows kept, the view's current row follows
    // the navigator and takes it back, the label marks the filter; "Снять фильтр" brings every
    // row back with the cursor on its record.
    void shouldWalkTheRowsTheFilterKeeps()
    {
        const auto model = cities();
        show(*model, *model);
        auto* clear = navigator_->findChild<QToolButton*>(QStringLiteral("cmdClearFilter"));
        QVERIFY(clear != nullptr && !clear->isVisible());

        navigator_->setCurrentRow(2);
        navigator_->setCurrentField(1);
        QVERIFY(navigator_->filterByCurrentValue());
        QVERIFY(navigator_->isFiltered());
        QCOMPARE(navigator_->filterConditions(),
                 QList<FieldCondition>({{1, Comparison::Equal, QStringLiteral("Тверская")}}));
        QCOMPARE(walked(), QStringList({"Тверь", "Ржев", "Торжок"}));
        QCOMPARE(current(), QStringLiteral("Ржев"));
        QCOMPARE(label(), QStringLiteral("Запись № 2 из 3 (фильтр)"));
        QVERIFY(clear->isVisible());
        QCOMPARE(model->rowCount(), 6); // the model itself keeps every row
        QVERIFY(log_.messages.empty());

        navigator_->toLast();
        QCOMPARE(current(), QStringLiteral("Торжок"));
        QCOMPARE(view_->currentIndex().row(), 4); // the view's row of the same record
        auto* next = navigator_->findChild<QAbstractButton*>(QStringLiteral("cmdMove_3"));
        QVERIFY(next != nullptr && !next->isEnabled()); // the last of the rows kept

        clickRow(0); // Тверь passes: the bar goes there
        QCOMPARE(current(), QStringLiteral("Тверь"));
        QCOMPARE(label(), QStringLiteral("Запись № 1 из 3 (фильтр)"));
        clickRow(1); // Омск does not: the bar stays; its next move takes the view along again
        QCOMPARE(current(), QStringLiteral("Тверь"));
        navigator_->toNext();
        QCOMPARE(current(), QStringLiteral("Ржев"));
        QCOMPARE(viewsName(), QStringLiteral("Ржев"));

        navigator_->toLast();
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(!navigator_->isFiltered());
        QCOMPARE(navigator_->model(), model.get());
        QCOMPARE(navigator_->currentRow(), 4);
        QCOMPARE(current(), QStringLiteral("Торжок"));
        QCOMPARE(label(), QStringLiteral("Запись № 5 из 6"));
        QVERIFY(!clear->isVisible());
        navigator_->toNext();
        QCOMPARE(viewsName(), QStringLiteral("Самара"));
        QVERIFY(log_.messages.empty());
    }

    // Typed conditions over text, numbers and an empty cell.
    void shouldKeepTheRowsEveryConditionHolds_data()
    {
        QTest::addColumn<QList<FieldCondition>>("conditions");
        QTest::addColumn<QStringList>("expected");
        const QString tver = QStringLiteral("Тверская");
        QTest::newRow("equal") << QList<FieldCondition>{{1, Comparison::Equal, tver}}
                               << QStringList{"Тверь", "Ржев", "Торжок"};
        QTest::newRow("equal to nothing")
            << QList<FieldCondition>{{1, Comparison::Equal, QVariant()}} << QStringList{"Самара"};
        QTest::newRow("not equal, the empty cell left out")
            << QList<FieldCondition>{{1, Comparison::NotEqual, tver}} << QStringList{"Омск", "Псков"};
        QTest::newRow("not empty") << QList<FieldCondition>{{1, Comparison::NotEqual, QVariant()}}
                                   << QStringList{"Тверь", "Омск", "Ржев", "Псков", "Торжок"};
        QTest::newRow("less") << QList<FieldCondition>{{2, Comparison::Less, 100}} << QStringList{"Ржев", "Торжок"};
        QTest::newRow("at most") << QList<FieldCondition>{{2, Comparison::LessOrEqual, 188}}
                                 << QStringList{"Ржев", "Псков", "Торжок"};
        QTest::newRow("greater than a number typed as text")
            << QList<FieldCondition>{{2, Comparison::Greater, QStringLiteral("1000")}} << QStringList{"Омск", "Самара"};
        QTest::newRow("at least") << QList<FieldCondition>{{2, Comparison::GreaterOrEqual, 1126}}
                                  << QStringList{"Омск", "Самара"};
        QTest::newRow("contains, any case") << QList<FieldCondition>{{1, Comparison::Contains, QStringLiteral("ТВЕР")}}
                                            << QStringList{"Тверь", "Ржев", "Торжок"};
        QTest::newRow("two conditions") << QList<FieldCondition>{{1, Comparison::Equal, tver},
                                                                 {2, Comparison::Greater, 50}}
                                        << QStringList{"Тверь", "Ржев"};
        QTest::newRow("none passes") << QList<FieldCondition>{{0, Comparison::Contains, QStringLiteral("%")}}
                                     << QStringList{};
    }
    void shouldKeepTheRowsEveryConditionHolds()
    {
        QFETCH(QList<FieldCondition>, conditions);
        QFETCH(QStringList, expected);
        const auto model = cities();
        show(*model, *model);
        for (const FieldCondition& condition : conditions) {
            QVERIFY(navigator_->addFilterCondition(condition));
        }
        QCOMPARE(navigator_->filterConditions(), conditions);
        QCOMPARE(walked(), expected);
        QCOMPARE(navigator_->currentRow(), expected.isEmpty() ? -1 : 0);
        QCOMPARE(label(), expected.isEmpty() ? QStringLiteral("Нет записей (фильтр)")
                                             : QStringLiteral("Запись № 1 из %1 (фильтр)").arg(expected.size()));
        QVERIFY(navigator_->clearFilter());
        QCOMPARE(walked().size(), 6);
    }

    // A condition on a column the model lacks is refused and told, the filter as it was.
    void shouldRefuseAConditionOnAMissingColumn()
    {
        const auto model = cities();
        show(*model, *model);
        QVERIFY(navigator_->addFilterCondition({1, Comparison::Equal, QStringLiteral("Тверская")}));
        QVERIFY(!navigator_->addFilterCondition({7, Comparison::Equal, 1}));
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QCOMPARE(navigator_->filterConditions().size(), 1);
        QCOMPARE(walked(), QStringList({"Тверь", "Ржев", "Торжок"}));
        QVERIFY(!navigator_->sortByField(7));
        QCOMPARE(log_.messages.size(), std::size_t{2});
    }

    // A record edited while filtered, so that it passes no more, stays until the filter is set
    // anew; one added stays too, the cursor on it, and is in the model.
    void shouldKeepTheRecordsChangedWhileFiltered()
    {
        const auto model = cities();
        show(*model, *model);
        QVERIFY(navigator_->addFilterCondition({1, Comparison::Equal, QStringLiteral("Тверская")}));
        const bool edited =
            driveModal([&] { navigator_->editRecord(); },
                       [](QWidget& dialog) {
                           child<QLineEdit>(dialog, "txtField_1").setText(QStringLiteral("Новая"));
                           QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                       });
        QVERIFY(edited);
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Новая"));
        QCOMPARE(walked(), QStringList({"Тверь", "Ржев", "Торжок"}));
        QCOMPARE(current(), QStringLiteral("Тверь"));

        const bool added =
            driveModal([&] { navigator_->addRecord(); },
                       [](QWidget& dialog) {
                           child<QLineEdit>(dialog, "txtField_0").setText(QStringLiteral("Кимры"));
                           child<QLineEdit>(dialog, "txtField_1").setText(QStringLiteral("Московская"));
                           child<QLineEdit>(dialog, "txtField_2").setText(QStringLiteral("47"));
                           QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                       });
        QVERIFY(added);
        QCOMPARE(model->rowCount(), 7);
        QCOMPARE(model->index(6, 0).data().toString(), QStringLiteral("Кимры"));
        QCOMPARE(model->index(6, 2).data(Qt::EditRole), QVariant(47)); // a number, as the column's
        QCOMPARE(walked(), QStringList({"Тверь", "Ржев", "Торжок", "Кимры"}));
        QCOMPARE(current(), QStringLiteral("Кимры"));
        QCOMPARE(label(), QStringLiteral("Запись № 4 из 4 (фильтр)"));
        QCOMPARE(viewsName(), QStringLiteral("Кимры"));

        // Set anew, the filter chooses among them again.
        navigator_->toFirst();
        QVERIFY(navigator_->addFilterCondition({1, Comparison::Equal, QStringLiteral("Тверская")}));
        QCOMPARE(walked(), QStringList({"Ржев", "Торжок"}));
        QCOMPARE(current(), QStringLiteral("Ржев")); // Тверь passes no more: its neighbour
        QVERIFY(navigator_->clearFilter());
        QCOMPARE(navigator_->currentRow(), 2);
        QVERIFY(log_.messages.empty());
    }

    // The navigator over a host's sorting proxy, the view over the model under it: the filter
    // keeps the host's order, and the view's row is the record's in the model.
    void shouldFilterAHostsProxyChain()
    {
        const auto model = cities();
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(model.get());
        sorted.sort(0);
        show(sorted, *model);
        QVERIFY(navigator_->addFilterCondition({1, Comparison::Equal, QStringLiteral("Тверская")}));
        QCOMPARE(walked(), QStringList({"Ржев", "Тверь", "Торжок"}));
        navigator_->setCurrentRow(1);
        QCOMPARE(viewsName(), QStringLiteral("Тверь"));
        QCOMPARE(view_->currentIndex().row(), 0);
        clickRow(4); // Торжок
        QCOMPARE(current(), QStringLiteral("Торжок"));
        QVERIFY(navigator_->clearFilter());
        QCOMPARE(navigator_->model(), &sorted);
        QCOMPARE(current(), QStringLiteral("Торжок"));
        QCOMPARE(navigator_->currentRow(), 5);
    }

    // A model that sorts itself is sorted, its views with it, and stays filtered; one that
    // cannot is sorted through the proxy, which stays while it sorts; the cursor stays on its
    // record throughout.
    void shouldSortAPlainModel()
    {
        const auto model = cities();
        show(*model, *model);
        QVERIFY(navigator_->addFilterCondition({1, Comparison::Equal, QStringLiteral("Тверская")}));
        navigator_->setCurrentRow(1); // Ржев
        QVERIFY(navigator_->sortByField(0, Qt::DescendingOrder));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Торжок")); // the model sorted itself
        QCOMPARE(walked(), QStringList({"Торжок", "Тверь", "Ржев"}));
        QCOMPARE(current(), QStringLiteral("Ржев"));
        QVERIFY(navigator_->isFiltered());
        QVERIFY(navigator_->clearFilter());
        QCOMPARE(navigator_->model(), model.get());
        QCOMPARE(current(), QStringLiteral("Ржев"));

        RowsModel unsortable({{"Тверь", "424"}, {"Омск", "1126"}, {"Ржев", "58"}});
        show(unsortable, unsortable);
        navigator_->setCurrentRow(1);
        QVERIFY(navigator_->sortByField(0, Qt::AscendingOrder));
        QCOMPARE(walked(), QStringList({"Омск", "Ржев", "Тверь"}));
        QCOMPARE(current(), QStringLiteral("Омск"));
        QCOMPARE(navigator_->currentRow(), 0);
        QCOMPARE(unsortable.index(0, 0).data().toString(), QStringLiteral("Тверь")); // the model as it was
        QVERIFY(!navigator_->isFiltered());
        QVERIFY(navigator_->addFilterCondition({0, Comparison::NotEqual, QStringLiteral("Омск")}));
        QCOMPARE(walked(), QStringList({"Ржев", "Тверь"}));
        QVERIFY(navigator_->clearFilter());
        QCOMPARE(walked(), QStringList({"Омск", "Ржев", "Тверь"})); // still sorted
        QVERIFY(navigator_->sortByField(0, Qt::DescendingOrder));
        QCOMPARE(walked(), QStringList({"Тверь", "Ржев", "Омск"}));
        QCOMPARE(viewsName(), QStringLiteral("Ржев"));
        QVERIFY(log_.messages.empty());
    }

    // Another model given while filtered: the filter is gone with the old one.
    void shouldDropTheFilterWithTheModel()
    {
        const auto model = cities();
        show(*model, *model);
        QVERIFY(navigator_->addFilterCondition({1, Comparison::Equal, QStringLiteral("Тверская")}));
        const auto other = cities();
        show(*other, *other);
        QVERIFY(!navigator_->isFiltered());
        QCOMPARE(navigator_->model(), other.get());
        QCOMPARE(walked().size(), 6);
        QCOMPARE(label(), QStringLiteral("Запись № 1 из 6"));
        QVERIFY(!navigator_->findChild<QToolButton*>(QStringLiteral("cmdClearFilter"))->isVisible());
    }

    // A model's own pending changes (a QSqlTableModel edited through a view, under the default
    // adapter) are kept: the filter reads nothing anew.
    void shouldKeepAModelsPendingChanges()
    {
        const QString connection = QStringLiteral("plain-filter-pending");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE cities (id INTEGER PRIMARY KEY, name TEXT, region TEXT)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO cities VALUES (1, 'Тверь', 'Тверская'), (2, 'Омск', "
                                              "'Омская'), (3, 'Ржев', 'Тверская')")));
            QSqlTableModel table(nullptr, db);
            table.setTable(QStringLiteral("cities"));
            table.setEditStrategy(QSqlTableModel::OnManualSubmit);
            QVERIFY(table.select());
            QVERIFY(table.setData(table.index(2, 1), QStringLiteral("Ржев-2")));
            QVERIFY(table.isDirty());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot store this model's changes")));
            show(table, table);
            navigator_->setCurrentRow(2);
            navigator_->setCurrentField(2);
            QVERIFY(navigator_->filterByCurrentValue());
            QCOMPARE(walked(), QStringList({"1", "3"})); // the id column comes first
            QCOMPARE(navigator_->model()->index(1, 1).data().toString(), QStringLiteral("Ржев-2"));
            QCOMPARE(current(), QStringLiteral("3"));
            QVERIFY(table.isDirty());
            QVERIFY(navigator_->clearFilter());
            QVERIFY(table.isDirty());
            QCOMPARE(table.index(2, 1).data().toString(), QStringLiteral("Ржев-2"));
            QCOMPARE(current(), QStringLiteral("3"));
            QVERIFY(log_.messages.empty());
            navigator_->setModel(nullptr);
            view_->setModel(nullptr);
        }
        QSqlDatabase::removeDatabase(connection);
    }
};

QTEST_MAIN(PlainFilterTest)
#include "PlainFilterTest.moc"
