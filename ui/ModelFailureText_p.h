// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "models/ModelAdapter.h"

#include <QString>

namespace kardovia {

// What a model navigator tells the user of `failure`, in the user's language, one line each:
// what did not happen, naming the record (its row counted from 1); why, naming the field or the
// constraint where the failure names one (or `reason` in its place, when given); and the
// driver's own detail, when there is one.
[[nodiscard]] QString failureMessage(const ModelFailure& failure, const QString& reason = {});

} // namespace kardovia
