#pragma once

// The table `items` (id, rank, note) the large-table model's tests read: what the model shows of
// a row and what the table holds, each as the text of its three cells.

#include "sql/KeyedTableModel.h"
#include "sql/KeyedTableModel_p.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <memory>

namespace kardovia::test {

// Every record's cells as text in `orderBy`'s order, read on `db`: what the model should show.
inline QList<QStringList> reference(const QSqlDatabase& db, const QString& orderBy, const QString& filter = {})
{
    QSqlQuery query(db);
    const QString where = filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter;
    if (!query.exec(QStringLiteral("SELECT id, rank, note FROM items") + where + QStringLiteral(" ORDER BY ") +
                    orderBy)) {
        qFatal("cannot read items: %s", qPrintable(query.lastError().text()));
    }
    QList<QStringList> rows;
    while (query.next()) {
        rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    }
    return rows;
}

// The cells the model shows of `row`, as text.
inline QStringList shown(const KeyedTableModel& model, int row)
{
    return {model.index(row, 0).data().toString(), model.index(row, 1).data().toString(),
            model.index(row, 2).data().toString()};
}

// How a model of the items reads them: windows of `windowSize` rows, `windowLimit` of them kept,
// a map of the places of every `step`-th row.
struct ItemsReading {
    int windowSize = 0;
    int windowLimit = 0;
    int step = 0;
    bool countInBackground = false;
};

// A model of the items read as `reading` says, in `sortColumn`'s `order` and under `filter`,
// selected; a failure ends the test program.
inline std::unique_ptr<KeyedTableModel> openItemsModel(const QSqlDatabase& db, const ItemsReading& reading,
                                                       int sortColumn, Qt::SortOrder order, const QString& filter = {})
{
    auto model = std::make_unique<KeyedTableModel>(nullptr, db);
    model->setWindowSize(reading.windowSize);
    model->setWindowLimit(reading.windowLimit);
    model->setCountInBackground(reading.countInBackground);
    if (!model->setTable(QStringLiteral("items"))) {
        qFatal("cannot open items: %s", qPrintable(model->lastError().text()));
    }
    KeyedTableModelPrivate::of(*model)->positions.setStep(reading.step);
    model->setSort(sortColumn, order);
    model->setFilter(filter);
    if (!model->select()) {
        qFatal("cannot select items: %s", qPrintable(model->lastError().text()));
    }
    return model;
}

} // namespace kardovia::test
