// sql-navigator [--once]: the navigation bar over a table of an SQLite database. A
// ModelNavigator with the Sql component's SqlTableAdapter and a QTableView share one selection
// model over a QSqlTableModel whose changes wait (OnManualSubmit): an edit is shown at once and
// stored by submit(), in one transaction, or dropped by revert(). The database is a new file
// in a temporary folder of the program's own, removed at the end. At the start the program
// walks through that once and prints what the bar, the grid and the file hold; --once ends it
// there.
#include <kardovia/ModelNavigator.h>
#include <kardovia/SqlTableAdapter.h>

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>
#include <memory>

namespace {

// What the file holds for a city, read past the model.
std::string stored(const QString& city)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT population FROM cities WHERE name = ?"));
    query.addBindValue(city);
    return query.exec() && query.next() ? query.value(0).toString().toStdString() : "nothing";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool once = app.arguments().contains(QStringLiteral("--once"));

    QTemporaryDir folder;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(folder.filePath(QStringLiteral("cities.sqlite")));
    if (!folder.isValid() || !db.open()) {
        std::cerr << "no database: " << db.lastError().text().toStdString() << '\n';
        return 1;
    }
    QSqlQuery setup;
    setup.exec(QStringLiteral("CREATE TABLE cities (id INTEGER PRIMARY KEY, name TEXT NOT NULL, population INTEGER)"));
    setup.exec(QStringLiteral("INSERT INTO cities (name, population) VALUES ('Тверь', 424), ('Омск', 1126), "
                              "('Псков', 188)"));

    // The model outlives the form, whose navigator and grid show it.
    auto table = std::make_unique<QSqlTableModel>(nullptr, db);
    table->setTable(QStringLiteral("cities"));
    table->setEditStrategy(QSqlTableModel::OnManualSubmit);
    table->select();
    table->setHeaderData(1, Qt::Horizontal, QStringLiteral("Город")); // the entry dialog's labels
    table->setHeaderData(2, Qt::Horizontal, QStringLiteral("Население"));

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* navigator = new kardovia::ModelNavigator(&form);
    auto* adapter = new kardovia::SqlTableAdapter(table.get());
    adapter->setParent(navigator);
    navigator->setAdapter(adapter);
    auto* grid = new QTableView(&form);
    grid->setModel(table.get());
    navigator->setSelectionModel(grid->selectionModel()); // one current record, both ways
    layout->addWidget(navigator);
    layout->addWidget(grid);
    form.show();

    const auto report = [&](const char* what) {
        const int row = navigator->currentRow();
        std::cout << what << ": navigator at row " << row << ", grid row " << grid->currentIndex().row() << ", "
                  << table->index(row, 1).data().toString().toStdString() << " "
                  << table->index(row, 2).data().toString().toStdString() << " shown, "
                  << stored(table->index(row, 1).data().toString()) << " stored"
                  << (navigator->isDirty() ? ", changes waiting" : "") << '\n';
    };
    report("opened");
    navigator->toLast();
    report("navigator moved last");
    table->setData(table->index(2, 2), 190); // as an edit in the grid
    report("population edited");
    navigator->revert();
    report("reverted");
    table->setData(table->index(2, 2), 191);
    grid->setCurrentIndex(table->index(1, 0)); // as a click on the second row does
    QCoreApplication::processEvents();         // the navigator takes the grid's row from the event loop
    report("edited again, grid row 1 chosen");
    if (!navigator->submit()) {
        return 1;
    }
    report("submitted"); // the model read its rows again; the bar stays on the same record
    navigator->toLast();
    report("submitted, navigator moved last");

    if (once) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
