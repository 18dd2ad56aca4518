#include "sql/SqlTableAdapter.h"

#include "models/ProxyMapper.h"
#include "models/RowFetch.h"
#include "sql/ConnectionProbe_p.h"
#include "sql/LiveChanges_p.h"
#include "sql/PendingChanges_p.h"
#include "sql/SqlColumnTraits_p.h"
#include "sql/SqlFieldFilter_p.h"
#include "sql/SqlNames_p.h"
#include "sql/TableReload_p.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QSqlTableModel>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace kardovia {

namespace {

using Kind = ModelFailure::Kind;

// The key keyOf() gives a record added and not stored yet, which has no key of its own: once
// it is stored, rowOf() finds it by the key the database gave it.
struct UnstoredRecord {
    quint64 id = 0;

    friend bool operator==(UnstoredRecord left, UnstoredRecord right) { return left.id == right.id; }
};

// A record added and not stored, and the key it was stored under once it is.
struct UnstoredKey {
    quint64 id = 0;
    QPersistentModelIndex row; // of the table, while the record waits
    QVariant storedKey;
};

// Every change a table held, taken out of it to be put back once it is selected anew.
struct HeldChanges {
    QList<PendingChange> changes;
    TableLook look;
    QList<QPair<quint64, qsizetype>> unstoredKeys; // an UnstoredKey's id, the insert it names
    QList<qsizetype> addedInserts;                 // the inserts insertRecord() made, in that order
};

QString recordVanished()
{
    return QCoreApplication::translate("Kardovia", "Запись изменена или удалена после того, как была прочитана");
}
QString recordNotUnique()
{
    return QCoreApplication::translate("Kardovia", "В таблице без ключа есть такие же записи: изменение затронуло бы "
                                                   "их все, поэтому запись нельзя изменить или удалить");
}

// Whether a change of the model's `row` touches exactly one stored record; `failure` says why
// not. A table without a key names a record by its values, which another may share.
bool namesOneRecord(const QSqlTableModel& table, int row, ModelFailure& failure)
{
    if (pendingStateOf(table, row) == ModelAdapter::RowState::Inserted || storedCopiesOf(table, row) <= 1) {
        return true;
    }
    failure.kind = ModelFailure::Kind::Other;
    failure.field.clear();
    failure.nativeCode.clear();
    failure.detail = recordNotUnique();
    return false;
}

} // namespace

class SqlTableAdapterPrivate {
  public:
    SqlTableAdapterPrivate(SqlTableAdapter& adapter, QSqlTableModel* model) : q(adapter), table(model) {}
    ~SqlTableAdapterPrivate()
    {
        if (withheldKey && keyWithheldFrom) {
            putKeyBack(*keyWithheldFrom, *withheldKey);
        }
    }
    SqlTableAdapterPrivate(const SqlTableAdapterPrivate&) = delete;
    SqlTableAdapterPrivate& operator=(const SqlTableAdapterPrivate&) = delete;

    // The rows and columns of the navigated model, through its chain of proxies, as the table's.
    [[nodiscard]] ProxyMapper toTableMapper() const { return {q.model(), table}; }
    [[nodiscard]] int toTable(int row) const
    {
        const QModelIndex mapped =
            row < 0 ? QModelIndex() : toTableMapper().mapFirstToSecond(q.model()->index(row, 0, q.rootIndex()));
        return mapped.isValid() ? mapped.row() : -1;
    }
    // The table's column under the navigated model's `column`: mapped through a row where there
    // is one, the same column where the model has no row to map through.
    [[nodiscard]] int columnToTable(int column) const
    {
        const QModelIndex shown = q.model()->index(0, column, q.rootIndex());
        const QModelIndex mapped = toTableMapper().mapFirstToSecond(shown);
        return mapped.isValid() ? mapped.column() : column;
    }
    // The navigated model's row over the table's `row`, or -1 where it does not show it.
    [[nodiscard]] int fromTable(int row) const
    {
        const QModelIndex mapped = row < 0 ? QModelIndex() : toTableMapper().mapSecondToFirst(table->index(row, 0));
        return mapped.isValid() ? mapped.row() : -1;
    }
    [[nodiscard]] bool manual() const { return table->editStrategy() == QSqlTableModel::OnManualSubmit; }

    [[nodiscard]] QList<int> keyColumns() const
    {
        QList<int> columns;
        const QSqlIndex key = table->primaryKey();
        for (int part = 0; part < key.count(); ++part) {
            const int column = table->fieldIndex(key.fieldName(part));
            if (column < 0) {
                return {};
            }
            columns.append(column);
        }
        return columns;
    }

    // The key of the table's row as it shows now.
    [[nodiscard]] QVariant keyOfTableRow(int row) const
    {
        const QList<int> columns = keyColumns();
        if (columns.isEmpty() || row < 0 || row >= table->rowCount()) {
            return {};
        }
        QVariantList parts;
        for (int column : columns) {
            const QVariant value = table->data(table->index(row, column), Qt::EditRole);
            if (!value.isValid()) {
                return {};
            }
            parts.append(value);
        }
        return parts.size() == 1 ? parts.front() : QVariant(parts);
    }

    [[nodiscard]] bool keyMatches(int row, const QList<int>& columns, const QVariantList& parts) const
    {
        for (qsizetype part = 0; part < parts.size(); ++part) {
            const QVariant value = table->data(table->index(row, columns[part]), Qt::EditRole);
            if (value.isNull() || !(value == parts[part])) {
                return false;
            }
        }
        return true;
    }

