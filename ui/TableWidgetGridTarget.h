#pragma once

#include "export/GridTarget.h"

#include <QPointer>
#include <QTableWidget>

namespace kardovia {

// The export's grid on a QTableWidget. "Cols" and "Rows" set the column and row counts, "col"
// and "row" choose the current cell, "Text" writes the current cell. Grid rows and columns
// are the widget's own, so whatever the host put in row 0 (its column captions) stays unless
// it is written. A value the widget cannot take is refused with an error, as a grid would.
class TableWidgetGridTarget : public GridTarget {
  public:
    explicit TableWidgetGridTarget(QTableWidget& table);

    void setCols(Integer value) override;
    void setRows(Integer value) override;
    void setCol(Integer value) override;
    void setRow(Integer value) override;
    void setText(const std::u16string& value) override;

  private:
    [[nodiscard]] QTableWidget& table() const;

    QPointer<QTableWidget> table_;
    // The current cell as the grid was last told; a fresh grid starts at its top-left cell.
    int row_ = 0;
    int column_ = 0;
};

} // namespace kardovia
