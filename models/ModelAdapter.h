#pragma once

/// \file
/// kardovia::ModelAdapter, what a ModelNavigator asks of a model beyond QAbstractItemModel, and
/// kardovia::ModelFailure, what it tells when an operation fails.

#include <kardovia/ModelFilter.h>
#include <kardovia/ModelFind.h>
#include <kardovia/ModelsExport.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QVariant>

class QAbstractItemModel;

namespace kardovia {

/// An operation of a navigator that failed, and why: what its failure signal carries and its
/// message box shows.
struct KARDOVIA_MODELS_EXPORT ModelFailure {
    /// What the user or the host asked for.
    enum class Operation {
        Move,   ///< leaving the current record, which had to be stored first
        Add,    ///< adding a record
        Edit,   ///< changing the current record
        Delete, ///< deleting the current record
        Submit, ///< storing every pending change
        Revert, ///< dropping every pending change
        Fetch   ///< reading further rows of a model that fetches on demand
    };
    /// Why it failed, as far as the model or its driver tells.
    enum class Kind {
        Rejected,       ///< the model refused and gave no reason
        ReadOnly,       ///< the model does not let this be changed
        Constraint,     ///< a rule of the data: a unique value, a required field, a reference
        ConnectionLost, ///< the data's connection broke
        Conflict,       ///< another writer got there first: a lock or a serialization failure
        Cancelled,      ///< the user stopped it
        Other           ///< any other error the driver reports
    };

    /// What failed.
    Operation operation = Operation::Edit;
    /// Why.
    Kind kind = Kind::Rejected;
    /// The row the operation was about, 0-based in the navigator's model; -1 for none.
    int row = -1;
    /// The field or constraint the failure names, when the driver names one; empty otherwise.
    QString field;
    /// The driver's own code (SQLite's extended result code, PostgreSQL's SQLSTATE); empty when
    /// there is none.
    QString nativeCode;
    /// The driver's own text, shown below the message.
    QString detail;
    /// What the user is told, in Russian: the navigator fills it in from the rest.
    QString message;

    // Several desks on one table: what a conflict (kind Conflict) found when the record was
    // stored, where the adapter could read it.

    /// One field another desk changed since this desk read the record.
    struct ConflictField {
        int column = -1; ///< the column, in the navigator's model
        QString name;    ///< its header
        QVariant read;   ///< the value this desk read
        QVariant stored; ///< the value stored now
        QVariant typed;  ///< the value this desk means to store (invalid for a delete)
    };
    /// The key of the record in conflict (ModelAdapter::keyOf()); invalid when there is none.
    QVariant conflictKey;
    /// Each field stored otherwise than this desk read it; empty when the record is gone.
    QList<ConflictField> conflictFields;
    /// Whether another desk deleted the record: there is nothing to store over.
    bool recordDeleted = false;
    /// Whether the failure is a conflict the adapter can settle (ModelAdapter::settleConflict()).
    [[nodiscard]] bool settlesConflict() const
    {
        return kind == Kind::Conflict && conflictKey.isValid() && !recordDeleted && !conflictFields.isEmpty();
    }
};

/// What a ModelNavigator asks of its model beyond QAbstractItemModel: how to add, change and
/// remove a record, what is pending and how to store or drop it, and the key that names a
/// record across a reset. Every member has a default that serves any model whose changes reach
/// it at once; an adapter of a model with its own rules (a database table, say) overrides them.
///
/// The adapter works in rows of model(), the model the navigator navigates (under its root
/// index). Each member that can fail fills `failure`'s kind, field, native code and detail and
/// returns false; the navigator fills in the operation, the row and the message.
class KARDOVIA_MODELS_EXPORT ModelAdapter : public QObject {
    Q_OBJECT

  public:
    /// An adapter of `model`, a child of `parent`.
    explicit ModelAdapter(QAbstractItemModel* model, QObject* parent = nullptr);
    ~ModelAdapter() override;

    /// The model the navigator navigates.
    [[nodiscard]] QAbstractItemModel* model() const noexcept;
    /// The parent of the records' rows; the navigator sets it with its root index.
    [[nodiscard]] QModelIndex rootIndex() const;
    /// Sets the parent of the records' rows.
    void setRootIndex(const QModelIndex& root);

