#pragma once

/// \file
/// kardovia::SqlTableAdapter, the rules of a QSqlTableModel under a ModelNavigator; with it
/// <kardovia/SqlError.h>, the kind of a database error by its native code.

#include <kardovia/ModelAdapter.h>
#include <kardovia/SqlError.h>
#include <kardovia/SqlExport.h>

#include <QSqlError>

#include <memory>

class QSqlDatabase;
class QSqlTableModel;

namespace kardovia {

class SqlTableAdapterPrivate;

/// A ModelNavigator's rules for a QSqlTableModel, in each of its edit strategies:
/// - OnFieldChange and OnRowChange: a changed record is stored before the cursor leaves it;
///   when the database refuses, the cursor stays and the values stay as typed.
/// - OnManualSubmit: inserts, edits and deletes wait; submitAll() stores them in one
///   transaction, all or nothing, and after a failure keeps every pending change, so that a
///   retry stores each exactly once.
///
/// After a store re-selects the model, the key of a record (its primary key, a new record's
/// generated key) finds its row again. Errors are classified by the driver's native code
/// (SQLite's extended result code, PostgreSQL's SQLSTATE), never by QSqlError::type().
///
/// The navigated model is `table` itself, or `view`, a chain of QAbstractProxyModel over it.
///
/// \code
/// auto* table = new QSqlTableModel(form, QSqlDatabase::database());
/// table->setTable(QStringLiteral("contacts"));
/// table->setEditStrategy(QSqlTableModel::OnManualSubmit);
/// table->select();
/// navigator->setAdapter(new kardovia::SqlTableAdapter(table, nullptr, form));
/// \endcode
///
/// In the strategies that store at once, a change the adapter makes is stored as one
/// statement: several fields of one record are written together or not at all, and pending
/// changes of another record (made in a view) are stored first, as a move off that record
/// would store them. A record deleted there leaves no blank row behind: the model is
/// selected again, as far as it had fetched.
///
/// A record is named by the values it was read with, kept exact: on PostgreSQL the adapter
/// sets its connection to read numerics as their text (QSql::HighPrecision; a model selected
/// before, without changes, is selected again), so a key past 2^53 names its own record. A
/// time the driver reads to the millisecond (PostgreSQL keeps microseconds) names the one
/// stored record that rounds to it, through the adapter's own statement in every strategy;
/// where several records round to it, the change is refused and says so.
///
/// Over SQLite, the model's statement is read to its end each time the model selects (its
/// rows stay with its query, and it goes on fetching them from there as before): a statement
/// with rows left to give would keep the file from every other connection's writes.
///
/// Under OnManualSubmit the pending changes are read from the model when they are stored and
/// written with the statements QSqlTableModel itself makes (its beforeInsert, beforeUpdate and
/// beforeDelete signals are emitted as it emits them); the model hears of them only once the
/// transaction is committed, when it is selected again. Until then it keeps every change
/// pending as it was, so a failed store loses nothing and marks nothing stored that is not.
///
/// Several desks on one table (a table with a primary key): every update and delete, in every
/// strategy and whoever made it (the adapter, a view's edit or a host's removeRows() the model
/// stores itself), is stored
/// only where the record still holds what this desk read of the fields it changes (every field,
/// for a delete), compared NULL-safely in the statement and, where that finds nothing, against
/// the record as stored now. When another desk changed them, nothing is written and the
/// failure is a ModelFailure::Kind::Conflict naming each field with the value read, the value
/// stored now and the value typed; when another desk deleted the record, the conflict says so
/// (recordDeleted) and the record is never written again. Under OnManualSubmit such a conflict
/// rolls the whole store back with every change still pending. A delete the model stores itself
/// in the strategies that store at once is refused by the model where another desk changed the
/// record, and waits, to be asked at the next store (leaveRow()); where another desk deleted it,
/// that store tells it once and the model shows the record gone.
class KARDOVIA_SQL_EXPORT SqlTableAdapter : public ModelAdapter {
    Q_OBJECT

  public:
    /// An adapter of `table`, navigated as `view` (a chain of QAbstractProxyModel over
    /// `table`), or as `table` itself when `view` is nullptr; a child of `parent`. Neither
    /// model is owned.
    explicit SqlTableAdapter(QSqlTableModel* table, QAbstractItemModel* view = nullptr, QObject* parent = nullptr);
    ~SqlTableAdapter() override;

    /// The table model under the navigated one.
    [[nodiscard]] QSqlTableModel* table() const noexcept;

