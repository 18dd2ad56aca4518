/*
 * Carries out grid writes on a QTableWidget while keeping the chosen cell apart from the widget's
 * current one. Choosing a column or row checks it against the present counts and records it; text
 * then goes to the recorded cell directly, without waiting for the widget to follow. The record is
 * shared with a queued call, and its pending flag lets the queued call, an explicit apply and the
 * destructor each do the move without repeating it.
 */
#include "ui/TableWidgetGridTarget.h"

#include "ground/Error.h"
#include "ui/QtText_p.h"

namespace kardovia {

namespace {

void moveCurrentCell(QTableWidget& table, TableWidgetGridTarget::CurrentCell& cell)
{
    if (!cell.pending) {
        return;
    }
    // Cleared before the move, because setCurrentCell() emits signals: a handler that chooses
    // another cell then queues a fresh update instead of being ignored.
    cell.pending = false;
    // A cell cut off by shrunken counts is skipped, and the widget's current cell is left alone.
    if (cell.row < table.rowCount() && cell.column < table.columnCount()) {
        table.setCurrentCell(cell.row, cell.column);
    }
}

} // namespace

TableWidgetGridTarget::TableWidgetGridTarget(QTableWidget& table) : table_(&table) {}

TableWidgetGridTarget::~TableWidgetGridTarget()
{
    applyCurrentCell();
}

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
    if (value < 0 || value >= table().columnCount()) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    current_->column = value;
    cellChosen();
}

void TableWidgetGridTarget::setRow(Integer value)
{
    if (value < 0 || value >= table().rowCount()) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    current_->row = value;
    cellChosen();
}

void TableWidgetGridTarget::setText(const std::u16string& value)
{
    QTableWidget& grid = table();
    const int row = current_->row;
    const int column = current_->column;
    // The counts may have shrunk below the current cell since it was chosen.
    if (row >= grid.rowCount() || column >= grid.columnCount()) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    if (QTableWidgetItem* item = grid.item(row, column); item != nullptr) {
        item->setText(toQString(value)); // the host's item keeps its look
    } else {
        // The widget takes ownership of the new item.
        grid.setItem(row, column, new QTableWidgetItem(toQString(value)));
    }
}

void TableWidgetGridTarget::applyCurrentCell()
{
    if (table_ != nullptr) {
        moveCurrentCell(*table_, *current_);
    }
}

QTableWidget& TableWidgetGridTarget::table() const
{
    if (table_ == nullptr) {
        throw Error(ErrorNumber::ObjectRequired);
    }
    return *table_;
}

void TableWidgetGridTarget::cellChosen()
{
    // The queued call reads the cell when it runs, not when it is queued, so later choices need no
    // call of their own: setRow(2) then setCol(3) queue one move, to row 2, column 3.
    if (current_->pending) {
        return;
    }
    current_->pending = true;
    // Queued on the widget: dropped with it if it goes first.
    QMetaObject::invokeMethod(
        table_.data(), [table = table_.data(), cell = current_] { moveCurrentCell(*table, *cell); },
        Qt::QueuedConnection);
}

} // namespace kardovia