    /// Where a row stands against what is stored.
    enum class RowState {
        Stored,   ///< as stored
        Inserted, ///< added, not stored yet
        Changed,  ///< changed, not stored yet
        Removed   ///< deleted, not stored yet: still shown until the changes are stored
    };
    /// Default: Stored.
    [[nodiscard]] virtual RowState rowState(int row) const;
    /// Whether changes wait for submitAll() rather than reaching the data at once. Default: false.
    [[nodiscard]] virtual bool holdsChanges() const;
    /// Whether anything waits to be stored. Default: false.
    [[nodiscard]] virtual bool hasPendingChanges() const;

    /// Adds a record at `row` with `values`, one per column (an invalid value leaves the
    /// column's default). Returns the row it stands at, or -1 with nothing added. Default:
    /// insertRows() and setData() on each valid value, the row removed again when one fails.
    [[nodiscard]] virtual int insertRecord(int row, const QList<QVariant>& values, ModelFailure& failure);
    /// Writes `changes` (column to value) into `row`: all or none. Default: setData() on each,
    /// the values written before a failing one put back.
    [[nodiscard]] virtual bool updateRecord(int row, const QMap<int, QVariant>& changes, ModelFailure& failure);
    /// Deletes the record at `row`. Default: removeRows(), a refusal reported as
    /// ModelFailure::Kind::Rejected.
    [[nodiscard]] virtual bool removeRecord(int row, ModelFailure& failure);

    /// Stores what is pending on `row` before the cursor leaves it. Default: true, as nothing
    /// waits.
    [[nodiscard]] virtual bool leaveRow(int row, ModelFailure& failure);
    /// Stores every pending change, all or nothing. Default: the model's submit().
    [[nodiscard]] virtual bool submitAll(ModelFailure& failure);
    /// Drops every pending change. Default: the model's revert().
    virtual void revertAll();

    /// Opens again the connection an operation reported lost (ModelFailure::Kind::ConnectionLost),
    /// keeping every pending change, and makes the model usable again (a database model's
    /// statements prepared anew, say): the navigator then tries the failed operation once more.
    /// The model may be reset on the way; the navigator finds its record again by keyOf().
    /// Returns false, with `failure`'s kind and detail filled in, when the connection stays lost.
    /// Default: false, as a model without a connection has nothing to reconnect.
    [[nodiscard]] virtual bool reconnect(ModelFailure& failure);

    /// A value that names the record at `row` across a reset of the model (its primary key,
    /// say), or an invalid value when the model has none. Default: none.
    [[nodiscard]] virtual QVariant keyOf(int row) const;
    /// The row of the record `key` names, fetching as far as needed, or -1. Default: -1.
    [[nodiscard]] virtual int rowOf(const QVariant& key);
    /// The key of the record the last insertRecord() stored, once it is stored (a database's
    /// generated key, say), or an invalid value. Default: none.
    [[nodiscard]] virtual QVariant lastInsertedKey() const;

    /// The type a value of `column` takes, so that the entry dialog's text becomes a number in a
    /// number column. Default: the type of the column's edit value in the first row that has
    /// one; where no row has one, the type the column last showed; else an invalid type (the
    /// text is kept as text).
    [[nodiscard]] virtual QMetaType columnType(int column) const;

    // Column descriptions for the entry dialog: what it knows of a column beyond its type, to
    // choose its editor and to keep it from typing where the data gives the value.

    /// What the data says of one column, for the entry dialog's editor of it.
    struct ColumnTraits {
        /// The column's name in the data (a table's column name); empty when unknown.
        QString name;
        /// The type as the data declares it ("numeric(10,2)", "TEXT", "boolean"); empty when unknown.
        QString declaredType;
        /// The data gives the value (a generated key, an identity or computed column): never typed into.
        bool generated = false;
        /// The column takes no changes, whatever the model's flags say.
        bool readOnly = false;
        /// A decimal column: its value is kept as text, every digit of it.
        bool decimal = false;
        /// Digits after the point of a decimal column; -1 when not known.
        int scale = -1;
        /// Text that may run to several lines.
        bool longText = false;
        /// The rows a foreign key chooses from (not owned); null for a column without one.
        QAbstractItemModel* relation = nullptr;
        /// The column of `relation` that holds the key.
        int relationKeyColumn = -1;
        /// The column of `relation` shown for the key.
        int relationDisplayColumn = -1;
    };
    /// What the data says of `column`. Default: nothing known.
    [[nodiscard]] virtual ColumnTraits columnTraits(int column) const
    {
        (void)column;
        return {};
    }

