// model-navigator [--once]: the navigation bar over a model of the program's own. A
// ModelNavigator and a QTableView share one selection model over a QStandardItemModel of
// cities, so the bar and the grid stand on one record whichever of them moves; rows the
// program adds or removes are rows the bar counts. At the start the program walks through that
// once and prints what each side shows; --once ends it there.
#include <kardovia/ModelNavigator.h>

#include <QApplication>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>
#include <utility>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool once = app.arguments().contains(QStringLiteral("--once"));

    QStandardItemModel cities(0, 2);
    cities.setHorizontalHeaderLabels({QStringLiteral("Город"), QStringLiteral("Население")});
    for (const auto& [name, people] : {std::pair{"Тверь", 424}, std::pair{"Омск", 1126}, std::pair{"Псков", 188}}) {
        auto* population = new QStandardItem;
        population->setData(people, Qt::EditRole); // a number: the entry dialog keeps it one
        cities.appendRow({new QStandardItem(QString::fromUtf8(name)), population});
    }

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* navigator = new kardovia::ModelNavigator(&form);
    navigator->setModel(&cities);
    auto* grid = new QTableView(&form);
    grid->setModel(&cities);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    navigator->setSelectionModel(grid->selectionModel()); // one current record, both ways
    layout->addWidget(navigator);
    layout->addWidget(grid);
    form.show();

    const auto report = [&](const char* what) {
        const int row = navigator->currentRow();
        std::cout << what << ": navigator at row " << row << ", grid row " << grid->currentIndex().row() << ", "
                  << cities.index(row, 0).data().toString().toStdString() << ", "
                  << navigator->findChild<QLabel*>(QStringLiteral("lblNum"))->text().toStdString() << '\n';
    };
    report("opened");
    navigator->toLast();
    report("navigator moved last");
    grid->setCurrentIndex(cities.index(1, 0)); // as a click on the second row does
    QCoreApplication::processEvents();         // the navigator takes the grid's row from the event loop
    report("grid row 1 chosen");
    cities.appendRow({new QStandardItem(QStringLiteral("Самара")), new QStandardItem(QStringLiteral("1136"))});
    navigator->toNext();
    navigator->toNext();
    report("a city appended, navigator moved next twice");
    cities.removeRow(0);
    report("the first city removed");

    if (once) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
