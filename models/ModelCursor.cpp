/*
 * Keeps a current row in an item model and tells others when it moves or when the pending state
 * changes. A move works out its target, fetching rows if it must, has the adapter store the
 * current record, then stands on the target and settles. Changes coming from the model take the
 * other path: row_ is read back from the persistent index tracked_, and a reset, which invalidates
 * that index, is bridged by a key taken from the adapter beforehand. Both paths end in settle(),
 * which compares the state with what was last announced. The counter resets_ links the two,
 * telling a move that its target went stale while the record was being stored.
 */
#include "models/ModelCursor.h"

#include "models/ProxyMapper.h"
#include "models/RowFetch.h"

#include <QAbstractItemModel>
#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <typeinfo>

namespace kardovia {

ModelCursor::ModelCursor(QObject* parent) : QObject(parent) {}

ModelCursor::~ModelCursor()
{
    // The connected lambdas touch members that are gone by the time ~QObject() would drop the
    // connections.
    disconnectModel();
}

void ModelCursor::setAdapter(ModelAdapter* adapter)
{
    disconnectModel();
    // Must come before the fallback is deleted below, or its destroyed() signal would run
    // adapterDestroyed() in the middle of the switch.
    QObject::disconnect(adapterGone_);
    adapter_ = adapter;
    if (fallback_ != nullptr && fallback_ != adapter) {
        delete fallback_;
    }
    QObject::disconnect(adapterReadFailed_);
    QObject::disconnect(adapterViewChangeRefused_);
    if (adapter != nullptr) {
        adapterGone_ = connect(adapter, &QObject::destroyed, this, &ModelCursor::adapterDestroyed);
        adapterReadFailed_ = connect(adapter, &ModelAdapter::readFailed, this, &ModelCursor::readFailed);
        adapterViewChangeRefused_ =
            connect(adapter, &ModelAdapter::viewChangeRefused, this, &ModelCursor::viewChangeRefused);
    }
    model_ = adapter != nullptr ? adapter->model() : nullptr;
    // An adapter the host set up under a root of its own brings the root with it.
    root_ = adapter != nullptr ? QPersistentModelIndex(adapter->rootIndex()) : QPersistentModelIndex();
    connectModel();
    fetchForOrder();
    // A model that fetches on demand may report no rows yet; without this, clamped(0) would give
    // -1 although a first row can be had.
    fetchThrough(0);
    standOn(clamped(0));
    settle(true);
    Q_EMIT modelChanged();
}

void ModelCursor::adapterDestroyed()
{
    adapterGone_ = {};
    // QObject clears QPointers before it emits destroyed(), so a model already destroyed reads as
    // null here.
    if (model_ == nullptr) {
        return; // the model went first, or with it: there is nothing left to follow
    }
    // The host's adapter went while its model stays: the cursor goes on over the model with
    // the default adapter's rules, on the record it stood on.
    auto* fallback = new ModelAdapter(model_, this);
    fallback->setRootIndex(root_);
    fallback_ = fallback;
    adapter_ = fallback;
    adapterGone_ = connect(fallback, &QObject::destroyed, this, &ModelCursor::adapterDestroyed);
    // row_ and tracked_ are untouched, so the same row is announced again; a dirty state announced
    // under the old adapter is compared anew with what the fallback reports.
    settle(true);
}

void ModelCursor::setRootIndex(const QModelIndex& root)
{
    root_ = root;
    // The adapter works in rows under its own root, so it is told before the fetch and settle()
    // below can ask it about any row.
    if (adapter_ != nullptr) {
        adapter_->setRootIndex(root);
    }
    fetchForOrder();
    fetchThrough(0);
    standOn(clamped(0));
    settle(true);
}

void ModelCursor::setPerformer(Performer performer)
{
    performer_ = std::move(performer);
}

void ModelCursor::setFetchWatcher(FetchWatcher watcher)
{
    watcher_ = std::move(watcher);
}

void ModelCursor::connectModel()
{
    if (model_ == nullptr) {
        return;
    }
    QAbstractItemModel* model = model_;
    const auto begin = [this] { ++changing_; };
    // The floor at 0 covers an end whose beginning was not counted, as when the model was
    // connected in the middle of a change.
    const auto end = [this] { changing_ = std::max(changing_ - 1, 0); };
    connections_ = {
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, begin),
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this, end](const QModelIndex& parent) {
                    // The count goes down before the handler runs, so that listeners reached
                    // through settle() no longer see this change as under way.
                    end();
                    rowsChanged(parent);
                }),
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this, begin](const QModelIndex& parent, int first, int last) {
                    begin();
                    rowsAboutToBeRemoved(parent, first, last);
                }),
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this, end](const QModelIndex& parent) {
                    end();
                    rowsChanged(parent);
                }),
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, begin),
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this, end] {
                    end();
                    layoutChanged();
                }),
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, begin),
        connect(model, &QAbstractItemModel::layoutChanged, this,
                [this, end] {
                    end();
                    layoutChanged();
                }),
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                [this, begin] {
                    begin();
                    aboutToReset();
                }),
        connect(model, &QAbstractItemModel::modelReset, this,
                [this, end] {
                    end();
                    reset();
                }),
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { settle(); }),
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { settle(); }),
        connect(model, &QObject::destroyed, this, [this] { setAdapter(nullptr); }),
    };
}