    // Whether the model's `row` holds the key another desk's change told (each part as its text,
    // or a number from an earlier trigger): each part compared in the type of the value held, so
    // that a text names a bigint exactly and a numeric the model holds as its text is compared as
    // text.
    [[nodiscard]] bool toldKeyMatches(int row, const QList<int>& columns, const QVariantList& parts) const
    {
        for (qsizetype part = 0; part < parts.size(); ++part) {
            const QVariant held = table->data(table->index(row, columns[part]), Qt::EditRole);
            QVariant told = parts[part];
            if (held.isNull() || told.isNull() ||
                (told.metaType() != held.metaType() && !told.convert(held.metaType())) || !(told == held)) {
                return false;
            }
        }
        return true;
    }

    // The table's row of the stored record `key` names, fetching as far as needed.
    [[nodiscard]] int tableRowOf(const QVariant& key) const
    {
        const QList<int> columns = keyColumns();
        if (columns.isEmpty() || !key.isValid()) {
            return -1;
        }
        const QVariantList parts = columns.size() == 1 ? QVariantList{key} : key.toList();
        if (parts.size() != columns.size()) {
            return -1;
        }
        for (int row = 0;; ++row) {
            fetchThrough(*table, row);
            if (row >= table->rowCount()) {
                return -1;
            }
            if (keyMatches(row, columns, parts)) {
                return row;
            }
        }
    }

    [[nodiscard]] QString headerOf(int tableColumn) const
    {
        return table->headerData(tableColumn, Qt::Horizontal).toString();
    }

    // The table's error, or the bare refusal of a model that gave none: setData on a row
    // while another is dirty returns false with an empty lastError(), and so does a store
    // whose statement would not prepare on a connection that is no longer open.
    void describeTableError(ModelFailure& failure) const
    {
        if (storeFailure) {
            const ModelFailure::Operation operation = failure.operation;
            const int row = failure.row;
            failure = *std::exchange(storeFailure, std::nullopt);
            failure.operation = operation;
            failure.row = row;
            return;
        }
        const QSqlError error = table->lastError();
        if (error.type() == QSqlError::NoError && error.nativeErrorCode().isEmpty() &&
            error.text().trimmed().isEmpty() && table->database().isOpen()) {
            failure.kind = Kind::Rejected;
            failure.field.clear();
            failure.nativeCode.clear();
            failure.detail.clear();
            return;
        }
        describeSqlError(error, table->database(), failure);
    }

    // In the strategies that store at once: stores what a view left pending, as a move off
    // its record would, so that the adapter's own change is the only one in the model.
    [[nodiscard]] bool storePending(ModelFailure& failure)
    {
        if (manual() || !table->isDirty()) {
            return true;
        }
        if (submitTable()) {
            return true;
        }
        describeTableError(failure);
        if (failure.kind == Kind::Conflict && failure.recordDeleted) {
            dropDeletedElsewhere();
        }
        return false;
    }

    // Whether the adapter may change the table now: no changes waiting for a reconnect, and
    // what a view left pending stored first.
    [[nodiscard]] bool mayChange(ModelFailure& failure)
    {
        giveKeyBack();
        return !waitsForReconnect(failure) && storePending(failure);
    }

    // The table's row under the navigated `row`, or -1 with the refusal in `failure`.
    [[nodiscard]] int tableRowToChange(int row, ModelFailure& failure)
    {
        if (!mayChange(failure)) {
            return -1;
        }
        const int tableRow = toTable(row);
        if (tableRow < 0) {
            failure.kind = Kind::Rejected;
        }
        return tableRow;
    }

    // Reads the model's statement to its end, which SQLite's driver then resets: the rows stay
    // with the query, the model goes on fetching them from there, and the file is not held.
    void releaseRead() const
    {
        QSqlQuery query = table->query(); // the model's own result, shared
        if (query.isActive() && query.isSelect() && !query.isForwardOnly()) {
            query.last();
        }
    }

    // Selects the table again, fetching as far as `fetched` rows.
    void selectAgain(int fetched) const
    {
        table->select();
        while (table->rowCount() < fetched && table->canFetchMore()) {
            table->fetchMore();
        }
    }

    // Stores `change` with the adapter's own statement, which names a record by the values
    // stored where the driver read them rounded, and selects the table again.
    [[nodiscard]] bool storeOwn(PendingChange change, ModelFailure& failure)
    {
        const int fetched = table->rowCount();
        applyAccepted(change);
        StoreOutcome outcome;
        storing = true;
        const bool stored = storeInOneTransaction(*table, {change}, outcome);
        storing = false;
        if (!stored) {
            describeStoreFailure(change, outcome, failure);
            return false;
        }
        forgetAccepted(change.where);
        selectAgain(change.kind == PendingChange::Kind::Delete ? fetched - 1 : fetched);
        return true;
    }

    // Puts a row the adapter changed back: a stored record as stored, an added one (which
    // revertRow() would take out) with its earlier values.
    void putBack(int row, const QMap<int, QVariant>& earlier, bool wasPending)
    {
        if (!wasPending && pendingStateOf(*table, row) != ModelAdapter::RowState::Inserted) {
            table->revertRow(row);
            return;
        }
        for (auto value = earlier.begin(); value != earlier.end(); ++value) {
            table->setData(table->index(row, value.key()), value.value());
        }
    }

