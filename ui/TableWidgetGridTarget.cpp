#include "ui/TableWidgetGridTarget.h"

#include "store/Error.h"
#include "ui/QtSite.h"

namespace kardovia {

TableWidgetGridTarget::TableWidgetGridTarget(QTableWidget& table) : table_(&table) {}

void TableWidgetGridTarget::setCols(Integer value)
{
    if (value < 0) {
        throw Error(ErrorNumber::InvalidProcedureCall);
    }
    table().setColumnCount(value);
}

void TableWidgetGridTarget::setRows(Integer value)
{
    if (value < 0) {
        throw Error(ErrorNumber::InvalidProcedureCall);
    }
    table().setRowCount(value);
}

void TableWidgetGridTarget::setCol(Integer value)
{
    QTableWidget& grid = table();
    if (value < 0 || value >= grid.columnCount()) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    column_ = value;
    grid.setCurrentCell(row_, column_);
}

void TableWidgetGridTarget::setRow(Integer value)
{
    QTableWidget& grid = table();
    if (value < 0 || value >= grid.rowCount()) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    row_ = value;
    grid.setCurrentCell(row_, column_);
}

void TableWidgetGridTarget::setText(const std::u16string& value)
{
    QTableWidget& grid = table();
    // The counts may have shrunk below the current cell since it was chosen.
    if (row_ >= grid.rowCount() || column_ >= grid.columnCount()) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    if (QTableWidgetItem* item = grid.item(row_, column_); item != nullptr) {
        item->setText(toQString(value)); // the host's item keeps its look
    } else {
        grid.setItem(row_, column_, new QTableWidgetItem(toQString(value)));
    }
}

QTableWidget& TableWidgetGridTarget::table() const
{
    if (table_ == nullptr) {
        throw Error(ErrorNumber::ObjectRequired);
    }
    return *table_;
}

} // namespace kardovia