void ModelCursor::disconnectModel()
{
    for (const QMetaObject::Connection& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    // The ends of changes already begun will not be heard after disconnecting, so a count left
    // over would keep announcingChange() true.
    changing_ = 0;
}

int ModelCursor::rowCount() const
{
    return model_ != nullptr ? model_->rowCount(root_) : 0;
}

bool ModelCursor::isDirty() const
{
    return adapter_ != nullptr && adapter_->hasPendingChanges();
}

QString ModelCursor::changeRefusal() const
{
    // The default adapter itself, not one derived from it that knows the table's rules. The
    // class is told by its name: this layer does not link Qt Sql.
    if (adapter_ == nullptr || typeid(*adapter_) != typeid(ModelAdapter)) {
        return {};
    }
    const std::vector<const QAbstractItemModel*> chain = ProxyMapper::sourceChain(model_);
    if (std::none_of(chain.begin(), chain.end(),
                     [](const QAbstractItemModel* link) { return link->inherits("QSqlTableModel"); })) {
        return {};
    }
    return QCoreApplication::translate("Kardovia", "Модель QSqlTableModel правится только через адаптер "
                                                   "компонента Sql, kardovia::SqlTableAdapter.");
}

int ModelCursor::clamped(int row) const
{
    const int rows = rowCount();
    // The empty case is split off because std::clamp needs its upper bound not below the lower
    // one. With 5 rows, 9 gives 4 and -3 gives 0.
    return rows == 0 ? -1 : std::clamp(row, 0, rows - 1);
}

void ModelCursor::standOn(int row)
{
    row_ = row;
    // The persistent index lets Qt carry the position through inserts, removals and reorderings;
    // rowsChanged() and layoutChanged() read the row back from it.
    tracked_ =
        row >= 0 && model_ != nullptr ? QPersistentModelIndex(model_->index(row, 0, root_)) : QPersistentModelIndex();
}

void ModelCursor::settle(bool always)
{
    if (row_ != announcedRow_ || always) {
        // Stored before the signal goes out, so that a slot that leads back into settle() does not
        // announce the same row again.
        announcedRow_ = row_;
        Q_EMIT currentRowChanged(row_);
    }
    Q_EMIT settling();
    const bool dirty = isDirty();
    if (dirty != announcedDirty_) {
        announcedDirty_ = dirty;
        Q_EMIT dirtyChanged(dirty);
    }
    Q_EMIT cursorSettled();
}

// Moves

bool ModelCursor::perform(ModelFailure::Operation operation, const Attempt& attempt)
{
    // An installed performer takes over the failure as well: neither settle() nor failed() is
    // called here for it.
    if (performer_) {
        return performer_(operation, attempt);
    }
    ModelFailure failure;
    if (attemptOnce(operation, attempt, failure)) {
        return true;
    }
    settle();
    Q_EMIT failed(failure);
    return false;
}

bool ModelCursor::attemptOnce(ModelFailure::Operation operation, const Attempt& attempt, ModelFailure& failure)
{
    int row = -1;
    if (attempt(failure, row)) {
        return true;
    }
    failure.operation = operation;
    // An attempt that names no row leaves whatever row the adapter itself put into the failure.
    if (row >= 0) {
        failure.row = row;
    }
    return false;
}

bool ModelCursor::leaveCurrent(ModelFailure::Operation operation)
{
    if (row_ < 0) {
        return true;
    }
    // The hold spans the whole perform(), retries included, so every reset on the way looks for
    // the record that was current when the store began.
    const KeyHold held(*this);
    return perform(operation, [this](ModelFailure& failure, int& row) {
        // Read on each run of the attempt, since a reconnect between two tries may have reset the
        // model and changed row_.
        row = row_;
        return adapter_->leaveRow(row, failure);
    });
}

void ModelCursor::move(const Target& target)
{
    // A fetch watch or a slot may call back while rows are being fetched; a move asked for then is
    // dropped.
    if (model_ == nullptr || fetching_) {
        return;
    }
    int to = target();
    // No settle() is needed here, as fetchThrough() has already settled and announced the
    // cancelled fetch.
    if (to == kCancelled) {
        return;
    }
    // Staying on the same row does not ask the adapter to store the record; only leaving it does.
    if (to < 0 || to == row_) {
        settle();
        return;
    }
    const int resets = resets_;
    if (!leaveCurrent(ModelFailure::Operation::Move)) {
        settle();
        return;
    }
    // The target is computed again because row numbers may have shifted. If movePrevious() aimed
    // from row 5 at row 4 and the reset finds the record at row 8, the new target is row 7.
    if (resets_ != resets) { // storing the record re-read the model
        to = target();
        if (to == kCancelled) {
            return;
        }
    }
    if (to >= 0) {
        standOn(to);
    }
    settle();
}

void ModelCursor::moveToRow(int row)
{
    move([this, row] {
        const int wanted = std::max(row, 0);
        if (!fetchThrough(wanted)) {
            return kCancelled;
        }
        return clamped(wanted);
    });
}

void ModelCursor::moveBy(int rows)
{
    // Added in 64 bits, since row 3 plus INT_MAX would overflow an int; the clamped result then
    // simply means the last row. With no current row, moving by 2 goes to row 2.
    const long long wanted = static_cast<long long>(std::max(row_, 0)) + rows;
    moveToRow(static_cast<int>(std::clamp<long long>(wanted, 0, INT_MAX)));
}

void ModelCursor::moveToEnd()
{
    move([this] {
        if (!fetchThrough(INT_MAX)) {
            return kCancelled;
        }
        return clamped(INT_MAX);
    });
}

void ModelCursor::moveFirst()
{
    move([this] { return clamped(0); });
}

void ModelCursor::movePrevious()
{
    move([this] { return clamped(row_ - 1); });
}

void ModelCursor::moveNext()
{
    // On row 9 of 10 this asks for row 10: if the model can fetch it the cursor goes there,
    // otherwise clamped() gives 9 again and the move only settles.
    moveToRow(row_ + 1);
}

bool ModelCursor::fetchThrough(int row)
{
    // A nested call reports success without fetching, so the outer fetch stays the only one
    // running and keeps its own watch.
    if (model_ == nullptr || fetching_) {
        return true;
    }
    fetching_ = true;
    bool fetched = true;
    {
        const FetchWatch watch = watcher_ ? watcher_() : FetchWatch();
        fetched = kardovia::fetchThrough(*model_, row, root_,
                                         watch ? std::function<bool()>([this, &watch] { return watch(rowCount()); })
                                               : std::function<bool()>());
    } // the watch goes with the fetching
    // Cleared before the signals below, so that a slot hearing of the cancelled fetch can start a
    // move of its own.
    fetching_ = false;
    if (!fetched) {
        ModelFailure failure;
        failure.operation = ModelFailure::Operation::Fetch;
        failure.kind = ModelFailure::Kind::Cancelled;
        failure.row = row_;
        settle();
        Q_EMIT fetchCancelled(failure);
    }
    return fetched;
}

void ModelCursor::fetchForOrder()
{
    if (model_ != nullptr && ProxyMapper::reordersRows(model_)) {
        fetchThrough(INT_MAX);
    }
}

// Following the model

void ModelCursor::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent == root_ && row_ >= first && row_ <= last) {
        // After the removal, the row that followed the removed block stands at `first`. On row 4
        // of 8 with rows 3 to 5 removed, the cursor goes to row 3, formerly row 6; had there been
        // only 6 rows, clamping would give row 2.
        removalFallback_ = first;
    }
}

