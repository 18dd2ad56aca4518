// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/GridTarget.h"
#include "host/AutomationObject.h"

#include <memory>

namespace kardovia {

// Any automation object as the export's grid: each write is a property put by name on the
// object, resolved when the write is made. A name the object lacks is 438; an error the
// object returns reaches the export as it came.
class AutomationGrid : public GridTarget {
  public:
    explicit AutomationGrid(std::shared_ptr<AutomationObject> object) : object_(std::move(object)) {}

    void setCols(Integer value) override;
    void setRows(Integer value) override;
    void setCol(Integer value) override;
    void setRow(Integer value) override;
    void setText(const std::u16string& value) override;

  private:
    void put(std::u16string_view name, Variant value);

    std::shared_ptr<AutomationObject> object_;
};

} // namespace kardovia
