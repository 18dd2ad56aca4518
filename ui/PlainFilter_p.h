// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The filter and the sort a model navigator gives a model whose adapter has none of its own
// (a plain model under the default adapter: a QStandardItemModel, or a host's chain of proxies
// over one): a RowFilterModel the navigator owns is put between the model and the cursor while
// a filter holds (or while it sorts a model that cannot sort itself), and taken away when the
// filter is removed, the cursor staying on its record both ways. Nothing is read anew, so
// nothing pending is dropped.

#include "models/ModelAdapter.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace kardovia {

class ModelCursor;
class RowFilterModel;

class PlainFilter {
  public:
    // cursor: the navigator's; owner: the parent of the proxy and its adapter; swapped: called
    // once the cursor follows another adapter (the proxy's, or the one under it again).
    PlainFilter(ModelCursor& cursor, QObject& owner, std::function<void()> swapped);
    PlainFilter(const PlainFilter&) = delete;
    PlainFilter& operator=(const PlainFilter&) = delete;
    ~PlainFilter();

    // Whether the navigator filters and sorts `adapter`'s model through the proxy: the adapter
    // is a ModelAdapter itself, whose rules hold for any model.
    [[nodiscard]] static bool serves(const ModelAdapter* adapter);
    // Whether the proxy stands between the model and the cursor.
    [[nodiscard]] bool held() const;

    // Keeps the rows where every one of `conditions` holds; none takes the proxy away unless it
    // sorts. False (Rejected) for a condition on a column the model lacks.
    [[nodiscard]] bool setFilter(const QList<FieldCondition>& conditions, ModelFailure& failure);
    // Sorts by `column`: the model itself where it can (its views sorted with it), otherwise
    // through the proxy. False (Rejected) for a column the model lacks.
    [[nodiscard]] bool sort(int column, Qt::SortOrder order, ModelFailure& failure);
    // Puts the adapter under the proxy back, the cursor staying on its record; false when none
    // was held.
    bool release();
    // Forgets the proxy once the cursor follows another adapter; false when none was held.
    bool drop();

  private:
    void install();
    [[nodiscard]] bool columnExists(int column) const;

    ModelCursor& cursor_;
    QObject& owner_;
    std::function<void()> swapped_;
    QPointer<ModelAdapter> under_;      // the adapter of the model under the proxy
    QPointer<RowFilterModel> proxy_;    // a child of owner_
    QPointer<ModelAdapter> proxyRules_; // the default rules over the proxy, a child of owner_
};

} // namespace kardovia