void ModelCursor::rowsChanged(const QModelIndex& parent)
{
    if (parent != root_) {
        return;
    }
    // Qt updates persistent indexes before it emits the signal that ends the change, so the row
    // read here is already the new one.
    if (tracked_.isValid()) {
        row_ = tracked_.row();
    } else {
        // The record went, or there was none: the one that took its place, or the first there is.
        standOn(clamped(removalFallback_ >= 0 ? removalFallback_ : std::max(row_, 0)));
    }
    removalFallback_ = -1;
    settle();
}

void ModelCursor::layoutChanged()
{
    if (tracked_.isValid()) {
        row_ = tracked_.row();
    } else {
        // Reached when the reordering dropped the record, or when there was none: the cursor keeps
        // its row number as far as the rows allow.
        standOn(clamped(row_));
    }
    settle();
}

void ModelCursor::aboutToReset()
{
    resetRow_ = row_;
    // The held values are copied, not consumed, so a second reset during the same store still
    // finds them.
    if (held_.has_value()) {
        resetKey_ = held_->key;
        resetWasNew_ = held_->isNew;
        resetRow_ = held_->row;
        return;
    }
    // Asked now because after the reset row_ no longer has to mean the same record.
    resetKey_ = row_ >= 0 ? adapter_->keyOf(row_) : QVariant();
    resetWasNew_ = row_ >= 0 && adapter_->rowState(row_) == ModelAdapter::RowState::Inserted;
}

