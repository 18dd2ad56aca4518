#pragma once

/// \file
/// kardovia::FindRequest, what a navigator looks for in a model's rows, and the search of a
/// plain model's rows for it.

#include <kardovia/ModelsExport.h>

#include <QModelIndex>
#include <QString>

class QAbstractItemModel;

namespace kardovia {

/// What a find looks for: a text contained in a cell, case-insensitively (Russian and English
/// alike), in one column or in every one.
struct KARDOVIA_MODELS_EXPORT FindRequest {
    /// The text looked for; an empty text matches nothing.
    QString text;
    /// The column looked in; -1 for every column.
    int column = -1;
    /// Whether the rows are searched upwards, from the row before the starting one.
    bool backward = false;
    /// Whether Ё and ё are taken for Е and е, in the text and in the cells alike.
    bool yoAsYe = false;
};

/// `text` as a find compares it: lower case, and with ё as е when `yoAsYe`.
[[nodiscard]] KARDOVIA_MODELS_EXPORT QString foldedForFind(const QString& text, bool yoAsYe);

/// The first row of `model` under `parent` past `from` (after it, or before it when searching
/// backward) whose shown value (Qt::DisplayRole) contains the request's text; -1 when there is
/// none. A forward search fetches from a model that fetches on demand only until a row matches;
/// a backward one from past the last row (`from` at or beyond the rows there are) fetches to
/// the end first. Forward without Ё folding, each column is searched with the model's own
/// match(), so that a model that knows a quicker way to match is asked for it.
[[nodiscard]] KARDOVIA_MODELS_EXPORT int findInModel(QAbstractItemModel& model, const QModelIndex& parent, int from,
                                                     const FindRequest& request);

} // namespace kardovia
