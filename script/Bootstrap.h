#pragma once

#include <QString>

namespace kardovia::script {

// The script-side half of the host: a function of (native host, argument strings, global
// object) that
// installs `host` and `print` and returns the helpers the native side calls back.
[[nodiscard]] QString bootstrapSource();

} // namespace kardovia::script
