#pragma once

/// \file
/// kardovia::TableWidgetGridTarget, the export's grid on a QTableWidget.

#include <kardovia/GridTarget.h>
#include <kardovia/WidgetsExport.h>

#include <QPointer>
#include <QTableWidget>

#include <memory>

namespace kardovia {

/// The export's grid on a QTableWidget. "Cols" and "Rows" set the column and row counts, "col"
/// and "row" choose the current cell, "Text" writes the current cell. Grid rows and columns
/// are the widget's own, so whatever the host put in row 0 (its column captions) stays unless
/// it is written. A value the widget cannot take is refused with an error, as a grid would.
///
/// The widget's own current cell follows the chosen one once per burst of writes, not at every
/// write: moving it runs the selection model's signals and the view's updates, which would cost
/// several times the cell writes themselves. It is brought up to date when control returns to
/// the event loop, when applyCurrentCell() is called, and when the adapter goes.
///
/// Every write raises 424 (ErrorNumber::ObjectRequired) once the widget has been deleted.
class KARDOVIA_WIDGETS_EXPORT TableWidgetGridTarget : public GridTarget {
  public:
    /// An adapter writing into `table`; the widget may go first, the adapter notices.
    explicit TableWidgetGridTarget(QTableWidget& table);
    /// Moves the widget's current cell to the chosen one, if the widget is still there.
    ~TableWidgetGridTarget() override;
    TableWidgetGridTarget(const TableWidgetGridTarget&) = delete;
    TableWidgetGridTarget& operator=(const TableWidgetGridTarget&) = delete;

    /// Sets the widget's column count.
    /// \throws Error 5 (ErrorNumber::InvalidProcedureCall) for a negative count.
    void setCols(Integer value) override;
    /// Sets the widget's row count.
    /// \throws Error 5 (ErrorNumber::InvalidProcedureCall) for a negative count.
    void setRows(Integer value) override;
    /// Chooses the column of the current cell.
    /// \throws Error 9 (ErrorNumber::SubscriptOutOfRange) for a column the widget lacks.
    void setCol(Integer value) override;
    /// Chooses the row of the current cell.
    /// \throws Error 9 (ErrorNumber::SubscriptOutOfRange) for a row the widget lacks.
    void setRow(Integer value) override;
    /// Writes the current cell's text; an item the host put there keeps its look.
    /// \throws Error 9 (ErrorNumber::SubscriptOutOfRange) when the counts have shrunk below the
    ///         current cell since it was chosen.
    void setText(const std::u16string& value) override;

    /// The row of the cell the writes chose last; a fresh adapter starts at the top-left cell.
    [[nodiscard]] int currentRow() const noexcept { return current_->row; }
    /// The column of the cell the writes chose last.
    [[nodiscard]] int currentColumn() const noexcept { return current_->column; }
    /// Moves the widget's current cell to the chosen one now.
    void applyCurrentCell();

    /// The chosen cell, kept apart from the adapter for the update it queues on the widget.
    struct CurrentCell {
        int row = 0;          ///< the chosen row
        int column = 0;       ///< the chosen column
        bool pending = false; ///< the widget's current cell has yet to follow
    };

  private:
    [[nodiscard]] QTableWidget& table() const;
    void cellChosen();

    QPointer<QTableWidget> table_;
    // Shared with the update queued on the widget, which may run after the adapter is gone.
    std::shared_ptr<CurrentCell> current_ = std::make_shared<CurrentCell>();
};

} // namespace kardovia
