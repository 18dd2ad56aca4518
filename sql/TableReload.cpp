#include "sql/TableReload_p.h"

#include "models/RowFetch.h"

#include <QSqlRecord>
#include <QSqlTableModel>

namespace kardovia {

namespace {

// The model's ORDER BY clause, which it keeps to itself and its subclasses, and so does its
// sort column: the clause, written by the model, tells the column again.
struct OrderByAccess : QSqlTableModel {
    static QString orderBy(const QSqlTableModel& table) { return (table.*(&OrderByAccess::orderByClause))(); }
};

// The roles a header is given a value in.
constexpr int headerRoles[] = {
    Qt::DisplayRole,    Qt::DecorationRole, Qt::EditRole,          Qt::ToolTipRole,    Qt::StatusTipRole,
    Qt::WhatsThisRole,  Qt::FontRole,       Qt::TextAlignmentRole, Qt::BackgroundRole, Qt::ForegroundRole,
    Qt::CheckStateRole, Qt::SizeHintRole,   Qt::UserRole,
};

void restoreSort(QSqlTableModel& table, const QString& orderBy)
{
    if (orderBy.isEmpty()) {
        return;
    }
    const int columns = table.record().count();
    for (int column = 0; column < columns; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            table.setSort(column, order);
            if (OrderByAccess::orderBy(table) == orderBy) {
                return;
            }
        }
    }
    table.setSort(-1, Qt::AscendingOrder);
}

} // namespace

TableLook lookOf(const QSqlTableModel& table)
{
    TableLook look;
    look.filter = table.filter();
    look.orderBy = OrderByAccess::orderBy(table);
    look.fetchedRows = table.rowCount();
    const QSqlRecord fields = table.record();
    const int columns = table.columnCount();
    for (int column = 0; column < columns; ++column) {
        QHash<int, QVariant> header;
        for (int role : headerRoles) {
            const QVariant value = table.headerData(column, Qt::Horizontal, role);
            // A header shows its field's name unless it was given another.
            if (value.isValid() && !(role == Qt::DisplayRole && value == QVariant(fields.fieldName(column)))) {
                header.insert(role, value);
            }
        }
        look.headers.append(header);
    }
    return look;
}

bool setTableAnew(QSqlTableModel& table, const TableLook& look)
{
    // setTable() clears the filter, the sort and the headers with the rest.
    table.setTable(table.tableName());
    table.setFilter(look.filter);
    restoreSort(table, look.orderBy);
    if (!table.select()) {
        return false;
    }
    fetchThrough(table, look.fetchedRows - 1);
    for (qsizetype column = 0; column < look.headers.size(); ++column) {
        const QHash<int, QVariant>& header = look.headers[column];
        for (auto value = header.begin(); value != header.end(); ++value) {
            table.setHeaderData(int(column), Qt::Horizontal, value.value(), value.key());
        }
    }
    return true;
}

} // namespace kardovia
