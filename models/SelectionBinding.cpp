/*
 * Keeps a cursor's row and a selection model's current row in step, in both directions. follow()
 * maps the cursor's row into the selection, while currentRowChanged() and takeSelection() carry
 * the selection's row back to the cursor. The handlers made in watch() count model changes under
 * way in changing_; neither direction acts until that count is zero, and the last end runs
 * follow(). shown_ remembers the index last shown or taken, which is how follow() tells a new
 * choice in the selection from its own earlier work.
 */
#include "models/SelectionBinding.h"

#include "models/ProxyMapper.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

#include <algorithm>

namespace kardovia {

SelectionBinding::Cursor::~Cursor() = default;

// The constructor uses the selection and both models unchecked, so this has to hold before one is
// built.
bool SelectionBinding::canBind(const Cursor& cursor, const QItemSelectionModel* selection)
{
    return selection != nullptr && selection->model() != nullptr && cursor.model() != nullptr &&
           ProxyMapper(cursor.model(), selection->model()).isValid();
}

SelectionBinding::SelectionBinding(Cursor& cursor, QItemSelectionModel* selection, QObject* parent)
    : QObject(parent), cursor_(cursor), selection_(selection)
{
    connect(selection, &QItemSelectionModel::currentRowChanged, this, &SelectionBinding::currentRowChanged);
    std::vector<const QAbstractItemModel*> watched = ProxyMapper::sourceChain(selection->model());
    for (const QAbstractItemModel* model : ProxyMapper::sourceChain(cursor.model())) {
        if (std::find(watched.begin(), watched.end(), model) == watched.end()) {
            watched.push_back(model);
        }
    }
    for (const QAbstractItemModel* model : watched) {
        watch(model);
    }
    // shownSome_ is still false here, so whatever row the selection had gives way to the cursor's.
    follow();
}

SelectionBinding::~SelectionBinding() = default;

QItemSelectionModel* SelectionBinding::selection() const
{
    return selection_;
}

// Changes nest (a source's change brackets each of its proxies' own), so a count tells when
// the last of them has ended.
void SelectionBinding::watch(const QAbstractItemModel* model)
{
    const auto begin = [this] { ++changing_; };
    const auto end = [this] {
        // An end whose begin came before the connection must not take the count to -1: the next
        // begin would then give 0 and hide a change under way.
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

bool SelectionBinding::changing() const
{
    return changing_ > 0 || cursor_.announcingChange();
}

void SelectionBinding::follow()
{
    // Tests the count alone, not changing(): once the last model has ended, the row is shown even
    // if the cursor's data is still announcing.
    if (selection_ == nullptr || selection_->model() == nullptr || cursor_.model() == nullptr || moving_ ||
        changing_ > 0) {
        return;
    }
    if (selectionMovedElsewhere()) {
        // The model changed while the selection model told of the user's new row (a view stores
        // its model's row as its current row changes): that row is taken, not overwritten.
        currentRowChanged();
        return;
    }
    // Stays invalid for a negative row, which clears the selection below.
    QModelIndex target;
    if (const int row = cursor_.currentRow(); row >= 0) {
        const ProxyMapper mapper(cursor_.model(), selection_->model());
        target = mapper.mapFirstToSecond(cursor_.model()->index(row, 0, cursor_.rootIndex()));
    }
    const QModelIndex current = selection_->currentIndex();
    // With the current index at row 2, column 3 and a target at row 4, column 0, the selection
    // goes to row 4, column 3.
    if (target.isValid() && current.isValid() && current.column() != target.column()) {
        target = target.siblingAtColumn(current.column()); // the column stays the selection's
    }
    if (target != current) {
        // setCurrentIndex() emits currentRowChanged, which would otherwise come back as a move by
        // the user.
        moving_ = true;
        selection_->setCurrentIndex(target, target.isValid()
                                                ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                : QItemSelectionModel::Clear);
        moving_ = false;
    }
    shown_ = selection_->currentIndex();
    shownSome_ = shown_.isValid();
}

bool SelectionBinding::selectionMovedElsewhere() const
{
    const QModelIndex current = selection_->currentIndex();
    if (shownSome_) {
        // shown_ is persistent: a row inserted above moves it from 5 to 6 along with the current
        // index, so nothing counts as moved. If its own row is removed it turns invalid, and the
        // cursor's record wins.
        return shown_.isValid() && current.isValid() &&
               (current.row() != shown_.row() || current.parent() != shown_.parent());
    }
    return false;
}

void SelectionBinding::currentRowChanged()
{
    if (moving_ || pending_) {
        return;
    }
    if (cursor_.announcesChangesFirst()) {
        if (!changing()) {
            takeSelection();
        }
        return;
    }
    // Further row changes before the queued call are dropped, as takeSelection() reads the current
    // index only when it runs.
    pending_ = true;
    QMetaObject::invokeMethod(this, &SelectionBinding::takeSelection, Qt::QueuedConnection);
}

void SelectionBinding::takeSelection()
{
    // Cleared before the early return, or later row changes would be ignored for good.
    pending_ = false;
    if (selection_ == nullptr || cursor_.model() == nullptr || changing()) {
        return;
    }
    const QModelIndex current = selection_->currentIndex();
    shown_ = current; // taken: from here on the selection follows the cursor again
    shownSome_ = current.isValid();
    const QModelIndex mine = ProxyMapper(cursor_.model(), selection_->model()).mapSecondToFirst(current);
    // The cursor stays put when the row has no counterpart, lies under another parent or is
    // already its own.
    if (!mine.isValid() || mine.parent() != cursor_.rootIndex() || mine.row() == cursor_.currentRow()) {
        return;
    }
    cursor_.moveToRow(mine.row());
    if (cursor_.currentRow() != mine.row()) {
        follow(); // the move was refused: the selection goes back to the cursor's record
    }
}

} // namespace kardovia
