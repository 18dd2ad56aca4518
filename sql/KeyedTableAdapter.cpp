/*
 * Carries a ModelAdapter's calls to a KeyedTableModel and turns the model's SQL errors into a
 * ModelFailure for the caller. storing_ tells the adapter's own updates and deletes, whose failure
 * is returned directly, from changes made in a view, whose refusal is sent as a signal. When a
 * store meets a conflict, describeStoreFailure copies it out of the model and settleConflict later
 * takes that copy back with the user's choice. Changes heard from other connections gather in
 * live_ until refresh takes them.
 */
#include "sql/KeyedTableAdapter.h"

#include "sql/ConnectionProbe_p.h"
#include "sql/KeyedTableModel_p.h"
#include "sql/LiveChanges_p.h"
#include "sql/SqlColumnTraits_p.h"
#include "sql/SqlError.h"

#include <QScopedValueRollback>
#include <QSqlField>

#include <algorithm>

namespace kardovia {

KeyedTableAdapter::KeyedTableAdapter(KeyedTableModel* model, QObject* parent)
    : ModelAdapter(model, parent), table_(model)
{
    // A window the model could not read is passed on classified, for the navigator to tell.
    connect(model, &KeyedTableModel::readFailed, this, [this](const QSqlError& error) {
        ModelFailure failure;
        failure.operation = ModelFailure::Operation::Move;
        describeSqlError(error, table_->database(), failure);
        Q_EMIT readFailed(failure);
    });
    // A view's own change another connection's change refused is passed on for the navigator
    // to ask about; the adapter's own stores tell their caller.
    hooked_ = model;
    // A single callback is assigned here, not a signal connected, and it captures this adapter, so
    // the destructor has to empty it.
    KeyedTableModelPrivate::of(*model)->viewChangeRefused = [this](bool deleting) {
        if (storing_) {
            return;
        }
        ModelFailure failure;
        describeStoreFailure(failure);
        failure.operation = deleting ? ModelFailure::Operation::Delete : ModelFailure::Operation::Edit;
        failure.row = table_->rowOf(failure.conflictKey);
        // The failure is filled in now, while the model still holds the conflict, but sent from
        // the event loop, after the model's own call has returned. With this adapter as the
        // context, the call is dropped if the adapter goes first.
        QMetaObject::invokeMethod(
            this, [this, failure] { Q_EMIT viewChangeRefused(failure); }, Qt::QueuedConnection);
    };
}

KeyedTableAdapter::~KeyedTableAdapter()
{
    if (hooked_) {
        KeyedTableModelPrivate::of(*hooked_)->viewChangeRefused = nullptr;
    }
}

KeyedTableModel* KeyedTableAdapter::table() const noexcept
{
    return table_;
}

void KeyedTableAdapter::describeLastError(ModelFailure& failure) const
{
    describeSqlError(table_->lastError(), table_->database(), failure);
}

int KeyedTableAdapter::insertRecord(int /*row*/, const QList<QVariant>& values, ModelFailure& failure)
{
    // The requested row is ignored, as the table's order decides where a record stands. Invalid
    // values are left out so that the database fills in its defaults: a list of invalid, "abc",
    // invalid inserts column 1 alone. A null QVariant that has a type is valid and is passed on.
    QMap<int, QVariant> given;
    for (int column = 0; column < values.size(); ++column) {
        if (values[column].isValid()) {
            given.insert(column, values[column]);
        }
    }
    if (!table_->insertRecord(given)) {
        describeLastError(failure);
        return -1;
    }
    const int row = table_->rowOf(table_->lastInsertedKey());
    // -1 is returned here too, but the record is in the table, for instance hidden by the filter.
    // The kind Rejected tells this from a failed insert, and a caller that simply tried again
    // would add a second record.
    if (row < 0) {
        failure.kind = ModelFailure::Kind::Rejected; // stored, and out of sight
    }
    return row;
}

bool KeyedTableAdapter::updateRecord(int row, const QMap<int, QVariant>& changes, ModelFailure& failure)
{
    // The key names the record to write, so a change that includes it is refused whole, before
    // anything is stored, even when other columns are changed with it.
    if (changes.contains(table_->keyColumn())) {
        failure.kind = ModelFailure::Kind::ReadOnly;
        failure.field = table_->headerData(table_->keyColumn(), Qt::Horizontal).toString();
        return false;
    }
    // Silences the view callback during the store, so one refusal is not told twice. The guard
    // puts the old value back on every return, failed ones included.
    const QScopedValueRollback storing(storing_, true);
    if (!table_->updateRecord(row, changes)) {
        describeStoreFailure(failure);
        return false;
    }
    return true;
}

bool KeyedTableAdapter::removeRecord(int row, ModelFailure& failure)
{
    const QScopedValueRollback storing(storing_, true);
    if (!table_->removeRows(row, 1)) {
        describeStoreFailure(failure);
        return false;
    }
    return true;
}

// Several desks on one table

void KeyedTableAdapter::describeStoreFailure(ModelFailure& failure) const
{
    describeLastError(failure); // the model's own text stays the detail
    const auto& conflict = KeyedTableModelPrivate::of(*table_)->conflict;
    // Without a conflict the plain SQL description stands.
    if (!conflict) {
        return;
    }
    // Set after describeLastError so that it replaces the kind found from the SQL error. The field
    // and native code are cleared because they would describe that error, not the conflict.
    failure.kind = ModelFailure::Kind::Conflict;
    failure.field.clear();
    failure.nativeCode.clear();
    failure.recordDeleted = conflict->deleted;
    failure.conflictKey = conflict->key;
    failure.conflictFields.clear();
    for (const KeyedTableModelPrivate::StoreConflict::Field& field : conflict->fields) {
        failure.conflictFields.append({field.column, table_->headerData(field.column, Qt::Horizontal).toString(),
                                       field.read, field.stored, field.typed});
    }
}

bool KeyedTableAdapter::settleConflict(const ModelFailure& conflict, ConflictChoice choice)
{
    // True is returned for KeepMine alone, where the conflict is accepted but nothing is stored
    // here; false means there is no change left to store.
    if (!conflict.settlesConflict()) {
        return false;
    }
    KeyedTableModelPrivate* d = KeyedTableModelPrivate::of(*table_);
    if (choice == ConflictChoice::KeepMine) {
        // Built from the failure passed in, not from the model's current conflict, so the choice
        // applies to the conflict the user was asked about even if the model has met another
        // since.
        KeyedTableModelPrivate::StoreConflict settled{conflict.conflictKey, {}, false};
        for (const ModelFailure::ConflictField& field : conflict.conflictFields) {
            settled.fields.push_back({field.column, field.read, field.stored, field.typed});
        }
        d->acceptStored(settled);
        return true;
    }
    // Theirs: the record is shown as stored now; where it moved or left the filter, every row
    // is read anew.
    d->forgetAccepted(conflict.conflictKey);
    if (!d->readAnew(conflict.conflictKey)) {
        (void)table_->select();
    }
    return false;
}

bool KeyedTableAdapter::reconnect(ModelFailure& failure)
{
    QSqlDatabase database = table_->database();
    // A connection that still answers is kept as it is. The QSqlDatabase copy shares its
    // connection with the model, so closing and opening it here renews the model's connection too.
    if (!connectionAnswers(database)) {
        database.close();
        if (!database.open()) {
            describeSqlError(database.lastError(), database, failure);
            // Set after describeSqlError, so that a failed open counts as a lost connection
            // whatever kind the error text suggested.
            failure.kind = ModelFailure::Kind::ConnectionLost;
            return false;
        }
    }
    if (!table_->select()) {
        describeLastError(failure);
        return false;
    }
    // Reached whether or not the connection had to be opened again, but not when the table could
    // not be read.
    if (live_) {
        live_->resubscribe();
    }
    return true;
}

// Refresh and live changes

bool KeyedTableAdapter::refresh(ModelFailure& failure)
{
    // The changes another desk was heard to store are shown where the model can place them;
    // a refresh asked for, or a change that tells no record (SQLite's), reads the table anew.
    const QList<ForeignChange> changes = live_ ? live_->takeChanges() : QList<ForeignChange>();
    // The changes have been taken from live_ by now, so if the model cannot follow them they are
    // not offered again; the full read below covers them.
    if (!changes.isEmpty() && KeyedTableModelPrivate::of(*table_)->followForeignChanges(changes)) {
        return true;
    }
    if (!table_->select()) {
        describeLastError(failure);
        return false;
    }
    return true;
}

bool KeyedTableAdapter::setLiveChanges(bool on)
{
    // The result says whether live changes are on, so turning them off returns false as well.
    if (!on) {
        if (live_) {
            live_->stop();
        }
        return false;
    }
    // Made once and kept when stopped, so switching off and on again does not connect the signal a
    // second time.
    if (!live_) {
        live_ = std::make_unique<LiveChanges>(table_->database(), table_->tableName());
        connect(live_.get(), &LiveChanges::changed, this, &ModelAdapter::changedElsewhere);
    }
    return live_->start();
}

QVariant KeyedTableAdapter::keyOf(int row) const
{
    return table_->keyOf(row);
}

int KeyedTableAdapter::rowOf(const QVariant& key)
{
    return table_->rowOf(key);
}

QVariant KeyedTableAdapter::lastInsertedKey() const
{
    return table_->lastInsertedKey();
}

QMetaType KeyedTableAdapter::columnType(int column) const
{
    const QSqlRecord fields = table_->record();
    return column >= 0 && column < fields.count() ? fields.field(column).metaType() : QMetaType();
}

// Column descriptions

ModelAdapter::ColumnTraits KeyedTableAdapter::columnTraits(int column) const
{
    // The catalog is read once per table name, since views may ask for traits often. The lookup by
    // index relies on the catalog listing the columns in the model's order.
    if (catalogTable_ != table_->tableName()) {
        catalogTable_ = table_->tableName();
        traits_.clear();
        for (const sqlnames::ColumnInfo& info : catalogColumns(table_->database(), catalogTable_)) {
            traits_.append(traitsOf(info, table_->database()));
        }
    }
    return column >= 0 && column < traits_.size() ? traits_[column] : ColumnTraits();
}

int KeyedTableAdapter::findRow(int from, const FindRequest& request)
{
    return table_->findRow(from, request);
}

bool KeyedTableAdapter::setRowFilter(const QList<FieldCondition>& conditions, ModelFailure& failure)
{
    // Setting the filter comes first because select() reads the rows with it; a failed read does
    // not put the former filter back here.
    table_->setFieldFilter(conditions);
    if (!table_->select()) {
        describeLastError(failure);
        return false;
    }
    return true;
}

bool KeyedTableAdapter::sortRows(int column, Qt::SortOrder order, ModelFailure& failure)
{
    table_->setSort(column, order);
    if (!table_->select()) {
        describeLastError(failure);
        return false;
    }
    return true;
}

} // namespace kardovia
