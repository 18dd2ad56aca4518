/*
 * Counts the rows anew before each fetch, since one fetch may add many or none, and lets a
 * callback stop the loop.
 */
#include "models/RowFetch.h"

#include <QAbstractItemModel>

namespace kardovia {

bool fetchThrough(QAbstractItemModel& model, int row, const QModelIndex& parent,
                  const std::function<bool()>& whileFetching)
{
    while (model.rowCount(parent) <= row && model.canFetchMore(parent)) {
        model.fetchMore(parent);
        if (whileFetching && !whileFetching()) {
            return false;
        }
    }
    return true;
}

} // namespace kardovia
