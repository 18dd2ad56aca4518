/*
 * Walks stacks of Qt proxy models to find where two meet and to carry an index between levels. An
 * index crosses from one stack to another by going down to the shared model, then up the other
 * side. Nothing is kept between calls, so each sees the proxies' current sources.
 */
#include "ui/ProxyChain_p.h"

#include <QAbstractProxyModel>
#include <QIdentityProxyModel>

#include <algorithm>

namespace kardovia {

std::vector<const QAbstractItemModel*> sourceChain(const QAbstractItemModel* model)
{
    std::vector<const QAbstractItemModel*> chain;
    // A model already listed ends the walk, so proxies that form a loop cannot keep it running
    // forever.
    while (model != nullptr && std::find(chain.begin(), chain.end(), model) == chain.end()) {
        chain.push_back(model);
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model);
        model = proxy != nullptr ? proxy->sourceModel() : nullptr;
    }
    return chain;
}

const QAbstractItemModel* commonSource(const QAbstractItemModel* upper, const QAbstractItemModel* other)
{
    const std::vector<const QAbstractItemModel*> others = sourceChain(other);
    // The order matters: for chains A, B, C and D, B, C this meets B before C.
    for (const QAbstractItemModel* model : sourceChain(upper)) {
        if (std::find(others.begin(), others.end(), model) != others.end()) {
            return model;
        }
    }
    return nullptr;
}

QModelIndex mapDownTo(QModelIndex index, const QAbstractItemModel* source)
{
    while (index.isValid() && index.model() != source) {
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model());
        if (proxy == nullptr) {
            return {};
        }
        index = proxy->mapToSource(index);
    }
    return index;
}

QModelIndex mapUpTo(const QModelIndex& index, const QAbstractItemModel* model)
{
    if (!index.isValid() || model == nullptr) {
        return {};
    }
    if (index.model() == model) {
        return index;
    }
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model);
    if (proxy == nullptr) {
        return {};
    }
    // Recurses down to the index's own model, then maps up one proxy at a time as the calls
    // return; an invalid result at one level passes straight up.
    const QModelIndex below = mapUpTo(index, proxy->sourceModel());
    return below.isValid() ? proxy->mapFromSource(below) : QModelIndex();
}

bool overSqlTable(const QAbstractItemModel* model)
{
    const std::vector<const QAbstractItemModel*> chain = sourceChain(model);
    // inherits() also matches subclasses, such as QSqlRelationalTableModel.
    return std::any_of(chain.begin(), chain.end(),
                       [](const QAbstractItemModel* link) { return link->inherits("QSqlTableModel"); });
}

bool reordersSourceRows(const QAbstractItemModel* model)
{
    const std::vector<const QAbstractItemModel*> chain = sourceChain(model);
    return std::any_of(chain.begin(), chain.end(), [](const QAbstractItemModel* link) {
        // QIdentityProxyModel is itself a QAbstractProxyModel, so it has to be excluded
        // explicitly.
        return qobject_cast<const QAbstractProxyModel*>(link) != nullptr &&
               qobject_cast<const QIdentityProxyModel*>(link) == nullptr;
    });
}

} // namespace kardovia
