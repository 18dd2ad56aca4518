/*
 * Follows sourceModel() from a view to a base model and keeps the proxies passed, in that order.
 * Mapping to the base walks the list forwards with mapToSource(), mapping back walks it in reverse
 * with mapFromSource().
 */
#include "sql/ProxyChain_p.h"

#include <QAbstractProxyModel>

namespace kardovia {

ProxyChain::ProxyChain(QAbstractItemModel* view, QAbstractItemModel* base) : view_(view), base_(base)
{
    QAbstractItemModel* model = view;
    while (model != nullptr && model != base) {
        auto* proxy = qobject_cast<QAbstractProxyModel*>(model);
        if (proxy == nullptr) {
            break;
        }
        proxies_.append(proxy);
        model = proxy->sourceModel();
    }
    // Without the null test, a null `base` would count as reached when the walk runs out of
    // models.
    reaches_ = model == base && base != nullptr;
}

QModelIndex ProxyChain::down(QModelIndex index) const
{
    for (QAbstractProxyModel* proxy : proxies_) {
        index = proxy->mapToSource(index);
    }
    return index;
}

int ProxyChain::toBase(int row, const QModelIndex& root) const
{
    if (!reaches_ || row < 0) {
        return -1;
    }
    const QModelIndex index = down(view_->index(row, 0, root));
    return index.isValid() ? index.row() : -1;
}

int ProxyChain::columnToBase(int column, const QModelIndex& root) const
{
    // Proxies map cells, not bare columns, so a row must exist; row 0 stands for them all.
    if (!reaches_ || proxies_.isEmpty() || view_->rowCount(root) == 0) {
        return column;
    }
    const QModelIndex index = down(view_->index(0, column, root));
    return index.isValid() ? index.column() : column;
}

int ProxyChain::fromBase(int row) const
{
    if (!reaches_ || row < 0 || row >= base_->rowCount()) {
        return -1;
    }
    // Through the first column the view shows: a view may hide some, the key's say.
    const int columns = base_->columnCount();
    for (int column = 0; column < columns; ++column) {
        QModelIndex index = base_->index(row, column);
        // Stops at the first proxy that hides the cell; the next column is then tried, and -1
        // follows once none is shown.
        for (auto proxy = proxies_.crbegin(); proxy != proxies_.crend() && index.isValid(); ++proxy) {
            index = (*proxy)->mapFromSource(index);
        }
        if (index.isValid()) {
            return index.row();
        }
    }
    return -1;
}

} // namespace kardovia
