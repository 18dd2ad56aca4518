/*
 * Keeps a cursor over the rows of an item model and carries out moves, edits, additions, deletions
 * and stores through a ModelAdapter. The cursor is held twice, as a row number and as a persistent
 * index that follows the record while rows come and go; standOn() sets both and settle() then
 * announces what changed. Operations that can fail run through perform(), which reports the
 * failure and offers one reconnect. Around stores the record's key is held, so that a reset on the
 * way can find the record again. Fetching lets events run, so fetching_ turns away operations that
 * arrive meanwhile.
 */
#include "ui/ModelRecords_p.h"

#include "control/JumpNumber_p.h"
#include "ground/Ports.h"
#include "ui/ModelFailureText_p.h"
#include "ui/ProxyChain_p.h"
#include "ui/QtSite_p.h"
#include "ui/QtText_p.h"
#include "ui/TypedValue_p.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include <algorithm>
#include <climits>
#include <memory>
#include <typeinfo>

namespace kardovia {

namespace {

// An entry of the dialog over a model. An edit follows its record through `edited_`, the
// record's first cell, which stays on it while rows come and go and is invalid once it is gone.
class ModelEntry final : public PendingEntry {
  public:
    ModelEntry(ModelRecords& records, const Integer& mode, QPersistentModelIndex edited, std::vector<QString> shown)
        : records_(records), mode_(mode), edited_(std::move(edited)), shown_(std::move(shown))
    {
    }

    // Turns the dialog's texts into QStrings and hands them to the add or edit path by the current
    // mode. False means nothing was accepted and the user has been told, except when an addition
    // finds no model.
    bool commit(std::span<const std::u16string> texts) override
    {
        std::vector<QString> typed;
        typed.reserve(texts.size());
        for (const std::u16string& text : texts) {
            typed.push_back(toQString(text));
        }
        if (mode_ == kAdd) {
            return records_.commitAdd(typed);
        }
        if (mode_ == kEdit) {
            return records_.commitEdit(edited_, shown_, typed);
        }
        // In any other mode there is nothing to store, which counts as success.
        return true;
    }

