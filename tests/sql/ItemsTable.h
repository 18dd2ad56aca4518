#pragma once

// The table `items` (id, rank, note) the large-table model's tests read: what the model shows of
// a row and what the table holds, each as the text of its three cells.

#include "sql/KeyedTableModel.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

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

} // namespace kardovia::test