    void noteStoredInserts(const QList<PendingChange>& changes, const StoreOutcome& outcome)
    {
        for (qsizetype at = 0; at < changes.size(); ++at) {
            if (changes[at].kind != PendingChange::Kind::Insert) {
                continue;
            }
            const int row = changes[at].row;
            for (UnstoredKey& unstored : unstoredKeys) {
                if (unstored.row.isValid() && unstored.row.row() == row) {
                    unstored.storedKey = outcome.insertedKeys[at];
                    unstored.row = QPersistentModelIndex();
                }
            }
        }
        // The last record insertRecord() added that is still there: a later one deleted before
        // it was stored was never stored, and leaves the key to the one added before it.
        for (auto waiting = addedRows.crbegin(); waiting != addedRows.crend(); ++waiting) {
            if (!waiting->isValid()) {
                continue;
            }
            const auto stored = std::find_if(changes.cbegin(), changes.cend(), [&](const PendingChange& change) {
                return change.kind == PendingChange::Kind::Insert && change.row == waiting->row();
            });
            if (stored != changes.cend()) {
                lastInsertedKey = outcome.insertedKeys[stored - changes.cbegin()];
                break;
            }
        }
        addedRows.clear();
    }

    [[nodiscard]] HeldChanges holdChanges() const
    {
        HeldChanges held;
        held.changes = readPendingChanges(*table);
        held.look = lookOf(*table);
        for (qsizetype at = 0; at < held.changes.size(); ++at) {
            if (held.changes[at].kind != PendingChange::Kind::Insert) {
                continue;
            }
            const int row = held.changes[at].row;
            for (const UnstoredKey& unstored : unstoredKeys) {
                if (unstored.row.isValid() && unstored.row.row() == row) {
                    held.unstoredKeys.append({unstored.id, at});
                }
            }
        }
        for (const QPersistentModelIndex& waiting : addedRows) {
            const auto insert =
                std::find_if(held.changes.cbegin(), held.changes.cend(), [&](const PendingChange& change) {
                    return waiting.isValid() && change.kind == PendingChange::Kind::Insert &&
                           change.row == waiting.row();
                });
            if (insert != held.changes.cend()) {
                held.addedInserts.append(insert - held.changes.cbegin());
            }
        }
        return held;
    }

    // The keys of records added and not stored name them again in the rows they were put back
    // at.
    void renameUnstored(const HeldChanges& held, const QList<int>& rows)
    {
        const auto rowIndex = [&](qsizetype at) {
            return rows[at] < 0 ? QPersistentModelIndex() : QPersistentModelIndex(table->index(rows[at], 0));
        };
        for (const auto& [id, at] : held.unstoredKeys) {
            for (UnstoredKey& unstored : unstoredKeys) {
                if (unstored.id == id) {
                    unstored.row = rowIndex(at);
                }
            }
        }
        addedRows.clear();
        for (qsizetype at : held.addedInserts) {
            addedRows.append(rowIndex(at));
        }
    }

    // While the changes wait outside the model, nothing may be stored or changed: the model
    // holds none of them.
    [[nodiscard]] bool waitsForReconnect(ModelFailure& failure) const
    {
        if (!held) {
            return false;
        }
        failure.kind = Kind::ConnectionLost;
        failure.field.clear();
        failure.nativeCode.clear();
        failure.detail = table->lastError().text();
        return true;
    }

    // Sets the table anew and selects it, every change it held put back: see reconnect().
    [[nodiscard]] bool readAnew(ModelFailure& failure)
    {
        giveKeyBack();
        QSqlTableModel& table = *this->table;
        const QSqlDatabase database = table.database();
        if (!held) {
            held = holdChanges();
        }
        if (!setTableAnew(table, held->look)) {
            describeSqlError(table.lastError(), database, failure);
            return false;
        }
        const HeldChanges taken = *std::exchange(held, std::nullopt);
        const QList<int> rows = restorePendingChanges(table, taken.changes);
        renameUnstored(taken, rows);

        for (qsizetype at = 0; at < taken.changes.size(); ++at) {
            // A delete of a record that is gone has nothing left to do.
            if (rows[at] < 0 && taken.changes[at].kind != PendingChange::Kind::Delete) {
                failure.kind = Kind::Conflict;
                failure.field.clear();
                failure.nativeCode.clear();
                failure.detail = recordVanished();
                return false;
            }
        }
        return true;
    }