    // Find.
    /// The first row past `from` (after it, or before it for a backward request) whose cells
    /// hold the request's text, without wrapping round; -1 when there is none. `from` may be -1
    /// (a forward search from the first row) or at least the rows there are (a backward search
    /// from the last). Default: findInModel() over model(), which fetches only as far as the
    /// match; an adapter of a database table overrides it with a query of its own.
    [[nodiscard]] virtual int findRow(int from, const FindRequest& request);

    // Filter and sort.
    /// Keeps only the rows where every one of `conditions` holds (none: every row), reading the
    /// rows anew; the navigator stores what is pending first and finds its record again by
    /// keyOf(). False, with `failure` filled in, when the model cannot filter so. Default: false
    /// (Rejected), as a plain model has no filter of its own.
    [[nodiscard]] virtual bool setRowFilter(const QList<FieldCondition>& conditions, ModelFailure& failure);
    /// Orders the rows by `column` in `order`. Default: the model's sort(), which a model that
    /// cannot sort ignores: false (Rejected) when the model's order stayed as it was reported.
    [[nodiscard]] virtual bool sortRows(int column, Qt::SortOrder order, ModelFailure& failure);

    // Refresh and live changes: following what others store in the data.

    /// Reads the data anew, keeping every pending change, so that what others stored since it
    /// was read shows; the model may be reset on the way, and the navigator finds its record
    /// again by keyOf(). Returns false, with `failure`'s kind and detail filled in, when the data
    /// cannot be read (a lost connection, say: ModelFailure::Kind::ConnectionLost). Default:
    /// true, as a plain model holds its data itself and has nothing to read anew.
    [[nodiscard]] virtual bool refresh(ModelFailure& failure);
    /// Follows (`on`) or stops following the changes others store in the data: when one is
    /// seen, changedElsewhere() is emitted, and the navigator reads the data anew with
    /// refresh(), which may then read only what the change touched. Returns whether the adapter
    /// follows the data now: false when it cannot (the database tells nothing of others'
    /// changes, or a table lacks what it needs to tell them). Switching off returns false.
    /// Default: false, as a plain model's changes reach its views by themselves.
    virtual bool setLiveChanges(bool on);

    // Several desks on one table.

    /// What the user chose in a conflict another desk's change caused.
    enum class ConflictChoice {
        KeepMine,  ///< this desk's values are stored over the other desk's
        KeepTheirs ///< the other desk's values stay; this desk's change of the record is dropped
    };
    /// Settles `conflict` (a failure of kind Conflict with its fields) as the user chose: under
    /// KeepMine the next store of the record writes this desk's values, the values stored now
    /// taken as read; under KeepTheirs this desk's pending change of the record is dropped and
    /// the record shows what is stored. Returns whether the failed operation is to be tried
    /// again (it is when something of it is still to be stored). Default: false, as a model
    /// whose changes reach it at once has no conflict to settle.
    [[nodiscard]] virtual bool settleConflict(const ModelFailure& conflict, ConflictChoice choice);

  Q_SIGNALS:
    /// Another writer changed the data while live changes are on: refresh() brings the model up
    /// to date. Emitted from the event loop, never within a call of the adapter's.
    void changedElsewhere();

  Q_SIGNALS:
    /// Reading the model failed (a database's connection lost under it, say): the navigator
    /// tells `failure` at the move, a lost connection as its reconnect question, rather than
    /// show the rows it could not read as blank records. The default adapter never emits it.
    void readFailed(const kardovia::ModelFailure& failure);
    /// A change a view made in the model itself, not through the adapter (a grid's edit or
    /// delete), was refused because another writer changed or deleted the record since it was
    /// read: `failure` is the conflict, as updateRecord() or removeRecord() would have told it
    /// (its operation Edit or Delete, the record's key and each field). The navigator asks as for
    /// its own store; on Да it stores the typed values over theirs, or deletes again. Emitted
    /// from the event loop.
    void viewChangeRefused(const kardovia::ModelFailure& failure);

  private:
    QAbstractItemModel* model_;
    QPersistentModelIndex root_;
    mutable QHash<int, QMetaType> seenTypes_; // column to the type its values last had
};

} // namespace kardovia

Q_DECLARE_METATYPE(kardovia::ModelFailure)
