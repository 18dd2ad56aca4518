#pragma once

/// \file
/// kardovia::fetchThrough(), rows of a model that fetches on demand fetched as far as they are
/// needed.

#include <kardovia/ModelsExport.h>

#include <QModelIndex>

#include <functional>

class QAbstractItemModel;

namespace kardovia {

/// Fetches rows of `model` under `parent` with fetchMore() until row `row` exists or the model
/// can fetch no more. `whileFetching`, when given, is called after every fetch and stops the
/// fetching when it returns false (a user's Esc, say). Returns false when it was stopped so, true
/// otherwise, whether or not the row exists.
///
/// A model that keeps saying it can fetch more while it adds nothing (a filter over a large
/// source may add no row for many fetches in turn) is fetched from for as long as it says so.
KARDOVIA_MODELS_EXPORT bool fetchThrough(QAbstractItemModel& model, int row, const QModelIndex& parent = {},
                                         const std::function<bool()>& whileFetching = {});

} // namespace kardovia
