// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The changes a QSqlTableModel holds, read from it, and
// written to its database in one transaction without the model's own submit.

#include <kardovia/ModelAdapter.h>

#include <QList>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QVariant>

class QSqlQuery;
class QSqlTableModel;

namespace kardovia {

/// One change a table model holds and has not stored.
struct PendingChange {
    /// What the change does to the database table.
    enum class Kind { Insert, Update, Delete };

    Kind kind = Kind::Update;
    /// The model's row.
    int row = -1;
    /// Insert: the fields set, the others left to their defaults; update: the fields
    /// changed. A field takes part where it is generated.
    QSqlRecord values;
    /// Update and delete: the record's key as it was read, or each of its stored values
    /// where the table has no key.
    QSqlRecord where;
    /// Update and delete of a table with a key: every field as this desk read it. The store
    /// writes only where the record still holds these values in the fields it checks: the
    /// fields an update changes, every field a delete removes.
    QSqlRecord read;
};

/// The fields `table`'s `row` held when this desk read it (the stored values, whatever is
/// pending on it since), or an empty record for a row added and not stored.
[[nodiscard]] QSqlRecord readValuesOf(const QSqlTableModel& table, int row);

/// The key of `table`'s `row` as it was read: what an update or a delete of it names in its
/// WHERE (each stored value where the table has no key).
[[nodiscard]] QSqlRecord readKeyOf(const QSqlTableModel& table, int row);

/// Leaves every field of `table`'s key out of the statements the model makes itself, so that
/// its own delete (or update, or selectRow()) names no record and fails before it is sent;
/// returns the key to give back to putKeyBack() once that statement has failed.
[[nodiscard]] QSqlIndex withholdKey(QSqlTableModel& table);
/// Gives `table` back the key withholdKey() took.
void putKeyBack(QSqlTableModel& table, const QSqlIndex& key);

/// How many stored records of `table`'s database table hold the values the model's `row` was
/// read with: 1 for a table with a primary key; -1 where they cannot be counted. A table
/// without a key names a record by these values in its update and delete.
[[nodiscard]] int storedCopiesOf(const QSqlTableModel& table, int row);

/// The key of the model's `row` as it was read (each of its stored values where the table has
/// no key): what an update or a delete of it names.
[[nodiscard]] QSqlRecord storedKeyOf(const QSqlTableModel& table, int row);

/// Whether the key of the model's `row` holds a value the driver read with less than is
/// stored (PostgreSQL's times, to the millisecond): QSqlTableModel's own statements would
/// name no record by it, storeInOneTransaction() names the record stored.
[[nodiscard]] bool keyReadRounded(const QSqlTableModel& table, int row);

/// Whether `table`'s key is one field whose value the database generates (SQLite's INTEGER
/// PRIMARY KEY, PostgreSQL's serial), as the driver describes the table.
[[nodiscard]] bool keyGeneratedByDatabase(const QSqlTableModel& table);

/// The key the database generated for the record `insert` stored into `table` (its key one
/// field the database generates), read on the same connection right after it.
[[nodiscard]] QVariant generatedKey(const QSqlTableModel& table, const QSqlQuery& insert);

/// Where the model's `row` stands: its pending change, or Stored.
[[nodiscard]] ModelAdapter::RowState pendingStateOf(const QSqlTableModel& table, int row);

/// Every change `table` holds, in the order of its rows.
[[nodiscard]] QList<PendingChange> readPendingChanges(const QSqlTableModel& table);

/// How storing the changes went.
struct StoreOutcome {
    /// The change the store stopped at, or -1 when it stopped at none.
    int failedChange = -1;
    /// The database's error, when it gave one.
    QSqlError error;
    /// The change it stopped at found no record to update or delete: another writer changed
    /// or deleted it since it was read.
    bool recordVanished = false;
    /// For each change, the key of the record an insert stored (the driver's last insert id
    /// for a key the database generates); invalid for the others.
    QList<QVariant> insertedKeys;
    /// A field of the record the failed change names that another desk stored otherwise than
    /// this desk read it.
    struct Conflict {
        QString field;   ///< its name, as in the table's record
        QVariant read;   ///< as this desk read it
        QVariant stored; ///< as stored now
        QVariant typed;  ///< what this desk meant to store; invalid for a delete
    };
    /// Each such field; with recordVanished and the record still stored, never empty. Empty
    /// with recordVanished where the record is gone (or, in a table without a key, cannot be told).
    QList<Conflict> conflicts;
    /// Whether the check found the record no longer stored (a table with a key).
    bool recordDeleted = false;
};

/// Whether the record `change` (an update or a delete with `read`) names still holds what was
/// read in the fields it checks, read as stored now inside the caller's transaction (locked on
/// PostgreSQL until it ends); where not, `outcome` says how, as storeInOneTransaction() does.
[[nodiscard]] bool recordHoldsWhatWasRead(const QSqlTableModel& table, const PendingChange& change,
                                          StoreOutcome& outcome);

/// Puts `changes`, read from `table` before it was selected anew, back into it: an insert
/// where it stood (or at the end), an update and a delete into the stored record their
/// `where` names. Returns, for each change, the row it stands at again, or -1 where the
/// record it names is no longer there. The changes wait as they did, except where the
/// table's strategy stores a change as it is made: under OnFieldChange an update, and under
/// both strategies that store at once a delete, is stored as it is put back.
[[nodiscard]] QList<int> restorePendingChanges(QSqlTableModel& table, const QList<PendingChange>& changes);

/// Writes `changes` to `table`'s database in one transaction with the statements `table`
/// makes itself, all or nothing, emitting its beforeInsert, beforeUpdate and beforeDelete
/// for each. The model is left as it is; the caller selects it again after a success. A time
/// the driver read to the millisecond (PostgreSQL keeps microseconds) names the one stored
/// record that rounds to it; where several do, the store is refused.
/// An update or a delete whose `read` is given writes only where the record still holds what
/// was read in the fields it checks; where it does not, nothing is written, the transaction is
/// rolled back, and `outcome` names the change and each field another desk changed (or the
/// record's deletion).
/// `announce` false emits none of them: the model is storing the change itself and has emitted
/// its own.
[[nodiscard]] bool storeInOneTransaction(QSqlTableModel& table, const QList<PendingChange>& changes,
                                         StoreOutcome& outcome, bool announce = true);

} // namespace kardovia
