#pragma once

/// \file
/// kardovia::KeyedTableAdapter, a KeyedTableModel under a ModelNavigator.

#include <kardovia/KeyedTableModel.h>
#include <kardovia/ModelAdapter.h>
#include <kardovia/SqlExport.h>

#include <QList>
#include <QPointer>

#include <memory>

namespace kardovia {

class LiveChanges;

/// A ModelNavigator's rules for a KeyedTableModel: every change reaches the database at once,
/// so nothing is ever pending; a record is named by its key, whose row the model finds by
/// counting rather than by fetching, so that a navigator moves to the last record, or any,
/// without reading the rows between. The database's refusals are told by their native codes.
///
/// An update or a delete another desk got to first (the record changed in a field it checks,
/// or deleted) is a ModelFailure::Kind::Conflict naming each field with the value read, the
/// value stored now and the value typed, or saying the record is gone (recordDeleted), which
/// is never written again.
class KARDOVIA_SQL_EXPORT KeyedTableAdapter : public ModelAdapter {
    Q_OBJECT

  public:
    /// An adapter of `model`, which it does not own, a child of `parent`.
    explicit KeyedTableAdapter(KeyedTableModel* model, QObject* parent = nullptr);
    ~KeyedTableAdapter() override;

    /// The model navigated.
    [[nodiscard]] KeyedTableModel* table() const noexcept;

    /// Stores a record of the valid values (the others take the columns' defaults) and returns
    /// the row its key gives it, wherever `row` is. A record stored that the model's filter does
    /// not admit has no row: -1, with the failure kind Rejected.
    [[nodiscard]] int insertRecord(int row, const QList<QVariant>& values, ModelFailure& failure) override;
    /// Stores the changes in one statement: all or none. The key is not changed (ReadOnly).
    [[nodiscard]] bool updateRecord(int row, const QMap<int, QVariant>& changes, ModelFailure& failure) override;
    /// Deletes the record from the table.
    [[nodiscard]] bool removeRecord(int row, ModelFailure& failure) override;

    /// The record's key.
    [[nodiscard]] QVariant keyOf(int row) const override;
    /// The row of the record `key` names, found by counting; -1 when there is none.
    [[nodiscard]] int rowOf(const QVariant& key) override;
    /// The key of the record the last insertion stored.
    [[nodiscard]] QVariant lastInsertedKey() const override;
    /// The type of the column's field in the table (Int, QString, ...), read from the table's
    /// description rather than from its rows.
    [[nodiscard]] QMetaType columnType(int column) const override;

    /// The column's name, declared type, whether the database generates it, whether it is a
    /// decimal or long text, as the table's catalog gives them.
    [[nodiscard]] ColumnTraits columnTraits(int column) const override;

    /// The model's own find: one query from the row's key to the match, none of the rows
    /// between read.
    [[nodiscard]] int findRow(int from, const FindRequest& request) override;

    /// The filter as the model's, every value bound, and the rows read anew; the navigator
    /// finds its record again by its key.
    [[nodiscard]] bool setRowFilter(const QList<FieldCondition>& conditions, ModelFailure& failure) override;
    /// The model's order by the column and then the key, read anew.
    [[nodiscard]] bool sortRows(int column, Qt::SortOrder order, ModelFailure& failure) override;

    /// Brings the model back after its connection was lost (the server restarted, the session
    /// ended under it): the connection is closed and opened again unless it still answers, and
    /// the model selected anew, which prepares its statements on the new session. Nothing is
    /// pending to keep, as every change was stored when it was made. The navigator finds its
    /// record again by its key. False, with `failure` filled in, when the connection cannot be
    /// opened (kind ConnectionLost) or the table cannot be read.
    [[nodiscard]] bool reconnect(ModelFailure& failure) override;

    // Refresh and live changes

    /// Selects the model anew (its count and windows read again); nothing is pending to keep.
    /// After live changes told only of records changed in place, only the windows that hold
    /// them are read again, a record no window holds costing no statement. False, with
    /// `failure` filled in, when the table cannot be read.
    [[nodiscard]] bool refresh(ModelFailure& failure) override;
    /// Follows the table's changes by other connections, as SqlTableAdapter does: PostgreSQL's
    /// change trigger (false without it), SQLite's data version. Kept over reconnect().
    bool setLiveChanges(bool on) override;

    // Several desks on one table

    /// Settles a conflict an update or a delete met (every one is stored only where the record
    /// still holds what this desk read of the fields it changes, every field for a delete):
    /// KeepMine takes the values stored now as read, so that the operation tried again (true)
    /// writes this desk's over them; KeepTheirs reads the record anew, and nothing is left to
    /// store (false).
    [[nodiscard]] bool settleConflict(const ModelFailure& conflict, ConflictChoice choice) override;

  private:
    void describeLastError(ModelFailure& failure) const;
    // The model's last failed update or delete: a conflict with what it found, or as lastError() says.
    void describeStoreFailure(ModelFailure& failure) const;

    KeyedTableModel* table_;
    mutable QString catalogTable_;       // the table the catalog's columns were read for
    mutable QList<ColumnTraits> traits_; // by column
    std::unique_ptr<LiveChanges> live_;  // while live changes are on
    bool storing_ = false;               // within the adapter's own update or delete
    QPointer<KeyedTableModel> hooked_;   // the model told to pass on a view's refused change
};

} // namespace kardovia
