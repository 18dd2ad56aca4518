// readme-database [--once] [TABLE-FILE | postgresql://USER@HOST/DATABASE?table=TABLE]: the
// README's navigators over a database table. Without a URL, a new SQLite file in a temporary
// folder gets the records of TABLE-FILE (the example contact list where none is given) through
// importTableFile, and a ModelNavigator with SqlTableAdapter shows its table "contacts" through
// a QSqlTableModel; with a URL, a KeyedTableModel reads the PostgreSQL table a window of rows at
// a time. --once moves to the last record, prints what the bar shows and ends.
#include <kardovia/ChangeTrigger.h>
#include <kardovia/DatabaseError.h>
#include <kardovia/KeyedTableAdapter.h>
#include <kardovia/KeyedTableModel.h>
#include <kardovia/ModelNavigator.h>
#include <kardovia/PostgresUrl.h>
#include <kardovia/SqlTableAdapter.h>
#include <kardovia/TableFileTransfer.h>
#include <kardovia/Text.h>
#include <kardovia/Translations.h>

#include <QApplication>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

//! [import]
// The records of a table file into a new table of db, and the table back into another file.
bool importContacts(const QString& path, const QSqlDatabase& db, const QString& copy)
{
    const QStringList columns{QStringLiteral("ФИО"), QStringLiteral("Телефон"), QStringLiteral("Организация")};
    try {
        // A new table (or an empty one with these columns), all records in one transaction.
        if (!kardovia::importTableFile(path, db, QStringLiteral("contacts"), columns,
                                       [](int /*stored*/, int /*total*/) { return true; })) { // false stops it
            return false;                                                                     // leaving no change
        }
        kardovia::exportTableFile(db, QStringLiteral("contacts"), copy, columns);
        return true;
    } catch (const kardovia::DatabaseError& error) { // what the database refused: error.sqlError()
        std::fprintf(stderr, "%s\n", qPrintable(error.sqlError().text()));
    } catch (const kardovia::Error& error) { // the file's: error.number(), kardovia::userMessage(error)
        std::fprintf(stderr, "%s\n", kardovia::toUtf8(kardovia::userMessage(error)).c_str());
    }
    return false;
}
//! [import]

//! [sqlite]
// A navigator and a view over the table "contacts" of an SQLite file; "Сохранить" stores what changed.
kardovia::ModelNavigator* sqliteNavigator(QWidget* form, QLayout* layout, const QString& file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE")); // libqt6sql6-sqlite
    db.setDatabaseName(file);
    if (!db.open()) {
        return nullptr; // db.lastError().text() says why
    }
    auto* table = new QSqlTableModel(form, db);
    table->setTable(QStringLiteral("contacts"));
    table->setEditStrategy(QSqlTableModel::OnManualSubmit); // changes wait for submit()
    table->select();
    auto* navigator = new kardovia::ModelNavigator(form);
    navigator->setAdapter(new kardovia::SqlTableAdapter(table, nullptr, navigator));
    auto* view = new QTableView(form);
    view->setModel(table);
    navigator->setSelectionModel(view->selectionModel());
    auto* save = new QPushButton(QStringLiteral("Сохранить"), form);
    QObject::connect(save, &QPushButton::clicked, navigator, &kardovia::ModelNavigator::submit);
    layout->addWidget(navigator);
    layout->addWidget(view);
    layout->addWidget(save);
    return navigator;
}
//! [sqlite]

//! [postgres]
// A navigator over a PostgreSQL table of any size, named by a URL
// (postgresql://USER@HOST/DATABASE?table=TABLE); each change is stored as it is made.
kardovia::ModelNavigator* postgresNavigator(QWidget* form, QLayout* layout, const QString& text)
{
    QString why;
    const std::optional<kardovia::PostgresUrl> url = kardovia::parsePostgresUrl(text, why);
    if (!url) {
        return nullptr; // why says what is wrong with the URL, never repeating it
    }
    QSqlDatabase db = kardovia::addPostgresDatabase(*url, QStringLiteral("contacts")); // libqt6sql6-psql
    if (!db.open()) {
        return nullptr; // db.lastError().text() says why
    }
    auto* table = new kardovia::KeyedTableModel(form, db);
    if (!table->setTable(url->table)) { // a primary key of one column; lastError() without one
        return nullptr;
    }
    table->setCountInBackground(true); // the first rows show before the count is in
    table->select();
    auto* navigator = new kardovia::ModelNavigator(form);
    navigator->setAdapter(new kardovia::KeyedTableAdapter(table, navigator));
    auto* view = new QTableView(form);
    view->setModel(table);
    navigator->setSelectionModel(view->selectionModel());
    layout->addWidget(navigator);
    layout->addWidget(view);
    return navigator;
}
//! [postgres]

//! [live]
// Several desks on one table: the changes others store show in the navigator, its grid and its
// card as they are committed. PostgreSQL tells them through a trigger on the table, installed
// once by a user who may (its owner); changeTriggerSql() gives its SQL to run by hand.
void followOtherDesks(kardovia::ModelNavigator* navigator, const QSqlDatabase& db, const QString& table)
{
    QSqlError why;
    if (!kardovia::installChangeTrigger(db, table, &why)) {   // on SQLite nothing to install
        std::fprintf(stderr, "%s\n", qPrintable(why.text())); // F5 still reads the table anew
    }
    navigator->setLiveChanges(true); // false without the trigger, telling the user nothing
}
//! [live]

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kardovia::installTranslations();
    QStringList arguments = app.arguments().mid(1);
    const bool once = arguments.removeAll(QStringLiteral("--once")) > 0;
    const QString named = arguments.value(0);

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    kardovia::ModelNavigator* navigator = nullptr;
    QTemporaryDir folder;
    if (kardovia::looksLikePostgresUrl(named)) {
        navigator = postgresNavigator(&form, layout, named);
        if (navigator != nullptr) {
            const auto* table = qobject_cast<kardovia::KeyedTableModel*>(navigator->model());
            followOtherDesks(navigator, table->database(), table->tableName());
        }
    } else {
        const QString file = folder.filePath(QStringLiteral("contacts.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("import"));
            db.setDatabaseName(file);
            if (!db.open() || !importContacts(named.isEmpty() ? QStringLiteral(KARDOVIA_README_CONTACTS) : named, db,
                                              folder.filePath(QStringLiteral("copy.txt")))) {
                return 1;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("import"));
        navigator = sqliteNavigator(&form, layout, file);
        if (navigator != nullptr) {
            followOtherDesks(navigator, QSqlDatabase::database(), QStringLiteral("contacts"));
        }
    }
    if (navigator == nullptr) {
        std::fprintf(stderr, "readme-database: the table cannot be shown\n");
        return 1;
    }
    form.show();
    if (once) {
        navigator->toLast();
        const auto* label = navigator->findChild<QWidget*>(QStringLiteral("lblNum"));
        std::printf("%s\n", qPrintable(label->property("text").toString()));
        return 0;
    }
    return app.exec();
}
