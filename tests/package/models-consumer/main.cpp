// A program of Qt Core alone: the default adapter over a plain list model adds a record, which
// is stored at once, and refuses one out of the model's range.
#include <kardovia/ModelAdapter.h>

#include <QCoreApplication>
#include <QStringListModel>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringListModel cities({QStringLiteral("Тверь"), QStringLiteral("Омск")});
    kardovia::ModelAdapter adapter(&cities);
    kardovia::ModelFailure failure;
    const int added = adapter.insertRecord(2, {QStringLiteral("Псков")}, failure);
    const bool stored = adapter.rowState(added) == kardovia::ModelAdapter::RowState::Stored;
    std::cout << "added at row " << added << (stored ? ", stored" : ", not stored") << ", rows " << cities.rowCount()
              << ", last " << cities.index(2).data().toString().toStdString() << '\n';
}