    // Reads again only the rows `changes` name, where each was changed in place and shows as
    // stored; false where the table must be read anew.
    [[nodiscard]] bool rereadRows(const QList<ForeignChange>& changes)
    {
        giveKeyBack();
        if (changes.isEmpty() || !table->filter().isEmpty() || !lookOf(*table).orderBy.isEmpty()) {
            return false;
        }
        const QList<int> columns = keyColumns();
        QList<int> rows;
        for (const ForeignChange& change : changes) {
            if (change.kind != ForeignChange::Kind::Update || change.key.size() != columns.size() ||
                columns.isEmpty()) {
                return false;
            }
            int found = -1;
            for (int row = 0; row < table->rowCount(); ++row) { // the rows fetched: no statement
                if (toldKeyMatches(row, columns, change.key)) {
                    found = row;
                    break;
                }
            }
            if (found < 0) {
                if (table->canFetchMore()) {
                    continue; // read when it is fetched
                }
                return false; // its key changed, say
            }
            if (pendingStateOf(*table, found) != ModelAdapter::RowState::Stored) {
                return false; // a row re-read drops what is pending on it
            }
            rows.append(found);
        }
        for (int row : rows) {
            if (!table->selectRow(row) || pendingStateOf(*table, row) != ModelAdapter::RowState::Stored) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<LiveChanges> live; // while live changes are on

    // Several desks on one table: every update and delete is stored only where the record still
    // holds what this desk read of the fields it changes.

    struct Accepted {
        QVariant key;
        QSqlRecord stored;
    };

    // The key a change's WHERE names, as keyOf() gives it.
    [[nodiscard]] static QVariant keyOfWhere(const QSqlRecord& where)
    {
        QVariantList parts;
        for (int field = 0; field < where.count(); ++field) {
            parts.append(where.value(field));
        }
        return parts.size() == 1 ? parts.front() : QVariant(parts);
    }
    [[nodiscard]] QList<Accepted>::iterator acceptedOf(const QVariant& key)
    {
        return std::find_if(accepted.begin(), accepted.end(),
                            [&](const Accepted& values) { return values.key == key; });
    }
    // The values another desk stored that the user chose to store over count as read.
    void applyAccepted(PendingChange& change)
    {
        if (change.read.isEmpty()) {
            return;
        }
        const auto values = acceptedOf(keyOfWhere(change.where));
        if (values == accepted.end()) {
            return;
        }
        for (int field = 0; field < values->stored.count(); ++field) {
            change.read.setValue(values->stored.fieldName(field), values->stored.value(field));
        }
    }
    void forgetAccepted(const QSqlRecord& where)
    {
        const auto values = acceptedOf(keyOfWhere(where));
        if (values != accepted.end()) {
            accepted.erase(values);
        }
    }
    [[nodiscard]] int columnFromTable(int tableRow, int tableColumn) const
    {
        const QModelIndex shown = toTableMapper().mapSecondToFirst(table->index(tableRow, tableColumn));
        return shown.isValid() ? shown.column() : tableColumn;
    }
    // A store stopped at `change`: another desk changed or deleted the record, or the database
    // refused.
    void describeStoreFailure(const PendingChange& change, const StoreOutcome& outcome, ModelFailure& failure) const
    {
        if (!outcome.recordVanished) {
            describeSqlError(outcome.error, table->database(), failure);
            return;
        }
        failure.kind = Kind::Conflict;
        failure.field.clear();
        failure.nativeCode.clear();
        failure.detail.clear();
        failure.recordDeleted = outcome.recordDeleted;
        failure.conflictKey = change.read.isEmpty() ? QVariant() : keyOfWhere(change.where);
        failure.conflictFields.clear();
        for (const StoreOutcome::Conflict& conflict : outcome.conflicts) {
            const int column = table->fieldIndex(conflict.field);
            failure.conflictFields.append({columnFromTable(change.row, column), headerOf(column), conflict.read,
                                           conflict.stored, conflict.typed});
        }
        if (!failure.recordDeleted && failure.conflictFields.isEmpty()) {
            failure.detail = recordVanished(); // a table without a key cannot tell which
        }
    }
    // Stores one change of the strategies that store at once through the check, outside the
    // model, which then makes its own statement harmless or fails it.
    [[nodiscard]] bool storeChecked(PendingChange change, ModelFailure& failure)
    {
        applyAccepted(change);
        StoreOutcome outcome;
        storing = true;
        const bool stored = storeInOneTransaction(*table, {change}, outcome, false);
        storing = false;
        if (!stored) {
            describeStoreFailure(change, outcome, failure);
            return false;
        }
        forgetAccepted(change.where);
        return true;
    }
    // The model's own update of `row` (a view's edit, or the adapter's submit) under the
    // strategies that store at once: checked here, in a transaction the model's own statement
    // then runs in, committed once the model reads the stored row back. When the check fails,
    // the transaction is rolled back and the model's statement is left with nothing to set, so
    // that it fails without writing.
    void checkModelUpdate(int row, QSqlRecord& values)
    {
        giveKeyBack();
        if (storing || manual() || table->primaryKey().isEmpty()) {
            return;
        }
        finishCheck(false);
        PendingChange change{PendingChange::Kind::Update, row, values, readKeyOf(*table, row),
                             readValuesOf(*table, row)};
        if (!checkBeforeTheModel(change)) {
            return; // the record holds what was read: the model's statement stores the change
        }
        for (int field = 0; field < values.count(); ++field) {
            values.setGenerated(field, false);
        }
    }
    // Checks `change` before the model's own statement for it runs: where the record holds
    // what was read, the check's transaction stays open for that statement (inside a
    // transaction of the host's own, both run in it) and nothing is returned; otherwise the
    // transaction is rolled back, storeFailure tells why, and the outcome is returned.
    [[nodiscard]] std::optional<StoreOutcome> checkBeforeTheModel(PendingChange& change)
    {
        applyAccepted(change);
        QSqlDatabase database = table->database();
        StoreOutcome outcome;
        const bool own = database.transaction();
        if (recordHoldsWhatWasRead(*table, change, outcome)) {
            forgetAccepted(change.where);
            checkOpen = own;
            if (own) {
                // A model whose statement fails reads nothing back: the transaction ends when
                // the caller learns of it, or when control returns to the event loop.
                QTimer::singleShot(0, &q, [this] { finishCheck(false); });
            }
            return std::nullopt;
        }
        if (own) {
            database.rollback();
        }
        ModelFailure failure;
        describeStoreFailure(change, outcome, failure);
        storeFailure = failure;
        return outcome;
    }
    // Ends the transaction a checked update of the model runs in: committed once the model read
    // the stored row back, rolled back otherwise.
    void finishCheck(bool stored)
    {
        if (!checkOpen) {
            return;
        }
        checkOpen = false;
        QSqlDatabase database = table->database();
        if (!stored) {
            database.rollback();
        } else if (!database.commit()) {
            ModelFailure failure;
            describeSqlError(database.lastError(), database, failure);
            database.rollback();
            storeFailure = failure;
        }
    }
    // The table's submit() under the strategies that store at once, its check's transaction
    // ended either way.
    [[nodiscard]] bool submitTable()
    {
        storeFailure.reset();
        const bool submitted = table->submit();
        giveKeyBack();
        finishCheck(submitted);
        return submitted && !storeFailure;
    }

    // A view's delete under the strategies that store at once (a host's removeRows(), stored by
    // the model with its own statement at once): checked here as checkModelUpdate() checks an
    // update, the model's statement run in the check's transaction. When the check fails, the
    // model's statement is left without a key to name its record by, so that it fails before it
    // is sent and the delete stays pending: the next store tells the conflict again.
    void checkModelDelete(int row)
    {
        giveKeyBack();
        if (storing || manual() || table->primaryKey().isEmpty()) {
            return;
        }
        finishCheck(false);
        PendingChange change{PendingChange::Kind::Delete, row, QSqlRecord(), readKeyOf(*table, row),
                             readValuesOf(*table, row)};
        if (change.read.isEmpty() || keyReadRounded(*table, row)) {
            return;
        }
        const std::optional<StoreOutcome> refused = checkBeforeTheModel(change);
        if (!refused) {
            return;
        }
        deletedElsewhere =
            refused->recordDeleted ? QPersistentModelIndex(table->index(row, 0)) : QPersistentModelIndex();
        withheldKey = withholdKey(*table);
        keyWithheldFrom = table;
        // The model's statement fails now; its key is given back at the latest when control
        // returns to the event loop, before anything else of the model's needs it.
        QTimer::singleShot(0, &q, [this] { giveKeyBack(); });
    }
    // Gives the model back the key checkModelDelete() withheld from its statement.
    void giveKeyBack()
    {
        if (withheldKey) {
            putKeyBack(*table, *std::exchange(withheldKey, std::nullopt));
        }
    }
    // A view's delete of a record another desk deleted, once told, has nothing left to do: the
    // model shows the record gone, as after a delete of its own.
    void dropDeletedElsewhere()
    {
        const QPersistentModelIndex row = std::exchange(deletedElsewhere, QPersistentModelIndex());
        if (!row.isValid() || pendingStateOf(*table, row.row()) != ModelAdapter::RowState::Removed) {
            return;
        }
        const int fetched = table->rowCount();
        table->revertRow(row.row());
        if (table->isDirty()) {
            table->selectRow(row.row());
        } else {
            selectAgain(fetched - 1);
        }
    }
    std::optional<QSqlIndex> withheldKey;     // the key the model's failing delete goes without
    QPointer<QSqlTableModel> keyWithheldFrom; // the model, while it may outlive the adapter
    QPersistentModelIndex deletedElsewhere;   // the row of a view's delete another desk's came before

    QList<Accepted> accepted;                         // values the user chose to store over
    mutable std::optional<ModelFailure> storeFailure; // what the model's last checked update found
    bool storing = false;                             // the adapter is storing: the model's signals are its own
    bool checkOpen = false;                           // a checked update of the model's is in its transaction

    SqlTableAdapter& q;
    QSqlTableModel* table;
    // The changes reconnect() took out of a table it then could not select.
    std::optional<HeldChanges> held;
    QList<QPersistentModelIndex> addedRows; // the rows insertRecord() added, in that order, while they wait
    QVariant lastInsertedKey;
    mutable QList<UnstoredKey> unstoredKeys;
    mutable quint64 nextUnstoredId = 1;
    int failedRow = -1;
    // The catalog's columns of the table, read once per table name.
    mutable QString catalogTable;
    mutable std::vector<sqlnames::ColumnInfo> catalog;
    // What the catalog says of the table's `column`.
    [[nodiscard]] ModelAdapter::ColumnTraits traitsOfTableColumn(int column) const;
    // Whether the database gives the key: a serial the driver reports, or what the catalog says
    // (an identity column, SQLite's INTEGER PRIMARY KEY).
    [[nodiscard]] bool keyGenerated() const
    {
        if (keyGeneratedByDatabase(*table)) {
            return true;
        }
        const QList<int> columns = keyColumns();
        return columns.size() == 1 && traitsOfTableColumn(columns.front()).generated;
    }
};

SqlTableAdapter::SqlTableAdapter(QSqlTableModel* table, QAbstractItemModel* view, QObject* parent)
    : ModelAdapter(view != nullptr ? view : table, parent), d(std::make_unique<SqlTableAdapterPrivate>(*this, table))
{
    connect(table, &QSqlTableModel::beforeUpdate, this,
            [this](int row, QSqlRecord& values) { d->checkModelUpdate(row, values); });
    connect(table, &QSqlTableModel::beforeDelete, this, [this](int row) { d->checkModelDelete(row); });
    connect(table, &QSqlTableModel::beforeInsert, this, [this](QSqlRecord&) { d->giveKeyBack(); });
    // The model reads a row back once its statement stored it.
    connect(table, &QSqlTableModel::headerDataChanged, this, [this](Qt::Orientation orientation) {
        if (orientation == Qt::Vertical) {
            d->finishCheck(true);
        }
    });
    // SQLite keeps a table read while its statement has rows left to give, and no other
    // connection may write the file meanwhile: the model's statement is read to its end each
    // time the model selects, which lets it go. The model still shows the rows it fetched,
    // and fetches the rest from what was read.
    if (table->database().driver() != nullptr && table->database().driver()->dbmsType() == QSqlDriver::SQLite) {
        connect(table, &QAbstractItemModel::modelReset, this, [this] { d->releaseRead(); });
        d->releaseRead();
    }
    // PostgreSQL's driver reads a numeric as a double unless told otherwise: a key past 2^53
    // would name a record next to it. Read as its text, it names its own; a model read
    // before is read again, as far as it had fetched.
    QSqlDatabase database = table->database();
    if (database.driver() == nullptr || database.driver()->dbmsType() != QSqlDriver::PostgreSQL) {
        return;
    }
    if (database.numericalPrecisionPolicy() != QSql::HighPrecision) {
        database.setNumericalPrecisionPolicy(QSql::HighPrecision);
    }
    if (table->query().isActive() && table->query().numericalPrecisionPolicy() != QSql::HighPrecision &&
        !table->isDirty()) {
        d->selectAgain(table->rowCount());
    }
}

SqlTableAdapter::~SqlTableAdapter() = default;

QSqlTableModel* SqlTableAdapter::table() const noexcept
{
    return d->table;
}

ModelAdapter::RowState SqlTableAdapter::rowState(int row) const
{
    return pendingStateOf(*d->table, d->toTable(row));
}

bool SqlTableAdapter::holdsChanges() const
{
    return d->manual();
}

bool SqlTableAdapter::hasPendingChanges() const
{
    return d->held.has_value() || d->table->isDirty();
}

int SqlTableAdapter::insertRecord(int row, const QList<QVariant>& values, ModelFailure& failure)
{
    QSqlTableModel& table = *d->table;
    if (!d->mayChange(failure)) {
        return -1;
    }
    int tableRow = table.rowCount();
    if (row >= 0 && row < model()->rowCount(rootIndex())) {
        if (const int mapped = d->toTable(row); mapped >= 0) {
            tableRow = mapped;
        }
    }
    if (!table.insertRows(tableRow, 1)) {
        d->describeTableError(failure);
        if (failure.kind == Kind::Rejected) {
            failure.kind = Kind::ReadOnly;
        }
        return -1;
    }
    const QPersistentModelIndex added(table.index(tableRow, 0));
    // A null written into a key the database generates goes into the statement: PostgreSQL
    // refuses it, and SQLite stores the record under a key of its own, which the model, knowing
    // only the null, cannot read back by, and so calls the stored record refused.
    const int generatedKeyColumn = d->keyGenerated() ? d->keyColumns().value(0, -1) : -1;
    for (int column = 0; column < values.size(); ++column) {
        if (!values[column].isValid()) {
            continue;
        }
        const int tableColumn = d->columnToTable(column);
        if (tableColumn == generatedKeyColumn && values[column].isNull()) {
            continue;
        }
        if (!table.setData(table.index(added.row(), tableColumn), values[column])) {
            d->describeTableError(failure);
            failure.field = d->headerOf(tableColumn);
            table.revertRow(added.row());
            return -1;
        }
    }
    if (d->manual()) {
        d->addedRows.removeIf([](const QPersistentModelIndex& waiting) { return !waiting.isValid(); });
        d->addedRows.append(added);
    } else {
        if (!table.submit()) {
            d->describeTableError(failure);
            table.revertRow(added.row());
            return -1;
        }
        d->lastInsertedKey = d->keyOfTableRow(added.row());
        if (!d->lastInsertedKey.isValid() && d->keyGenerated()) {
            // The model reads a new record back by the key it knows, and knows none that the
            // driver does not call an auto value (PostgreSQL's serial): the record is stored,
            // the model shows a blank row. The key the database generated names the record,
            // and the model, selected again as far as it had fetched, shows it.
            const QVariant key = generatedKey(table, QSqlQuery(table.database()));
            const int fetched = table.rowCount();
            table.select();
            fetchThrough(table, fetched - 1);
            d->lastInsertedKey = key;
            return rowOf(key);
        }
    }
    return d->fromTable(added.row());
}

bool SqlTableAdapter::updateRecord(int row, const QMap<int, QVariant>& changes, ModelFailure& failure)
{
    QSqlTableModel& table = *d->table;
    const int tableRow = d->tableRowToChange(row, failure);
    if (tableRow < 0 || !namesOneRecord(table, tableRow, failure)) {
        return false;
    }
    const bool wasPending = pendingStateOf(table, tableRow) != RowState::Stored;

    // One submit writes every changed field of the row in one statement: OnFieldChange would
    // store each field alone, so the change is made under OnRowChange. The model is clean
    // here, and setEditStrategy() reverts nothing else.
    const QSqlTableModel::EditStrategy strategy = table.editStrategy();
    if (strategy == QSqlTableModel::OnFieldChange) {
        table.setEditStrategy(QSqlTableModel::OnRowChange);
    }
    auto done = [&](bool stored) {
        if (strategy == QSqlTableModel::OnFieldChange) {
            table.setEditStrategy(strategy);
        }
        return stored;
    };

    QMap<int, QVariant> earlier; // table column to the value it had
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        const int column = d->columnToTable(change.key());
        const QModelIndex cell = table.index(tableRow, column);
        const QVariant before = cell.data(Qt::EditRole);
        if (!cell.isValid() || !table.setData(cell, change.value())) {
            d->describeTableError(failure);
            if (failure.kind == Kind::Rejected && !(table.flags(cell) & Qt::ItemIsEditable)) {
                failure.kind = Kind::ReadOnly;
            }
            failure.field = d->headerOf(column);
            d->putBack(tableRow, earlier, wasPending);
            return done(false);
        }
        earlier.insert(column, before);
    }
    if (!d->manual()) {
        // A key the driver read rounded names no record in the model's own statement.
        bool stored = false;
        if (!wasPending && keyReadRounded(table, tableRow)) {
            const QList<PendingChange> pending = readPendingChanges(table);
            const auto own = std::find_if(pending.cbegin(), pending.cend(),
                                          [tableRow](const PendingChange& change) { return change.row == tableRow; });
            stored = own != pending.cend() && d->storeOwn(*own, failure);
        } else {
            stored = d->submitTable();
            if (!stored) {
                d->describeTableError(failure);
            }
        }
        if (!stored) {
            d->putBack(tableRow, earlier, wasPending);
            return done(false);
        }
    }
    return done(true);
}

bool SqlTableAdapter::removeRecord(int row, ModelFailure& failure)
{
    QSqlTableModel& table = *d->table;
    const int tableRow = d->tableRowToChange(row, failure);
    if (tableRow < 0 || !namesOneRecord(table, tableRow, failure)) {
        return false;
    }
    const int fetched = table.rowCount();
    const bool stored = pendingStateOf(table, tableRow) == RowState::Stored;
    if (!d->manual() && stored && keyReadRounded(table, tableRow)) {
        // A key the driver read rounded names no record in the model's own statement.
        // Its times read to the millisecond cannot be checked against what is stored: named by
        // the one stored record they round to, unchecked.
        return d->storeOwn(
            {PendingChange::Kind::Delete, tableRow, QSqlRecord(), storedKeyOf(table, tableRow), QSqlRecord()}, failure);
    }
    // Deleted here through the check first: the model's own delete then finds nothing left.
    if (!d->manual() && stored && !table.primaryKey().isEmpty() &&
        !d->storeChecked({PendingChange::Kind::Delete, tableRow, QSqlRecord(), readKeyOf(table, tableRow),
                          readValuesOf(table, tableRow)},
                         failure)) {
        return false;
    }
    // Checked above: the model's own statement is not checked again.
    d->storing = true;
    const bool removed = table.removeRows(tableRow, 1);
    d->storing = false;
    if (!removed) {
        d->describeTableError(failure);
        if (failure.kind == Kind::Rejected) {
            failure.kind = Kind::ReadOnly;
        }
        // The delete the model could not store stays marked until it is reverted.
        if (pendingStateOf(table, tableRow) == RowState::Removed) {
            table.revertRow(tableRow);
        }
        return false;
    }
    if (!d->manual() && stored) {
        // The model keeps a deleted row as a blank one until it is selected again; the rows
        // it had fetched are fetched again, so the cursor's neighbours are there.
        table.select();
        fetchThrough(table, fetched - 2);
    }
    return true;
}

bool SqlTableAdapter::leaveRow(int /*row*/, ModelFailure& failure)
{
    return !d->waitsForReconnect(failure) && d->storePending(failure);
}

bool SqlTableAdapter::submitAll(ModelFailure& failure)
{
    QSqlTableModel& table = *d->table;
    d->failedRow = -1;
    if (d->waitsForReconnect(failure)) {
        return false;
    }
    if (!d->manual()) {
        return d->storePending(failure);
    }
    QList<PendingChange> changes = readPendingChanges(table);
    if (changes.isEmpty()) {
        return true;
    }
    for (PendingChange& change : changes) {
        d->applyAccepted(change);
    }
    StoreOutcome outcome;
    d->storing = true;
    const bool stored = storeInOneTransaction(table, changes, outcome);
    d->storing = false;
    if (!stored) {
        if (outcome.failedChange >= 0) {
            d->describeStoreFailure(changes[outcome.failedChange], outcome, failure);
        } else {
            describeSqlError(outcome.error, table.database(), failure);
        }
        if (outcome.failedChange >= 0) {
            d->failedRow = d->fromTable(changes[outcome.failedChange].row);
            failure.row = d->failedRow;
        }
        return false;
    }
    d->noteStoredInserts(changes, outcome);
    d->accepted.clear();
    table.select();
    return true;
}

void SqlTableAdapter::revertAll()
{
    d->accepted.clear();
    d->held.reset();
    d->table->revertAll();
}

bool SqlTableAdapter::reconnect(ModelFailure& failure)
{
    QSqlTableModel& table = *d->table;
    d->failedRow = -1;
    // Until the table is set anew the model holds its changes, and may take more while the
    // connection is down: they are read from it at the last moment.
    QSqlDatabase database = table.database();
    if (!connectionAnswers(database)) {
        database.close();
        if (!database.open()) {
            describeSqlError(database.lastError(), database, failure);
            failure.kind = Kind::ConnectionLost;
            return false;
        }
    }
    if (!d->readAnew(failure)) {
        return false;
    }
    if (d->live) {
        d->live->resubscribe();
    }
    return true;
}

QVariant SqlTableAdapter::keyOf(int row) const
{
    const int tableRow = d->toTable(row);
    if (tableRow < 0) {
        return {};
    }
    if (pendingStateOf(*d->table, tableRow) != RowState::Inserted) {
        return d->keyOfTableRow(tableRow);
    }
    for (const UnstoredKey& unstored : d->unstoredKeys) {
        if (unstored.row.isValid() && unstored.row.row() == tableRow) {
            return QVariant::fromValue(UnstoredRecord{unstored.id});
        }
    }
    // Keys of records that are neither waiting nor found again are of no more use.
    d->unstoredKeys.removeIf(
        [](const UnstoredKey& unstored) { return !unstored.row.isValid() && !unstored.storedKey.isValid(); });
    const quint64 id = d->nextUnstoredId++;
    d->unstoredKeys.append(UnstoredKey{id, QPersistentModelIndex(d->table->index(tableRow, 0)), {}});
    return QVariant::fromValue(UnstoredRecord{id});
}

int SqlTableAdapter::rowOf(const QVariant& key)
{
    if (key.metaType() == QMetaType::fromType<UnstoredRecord>()) {
        const quint64 id = key.value<UnstoredRecord>().id;
        for (const UnstoredKey& unstored : d->unstoredKeys) {
            if (unstored.id != id) {
                continue;
            }
            if (unstored.row.isValid()) {
                return d->fromTable(unstored.row.row());
            }
            return unstored.storedKey.isValid() ? d->fromTable(d->tableRowOf(unstored.storedKey)) : -1;
        }
        return -1;
    }
    const int tableRow = d->tableRowOf(key);
    return tableRow < 0 ? -1 : d->fromTable(tableRow);
}

QVariant SqlTableAdapter::lastInsertedKey() const
{
    return d->lastInsertedKey;
}

QMetaType SqlTableAdapter::columnType(int column) const
{
    const int tableColumn = d->columnToTable(column);
    const QSqlRecord record = d->table->record();
    if (tableColumn < 0 || tableColumn >= record.count()) {
        return {};
    }
    return record.field(tableColumn).metaType();
}

// Refresh and live changes

bool SqlTableAdapter::refresh(ModelFailure& failure)
{
    d->failedRow = -1;
    const QList<ForeignChange> changes = d->live ? d->live->takeChanges() : QList<ForeignChange>();
    if (!d->held && d->rereadRows(changes)) {
        return true;
    }
    return d->readAnew(failure);
}

bool SqlTableAdapter::setLiveChanges(bool on)
{
    if (!on) {
        if (d->live) {
            d->live->stop();
        }
        return false;
    }
    if (!d->live) {
        d->live = std::make_unique<LiveChanges>(d->table->database(), d->table->tableName());
        connect(d->live.get(), &LiveChanges::changed, this, &ModelAdapter::changedElsewhere);
    }
    return d->live->start();
}

bool SqlTableAdapter::settleConflict(const ModelFailure& conflict, ConflictChoice choice)
{
    QSqlTableModel& table = *d->table;
    d->giveKeyBack();
    if (!conflict.settlesConflict()) {
        return false;
    }
    if (choice == ConflictChoice::KeepMine) {
        auto values = d->acceptedOf(conflict.conflictKey);
        if (values == d->accepted.end()) {
            values = d->accepted.insert(d->accepted.end(), {conflict.conflictKey, QSqlRecord()});
        }
        const QSqlRecord fields = table.record();
        for (const ModelFailure::ConflictField& field : conflict.conflictFields) {
            const int column = d->columnToTable(field.column);
            if (column < 0 || column >= fields.count()) {
                continue;
            }
            const QString name = fields.fieldName(column);
            if (!values->stored.contains(name)) {
                values->stored.append(fields.field(column));
            }
            values->stored.setValue(name, field.stored);
        }
        return true;
    }
    // Theirs: this desk's change of the record goes, and the record is read as stored now.
    const auto values = d->acceptedOf(conflict.conflictKey);
    if (values != d->accepted.end()) {
        d->accepted.erase(values);
    }
    const int tableRow = d->tableRowOf(conflict.conflictKey);
    if (tableRow >= 0) {
        if (pendingStateOf(table, tableRow) != RowState::Stored) {
            table.revertRow(tableRow);
        }
        table.selectRow(tableRow);
    }
    return d->manual() && table.isDirty();
}

int SqlTableAdapter::failedRow() const
{
    return d->failedRow;
}

// Column descriptions

ModelAdapter::ColumnTraits SqlTableAdapter::columnTraits(int column) const
{
    return d->traitsOfTableColumn(d->columnToTable(column));
}

ModelAdapter::ColumnTraits SqlTableAdapterPrivate::traitsOfTableColumn(int tableColumn) const
{
    if (tableColumn < 0 || tableColumn >= table->columnCount()) {
        return {};
    }
    if (catalogTable != table->tableName()) {
        catalogTable = table->tableName();
        catalog = catalogColumns(table->database(), table->tableName());
    }
    // A column is found in the catalog by its name: a driver may leave out columns the catalog
    // has (QSQLITE a generated one); a relation's column, named for what it shows, by its place.
    const QString name = table->record().fieldName(tableColumn);
    const auto named = std::find_if(catalog.begin(), catalog.end(),
                                    [&name](const sqlnames::ColumnInfo& column) { return column.name == name; });
    ModelAdapter::ColumnTraits traits;
    if (named != catalog.end()) {
        traits = traitsOf(*named, table->database());
    } else if (static_cast<std::size_t>(tableColumn) < catalog.size()) {
        traits = traitsOf(catalog[static_cast<std::size_t>(tableColumn)], table->database());
    } else {
        traits.name = name;
    }
    if (const auto* relational = qobject_cast<const QSqlRelationalTableModel*>(table)) {
        const QSqlRelation relation = relational->relation(tableColumn);
        if (QSqlTableModel* rows = relation.isValid() ? relational->relationModel(tableColumn) : nullptr) {
            traits.relation = rows;
            traits.relationKeyColumn = rows->fieldIndex(relation.indexColumn());
            traits.relationDisplayColumn = rows->fieldIndex(relation.displayColumn());
        }
    }
    return traits;
}

// Filter.

bool SqlTableAdapter::setRowFilter(const QList<FieldCondition>& conditions, ModelFailure& failure)
{
    QList<FieldCondition> onTable;
    for (FieldCondition condition : conditions) {
        condition.column = d->columnToTable(condition.column);
        onTable << condition;
    }
    const std::optional<QString> filter = formattedFilter(d->table->database(), d->table->record(), onTable);
    if (!filter) {
        failure.kind = ModelFailure::Kind::Rejected;
        return false;
    }
    d->table->setFilter(*filter);
    if (!d->table->select()) {
        describeSqlError(d->table->lastError(), d->table->database(), failure);
        return false;
    }
    return true;
}

} // namespace kardovia
