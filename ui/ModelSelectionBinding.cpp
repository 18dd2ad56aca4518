#include "ui/ModelSelectionBinding_p.h"

#include "ui/ModelRecords_p.h"
#include "ui/ProxyChain_p.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include <algorithm>

namespace kardovia {

std::unique_ptr<ModelSelectionBinding> ModelSelectionBinding::bind(ModelRecords& records,
                                                                   QItemSelectionModel* selection)
{
    if (selection == nullptr || records.model() == nullptr) {
        return nullptr;
    }
    const QAbstractItemModel* common = commonSource(records.model(), selection->model());
    if (common == nullptr) {
        qWarning("kardovia::ModelNavigator::setSelectionModel: the selection's model and the navigator's share no "
                 "source model; nothing is bound");
        return nullptr;
    }
    return std::make_unique<ModelSelectionBinding>(records, selection, common);
}

ModelSelectionBinding::ModelSelectionBinding(ModelRecords& records, QItemSelectionModel* selection,
                                             const QAbstractItemModel* common)
    : records_(records), selection_(selection), common_(common)
{
    connect(selection, &QItemSelectionModel::currentRowChanged, this, &ModelSelectionBinding::currentRowChanged);
    connect(&records, &ModelRecords::cursorSettled, this, &ModelSelectionBinding::follow);
    std::vector<const QAbstractItemModel*> watched = sourceChain(selection->model());
    for (const QAbstractItemModel* model : sourceChain(records.model())) {
        if (std::find(watched.begin(), watched.end(), model) == watched.end()) {
            watched.push_back(model);
        }
    }
    for (const QAbstractItemModel* model : watched) {
        watch(model);
    }
    follow();
}

// Changes nest (a source's change brackets each of its proxies' own), so a count tells when
// the last of them has ended.
void ModelSelectionBinding::watch(const QAbstractItemModel* model)
{
    const auto begin = [this] { ++changing_; };
    const auto end = [this] {
        changing_ = std::max(changing_ - 1, 0);
        if (changing_ == 0) {
            follow();
        }
    };
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(model, &QAbstractItemModel::rowsInserted, this, end);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(model, &QAbstractItemModel::rowsRemoved, this, end);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, begin);
    connect(model, &QAbstractItemModel::rowsMoved, this, end);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(model, &QAbstractItemModel::layoutChanged, this, end);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(model, &QAbstractItemModel::modelReset, this, end);
}

void ModelSelectionBinding::follow()
{
    if (selection_ == nullptr || selection_->model() == nullptr || records_.model() == nullptr || moving_ ||
        changing_ > 0) {
        return;
    }
    QModelIndex target;
    if (const int row = records_.currentRow(); row >= 0) {
        const QModelIndex mine = records_.model()->index(row, 0, records_.rootIndex());
        target = mapUpTo(mapDownTo(mine, common_), selection_->model());
    }
    if (selectionMovedElsewhere()) {
        // The model changed while the selection model told of the user's new row (a view stores
        // its model's row as its current row changes): that row is taken, not overwritten.
        currentRowChanged();
        return;
    }
    const QModelIndex current = selection_->currentIndex();
    if (target.isValid() && current.isValid() && current.column() != target.column()) {
        target = target.siblingAtColumn(current.column());
    }
    if (target != current) {
        moving_ = true;
        selection_->setCurrentIndex(target, target.isValid()
                                                ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                : QItemSelectionModel::Clear);
        moving_ = false;
    }
    shown_ = selection_->currentIndex();
    shownSome_ = shown_.isValid();
}

bool ModelSelectionBinding::selectionMovedElsewhere() const
{
    const QModelIndex current = selection_->currentIndex();
    if (shownSome_) {
        return shown_.isValid() && current.isValid() &&
               (current.row() != shown_.row() || current.parent() != shown_.parent());
    }
    return false;
}

// The selection model moves its current row itself while rows are removed, from its handler of
// the removal, which runs before anything connected later hears of the removal: a move made at
// once could not tell that from the user's. So the navigator follows the selection once control
// is back in the event loop, by then the selection's current row is the user's or, after a
// change of a model, the navigator's own record again.
void ModelSelectionBinding::currentRowChanged()
{
    if (moving_ || pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(this, &ModelSelectionBinding::takeSelection, Qt::QueuedConnection);
}

void ModelSelectionBinding::takeSelection()
{
    pending_ = false;
    if (selection_ == nullptr || records_.model() == nullptr || changing_ > 0 || records_.announcingChange()) {
        return;
    }
    const QModelIndex current = selection_->currentIndex();
    shown_ = current; // taken: from here on the selection follows the cursor again
    shownSome_ = current.isValid();
    const QModelIndex mine = mapUpTo(mapDownTo(current, common_), records_.model());
    if (!mine.isValid() || mine.parent() != records_.rootIndex() || mine.row() == records_.currentRow()) {
        return;
    }
    records_.moveToRow(mine.row());
    if (records_.currentRow() != mine.row()) {
        follow(); // the move was refused: the view goes back to the cursor's record
    }
}

} // namespace kardovia
