#pragma once

/// \file
/// kardovia::ModelCursor, the record a navigator stands on in a Qt item model, kept on it while
/// the model changes.

#include <kardovia/ModelAdapter.h>
#include <kardovia/ModelsExport.h>
#include <kardovia/SelectionBinding.h>

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemModel;

namespace kardovia {

/// The cursor of a navigator over the rows of a Qt item model under a root index, with an
/// adapter's rules; Qt Core alone, so that any face (a widget, a QML item, a test under a
/// QCoreApplication) can stand on it.
///
/// What holds between calls: the cursor stands on a row of the model (-1 only while it has none),
/// and on the same record as rows before it come, go or are reordered; when its record is
/// removed it stands on the record that took its place, or on the last one. After a reset it
/// returns to its record by the adapter's key (a new record by the key the adapter stored it
/// under), or to its row number, clamped.
///
/// Every move first asks the adapter to leave the current record, through the performer (see
/// setPerformer()), and stays when that fails. Moves fetch from a model that fetches on demand
/// as far as they need, calling the fetch watch (see setFetchWatcher()) after every fetch; a
/// watch that says stop cancels the move, the cursor staying where it was, and fetchCancelled()
/// tells of it. Over a proxy that orders or filters (any proxy but an identity one), the source
/// is fetched to its end whenever the model is set or reset, since such a proxy orders and
/// filters only the rows fetched so far.
///
/// Each change of the cursor's state is announced by settle(): currentRowChanged() where the row
/// changed, settling(), dirtyChanged() where the pending state changed, then cursorSettled().
class KARDOVIA_MODELS_EXPORT ModelCursor : public QObject, public SelectionBinding::Cursor {
    Q_OBJECT

  public:
    /// What an operation asks of the adapter: fills `failure` and returns false when it fails,
    /// and sets `row` to the record it was about (-1: the one the adapter names, if any).
    using Attempt = std::function<bool(ModelFailure& failure, int& row)>;
    /// Runs `attempt` once: true when it succeeded; false with `failure` as it filled it in,
    /// marked with `operation` and, where the attempt named one, its record's row.
    [[nodiscard]] static bool attemptOnce(ModelFailure::Operation operation, const Attempt& attempt,
                                          ModelFailure& failure);
    /// Runs an attempt of `operation` and deals with its failure (tells the user, offers a
    /// reconnect and tries once more, ...); true when it succeeded in the end.
    using Performer = std::function<bool(ModelFailure::Operation operation, const Attempt& attempt)>;
    /// Called after every fetch of one move, with the rows there are now; false stops the fetch.
    using FetchWatch = std::function<bool(int rows)>;
    /// Makes the watch of one move's fetching, which lives as long as that fetching.
    using FetchWatcher = std::function<FetchWatch()>;

    /// A cursor with no model, a child of `parent`.
    explicit ModelCursor(QObject* parent = nullptr);
    ~ModelCursor() override;
    ModelCursor(const ModelCursor&) = delete;
    ModelCursor& operator=(const ModelCursor&) = delete;

    /// Follows the adapter's model with the adapter's rules, standing on its first row; null for
    /// none. Not owned; a model destroyed is let go of, as if null were set. An adapter
    /// destroyed while its model stays is replaced by a default ModelAdapter over the model
    /// (a child of the cursor), and the cursor stays on its record.
    void setAdapter(ModelAdapter* adapter);
    /// The adapter whose rules the cursor follows; null for none.
    [[nodiscard]] ModelAdapter* adapter() const noexcept { return adapter_; }
    /// The adapter's model; null for none.
    [[nodiscard]] QAbstractItemModel* model() const noexcept override { return model_; }
    /// Navigates the rows under `root` (the adapter is told too), standing on the first.
    void setRootIndex(const QModelIndex& root);
    /// The parent of the rows navigated.
    [[nodiscard]] QModelIndex rootIndex() const override { return root_; }

    /// Puts `performer` in place of the default, which runs the attempt and announces a failure
    /// with failed(); null puts the default back.
    void setPerformer(Performer performer);
    /// Puts `watcher` in place; null watches nothing.
    void setFetchWatcher(FetchWatcher watcher);

    /// The row the cursor stands on, 0-based; -1 when there is none.
    [[nodiscard]] int currentRow() const noexcept override { return row_; }
    /// The rows under the root index, as far as they are fetched.
    [[nodiscard]] int rowCount() const;
    /// Whether anything waits to be stored.
    [[nodiscard]] bool isDirty() const;
    /// Whether a move is fetching.
    [[nodiscard]] bool isFetching() const noexcept { return fetching_; }
    /// Whether a change of the model has begun and not yet ended.
    [[nodiscard]] bool announcingChange() const noexcept override { return changing_ > 0; }
    /// False: the cursor hears of a change with everyone else.
    [[nodiscard]] bool announcesChangesFirst() const noexcept override { return false; }
    /// Why the adapter must not be asked to change the model, told in the user's words; empty
    /// when it may. The default adapter over a QSqlTableModel (or a chain of proxies over one)
    /// cannot store a database's changes safely: a table needs the Sql component's adapter.
    [[nodiscard]] QString changeRefusal() const;

