#pragma once

/// \file
/// kardovia::GridTarget, the host grid that Kardo::OperationWithFlexGrid() exports into.

#include <kardovia/CoreExport.h>
#include <kardovia/Integer.h>

#include <string>

namespace kardovia {

/// The host grid as the export sees it: five properties it writes and never reads.
/// Rows and columns are 0-based; Text writes the current cell chosen by col and row.
///
/// A host implements it over its own grid (TableWidgetGridTarget does over a QTableWidget).
/// Whatever a setter throws ends the export and reaches the caller of
/// KardoInterface::OperationWithFlexGrid() unchanged.
class KARDOVIA_CORE_EXPORT GridTarget {
  public:
    virtual ~GridTarget() = default;
    /// "Cols": the number of columns. The export asks for one more than the table has fields:
    /// column 0 holds the mark "»" of the current record.
    virtual void setCols(Integer value) = 0;
    /// "Rows": the number of rows. The export asks for one more than the table has records:
    /// row 0 keeps the host's column captions.
    virtual void setRows(Integer value) = 0;
    /// "col": the column of the current cell.
    virtual void setCol(Integer value) = 0;
    /// "row": the row of the current cell.
    virtual void setRow(Integer value) = 0;
    /// "Text": the text of the current cell.
    virtual void setText(const std::u16string& value) = 0;
};

} // namespace kardovia