  private:
    ModelRecords& records_;
    // A reference, because the mode is set after the entry is made; commit() must read the value
    // of that later moment.
    const Integer& mode_;
    QPersistentModelIndex edited_;
    // The texts as they stood when the entry was opened. An edit compares with them to find the
    // columns the user changed.
    std::vector<QString> shown_;
};

} // namespace

ModelRecords::ModelRecords(QtSite& site, QWidget* owner) : site_(site), owner_(owner)
{
    // The starting label counts as already shown, so settle() tells the view of a label only once
    // it differs from this one.
    shownForms_ = labelForms();
    label_ = shownForms_.front();
}

ModelRecords::~ModelRecords()
{
    disconnectModel();
}

void ModelRecords::setAdapter(ModelAdapter* adapter)
{
    // Must come before adapter_ and model_ change, or signals of the old model would move the
    // cursor over the new one.
    disconnectModel();
    adapter_ = adapter;
    model_ = adapter != nullptr ? adapter->model() : nullptr;
    // An adapter the host set up under a root of its own brings the root with it.
    root_ = adapter != nullptr ? QPersistentModelIndex(adapter->rootIndex()) : QPersistentModelIndex();
    connectModel();
    fetchForOrder();
    // A model that fetches on demand may start with no rows. Fetching until row 0 exists lets
    // clamped(0) give 0 and not -1.
    fetchThrough(0);
    standOn(clamped(0));
    // Forced, because row 0 of the new model is another record than row 0 of the old one, although
    // the number is the same.
    settle(true);
    // Comes last, so listeners find the cursor, label and pending state already those of the new
    // model.
    Q_EMIT modelChanged();
}

void ModelRecords::setRootIndex(const QModelIndex& root)
{
    root_ = root;
    if (adapter_ != nullptr) {
        // The adapter is asked by bare row numbers, so its root has to match the one used here;
        // otherwise row 3 would mean different records on the two sides.
        adapter_->setRootIndex(root);
    }
    fetchForOrder();
    fetchThrough(0);
    standOn(clamped(0));
    settle(true);
}

// Ties the cursor to the model's structural signals. Each "about to" signal raises changing_ and
// its partner lowers it before the handler runs, so listeners called from settle() no longer see
// that change as under way.
void ModelRecords::connectModel()
{
    if (model_ == nullptr) {
        return;
    }
    QAbstractItemModel* model = model_;
    const auto begin = [this] { ++changing_; };
    // Held at 0, because a connection made in the middle of a change hears the end without the
    // beginning.
    const auto end = [this] { changing_ = std::max(changing_ - 1, 0); };
    connections_ = {
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, begin),
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this, end](const QModelIndex& parent) {
                    end();
                    rowsChanged(parent);
                }),
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this, begin](const QModelIndex& parent, int first, int last) {
                    // The removed range has to be compared with the cursor now, while the rows are
                    // still numbered as before.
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

void ModelRecords::disconnectModel()
{
    for (const QMetaObject::Connection& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    // The closing signals of changes under way will no longer be heard, so the count would stay
    // raised for good.
    changing_ = 0;
}

// Counts the rows fetched so far under the root, which may be fewer than the source holds.
int ModelRecords::rowCount() const
{
    return model_ != nullptr ? model_->rowCount(root_) : 0;
}

bool ModelRecords::isDirty() const
{
    return adapter_ != nullptr && adapter_->hasPendingChanges();
}

bool ModelRecords::needsSqlAdapter() const
{
    // The default adapter itself, not one derived from it that knows the table's rules.
    return adapter_ != nullptr && typeid(*adapter_) == typeid(ModelAdapter) && overSqlTable(model_);
}

QModelIndex ModelRecords::cell(int row, int column) const
{
    return model_ != nullptr ? model_->index(row, column, root_) : QModelIndex();
}

// Brings a row into the range there is: with 5 rows, 9 gives 4 and -1 gives 0. Without rows the
// result is -1, the mark for no current record.
int ModelRecords::clamped(int row) const
{
    const int rows = rowCount();
    return rows == 0 ? -1 : std::clamp(row, 0, rows - 1);
}

// Sets the row and its persistent index together and tells no one; the caller follows with
// settle(). Setting row_ alone would leave tracked_ on the old record, and the next model change
// would pull the cursor back to it.
void ModelRecords::standOn(int row)
{
    row_ = row;
    tracked_ = row >= 0 ? QPersistentModelIndex(cell(row, 0)) : QPersistentModelIndex();
}

// Compares the row, the label and the pending state with what was last announced and tells of the
// differences. With `always` the row is announced even when unchanged. cursorSettled goes out at
// the end of each call, changed or not.
void ModelRecords::settle(bool always)
{
    if (row_ != announcedRow_ || always) {
        // Stored before the signal, so that a slot leading back into settle() does not find the
        // same difference and announce it again.
        announcedRow_ = row_;
        Q_EMIT currentRowChanged(row_);
    }
    QStringList forms = labelForms();
    if (forms.front() != label_) {
        label_ = forms.front();
        // The forms are stored before the view is told, because the view reads the shorter ones
        // back while it handles the call.
        shownForms_ = std::move(forms);
        if (view_ != nullptr) {
            view_->labelTextChanged(toU16(label_));
        }
    }
    const bool dirty = isDirty();
    if (dirty != announcedDirty_) {
        announcedDirty_ = dirty;
        Q_EMIT dirtyChanged(dirty);
    }
    Q_EMIT cursorSettled();
}

// Gives the label in up to three lengths, longest first. Row 4 of 20 fetched rows with more to
// come gives "Запись № 5 из 20+", "№ 5 из 20+" and "5/20+". Without a current row there is one
// form, and neither the model nor the adapter is touched.
QStringList ModelRecords::labelForms() const
{
    if (row_ < 0) {
        return {QCoreApplication::translate("Kardovia", "Нет записей")};
    }
    const QString number = QString::number(row_ + 1);
    const QString count = QString::number(rowCount());
    const bool more = model_->canFetchMore(root_);
    QStringList forms{
        more ? QCoreApplication::translate("Kardovia", "Запись № %1 из %2+").arg(number, count)
             : QCoreApplication::translate("Kardovia", "Запись № %1 из %2").arg(number, count),
        more ? QCoreApplication::translate("Kardovia", "№ %1 из %2+").arg(number, count)
             : QCoreApplication::translate("Kardovia", "№ %1 из %2").arg(number, count),
        more ? QStringLiteral("%1/%2+").arg(number, count) : QStringLiteral("%1/%2").arg(number, count),
    };
    // Applied before the star, so a removed record with changes pending ends in "(удалена) *".
    if (adapter_->rowState(row_) == ModelAdapter::RowState::Removed) {
        forms[0] = QCoreApplication::translate("Kardovia", "%1 (удалена)").arg(forms[0]);
        forms[1] = QCoreApplication::translate("Kardovia", "%1 (удал.)").arg(forms[1]);
        forms[2] = QCoreApplication::translate("Kardovia", "%1 (удал.)").arg(forms[2]);
    }
    if (adapter_->holdsChanges() && adapter_->hasPendingChanges()) {
        for (QString& form : forms) {
            form = QCoreApplication::translate("Kardovia", "%1 *").arg(form);
        }
    }
    return forms;
}

// Moves

bool ModelRecords::leaveCurrent(ModelFailure::Operation operation)
{
    // With no current record there is nothing to store, so leaving succeeds.
    if (row_ < 0) {
        return true;
    }
    const HeldKey held(*this);
    return perform(operation, [this](ModelFailure& failure, int& row) {
        // Read inside the attempt, because perform() may run it a second time after a reconnect
        // has moved the cursor to another row number.
        row = row_;
        return adapter_->leaveRow(row, failure);
    });
}

void ModelRecords::move(const Target& target)
{
    // A move asked for while a fetch lets events run is dropped, not queued.
    if (model_ == nullptr || fetching_) {
        return;
    }
    // The target is worked out, with any fetching, before the record is left, so a cancelled fetch
    // does not cause the record to be stored.
    int to = target();
    if (to == kCancelled) {
        return;
    }
    // Staying on the same record does not ask the adapter to store it. settle() still runs, since
    // fetching may have changed the count on the label.
    if (to < 0 || to == row_) {
        settle();
        return;
    }
    // reset() raises resets_, so comparing before and after shows whether storing replaced the
    // rows.
    const int resets = resets_;
    if (!leaveCurrent(ModelFailure::Operation::Move)) {
        settle();
        return;
    }
    if (resets_ != resets) { // storing the record re-read the model
        // The first answer was a number among the old rows, so the target is worked out again over
        // the new ones.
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

void ModelRecords::moveToRow(int row)
{
    move([this, row] {
        const int wanted = std::max(row, 0);
        // True does not promise that the row exists, so clamped() below turns a row past the end
        // into the last one.
        if (!fetchThrough(wanted)) {
            return kCancelled;
        }
        return clamped(wanted);
    });
}

void ModelRecords::moveBy(int rows)
{
    // Added in a wider type, so a large step cannot overflow int. From row 3, a step of -10 gives
    // -7 and then 0. No current record counts as row 0.
    const long long wanted = static_cast<long long>(std::max(row_, 0)) + rows;
    moveToRow(static_cast<int>(std::clamp<long long>(wanted, 0, INT_MAX)));
}

void ModelRecords::moveToEnd()
{
    move([this] {
        // A row count never exceeds INT_MAX, so this fetch ends when the model has no more to give
        // or the user cancels.
        if (!fetchThrough(INT_MAX)) {
            return kCancelled;
        }
        return clamped(INT_MAX);
    });
}

void ModelRecords::moveFirst()
{
    move([this] { return clamped(0); });
}

void ModelRecords::movePrevious()
{
    // On row 0 clamped(-1) gives 0 again, which move() takes as staying where it is.
    move([this] { return clamped(row_ - 1); });
}

void ModelRecords::moveNext()
{
    // Goes through moveToRow() so that the next row is fetched when needed. On the last row of a
    // fully read model the target clamps back to the current one.
    moveToRow(row_ + 1);
}

void ModelRecords::moveLast()
{
    moveToEnd();
}

void ModelRecords::jump()
{
    // Record numbers start at 1 and rows at 0: a value of 7 goes to row 6, and a value of 0 is
    // raised to 1 and goes to row 0.
    const long long number = std::clamp<long long>(jumpValue(jumpText_), 1, INT_MAX);
    moveToRow(static_cast<int>(number - 1));
    // The box is set to the record actually reached: a jump to 500 among 120 records leaves 120 in
    // it, and a refused move leaves the old record's number.
    if (row_ >= 0) {
        setJumpText(toU16(QString::number(row_ + 1)));
    }
}

// Fetches until `row` exists or the model has no more, showing a progress window when it takes
// long. False means the user cancelled; true also covers a model that ended before `row`, so
// callers clamp.
bool ModelRecords::fetchThrough(int row)
{
    // A call made while another fetch runs returns at once without fetching, which keeps the loop
    // from nesting through processEvents().
    if (model_ == nullptr || fetching_) {
        return true;
    }
    fetching_ = true;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    // While negative, it forces the first update as soon as the window exists.
    qint64 shown = -1; // when the window was last brought up to date
    bool cancelled = false;
    // A model that keeps saying it can fetch more while it adds nothing is left to the user's
    // Esc: a filter over a large source may add no row for many fetches in turn.
    while (rowCount() <= row && model_->canFetchMore(root_)) {
        model_->fetchMore(root_);
        if (progress == nullptr && clock.elapsed() >= kProgressDelay) {
            progress = std::make_unique<QProgressDialog>(owner_ != nullptr ? owner_->window() : nullptr);
            progress->setObjectName(QStringLiteral("fetchProgress"));
            progress->setWindowTitle(QCoreApplication::translate("Kardovia", "Чтение записей"));
            progress->setCancelButtonText(QCoreApplication::translate("Kardovia", "Отмена"));
            progress->setWindowModality(Qt::ApplicationModal);
            // Minimum and maximum both 0 make a busy indicator, as the total is not known.
            progress->setRange(0, 0);
            // The delay has already been waited out by the clock above, so the dialog's own is
            // switched off.
            progress->setMinimumDuration(0);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->show();
        }
        // The window is brought up to date and hears Esc a few dozen times a second, not at
        // every fetch: painting it is what a fetch would otherwise spend its time on.
        if (progress != nullptr && (clock.elapsed() - shown >= kProgressStep || shown < 0)) {
            shown = clock.elapsed();
            progress->setLabelText(QCoreApplication::translate("Kardovia", "Прочитано записей: %1").arg(rowCount()));
            // Lets Esc reach the window, and with it other events; fetching_ is still set, so
            // moves, adds, edits and deletes started from them are turned away.
            QCoreApplication::processEvents();
            if (progress->wasCanceled() || !progress->isVisible()) { // Esc, Отмена or the window closed
                cancelled = true;
                break;
            }
        }
    }
    // Cleared before settle() and failed(), so that slots called from them may navigate again.
    fetching_ = false;
    if (cancelled) {
        ModelFailure failure;
        failure.operation = ModelFailure::Operation::Fetch;
        failure.kind = ModelFailure::Kind::Cancelled;
        failure.row = row_;
        failure.message = failureMessage(failure);
        settle();
        Q_EMIT failed(failure); // the user stopped it: nothing to tell them
    }
    return !cancelled;
}

void ModelRecords::fetchForOrder()
{
    // The outcome is not looked at: when the user cancels, the cursor works over the rows fetched
    // by then.
    if (model_ != nullptr && reordersSourceRows(model_)) {
        fetchThrough(INT_MAX);
    }
}

// Following the model

void ModelRecords::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    // Remembers where the next surviving row will stand. With the cursor on row 4 and rows 3 to 5
    // removed, old row 6 becomes row 3, so the fallback is 3.
    if (parent == root_ && row_ >= first && row_ <= last) {
        removalFallback_ = first;
    }
}

void ModelRecords::rowsChanged(const QModelIndex& parent)
{
    // Changes under another parent do not renumber the rows navigated here.
    if (parent != root_) {
        return;
    }
    // The persistent index has moved with the record: two rows inserted above row 4 make it row 6.
    // Only the number needs updating.
    if (tracked_.isValid()) {
        row_ = tracked_.row();
    } else {
        // The record went, or there was none: the one that took its place, or the first there is.
        standOn(clamped(removalFallback_ >= 0 ? removalFallback_ : std::max(row_, 0)));
    }
    // Serves one removal. Left set, it would misplace the cursor when a later change finds the
    // tracked record gone.
    removalFallback_ = -1;
    settle();
}

// Serves sorting and row moves. The cursor stays with its record under the new number; when the
// record is gone, it keeps the old number as far as the rows allow.
void ModelRecords::layoutChanged()
{
    if (tracked_.isValid()) {
        row_ = tracked_.row();
    } else {
        standOn(clamped(row_));
    }
    settle();
}

void ModelRecords::aboutToReset()
{
    // Everything needed to find the record is taken now, because after the reset the row number
    // may belong to another record.
    resetRow_ = row_;
    // Inside a store the key taken at its start is used, and the adapter is not asked again.
    if (held_.has_value()) {
        resetKey_ = held_->key;
        resetWasNew_ = held_->isNew;
        resetRow_ = held_->row;
        return;
    }
    resetKey_ = row_ >= 0 ? adapter_->keyOf(row_) : QVariant();
    resetWasNew_ = row_ >= 0 && adapter_->rowState(row_) == ModelAdapter::RowState::Inserted;
}

// A new record has a key of its own only while it waits: once the store that re-reads the
// model has begun, it is too late to ask for it. A stored record's key is taken then too, as a
// reset on the way (a reconnect setting the table anew) leaves no current row to ask.
ModelRecords::HeldKey::HeldKey(ModelRecords& records) : records_(records)
{
    // Only the outermost hold takes the key: an inner one (a reconnect within a store) keeps it.
    owns_ = !records.held_.has_value();
    // Without a current row nothing is held, yet this object still counts as the owner and clears
    // held_ at its end.
    if (owns_ && records.row_ >= 0) {
        records.held_ =
            HeldRecord{records.adapter_->keyOf(records.row_),
                       records.adapter_->rowState(records.row_) == ModelAdapter::RowState::Inserted, records.row_};
    }
}

ModelRecords::HeldKey::~HeldKey()
{
    if (owns_) {
        records_.held_.reset();
    }
}

// Looks for the former record in three steps: by its own key, then, if it was new, by the last
// inserted key, and at last by its former row number.
void ModelRecords::reset()
{
    // Raised first; move() compares this count to learn that its target row is out of date.
    ++resets_;
    fetchForOrder();
    // The record's own key first: of several new records stored at once, the last inserted key
    // names only the last one.
    int row = -1;
    if (resetKey_.isValid()) {
        row = adapter_->rowOf(resetKey_);
    }
    // Asked only for a record that was new, since for a stored one the last inserted key would
    // name some other record.
    if (row < 0 && resetWasNew_) {
        if (const QVariant key = adapter_->lastInsertedKey(); key.isValid()) {
            row = adapter_->rowOf(key);
        }
    }
    if (row < 0) {
        // After a reset a model that fetches on demand may hold just its first rows, so it is read
        // up to the former row before clamping. A former row of -1 becomes row 0.
        fetchThrough(std::max(resetRow_, 0));
        row = clamped(std::max(resetRow_, 0));
    }
    standOn(clamped(row));
    // The key and the flag belong to this reset alone and are dropped once used.
    resetKey_ = QVariant();
    resetWasNew_ = false;
    settle(true); // a mapper forgets its row on a reset: it is told again
}

// Storing

bool ModelRecords::submitAll()
{
    // The row is -1 because no single record is at fault, which gives the headline without a
    // number.
    if (model_ == nullptr || refuse(ModelFailure::Operation::Submit, -1)) {
        return false;
    }
    // Storing may reset the model; the held key lets reset() return the cursor to the same record.
    const HeldKey held(*this);
    const bool stored = perform(ModelFailure::Operation::Submit, [this](ModelFailure& failure, int& row) {
        row = -1; // the adapter names the record that failed, if any
        return adapter_->submitAll(failure);
    });
    // perform() does not settle when the first attempt succeeds, so the label's star and the dirty
    // state are brought up to date here.
    settle();
    return stored;
}

void ModelRecords::revertAll()
{
    if (adapter_ == nullptr) {
        return;
    }
    adapter_->revertAll();
    settle();
}

// Telling the user

bool ModelRecords::perform(ModelFailure::Operation operation, const Attempt& attempt)
{
    // Runs the attempt once, and at most once more after a successful reconnect. The attempt
    // writes the row it worked on; true means it succeeded, and on false the user has already been
    // told.
    ModelFailure failure;
    int row = -1;
    if (attempt(failure, row)) {
        return true;
    }
    failure.operation = operation;
    // A row given by the attempt replaces the one in the failure; -1 leaves the row the adapter
    // named.
    if (row >= 0) {
        failure.row = row;
    }
    // Settled before any box opens, so the label behind it already shows the state after the
    // failed attempt.
    settle();
    if (failure.kind != ModelFailure::Kind::ConnectionLost) {
        report(failure);
        return false;
    }
    // The adapter keeps what is pending and the dialog what was typed: once the connection is
    // back the operation is tried once more, and what fails then is told as it is.
    const QString detail = failure.detail.isEmpty() ? QString() : QStringLiteral("\n") + failure.detail;
    const MessageResult answer =
        site_.showHostMessage(QCoreApplication::translate("Kardovia", "Соединение с базой данных потеряно.\n"
                                                                      "Переподключиться?") +
                                  detail,
                              MessageStyle::QuestionYesNoDefaultNo, QCoreApplication::translate("Kardovia", "Ошибка!"));
    // The adapter is tested again, because the model may have been destroyed while the question
    // was open, and setAdapter(nullptr) clears it.
    if (answer != MessageResult::Yes || adapter_ == nullptr) {
        report(failure); // what stays undone
        return false;
    }
    ModelFailure lost;
    // Reconnecting may reset the model, so the key is held here as well, for callers that hold
    // none, such as adding and deleting.
    const HeldKey held(*this);
    if (!adapter_->reconnect(lost)) {
        lost.operation = operation;
        lost.row = failure.row;
        if (lost.kind == ModelFailure::Kind::Rejected) { // the adapter gave no reason of its own
            lost.kind = ModelFailure::Kind::ConnectionLost;
        }
        settle();
        report(lost, QCoreApplication::translate("Kardovia", "Соединение с базой данных не восстановлено."));
        return false;
    }
    // Announces whatever the reconnect did to the rows before the second attempt.
    settle();
    ModelFailure again;
    // The attempt works out its row again, so the cursor's new place is used and not the number
    // from the first try.
    if (attempt(again, row)) {
        settle();
        return true;
    }
    again.operation = operation;
    if (row >= 0) {
        again.row = row;
    }
    settle();
    report(again);
    return false;
}

// True means the operation was refused and the user told, so callers stop without a message of
// their own.
bool ModelRecords::refuse(ModelFailure::Operation operation, int row)
{
    if (!needsSqlAdapter()) {
        return false;
    }
    reportRefusal(operation, ModelFailure::Kind::Rejected, row,
                  QCoreApplication::translate("Kardovia", "Модель QSqlTableModel правится только через адаптер "
                                                          "компонента Sql, kardovia::SqlTableAdapter."));
    return true;
}

void ModelRecords::reportRefusal(ModelFailure::Operation operation, ModelFailure::Kind kind, int row,
                                 const QString& reason)
{
    ModelFailure failure;
    failure.operation = operation;
    failure.kind = kind;
    failure.row = row;
    report(failure, reason);
}

void ModelRecords::report(ModelFailure failure, const QString& reason)
{
    // Stored in the failure, so listeners of failed() receive the same text as the box. The signal
    // follows once the box is closed.
    failure.message = failureMessage(failure, reason);
    (void)site_.showHostMessage(failure.message, MessageStyle::Exclamation,
                                QCoreApplication::translate("Kardovia", "Ошибка!"));
    Q_EMIT failed(failure);
}

// The bar's and the dialog's view of the records

Site& ModelRecords::site() const noexcept
{
    return site_;
}

void ModelRecords::setViewObserver(ViewObserver* observer) noexcept
{
    view_ = observer;
}

std::u16string ModelRecords::labelText() const
{
    return toU16(label_);
}

std::u16string ModelRecords::jumpText() const
{
    return jumpText_;
}

void ModelRecords::setJumpText(std::u16string text)
{
    // An unchanged text is not announced, so a view that writes back what it was just shown starts
    // no loop.
    if (text == jumpText_) {
        return;
    }
    jumpText_ = std::move(text);
    if (view_ != nullptr) {
        view_->jumpTextChanged(jumpText_);
    }
}

int ModelRecords::position() const
{
    // Counted from 1, so no current record gives 0.
    return row_ + 1;
}

int ModelRecords::recordCount() const
{
    return rowCount();
}

int ModelRecords::fieldCount() const
{
    return model_ != nullptr ? model_->columnCount(root_) : 0;
}

std::u16string ModelRecords::cellText(int field, int record) const
{
    // Fields and records are counted from 1 here: field 1 of record 1 is cell (0, 0).
    const QModelIndex at = cell(record - 1, field - 1);
    QVariant value = at.data(Qt::EditRole);
    // The editing value comes first, since the text may be typed over and converted back; the
    // display value serves models that offer no other.
    if (!value.isValid()) {
        value = at.data(Qt::DisplayRole);
    }
    return toU16(value.toString());
}

std::u16string ModelRecords::fieldLabel(int field) const
{
    return model_ != nullptr ? toU16(model_->headerData(field - 1, Qt::Horizontal, Qt::DisplayRole).toString())
                             : std::u16string();
}

// One editable column is enough. Deleting and adding use the same test, so a row with no editable
// cell counts as read-only for them too.
bool ModelRecords::rowEditable(int row) const
{
    const int columns = fieldCount();
    for (int column = 0; column < columns; ++column) {
        if (model_->flags(cell(row, column)) & Qt::ItemIsEditable) {
            return true;
        }
    }
    return false;
}

// A record deleted and not stored yet takes no edits: what the model lets edit is read off
// a row that is no such record, the current one where it can.
int ModelRecords::sampleRow() const
{
    const int rows = rowCount();
    // Without a current record the search starts at row 0.
    const int from = std::clamp(row_, 0, std::max(rows - 1, 0));
    for (int distance = 0; distance < rows; ++distance) {
        // Spreads outwards, trying the lower neighbour first: from row 4 it looks at 4, then 5 and
        // 3, then 6 and 2. Rows outside the range are skipped.
        for (const int row : {from + distance, from - distance}) {
            if (row >= 0 && row < rows && adapter_->rowState(row) != ModelAdapter::RowState::Removed) {
                return row;
            }
        }
    }
    return -1;
}

bool ModelRecords::fieldEditable(int field) const
{
    const int row = model_ != nullptr ? sampleRow() : -1;
    // With no row to ask, each field counts as editable; otherwise the first record of an empty
    // model could not be typed.
    if (row < 0) {
        return true;
    }
    return (model_->flags(cell(row, field - 1)) & Qt::ItemIsEditable) != 0;
}

bool ModelRecords::mayAdd() const
{
    return model_ != nullptr && !fetching_;
}

bool ModelRecords::mayEdit() const
{
    return model_ != nullptr && !fetching_ && row_ >= 0;
}

bool ModelRecords::checkAddTarget()
{
    // The new record would stand after the last fetched row, so messages name that number: with 5
    // rows, record 6.
    const int row = rowCount();
    if (refuse(ModelFailure::Operation::Add, row)) {
        return false;
    }
    // With no row to sample nothing speaks against adding, so the check passes.
    if (const int sample = sampleRow(); sample >= 0 && !rowEditable(sample)) {
        reportRefusal(ModelFailure::Operation::Add, ModelFailure::Kind::ReadOnly, row);
        return false;
    }
    // Comes last, so an addition that is refused anyway does not first store the current record.
    return leaveCurrent(ModelFailure::Operation::Add);
}

// Unlike checkAddTarget(), this does not call leaveCurrent(), as editing stays on the same record.
bool ModelRecords::checkEditTarget()
{
    if (refuse(ModelFailure::Operation::Edit, row_)) {
        return false;
    }
    if (!rowEditable(row_)) {
        reportRefusal(ModelFailure::Operation::Edit, ModelFailure::Kind::ReadOnly, row_);
        return false;
    }
    return true;
}

// Captures the current record's first cell and its texts. Without a current record both stay
// empty, which still serves an addition.
std::unique_ptr<PendingEntry> ModelRecords::openEntry(const Integer& mode, Integer& /*record*/)
{
    // The mode is set once the window is made: the entry is ready for either.
    std::vector<QString> shown;
    QPersistentModelIndex edited;
    if (row_ >= 0) {
        edited = cell(row_, 0);
        for (int field = 1; field <= fieldCount(); ++field) {
            shown.push_back(toQString(cellText(field, row_ + 1)));
        }
    }
    // Forgets an earlier addition, so finishAdd() cannot move the cursor to it after this dialog.
    addedRow_ = -1;
    return std::make_unique<ModelEntry>(*this, mode, std::move(edited), std::move(shown));
}

// Converts the texts to column types. A column to be left alone keeps an invalid QVariant. `shown`
// is null for a new record, which has no earlier texts to compare with.
bool ModelRecords::typedValues(const std::vector<QString>& texts, const std::vector<QString>* shown,
                               ModelFailure::Operation operation, int row, std::vector<QVariant>& values)
{
    const int columns = fieldCount();
    values.assign(static_cast<std::size_t>(columns), QVariant());
    for (int column = 0; column < columns && static_cast<std::size_t>(column) < texts.size(); ++column) {
        const auto at = static_cast<std::size_t>(column);
        // Comparing texts keeps a value that was not touched from being converted and written back
        // in a changed form.
        if (!fieldEditable(column + 1) || (shown != nullptr && at < shown->size() && texts[at] == (*shown)[at])) {
            continue; // left as it is
        }
        const QMetaType type = adapter_->columnType(column);
        if (shown == nullptr && texts[at].trimmed().isEmpty() && type.isValid() && type.id() != QMetaType::QString) {
            continue; // a number, date or key left empty in a new record takes the column's default
        }
        // Stops at the first text that does not convert, so the user is told of one field at a
        // time.
        if (!typedValue(texts[at], type, values[at])) {
            ModelFailure failure;
            failure.operation = operation;
            failure.kind = ModelFailure::Kind::Rejected;
            failure.row = row;
            failure.field = toQString(fieldLabel(column + 1));
            report(failure, QCoreApplication::translate("Kardovia", "В поле «%1» нужно %2, а набрано «%3».")
                                .arg(failure.field, expectedValue(type), texts[at]));
            return false;
        }
    }
    return true;
}

bool ModelRecords::commitAdd(const std::vector<QString>& texts)
{
    if (model_ == nullptr) {
        return false;
    }
    const int row = rowCount();
    std::vector<QVariant> values;
    if (!typedValues(texts, nullptr, ModelFailure::Operation::Add, row, values)) {
        return false;
    }
    const QList<QVariant> record(values.begin(), values.end());
    int added = -1;
    if (!perform(ModelFailure::Operation::Add, [this, &record, &added](ModelFailure& failure, int& at) {
            // Counted anew on each attempt, as a reconnect may have changed the number of rows.
            at = rowCount();
            added = adapter_->insertRecord(at, record, failure);
            return added >= 0;
        })) {
        return false;
    }
    // The cursor is not moved yet; finishAdd() does that with this row.
    addedRow_ = added;
    return true;
}

bool ModelRecords::commitEdit(const QPersistentModelIndex& edited, const std::vector<QString>& shown,
                              const std::vector<QString>& texts)
{
    // The persistent index becomes invalid when the record is removed or the model reset while the
    // dialog is open. Going on by number could change another record.
    if (model_ == nullptr || !edited.isValid()) {
        (void)site_.messageBox(u"Редактируемая запись удалена!\r\nЗапись не редактирована!", MessageStyle::Exclamation,
                               kErrorTitle);
        return false;
    }
    const int row = edited.row();
    std::vector<QVariant> values;
    if (!typedValues(texts, &shown, ModelFailure::Operation::Edit, row, values)) {
        return false;
    }
    QMap<int, QVariant> changes;
    for (std::size_t column = 0; column < values.size(); ++column) {
        // An invalid value means the column was left alone. If just the third of four texts was
        // changed, the map holds the single key 2.
        if (values[column].isValid()) {
            changes.insert(static_cast<int>(column), values[column]);
        }
    }
    // Nothing was changed, so the adapter is not called and the entry counts as done.
    if (changes.isEmpty()) {
        return true;
    }
    const HeldKey held(*this);
    // A reconnect may read the model anew: the record is then the cursor's, found again by its key.
    return perform(ModelFailure::Operation::Edit, [this, &edited, &changes](ModelFailure& failure, int& at) {
        at = edited.isValid() ? edited.row() : row_;
        return at >= 0 && adapter_->updateRecord(at, changes, failure);
    });
}

void ModelRecords::finishAdd()
{
    // The row is used once and cleared. Without an addition the cursor keeps its place.
    if (addedRow_ >= 0) {
        standOn(clamped(addedRow_));
        addedRow_ = -1;
    }
    settle();
}

void ModelRecords::finishEdit()
{
    settle();
}

void ModelRecords::deleteCurrent()
{
    // All refusals come before the question, so the user is not asked to confirm a deletion that
    // cannot happen.
    if (model_ == nullptr || fetching_ || row_ < 0 || refuse(ModelFailure::Operation::Delete, row_)) {
        return;
    }
    if (!rowEditable(row_)) {
        reportRefusal(ModelFailure::Operation::Delete, ModelFailure::Kind::ReadOnly, row_);
        return;
    }
    if (site_.messageBox(u"Вы хотите удалить текущую запись?", MessageStyle::QuestionYesNoDefaultNo, u"Удаление") !=
        MessageResult::Yes) {
        return;
    }
    if (!perform(ModelFailure::Operation::Delete, [this](ModelFailure& failure, int& row) {
            // Read after the question is answered, since the cursor may have moved while the box
            // was open.
            row = row_;
            return row >= 0 && adapter_->removeRecord(row, failure);
        })) {
        return;
    }
    // The record that takes the deleted one's place stands under the same row number: what
    // shows the current record (a mapper on currentRowChanged) is told all the same.
    settle(true);
}

} // namespace kardovia
