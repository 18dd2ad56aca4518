// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QModelIndex>

#include <vector>

class QAbstractItemModel;

namespace kardovia {

// A model and the models below it: each QAbstractProxyModel's source in turn, down to a model
// that is no proxy. Views and navigators over different proxies of one source meet in the
// first model their chains share.

// `model`, its source, its source's source and so on, `model` first; empty for null.
[[nodiscard]] std::vector<const QAbstractItemModel*> sourceChain(const QAbstractItemModel* model);

// The model of `upper`'s chain nearest to `upper` that `other`'s chain holds too; null when the
// chains share none.
[[nodiscard]] const QAbstractItemModel* commonSource(const QAbstractItemModel* upper, const QAbstractItemModel* other);

// `index` mapped down its chain of proxies to `source`; invalid when `source` is not in the
// chain of the index's model or a proxy on the way has no source for it.
[[nodiscard]] QModelIndex mapDownTo(QModelIndex index, const QAbstractItemModel* source);

// `index`, of a model in `model`'s chain, mapped up through the proxies to `model`; invalid when
// its model is not in the chain or a proxy on the way leaves it out (a filter, say).
[[nodiscard]] QModelIndex mapUpTo(const QModelIndex& index, const QAbstractItemModel* model);

// Whether a model of `model`'s chain is a QSqlTableModel, told by its class name: the widgets
// do not link Qt Sql.
[[nodiscard]] bool overSqlTable(const QAbstractItemModel* model);

// Whether `model`'s chain holds a proxy that may order or leave out rows (any but an identity
// proxy): over a model that fetches on demand, such a proxy orders and filters only the rows
// fetched so far.
[[nodiscard]] bool reordersSourceRows(const QAbstractItemModel* model);

} // namespace kardovia
