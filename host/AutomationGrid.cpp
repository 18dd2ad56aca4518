/*
 * Sends every grid write through one private put(), which turns a failed InvokeResult back into a
 * thrown Error.
 */
#include "host/AutomationGrid_p.h"

namespace kardovia {

void AutomationGrid::setCols(Integer value)
{
    put(u"Cols", value);
}

void AutomationGrid::setRows(Integer value)
{
    put(u"Rows", value);
}

void AutomationGrid::setCol(Integer value)
{
    put(u"col", value);
}

void AutomationGrid::setRow(Integer value)
{
    put(u"row", value);
}

void AutomationGrid::setText(const std::u16string& value)
{
    put(u"Text", value);
}

void AutomationGrid::put(std::u16string_view name, Variant value)
{
    // The constructor accepts a null pointer, so the test has to come before the dereference
    // below.
    if (!object_) {
        throw Error(ErrorNumber::ObjectRequired);
    }
    InvokeResult result = putByName(*object_, name, std::move(value));
    if (!result.ok()) {
        throw Error(result.errorNumber, std::move(result.errorDescription));
    }
}

} // namespace kardovia
