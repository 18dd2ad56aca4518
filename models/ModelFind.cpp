/*
 * Searches a model's rows for a text, and holds ModelAdapter methods that refuse a filter, sort
 * the model or find a row in it. findInModel() takes one of three paths: backward cell by cell,
 * forward through the model's match(), or forward cell by cell when Ё counts as Е. The forward
 * paths share a loop that searches the rows present before it fetches more, so a match ends the
 * fetching early.
 */
#include "models/ModelFind.h"

#include "models/ModelAdapter.h"
#include "models/RowFetch.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <limits>

namespace kardovia {

namespace {

// The first row from `first` up to the rows fetched now that matches in one of `columns`, by the
// model's match(); -1 for none.
int matchForward(const QAbstractItemModel& model, const QModelIndex& parent, int first, int firstColumn, int lastColumn,
                 const QString& text)
{
    int found = -1;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const QModelIndex start = model.index(first, column, parent);
        if (!start.isValid()) {
            continue;
        }
        const QModelIndexList hits = model.match(start, Qt::DisplayRole, text, 1, Qt::MatchContains);
        // A column gives at most its first hit and the lowest row wins: from row 5, hits at 9 in
        // column 0 and at 7 in column 1 give 7. A hit above `first` is dropped, in case a model's
        // own match() wraps round.
        if (!hits.isEmpty() && hits.first().row() >= first && (found < 0 || hits.first().row() < found)) {
            found = hits.first().row();
        }
    }
    return found;
}

// `folded` must already be folded with the same `yoAsYe`, since just the cell is folded here.
bool rowMatches(const QAbstractItemModel& model, const QModelIndex& parent, int row, int firstColumn, int lastColumn,
                const QString& folded, bool yoAsYe)
{
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const QString shown = model.index(row, column, parent).data(Qt::DisplayRole).toString();
        if (foldedForFind(shown, yoAsYe).contains(folded)) {
            return true;
        }
    }
    return false;
}

} // namespace

QString foldedForFind(const QString& text, bool yoAsYe)
{
    QString folded = text.toLower();
    if (yoAsYe) {
        folded.replace(QChar(0x0451), QChar(0x0435)); // ё to е, once Ё is lower case
    }
    return folded;
}

int findInModel(QAbstractItemModel& model, const QModelIndex& parent, int from, const FindRequest& request)
{
    const int columns = model.columnCount(parent);
    if (request.text.isEmpty() || columns <= 0 || request.column >= columns) {
        return -1;
    }
    const int firstColumn = request.column < 0 ? 0 : request.column;
    const int lastColumn = request.column < 0 ? columns - 1 : request.column;
    const QString folded = foldedForFind(request.text, request.yoAsYe);

    if (request.backward) {
        // Rows not yet fetched may hold the nearest match, so they come first: with `from` 10 and
        // 4 rows growing to 8, the search starts at row 7.
        if (from >= model.rowCount(parent)) {
            fetchThrough(model, std::numeric_limits<int>::max(), parent);
        }
        for (int row = std::min(from, model.rowCount(parent)) - 1; row >= 0; --row) {
            if (rowMatches(model, parent, row, firstColumn, lastColumn, folded, request.yoAsYe)) {
                return row;
            }
        }
        return -1;
    }

    int first = std::max(from + 1, 0);
    for (;;) {
        const int rows = model.rowCount(parent);
        if (first < rows) {
            // match() does not take Ё for Е, so with that folding the cells are compared here
            // instead.
            if (!request.yoAsYe) {
                if (const int found = matchForward(model, parent, first, firstColumn, lastColumn, request.text);
                    found >= 0) {
                    return found;
                }
            } else {
                for (int row = first; row < rows; ++row) {
                    if (rowMatches(model, parent, row, firstColumn, lastColumn, folded, true)) {
                        return row;
                    }
                }
            }
            // The next round searches just the new rows. A start beyond the rows present stays as
            // it is until fetching reaches it.
            first = rows;
        }
        if (!model.canFetchMore(parent)) {
            return -1;
        }
        model.fetchMore(parent);
        if (model.rowCount(parent) == rows && !model.canFetchMore(parent)) {
            return -1;
        }
    }
}

bool ModelAdapter::setRowFilter(const QList<FieldCondition>& conditions, ModelFailure& failure)
{
    Q_UNUSED(conditions);
    failure.kind = ModelFailure::Kind::Rejected;
    return false;
}

bool ModelAdapter::sortRows(int column, Qt::SortOrder order, ModelFailure& failure)
{
    // A column outside the model is refused before sort(), where -1 would put a sort proxy back in
    // its source's order.
    if (model() == nullptr || column < 0 || column >= model()->columnCount(rootIndex())) {
        failure.kind = ModelFailure::Kind::Rejected;
        return false;
    }
    model()->sort(column, order);
    return true;
}

int ModelAdapter::findRow(int from, const FindRequest& request)
{
    return model() != nullptr ? findInModel(*model(), rootIndex(), from, request) : -1;
}

} // namespace kardovia
