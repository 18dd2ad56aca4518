// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The rows of a navigated model as rows of the table
// model under its chain of proxies.

#include <QAbstractItemModel>
#include <QList>

class QAbstractProxyModel;

namespace kardovia {

/// The chain of QAbstractProxyModel from a navigated model down to the model under them all.
class ProxyChain {
  public:
    /// The chain from `view` down to `base`; empty when `view` is `base`. A chain that does
    /// not reach `base` maps nothing.
    ProxyChain(QAbstractItemModel* view, QAbstractItemModel* base);

    /// Whether `view` reaches `base` through proxies (or is it).
    [[nodiscard]] bool reachesBase() const noexcept { return reaches_; }
    /// The base's row under the view's `row` (under `root`), or -1.
    [[nodiscard]] int toBase(int row, const QModelIndex& root) const;
    /// The base's column under the view's `column`: mapped through a row where there is one,
    /// the same column where the view has no row to map through.
    [[nodiscard]] int columnToBase(int column, const QModelIndex& root) const;
    /// The view's row over the base's `row`, or -1 where the view does not show it.
    [[nodiscard]] int fromBase(int row) const;

  private:
    [[nodiscard]] QModelIndex down(QModelIndex index) const;

    QAbstractItemModel* view_;
    QAbstractItemModel* base_;
    QList<QAbstractProxyModel*> proxies_; // from the view down
    bool reaches_ = false;
};

} // namespace kardovia
