// A host of a QSqlTableModel over SQLite: two records added and stored in one go through the
// adapter, then a duplicate refused by the database and told by its native code.
#include <kardovia/SqlTableAdapter.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // An in-memory database belongs to this one connection, so the query and the model below must
    // both use it to see the table.
    database.setDatabaseName(QStringLiteral(":memory:"));
    if (!database.open()) {
        std::cout << "no database\n";
        return 1;
    }
    // Comes before setTable, which reads the columns from the database. SQLite numbers a row whose
    // INTEGER PRIMARY KEY is NULL, so the empty QVariant given as id becomes 1, then 2.
    QSqlQuery(database).exec(QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, phone TEXT UNIQUE)"));
    QSqlTableModel table(nullptr, database);
    table.setTable(QStringLiteral("contacts"));
    // Keeps inserted rows in the model until submitAll, so both records go to the database
    // together.
    table.setEditStrategy(QSqlTableModel::OnManualSubmit);
    table.select();

    kardovia::SqlTableAdapter adapter(&table);
    kardovia::ModelFailure failure;
    (void)adapter.insertRecord(0, {QVariant(), QStringLiteral("555-01")}, failure);
    (void)adapter.insertRecord(1, {QVariant(), QStringLiteral("555-02")}, failure);
    const bool stored = adapter.submitAll(failure);
    // Taken before the third insert, so the pending duplicate is not counted.
    const int records = table.rowCount();
    (void)adapter.insertRecord(2, {QVariant(), QStringLiteral("555-01")}, failure);
    // The order matters: submitAll runs first and reports into failure, whose kind is read only
    // once the submit has failed.
    const bool refused = !adapter.submitAll(failure) && failure.kind == kardovia::ModelFailure::Kind::Constraint;
    std::cout << (stored ? "stored " : "not stored ") << records << " records, last key "
              << adapter.lastInsertedKey().toLongLong() << ", "
              << (refused ? "a duplicate refused on " : "a duplicate not refused on ")
              << failure.field.toStdString() << " (" << failure.nativeCode.toStdString() << ")\n";
}
