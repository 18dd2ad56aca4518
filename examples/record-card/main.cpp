// record-card [--once]: a record card beside a live grid. The bar, the card (two line edits
// through a QDataWidgetMapper) and the grid (a QTableView on RecordTableModel, its current row
// bound to the bar) show the same record of one table; whichever moves, the others follow, and
// an edit in the card or the grid is an edit of the table. At the start the program walks
// through that once and prints what each side shows; --once ends it there.
#include <kardovia/KardoWidget.h>
#include <kardovia/RecordTableModel.h>
#include <kardovia/Text.h>

#include <QApplication>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool once = app.arguments().contains(QStringLiteral("--once"));

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* bar = new kardovia::KardoWidget(&form);
    bar->initNew();
    layout->addWidget(bar);
    auto* panes = new QHBoxLayout;
    layout->addLayout(panes);
    auto* card = new QFormLayout;
    auto* name = new QLineEdit(&form);
    auto* city = new QLineEdit(&form);
    card->addRow(QStringLiteral("Имя"), name);
    card->addRow(QStringLiteral("Город"), city);
    panes->addLayout(card);
    auto* grid = new QTableView(&form);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    panes->addWidget(grid, 1);

    bar->NewDB(2);
    bar->AddEntries(u"Анна", u"Тверь");
    bar->AddEntries(u"Борис", u"Омск");
    bar->AddEntries(u"Вера", u"Псков");

    // The grid: the thread's table as a model; its current row and the bar's record are one.
    auto* model = new kardovia::RecordTableModel(&form);
    grid->setModel(model);
    kardovia::bindCursor(bar, grid->selectionModel());

    // The card: the current record's fields, written back to the table when a box is left.
    auto* mapper = new QDataWidgetMapper(&form);
    mapper->setModel(model);
    mapper->addMapping(name, 0);
    mapper->addMapping(city, 1);
    QObject::connect(bar, &kardovia::KardoWidget::ChangePosition, mapper,
                     [=] { mapper->setCurrentIndex(bar->CurrentPosition() - 1); });
    mapper->setCurrentIndex(bar->CurrentPosition() - 1);
    form.show();

    const auto report = [&](const char* what) {
        std::cout << what << ": bar at record " << bar->CurrentPosition() << ", grid row "
                  << grid->currentIndex().row() + 1 << ", card " << utf8(name->text()) << ", " << utf8(city->text())
                  << '\n';
    };
    report("after three records added");
    bar->MoveLast();
    report("bar moved last");
    grid->setCurrentIndex(model->index(1, 0)); // as a click on the second row does
    report("grid row 2 chosen");

    city->setText(QStringLiteral("Новосибирск")); // typed into the card
    mapper->submit();
    std::cout << "card edited: field 2 of record " << bar->CurrentPosition() << " is "
              << kardovia::toUtf8(kardovia::toText(bar->Fields(2))) << " in the table, "
              << utf8(model->index(1, 1).data().toString()) << " in the grid\n";

    model->setData(model->index(2, 0), QStringLiteral("Вероника")); // edited in the grid
    bar->MoveFirst();
    report("grid cell edited, bar moved first");
    bar->MoveNext();
    bar->MoveNext();
    std::cout << "bar moved next twice: field 1 of record " << bar->CurrentPosition() << " is "
              << kardovia::toUtf8(kardovia::toText(bar->Fields(1))) << ", card " << utf8(name->text()) << '\n';

    if (once) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
