#include "models/ProxyMapper.h"

#include <QAbstractProxyModel>
#include <QIdentityProxyModel>

#include <algorithm>

namespace kardovia {

namespace {

// `source`'s row in `proxy`: its own cell where the proxy shows the column, else the row's cell
// in the first column the proxy shows; invalid when the proxy leaves the row out.
QModelIndex rowUp(const QAbstractProxyModel& proxy, const QModelIndex& source)
{
    if (QModelIndex shown = proxy.mapFromSource(source); shown.isValid()) {
        return shown;
    }
    const int columns = source.model()->columnCount(source.parent());
    for (int column = 0; column < columns; ++column) {
        if (column == source.column()) {
            continue;
        }
        if (QModelIndex shown = proxy.mapFromSource(source.siblingAtColumn(column)); shown.isValid()) {
            return shown;
        }
    }
    return {};
}

} // namespace

ProxyMapper::ProxyMapper(const QAbstractItemModel* first, const QAbstractItemModel* second)
{
    std::vector<const QAbstractItemModel*> firsts = sourceChain(first);
    std::vector<const QAbstractItemModel*> seconds = sourceChain(second);
    for (auto link = firsts.begin(); link != firsts.end(); ++link) {
        const auto met = std::find(seconds.begin(), seconds.end(), *link);
        if (met != seconds.end()) {
            common_ = *link;
            first_.assign(firsts.begin(), link + 1);
            second_.assign(seconds.begin(), met + 1);
            break;
        }
    }
}

std::vector<const QAbstractItemModel*> ProxyMapper::sourceChain(const QAbstractItemModel* model)
{
    std::vector<const QAbstractItemModel*> chain;
    while (model != nullptr && std::find(chain.begin(), chain.end(), model) == chain.end()) {
        chain.push_back(model);
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model);
        model = proxy != nullptr ? proxy->sourceModel() : nullptr;
    }
    return chain;
}

bool ProxyMapper::reordersRows(const QAbstractItemModel* model)
{
    const std::vector<const QAbstractItemModel*> chain = sourceChain(model);
    return std::any_of(chain.begin(), chain.end(), [](const QAbstractItemModel* link) {
        return qobject_cast<const QAbstractProxyModel*>(link) != nullptr &&
               qobject_cast<const QIdentityProxyModel*>(link) == nullptr;
    });
}

QModelIndex ProxyMapper::mapFirstToSecond(const QModelIndex& index) const
{
    return map(index, first_, second_);
}

QModelIndex ProxyMapper::mapSecondToFirst(const QModelIndex& index) const
{
    return map(index, second_, first_);
}

// Down `from` from the index's model to the common source, each proxy giving its source's cell,
// then up `to` from the common source, each proxy showing the row.
QModelIndex ProxyMapper::map(QModelIndex index, const std::vector<const QAbstractItemModel*>& from,
                             const std::vector<const QAbstractItemModel*>& to)
{
    if (!index.isValid()) {
        return {};
    }
    auto link = std::find(from.begin(), from.end(), index.model());
    if (link == from.end()) {
        return {};
    }
    for (; link + 1 != from.end() && index.isValid(); ++link) {
        index = static_cast<const QAbstractProxyModel*>(*link)->mapToSource(index);
    }
    for (auto up = to.rbegin() + 1; up < to.rend() && index.isValid(); ++up) {
        index = rowUp(*static_cast<const QAbstractProxyModel*>(*up), index);
    }
    return index;
}

} // namespace kardovia
