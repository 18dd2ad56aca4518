#pragma once

#include <QString>

namespace kardovia::script {

// A function of the global object that replaces WeakMap and WeakSet before any script runs.
// The engine's own lose track of their keys: a key that has died stays in the table, and the
// next look-up reads freed memory, which ends the process. These keep each entry on its key,
// under a symbol no script can name, so that an entry lives exactly as long as its key.
[[nodiscard]] QString weakCollectionsSource();

} // namespace kardovia::script
