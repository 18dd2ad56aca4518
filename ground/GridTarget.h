#pragma once

#include <kardovia/CoreExport.h>
#include <kardovia/Integer.h>

#include <string>

namespace kardovia {

// The host grid as the export sees it: five properties it writes and never reads.
// Rows and columns are 0-based; Text writes the current cell chosen by col and row.
class KARDOVIA_CORE_EXPORT GridTarget {
  public:
    virtual ~GridTarget() = default;
    virtual void setCols(Integer value) = 0;               // "Cols"
    virtual void setRows(Integer value) = 0;               // "Rows"
    virtual void setCol(Integer value) = 0;                // "col"
    virtual void setRow(Integer value) = 0;                // "row"
    virtual void setText(const std::u16string& value) = 0; // "Text"
};

} // namespace kardovia