    /// Moves to `row`, fetching as far as it needs; a row beyond the last goes to the last, a
    /// negative one to the first.
    void moveToRow(int row) override;
    /// Moves by `rows` from the current row (from the first where there is none), clamped.
    void moveBy(int rows);
    /// Moves to the first row.
    void moveFirst();
    /// Moves to the row before the current one; at the first row it stays.
    void movePrevious();
    /// Moves to the row after the current one, fetching it when the model can; at the last row
    /// it stays.
    void moveNext();
    /// Fetches to the end and moves to the last row.
    void moveToEnd();

    /// Asks the adapter, through the performer, to store the current record before the cursor
    /// leaves it for `operation`; true when it may leave.
    [[nodiscard]] bool leaveCurrent(ModelFailure::Operation operation);
    /// Runs `attempt` through the performer.
    [[nodiscard]] bool perform(ModelFailure::Operation operation, const Attempt& attempt);
    /// Fetches until row `row` exists or the model has no more rows; false when the fetch watch
    /// stopped it (announced with fetchCancelled()).
    bool fetchThrough(int row);
    /// `row` clamped to the rows there are; -1 for none.
    [[nodiscard]] int clamped(int row) const;
    /// Stands on `row` (clamped) without announcing it: settle() does.
    void standOn(int row);
    /// Announces the row where it changed (`always`: even when its number is the same, after a
    /// reset), then the rest of the state; see the class.
    void settle(bool always = false);

    /// Whether the last reset of the model found the current record no more (its key names no
    /// row: another writer deleted it), the cursor standing on its neighbour; cleared by the
    /// next reset and by takeLostRecord().
    [[nodiscard]] bool lostRecord() const noexcept { return lostRecord_; }
    /// lostRecord(), cleared.
    [[nodiscard]] bool takeLostRecord() noexcept { return std::exchange(lostRecord_, false); }

    /// Holds the current record's key and row while the adapter stores: a store may reset the
    /// model more than once (a reconnect sets the table anew, then reads it), and a new record's
    /// key is gone once the store has begun. Only the outermost hold takes the key.
    class KARDOVIA_MODELS_EXPORT KeyHold {
      public:
        /// Holds `cursor`'s current record until the hold goes.
        explicit KeyHold(ModelCursor& cursor);
        ~KeyHold();
        KeyHold(const KeyHold&) = delete;
        KeyHold& operator=(const KeyHold&) = delete;

      private:
        ModelCursor& cursor_;
        bool owns_ = false;
    };

  Q_SIGNALS:
    /// The current row changed to `row`; also after every reset of the model, whether the
    /// number changed or not, so that what forgets its row on a reset takes it again.
    void currentRowChanged(int row);
    /// Within every settle(), after currentRowChanged(): what shows the cursor's texts brings
    /// them up to date.
    void settling();
    /// Whether anything waits to be stored changed to `dirty`.
    void dirtyChanged(bool dirty);
    /// A failure the default performer did not deal with otherwise.
    void failed(const kardovia::ModelFailure& failure);
    /// The adapter could not read the model (see ModelAdapter::readFailed()).
    void readFailed(const kardovia::ModelFailure& failure);
    /// A view's own change was refused by a conflict (see ModelAdapter::viewChangeRefused()).
    void viewChangeRefused(const kardovia::ModelFailure& failure);
    /// A move's fetching was stopped by its watch; the cursor stayed where it was.
    void fetchCancelled(const kardovia::ModelFailure& failure);
    /// After every move, and after every change of the model once the cursor stands where the
    /// change left it: what shows the cursor elsewhere follows.
    void cursorSettled();
    /// Another model, or none, is followed: set, or the one followed was destroyed.
    void modelChanged();

  private:
    // What a move aims at, worked out again when leaving the record reset the model; -1 for no
    // row, kCancelled when the fetch it needed was stopped.
    using Target = std::function<int()>;
    static constexpr int kCancelled = -2;

    void connectModel();
    void disconnectModel();
    void move(const Target& target);
    // Over a proxy that orders or filters, fetches the source to its end.
    void fetchForOrder();
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void rowsChanged(const QModelIndex& parent);
    void layoutChanged();
    void aboutToReset();
    void reset();
    void adapterDestroyed();

    QPointer<ModelAdapter> adapter_;
    QPointer<ModelAdapter> fallback_; // the default adapter put in place of one destroyed
    QMetaObject::Connection adapterGone_;
    QMetaObject::Connection adapterReadFailed_;
    QMetaObject::Connection adapterViewChangeRefused_;
    QPointer<QAbstractItemModel> model_;
    QPersistentModelIndex root_;
    std::vector<QMetaObject::Connection> connections_;
    Performer performer_;
    FetchWatcher watcher_;

    int row_ = -1;
    QPersistentModelIndex tracked_; // the current record's first cell, which follows it
    int announcedRow_ = -1;
    bool announcedDirty_ = false;

    int changing_ = 0;         // model changes begun and not yet ended
    int removalFallback_ = -1; // where the cursor goes when its record is being removed
    int resets_ = 0;
    QVariant resetKey_; // the current record's key, saved before a reset
    bool resetWasNew_ = false;
    // The current record as a store began: its key, whether it was new, and its row.
    struct HeldRecord {
        QVariant key;
        bool isNew = false;
        int row = -1;
    };
    std::optional<HeldRecord> held_;
    int resetRow_ = -1;
    bool fetching_ = false;
    bool lostRecord_ = false; // the last reset found the current record's key no more
};

} // namespace kardovia
