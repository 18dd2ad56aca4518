#pragma once

#include <kardovia/GridTarget.h>
#include <kardovia/WidgetsExport.h>

#include <QPointer>
#include <QTableWidget>

#include <memory>

namespace kardovia {

// The export's grid on a QTableWidget. "Cols" and "Rows" set the column and row counts, "col"
// and "row" choose the current cell, "Text" writes the current cell. Grid rows and columns
// are the widget's own, so whatever the host put in row 0 (its column captions) stays unless
// it is written. A value the widget cannot take is refused with an error, as a grid would.
//
// The widget's own current cell follows the chosen one once per burst of writes, not at every
// write: moving it runs the selection model's signals and the view's updates, which would cost
// several times the cell writes themselves. It is brought up to date when control returns to
// the event loop, when applyCurrentCell() is called, and when the adapter goes.
class KARDOVIA_WIDGETS_EXPORT TableWidgetGridTarget : public GridTarget {
  public:
    explicit TableWidgetGridTarget(QTableWidget& table);
    ~TableWidgetGridTarget() override;
    TableWidgetGridTarget(const TableWidgetGridTarget&) = delete;
    TableWidgetGridTarget& operator=(const TableWidgetGridTarget&) = delete;

    void setCols(Integer value) override;
    void setRows(Integer value) override;
    void setCol(Integer value) override;
    void setRow(Integer value) override;
    void setText(const std::u16string& value) override;

    // The cell the writes chose last; a fresh adapter starts at the top-left cell.
    [[nodiscard]] int currentRow() const noexcept { return current_->row; }
    [[nodiscard]] int currentColumn() const noexcept { return current_->column; }
    // Moves the widget's current cell to the chosen one now.
    void applyCurrentCell();

    struct CurrentCell {
        int row = 0;
        int column = 0;
        bool pending = false;
    };

  private:
    [[nodiscard]] QTableWidget& table() const;
    void cellChosen();

    QPointer<QTableWidget> table_;
    // Shared with the update queued on the widget, which may run after the adapter is gone.
    std::shared_ptr<CurrentCell> current_ = std::make_shared<CurrentCell>();
};

} // namespace kardovia