    /// Inserted, Removed or Changed for a row with pending changes of that kind; Stored
    /// otherwise.
    [[nodiscard]] RowState rowState(int row) const override;
    /// Whether the table's edit strategy is OnManualSubmit.
    [[nodiscard]] bool holdsChanges() const override;
    /// Whether the table has any change it has not stored.
    [[nodiscard]] bool hasPendingChanges() const override;
    /// Inserts a row and sets the valid values; in the strategies that store at once, stores
    /// it too, and when the database refuses, takes the row out again. A null value for a key
    /// the database generates is left for the database to give.
    [[nodiscard]] int insertRecord(int row, const QList<QVariant>& values, ModelFailure& failure) override;
    /// Sets the changed fields; in the strategies that store at once, stores them in one
    /// statement, and when the database refuses, puts the record back as it was.
    [[nodiscard]] bool updateRecord(int row, const QMap<int, QVariant>& changes, ModelFailure& failure) override;
    /// Marks the record deleted; in the strategies that store at once, deletes it from the
    /// table, and when the database refuses, keeps it as it was.
    [[nodiscard]] bool removeRecord(int row, ModelFailure& failure) override;
    /// In the strategies that store at once, stores whatever the table has pending; the
    /// values stay as typed when the database refuses.
    [[nodiscard]] bool leaveRow(int row, ModelFailure& failure) override;
    /// Stores every pending change in one transaction, all or nothing, and selects the table
    /// again once it is committed.
    [[nodiscard]] bool submitAll(ModelFailure& failure) override;
    /// Drops every pending change.
    void revertAll() override;
    /// The record's primary key: its value, or a QVariantList of the values of a key of
    /// several fields. A record added and not stored yet has a key of its own that rowOf()
    /// resolves to the key the database gives it once it is stored. Invalid for a table
    /// without a primary key.
    [[nodiscard]] QVariant keyOf(int row) const override;
    /// The row of the record whose key is `key`, fetching as far as needed; -1 when there is
    /// none, or when the navigated model does not show it.
    [[nodiscard]] int rowOf(const QVariant& key) override;
    /// The primary key of the record the last insertRecord() added, once it is stored: the
    /// driver's last insert id for a key the database generates. When that record was deleted
    /// before it was stored, the key of the last one added before it that the store stored.
    [[nodiscard]] QVariant lastInsertedKey() const override;
    /// The type of the column's field in the table's record (Int, Double, QString, ...).
    [[nodiscard]] QMetaType columnType(int column) const override;

    /// The column's name and declared type as the table's catalog gives them; generated where
    /// the database gives the value (SQLite's INTEGER PRIMARY KEY, PostgreSQL's identity, serial
    /// and generated columns); decimal with its scale for numeric and decimal; long text for
    /// text without a short limit; and, in a QSqlRelationalTableModel, the relation's rows.
    [[nodiscard]] ColumnTraits columnTraits(int column) const override;

    /// Brings the table back after its connection was lost (a failure of kind
    /// ModelFailure::Kind::ConnectionLost: the server restarted, the session was ended under
    /// it). The connection is closed and opened again unless it still answers; either way the
    /// table is set to its table anew, which drops the statements the model prepared on the
    /// lost session (a QSqlTableModel otherwise keeps failing with a prepared statement that
    /// does not exist), and selected again with its filter, sort and headers. Every change it
    /// held is then put back as it was, so that the next submitAll() or leaveRow() stores each
    /// exactly once; a record added and not stored keeps its key(). Under OnFieldChange a
    /// waiting field change, and in both strategies that store at once a waiting delete, are
    /// stored as they are put back, as the model stores them when they are made.
    ///
    /// A failed store loses no change, whatever the connection did under it: under
    /// OnManualSubmit the whole store is one transaction, and in the other strategies what a
    /// view left in the model waits there, while a change of insertRecord(), updateRecord()
    /// or removeRecord() leaves the model as it was, for the caller to make again.
    ///
    /// Returns false with `failure` filled in when the connection cannot be opened (kind
    /// ConnectionLost) or the table cannot be selected; the changes still wait, and a later
    /// reconnect() puts them back. Returns false with kind Conflict when a changed record is no
    /// longer stored, its change dropped and every other one put back.
    ///
    /// Another table on the same connection, its statements as stale, is brought back by its
    /// own adapter's reconnect(), which finds the connection answering and keeps it open.
    [[nodiscard]] bool reconnect(ModelFailure& failure) override;

    // Refresh and live changes

    /// Selects the table anew as reconnect() does, on the connection as it is, keeping every
    /// pending change: the table set anew and selected with its filter, sort and headers, as
    /// far as it had fetched, and each change put back. After live changes told only of
    /// records changed in place, only those rows are read again (one statement each, none
    /// for a row not fetched yet), a row with pending changes of this desk reading the table
    /// anew instead. False as reconnect() is: ConnectionLost, or Conflict when a record
    /// changed here is no longer stored.
    [[nodiscard]] bool refresh(ModelFailure& failure) override;
    /// Follows the table's changes by other connections: on PostgreSQL through the change
    /// trigger's notifications (see installChangeTrigger(); false without the trigger), on
    /// SQLite through the database's data version, asked every half second while on. Kept
    /// over reconnect().
    bool setLiveChanges(bool on) override;

    // Several desks on one table.

    /// Settles a conflict another desk's change of a record caused (see the class's notes):
    /// KeepMine takes the values stored now as read, so that the next store of the record writes
    /// this desk's over them (true: the operation is tried again); KeepTheirs drops this desk's
    /// pending change of the record and reads it as stored (true under OnManualSubmit while
    /// other changes wait, to be stored without it).
    [[nodiscard]] bool settleConflict(const ModelFailure& conflict, ConflictChoice choice) override;

    /// The row (of the navigated model) of the record the last failed submitAll() stopped at,
    /// or -1 when it stopped at none (the commit itself failed, say).
    [[nodiscard]] int failedRow() const;

    // Filter.
    /// The conditions as the table's filter, read anew with select(): QSqlTableModel's filter
    /// is a text, so each column is quoted as a name and each value written by the driver's
    /// formatValue() in its column's type (a value that is not of it is refused, Rejected),
    /// never spliced as typed. The filter given replaces the table's own. The navigator stores
    /// what is pending first, as select() drops it.
    [[nodiscard]] bool setRowFilter(const QList<FieldCondition>& conditions, ModelFailure& failure) override;

  private:
    std::unique_ptr<SqlTableAdapterPrivate> d;
};

} // namespace kardovia