// A new record has a key of its own only while it waits: once the store that re-reads the
// model has begun, it is too late to ask for it. A stored record's key is taken then too, as a
// reset on the way (a reconnect setting the table anew) leaves no current row to ask.
ModelCursor::KeyHold::KeyHold(ModelCursor& cursor) : cursor_(cursor)
{
    // A nested hold owns nothing, so its destructor leaves the outer hold's record in place.
    owns_ = !cursor.held_.has_value();
    if (owns_ && cursor.row_ >= 0 && cursor.adapter_ != nullptr) {
        cursor.held_ =
            HeldRecord{cursor.adapter_->keyOf(cursor.row_),
                       cursor.adapter_->rowState(cursor.row_) == ModelAdapter::RowState::Inserted, cursor.row_};
    }
}

ModelCursor::KeyHold::~KeyHold()
{
    if (owns_) {
        cursor_.held_.reset();
    }
}

void ModelCursor::reset()
{
    // move() compares this count before and after storing to see whether its target must be
    // computed again.
    ++resets_;
    fetchForOrder();
    // The record's own key first: of several new records stored at once, the last inserted key
    // names only the last one.
    int row = -1;
    if (resetKey_.isValid()) {
        row = adapter_->rowOf(resetKey_);
    }
    // A record new before the reset may have got its key only on being stored, so the adapter's
    // last inserted key is the second try.
    if (row < 0 && resetWasNew_) {
        if (const QVariant key = adapter_->lastInsertedKey(); key.isValid()) {
            row = adapter_->rowOf(key);
        }
    }
    // A new record that cannot be found does not count as lost, since its earlier key may have
    // served only while it waited.
    lostRecord_ = row < 0 && resetKey_.isValid() && !resetWasNew_;
    if (row < 0) {
        // The reset may have left fewer rows fetched than before, so rows are fetched up to the
        // old number first; if that is stopped, clamped() settles for those there are.
        fetchThrough(std::max(resetRow_, 0));
        row = clamped(std::max(resetRow_, 0));
    }
    standOn(clamped(row));
    resetKey_ = QVariant();
    resetWasNew_ = false;
    settle(true); // a mapper forgets its row on a reset: it is told again
}

} // namespace kardovia
