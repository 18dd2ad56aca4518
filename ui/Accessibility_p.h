// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

namespace kardovia {

// Makes known to Qt what a screen reader is told of the control and its record label beyond
// their accessible names and descriptions: the control is named by its caption unless its
// host names it, and the label's text is its value. Installed once, however often called.
void installAccessibleInterfaces();

} // namespace kardovia
