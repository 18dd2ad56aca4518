#pragma once

/// \file
/// kardovia::ProxyMapper, the indexes of one model as indexes of another model over the same
/// source, through the chains of proxy models between them.

#include <kardovia/ModelsExport.h>

#include <QModelIndex>

#include <vector>

class QAbstractItemModel;
class QAbstractProxyModel;

namespace kardovia {

/// Maps indexes between two models, `first` and `second`, each a chain of QAbstractProxyModel
/// over a source the other's chain holds too (either may be that source itself, or a proxy over
/// the other): down one chain to the nearest model both chains hold, and up the other.
///
/// A row is what is mapped. An index maps to the same cell where every proxy on the way shows
/// its column; where a proxy on the way up hides the column (a view that leaves out the key
/// column, say), the row maps through the first column that proxy shows, and the index returned
/// stands in that column. An index maps to none when a proxy on the way leaves its row out (a
/// filter, say), when its model is not in the chain mapped from, or when the chains share no model.
///
/// The chains are read when the mapper is made: a mapper is made where it is used, and a proxy
/// given another source afterwards is not followed.
class KARDOVIA_MODELS_EXPORT ProxyMapper {
  public:
    /// A mapper between `first` and `second`.
    ProxyMapper(const QAbstractItemModel* first, const QAbstractItemModel* second);

    /// Whether the chains share a model, so that anything maps.
    [[nodiscard]] bool isValid() const noexcept { return common_ != nullptr; }
    /// The model of `first`'s chain nearest to `first` that `second`'s chain holds too; null
    /// when they share none.
    [[nodiscard]] const QAbstractItemModel* commonSource() const noexcept { return common_; }

    /// `index`, of `first` or of any model between `first` and the common source, as an index of
    /// `second`.
    [[nodiscard]] QModelIndex mapFirstToSecond(const QModelIndex& index) const;
    /// `index`, of `second` or of any model between `second` and the common source, as an index
    /// of `first`.
    [[nodiscard]] QModelIndex mapSecondToFirst(const QModelIndex& index) const;

    /// `model`, its source, its source's source and so on, `model` first, down to a model that is
    /// no proxy (or a proxy without a source); empty for null.
    [[nodiscard]] static std::vector<const QAbstractItemModel*> sourceChain(const QAbstractItemModel* model);
    /// Whether `model`'s chain holds a proxy that may order or leave out rows (any but a
    /// QIdentityProxyModel): over a model that fetches on demand, such a proxy orders and filters
    /// only the rows fetched so far.
    [[nodiscard]] static bool reordersRows(const QAbstractItemModel* model);

  private:
    [[nodiscard]] static QModelIndex map(QModelIndex index, const std::vector<const QAbstractItemModel*>& from,
                                         const std::vector<const QAbstractItemModel*>& to);

    // Each chain from its model down to the common source, both ends included; empty when the
    // chains share none.
    std::vector<const QAbstractItemModel*> first_;
    std::vector<const QAbstractItemModel*> second_;
    const QAbstractItemModel* common_ = nullptr;
};

} // namespace kardovia
