#include "sql/PendingChanges_p.h"

#include "models/RowFetch.h"
#include "sql/ConnectionProbe_p.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlTableModel>

#include <optional>

namespace kardovia {

namespace {

// QSqlTableModel's own answers that it keeps to itself and its subclasses: reached through
// member pointers named in a subclass, which is what the language allows a subclass.
struct TableModelAccess : QSqlTableModel {
    // The record's key as the model read it from the database (every stored value where the
    // table has no key): what its own update and delete name in their WHERE.
    static QSqlRecord storedKey(const QSqlTableModel& table, int row)
    {
        return (table.*(&TableModelAccess::primaryValues))(row);
    }
    // Every field as the model read it: its answer for the key, asked with every field as the
    // key, and the key then put back.
    static QSqlRecord storedValues(const QSqlTableModel& table, int row)
    {
        auto& model = const_cast<QSqlTableModel&>(table);
        const QSqlIndex key = table.primaryKey();
        const QSqlRecord fields = table.record();
        QSqlIndex every(key.cursorName(), key.name());
        for (int field = 0; field < fields.count(); ++field) {
            every.append(fields.field(field));
        }
        (model.*(&TableModelAccess::setPrimaryKey))(every);
        QSqlRecord read = storedKey(table, row);
        (model.*(&TableModelAccess::setPrimaryKey))(key);
        return read;
    }
    static void setKey(QSqlTableModel& table, const QSqlIndex& key)
    {
        (table.*(&TableModelAccess::setPrimaryKey))(key);
    }
};

// The model's own vertical header marks a pending insert "*" and a pending delete "!", whatever
// a subclass shows there.
QString pendingMark(const QSqlTableModel& table, int row)
{
    const QVariant mark = table.QSqlTableModel::headerData(row, Qt::Vertical, Qt::DisplayRole);
    return mark.typeId() == QMetaType::QString ? mark.toString() : QString();
}

bool anyFieldDirty(const QSqlTableModel& table, int row)
{
    const int columns = table.columnCount();
    for (int column = 0; column < columns; ++column) {
        if (table.isDirty(table.index(row, column))) {
            return true;
        }
    }
    return false;
}

bool exec(QSqlQuery& query, const QString& statement, bool prepared, const QSqlRecord& values, const QSqlRecord& where,
          const QList<QVariant>& checked = {})
{
    if (!prepared) {
        return query.exec(statement);
    }
    if (!query.prepare(statement)) {
        return false;
    }
    for (int field = 0; field < values.count(); ++field) {
        if (values.isGenerated(field)) {
            query.addBindValue(values.value(field));
        }
    }
    // A null in the WHERE is written IS NULL, with no placeholder.
    for (int field = 0; field < where.count(); ++field) {
        if (where.isGenerated(field) && !where.isNull(field)) {
            query.addBindValue(where.value(field));
        }
    }
    for (const QVariant& value : checked) {
        query.addBindValue(value);
    }
    return query.exec();
}

// The statements one store runs, each prepared once: the changes of one shape (the same fields
// written, named and checked) run one prepared statement, bound anew for each, rather than one
// prepared, run and dropped again for each change.
class StoreStatements {
  public:
    StoreStatements(const QSqlDatabase& database, bool prepared) : database_(database), prepared_(prepared) {}

    // Runs `statement` with the generated values of `values`, then of `where` (where not NULL),
    // then `checked`; returns the query it ran on, its result and error there.
    QSqlQuery& run(const QString& statement, const QSqlRecord& values, const QSqlRecord& where,
                   const QList<QVariant>& checked, bool& ran)
    {
        if (!prepared_) {
            single_ = QSqlQuery(database_);
            ran = single_.exec(statement);
            return single_;
        }
        auto found = statements_.find(statement);
        if (found == statements_.end()) {
            QSqlQuery query(database_);
            if (!query.prepare(statement)) {
                single_ = std::move(query);
                ran = false;
                return single_;
            }
            found = statements_.insert(statement, query);
        }
        QSqlQuery& query = *found;
        int at = 0;
        for (int field = 0; field < values.count(); ++field) {
            if (values.isGenerated(field)) {
                query.bindValue(at++, values.value(field));
            }
        }
        // A null in the WHERE is written IS NULL, with no placeholder.
        for (int field = 0; field < where.count(); ++field) {
            if (where.isGenerated(field) && !where.isNull(field)) {
                query.bindValue(at++, where.value(field));
            }
        }
        for (const QVariant& value : checked) {
            query.bindValue(at++, value);
        }
        ran = query.exec();
        return query;
    }
    // Drops every statement, before the transaction ends.
    void clear()
    {
        statements_.clear();
        single_ = QSqlQuery();
    }

  private:
    QSqlDatabase database_;
    bool prepared_;
    QHash<QString, QSqlQuery> statements_;
    QSqlQuery single_; // the last statement run unprepared, or that would not prepare
};

// Whether two values of one field are the same: NULL only as NULL.
bool sameValue(const QVariant& left, const QVariant& right)
{
    if (left.isNull() || right.isNull()) {
        return left.isNull() && right.isNull();
    }
    return left == right;
}

bool isPostgres(const QSqlDatabase& database);
int postgresType(const QSqlTableModel& table, const QString& name);
QString roundedType(int type);

// The fields of `change` the store checks: those an update writes, every field a delete removes;
// but a PostgreSQL time, which the driver reads to the millisecond of what is stored to the
// microsecond, could never be found the same, and is left out.
QStringList checkedFields(const QSqlTableModel& table, const PendingChange& change)
{
    QStringList names;
    if (change.read.isEmpty()) {
        return names;
    }
    const bool postgres = isPostgres(table.database());
    for (int field = 0; field < change.read.count(); ++field) {
        QString name = change.read.fieldName(field);
        if (change.kind == PendingChange::Kind::Update) {
            // Both records are the table's, field for field, as the model gives them; the name
            // is looked up where they are not.
            const int written = field < change.values.count() && change.values.fieldName(field) == name
                                    ? field
                                    : change.values.indexOf(name);
            if (written < 0 || !change.values.isGenerated(written)) {
                continue;
            }
        }
        if (postgres && !roundedType(postgresType(table, name)).isEmpty()) {
            continue;
        }
        names << std::move(name);
    }
    return names;
}

// The condition, after the key's, that the record still holds what was read in `names`, with
// the values to bind; empty where the driver has no NULL-safe comparison to write it with.
QString checkCondition(const QSqlDriver& driver, const PendingChange& change, const QStringList& names,
                       QList<QVariant>& values)
{
    QString same;
    switch (driver.dbmsType()) {
    case QSqlDriver::PostgreSQL: same = QStringLiteral(" IS NOT DISTINCT FROM ?"); break;
    case QSqlDriver::SQLite: same = QStringLiteral(" IS ?"); break;
    default: return {};
    }
    QString condition;
    for (const QString& name : names) {
        condition += QStringLiteral(" AND ") + driver.escapeIdentifier(name, QSqlDriver::FieldName) + same;
        values << change.read.value(name);
    }
    return condition;
}

// What a store checks for the changes of one statement: the fields, their places in `read`, and
// the statement with the condition added (where the driver can write it).
struct CheckShape {
    QStringList names;
    QList<int> readFields;
    QString condition;
    QString text;
};
CheckShape checkShape(const QSqlTableModel& table, const QSqlDriver& driver, const PendingChange& change,
                      const QString& statement, bool prepared)
{
    CheckShape shape;
    shape.names = checkedFields(table, change);
    for (const QString& name : std::as_const(shape.names)) {
        shape.readFields << change.read.indexOf(name);
    }
    if (!shape.names.isEmpty() && prepared) {
        QList<QVariant> values;
        shape.condition = checkCondition(driver, change, shape.names, values);
        shape.text = statement + shape.condition;
    }
    return shape;
}

// How the record `change` names is stored now: found (with its fields in `stored`), gone, or
// unreadable. On PostgreSQL the record is locked until the transaction ends.
enum class StoredRecord { Found, Gone, Unreadable };
StoredRecord readStored(QSqlDatabase& database, const QString& table, const PendingChange& change,
                        const QStringList& names, bool prepared, QSqlRecord& stored, QSqlError& error)
{
    QSqlDriver* driver = database.driver();
    QSqlRecord fields;
    for (const QString& name : names) {
        QSqlField field = change.read.field(name);
        field.setGenerated(true);
        fields.append(field);
    }
    QString statement = driver->sqlStatement(QSqlDriver::SelectStatement, table, fields, false) + QLatin1Char(' ') +
                        driver->sqlStatement(QSqlDriver::WhereStatement, table, change.where, prepared);
    if (driver->dbmsType() == QSqlDriver::PostgreSQL) {
        statement += QStringLiteral(" FOR UPDATE");
    }
    QSqlQuery query(database);
    if (!exec(query, statement, prepared, QSqlRecord(), change.where)) {
        error = query.lastError();
        return StoredRecord::Unreadable;
    }
    if (!query.next()) {
        return StoredRecord::Gone;
    }
    stored = query.record();
    return StoredRecord::Found;
}

// Whether the record `change` names still holds what was read in `checked`, read as stored
// now; where not, `outcome` says how (each field, or the record gone, or the database's error).
bool holdsWhatWasRead(QSqlDatabase& database, const QString& table, const PendingChange& change,
                      const QStringList& checked, bool prepared, StoreOutcome& outcome)
{
    QSqlRecord stored;
    switch (readStored(database, table, change, checked, prepared, stored, outcome.error)) {
    case StoredRecord::Unreadable: return false;
    case StoredRecord::Gone:
        outcome.recordVanished = true;
        outcome.recordDeleted = true;
        return false;
    case StoredRecord::Found: break;
    }
    for (const QString& field : checked) {
        if (!sameValue(stored.value(field), change.read.value(field))) {
            const int written = change.values.indexOf(field);
            outcome.conflicts.append({field, change.read.value(field), stored.value(field),
                                      written >= 0 && change.kind == PendingChange::Kind::Update
                                          ? change.values.value(written)
                                          : QVariant()});
        }
    }
    if (!outcome.conflicts.isEmpty()) {
        outcome.recordVanished = true;
        return false;
    }
    return true;
}

// Whether the database gives the field its value: SQLite's INTEGER PRIMARY KEY, which QSQLITE
// calls an auto value, or PostgreSQL's serial and identity columns, whose default is a
// sequence's next value.
bool generatedByDatabase(const QSqlField& field)
{
    return field.isAutoValue() || field.defaultValue().toString().startsWith(QLatin1String("nextval("));
}

// The key of the record an insert stored: the values given for the key's fields, or the
// driver's last insert id for the one field the database generates. `fields` is the table's
// record as the driver describes it: the model's own, read from its query, says neither.
QVariant insertedKey(const QSqlTableModel& table, const QSqlRecord& fields, const QSqlRecord& values,
                     const QSqlQuery& query)
{
    const QSqlIndex key = table.primaryKey();
    if (key.isEmpty()) {
        return {};
    }
    QVariantList parts;
    for (int part = 0; part < key.count(); ++part) {
        const int field = values.indexOf(key.fieldName(part));
        if (field < 0) {
            return {};
        }
        if (values.isGenerated(field) && !values.isNull(field)) {
            parts.append(values.value(field));
        } else if (key.count() == 1 && generatedByDatabase(fields.field(key.fieldName(part)))) {
            parts.append(generatedKey(table, query));
        } else {
            return {};
        }
    }
    return parts.size() == 1 ? parts.front() : QVariant(parts);
}

// Whether the model's `row` holds the record `where` names: each of its fields, a NULL as NULL.
bool holdsRecord(const QSqlTableModel& table, int row, const QSqlRecord& where)
{
    for (int field = 0; field < where.count(); ++field) {
        const int column = table.fieldIndex(where.fieldName(field));
        if (column < 0) {
            return false;
        }
        const QVariant value = table.data(table.index(row, column), Qt::EditRole);
        if (where.isNull(field) ? !value.isNull() : (value.isNull() || !(value == where.value(field)))) {
            return false;
        }
    }
    return true;
}

// The row of the stored record `where` names, fetching as far as needed; -1 for none.
int storedRowOf(QSqlTableModel& table, const QSqlRecord& where)
{
    if (where.isEmpty()) {
        return -1;
    }
    for (int row = 0;; ++row) {
        fetchThrough(table, row);
        if (row >= table.rowCount()) {
            return -1;
        }
        if (pendingStateOf(table, row) != ModelAdapter::RowState::Inserted && holdsRecord(table, row, where)) {
            return row;
        }
    }
}

void setFields(QSqlTableModel& table, int row, const QSqlRecord& values)
{
    for (int field = 0; field < values.count(); ++field) {
        const int column = table.fieldIndex(values.fieldName(field));
        if (values.isGenerated(field) && column >= 0) {
            table.setData(table.index(row, column), values.value(field));
        }
    }
}

// PostgreSQL's types of times, kept to the microsecond and read by the driver to the
// millisecond, rounded.
constexpr int pgTimestamp = 1114;
constexpr int pgTimestampTz = 1184;
constexpr int pgTime = 1083;

bool isPostgres(const QSqlDatabase& database)
{
    return database.driver() != nullptr && database.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

// The PostgreSQL type of the field `name` of `table`; 0 where the driver does not say.
int postgresType(const QSqlTableModel& table, const QString& name)
{
    const QSqlRecord fields = table.record();
    const int field = fields.indexOf(name);
    return field < 0 ? 0 : fields.field(field).typeID();
}

// The type a value of PostgreSQL's type `type` is compared as once rounded to the
// millisecond, as the driver read it; empty for a value the driver reads whole.
QString roundedType(int type)
{
    switch (type) {
    case pgTimestamp: return QStringLiteral("timestamp(3)");
    case pgTimestampTz: return QStringLiteral("timestamptz(3)");
    case pgTime: return QStringLiteral("time(3)");
    default: return {};
    }
}

// The text of a time the driver read, for the database to read back as the same instant:
// a timestamp's wall time, a timestamptz's with its offset.
QString roundedText(const QVariant& value, int type)
{
    switch (type) {
    case pgTimestamp: return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case pgTimestampTz: {
        const QDateTime instant = value.toDateTime();
        return instant.toOffsetFromUtc(instant.offsetFromUtc()).toString(Qt::ISODateWithMs);
    }
    case pgTime: return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    default: return value.toString();
    }
}

// The table's name as the model's own statements write it.
QString statementTable(const QSqlTableModel& table)
{
    const QSqlDriver* driver = table.database().driver();
    const QString name = table.tableName();
    return driver->isIdentifierEscaped(name, QSqlDriver::TableName)
               ? name
               : driver->escapeIdentifier(name, QSqlDriver::TableName);
}

// `where` with the exact stored value of each time the driver read rounded: the one stored
// record whose values, so rounded, are those of `where`, found on the server.
struct ExactWhere {
    QSqlRecord where;
    bool ambiguous = false; // several stored records round to `where`
    QSqlError error;
};

ExactWhere exactWhere(const QSqlTableModel& table, const QSqlRecord& where)
{
    ExactWhere exact{where, false, {}};
    QSqlDatabase database = table.database();
    if (!isPostgres(database)) {
        return exact;
    }
    QStringList selected;
    QStringList conditions;
    QVariantList values;
    QList<int> rounded;
    for (int field = 0; field < where.count(); ++field) {
        if (!where.isGenerated(field)) {
            continue;
        }
        const QString column = database.driver()->escapeIdentifier(where.fieldName(field), QSqlDriver::FieldName);
        const int pgType = postgresType(table, where.fieldName(field));
        const QString type = roundedType(pgType);
        if (where.isNull(field)) {
            conditions << column + QStringLiteral(" IS NULL");
        } else if (!type.isEmpty()) {
            selected << QStringLiteral("CAST(%1 AS TEXT)").arg(column);
            conditions << QStringLiteral("CAST(%1 AS %2) = CAST(? AS %2)").arg(column, type);
            values << roundedText(where.value(field), pgType);
            rounded << field;
        } else {
            conditions << column + QStringLiteral(" = ?");
            values << where.value(field);
        }
    }
    if (rounded.isEmpty()) {
        return exact;
    }
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 2")
                           .arg(selected.join(QStringLiteral(", ")), statementTable(table),
                                conditions.join(QStringLiteral(" AND "))))) {
        exact.error = query.lastError();
        return exact;
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        exact.error = query.lastError();
        return exact;
    }
    if (!query.next()) {
        return exact; // none: the change finds its record gone
    }
    QStringList texts;
    for (int at = 0; at < rounded.size(); ++at) {
        texts << query.value(at).toString();
    }
    if (query.next()) {
        exact.ambiguous = true;
        return exact;
    }
    for (int at = 0; at < rounded.size(); ++at) {
        exact.where.setValue(rounded[at], texts[at]);
    }
    return exact;
}

} // namespace

int storedCopiesOf(const QSqlTableModel& table, int row)
{
    if (!table.primaryKey().isEmpty()) {
        return 1;
    }
    const QSqlRecord where = TableModelAccess::storedKey(table, row);
    QSqlDatabase database = table.database();
    QSqlDriver* driver = database.driver();
    const bool prepared = driver->hasFeature(QSqlDriver::PreparedQueries);
    const QString name = table.tableName();
    const QString condition = driver->sqlStatement(QSqlDriver::WhereStatement, name, where, prepared);
    if (condition.isEmpty()) {
        return -1;
    }
    const QString quoted = statementTable(table);
    QSqlQuery query(database);
    if (!exec(query, QStringLiteral("SELECT count(*) FROM ") + quoted + u' ' + condition, prepared, QSqlRecord(),
              where) ||
        !query.next()) {
        return -1;
    }
    return query.value(0).toInt();
}

QVariant generatedKey(const QSqlTableModel& table, const QSqlQuery& insert)
{
    QSqlDatabase database = table.database();
    const QSqlIndex key = table.primaryKey();
    if (database.driver()->dbmsType() != QSqlDriver::PostgreSQL || key.count() != 1) {
        return insert.lastInsertId();
    }
    // QPSQL's last insert id is lastval(), the value of whichever sequence the session used
    // last: an audit trigger's as likely as the key's. The key's own sequence says. Asked only
    // of a generated key: a session that used no such sequence fails its whole transaction.
    QSqlQuery current(database);
    current.prepare(QStringLiteral("SELECT currval(pg_get_serial_sequence(?, ?))"));
    current.addBindValue(database.driver()->escapeIdentifier(table.tableName(), QSqlDriver::TableName));
    current.addBindValue(key.fieldName(0));
    if (!current.exec() || !current.next()) {
        return {};
    }
    return current.value(0);
}

QSqlRecord storedKeyOf(const QSqlTableModel& table, int row)
{
    return TableModelAccess::storedKey(table, row);
}

bool keyReadRounded(const QSqlTableModel& table, int row)
{
    if (!isPostgres(table.database())) {
        return false;
    }
    const QSqlRecord key = TableModelAccess::storedKey(table, row);
    for (int field = 0; field < key.count(); ++field) {
        if (!key.isNull(field) && !roundedType(postgresType(table, key.fieldName(field))).isEmpty()) {
            return true;
        }
    }
    return false;
}

bool keyGeneratedByDatabase(const QSqlTableModel& table)
{
    const QSqlIndex key = table.primaryKey();
    return key.count() == 1 && generatedByDatabase(table.database().record(table.tableName()).field(key.fieldName(0)));
}

ModelAdapter::RowState pendingStateOf(const QSqlTableModel& table, int row)
{
    if (row < 0 || row >= table.rowCount()) {
        return ModelAdapter::RowState::Stored;
    }
    const QString mark = pendingMark(table, row);
    if (mark == QLatin1String("*")) {
        return ModelAdapter::RowState::Inserted;
    }
    if (mark == QLatin1String("!")) {
        return ModelAdapter::RowState::Removed;
    }
    return anyFieldDirty(table, row) ? ModelAdapter::RowState::Changed : ModelAdapter::RowState::Stored;
}

QList<PendingChange> readPendingChanges(const QSqlTableModel& table)
{
    QList<PendingChange> changes;
    if (!table.isDirty()) {
        return changes;
    }
    const int rows = table.rowCount();
    for (int row = 0; row < rows; ++row) {
        PendingChange change;
        change.row = row;
        switch (pendingStateOf(table, row)) {
        case ModelAdapter::RowState::Stored: continue;
        case ModelAdapter::RowState::Inserted:
            change.kind = PendingChange::Kind::Insert;
            change.values = table.record(row);
            break;
        case ModelAdapter::RowState::Changed:
            change.kind = PendingChange::Kind::Update;
            change.values = table.record(row);
            change.where = TableModelAccess::storedKey(table, row);
            break;
        case ModelAdapter::RowState::Removed:
            // A delete the model has already stored (the strategies that store at once leave
            // a blank row) has no key left to name.
            change.kind = PendingChange::Kind::Delete;
            change.where = TableModelAccess::storedKey(table, row);
            if (change.where.isEmpty()) {
                continue;
            }
            break;
        }
        if (change.kind != PendingChange::Kind::Insert && !table.primaryKey().isEmpty()) {
            change.read = TableModelAccess::storedValues(table, row);
        }
        changes.append(change);
    }
    return changes;
}

QSqlRecord readValuesOf(const QSqlTableModel& table, int row)
{
    if (row < 0 || row >= table.rowCount() || pendingStateOf(table, row) == ModelAdapter::RowState::Inserted) {
        return {};
    }
    return TableModelAccess::storedValues(table, row);
}

QList<int> restorePendingChanges(QSqlTableModel& table, const QList<PendingChange>& changes)
{
    QList<int> rows;
    rows.reserve(changes.size());
    // In the order of their rows: an insert put back at its row finds the rows before it as
    // they were, stored and added alike.
    for (const PendingChange& change : changes) {
        int row = -1;
        switch (change.kind) {
        case PendingChange::Kind::Insert:
            fetchThrough(table, change.row - 1);
            row = qMin(change.row, table.rowCount());
            if (!table.insertRows(row, 1)) {
                row = -1;
                break;
            }
            setFields(table, row, change.values);
            break;
        case PendingChange::Kind::Update:
            row = storedRowOf(table, change.where);
            if (row >= 0) {
                setFields(table, row, change.values);
            }
            break;
        case PendingChange::Kind::Delete:
            row = storedRowOf(table, change.where);
            if (row >= 0 && !table.removeRows(row, 1)) {
                row = -1;
            }
            break;
        }
        rows.append(row);
    }
    return rows;
}

bool recordHoldsWhatWasRead(const QSqlTableModel& table, const PendingChange& change, StoreOutcome& outcome)
{
    outcome = StoreOutcome{};
    const QStringList checked = checkedFields(table, change);
    if (checked.isEmpty()) {
        return true;
    }
    QSqlDatabase database = table.database();
    if (!holdsWhatWasRead(database, table.tableName(), change, checked,
                          database.driver()->hasFeature(QSqlDriver::PreparedQueries), outcome)) {
        outcome.failedChange = 0;
        return false;
    }
    return true;
}

QSqlIndex withholdKey(QSqlTableModel& table)
{
    const QSqlIndex key = table.primaryKey();
    QSqlIndex withheld(key.cursorName(), key.name());
    for (int part = 0; part < key.count(); ++part) {
        QSqlField field = key.field(part);
        field.setGenerated(false);
        withheld.append(field, key.isDescending(part));
    }
    TableModelAccess::setKey(table, withheld);
    return key;
}

void putKeyBack(QSqlTableModel& table, const QSqlIndex& key)
{
    TableModelAccess::setKey(table, key);
}

QSqlRecord readKeyOf(const QSqlTableModel& table, int row)
{
    return TableModelAccess::storedKey(table, row);
}

bool storeInOneTransaction(QSqlTableModel& table, const QList<PendingChange>& changes, StoreOutcome& outcome,
                           bool announce)
{
    outcome = StoreOutcome{};
    outcome.insertedKeys.resize(changes.size());
    QSqlDatabase database = table.database();
    QSqlDriver* driver = database.driver();
    const bool transactions = driver->hasFeature(QSqlDriver::Transactions);
    if (transactions && !beginTransaction(database, outcome.error)) {
        return false;
    }
    const bool prepared = driver->hasFeature(QSqlDriver::PreparedQueries);
    const QString name = table.tableName();
    std::optional<QSqlRecord> fields; // the table as the driver describes it, read for the first insert
    StoreStatements statements(database, prepared);
    QHash<QString, CheckShape> shapes; // by the statement the check is added to
    auto fail = [&](int change, const QSqlError& error) {
        outcome.failedChange = change;
        outcome.error = error;
        statements.clear();
        if (transactions) {
            database.rollback();
        }
        return false;
    };

    for (int at = 0; at < changes.size(); ++at) {
        const PendingChange& change = changes[at];
        QSqlRecord values = change.values;
        QString statement;
        switch (change.kind) {
        case PendingChange::Kind::Insert:
            if (announce) {
                emit table.beforeInsert(values);
            }
            statement = driver->sqlStatement(QSqlDriver::InsertStatement, name, values, prepared);
            break;
        case PendingChange::Kind::Update:
            if (announce) {
                emit table.beforeUpdate(change.row, values);
            }
            statement = driver->sqlStatement(QSqlDriver::UpdateStatement, name, values, prepared);
            break;
        case PendingChange::Kind::Delete:
            if (announce) {
                emit table.beforeDelete(change.row);
            }
            statement = driver->sqlStatement(QSqlDriver::DeleteStatement, name, QSqlRecord(), prepared);
            break;
        }
        QSqlRecord whereValues = change.where;
        if (change.kind != PendingChange::Kind::Insert) {
            // A time the driver read rounded names its record by the value stored.
            ExactWhere exact = exactWhere(table, change.where);
            if (exact.error.isValid()) {
                return fail(at, exact.error);
            }
            if (exact.ambiguous) {
                return fail(at, QSqlError(QCoreApplication::translate(
                                              "Kardovia", "Запись нельзя отличить от других: её время хранится "
                                                          "точнее миллисекунды, до которой оно прочитано"),
                                          QString(), QSqlError::StatementError));
            }
            whereValues = exact.where;
            const QString where = driver->sqlStatement(QSqlDriver::WhereStatement, name, whereValues, prepared);
            // Never an update or a delete of the whole table for want of a key.
            if (where.isEmpty()) {
                statement.clear();
            } else {
                statement += QLatin1Char(' ') + where;
            }
        }
        if (statement.isEmpty()) {
            return fail(at, QSqlError(QCoreApplication::translate("Kardovia", "Нет полей для сохранения"), QString(),
                                      QSqlError::StatementError));
        }
        // The record is written only where it still holds what this desk read: checked in the
        // statement itself, and where that finds nothing, against the record as stored now.
        // Changes of one statement check the same fields (those it writes, or every one): what
        // to check and the condition are made once for them.
        static const CheckShape unchecked;
        const CheckShape* shape = &unchecked;
        if (!change.read.isEmpty()) {
            auto known = shapes.find(statement);
            if (known == shapes.end()) {
                known = shapes.insert(statement, checkShape(table, *driver, change, statement, prepared));
            }
            shape = &*known;
        }
        const QStringList& checked = shape->names;
        QList<QVariant> checkValues;
        checkValues.reserve(shape->readFields.size());
        for (int field : shape->readFields) {
            checkValues << change.read.value(field);
        }
        bool ran = false;
        QSqlQuery* query = &statements.run(shape->condition.isEmpty() ? statement : shape->text, values, whereValues,
                                           shape->condition.isEmpty() ? QList<QVariant>() : checkValues, ran);
        if (!ran) {
            return fail(at, query->lastError());
        }
        // The statement found the record holding what was read: no second read of it.
        if (!checked.isEmpty() && (shape->condition.isEmpty() || query->numRowsAffected() == 0)) {
            if (!holdsWhatWasRead(database, name, change, checked, prepared, outcome)) {
                outcome.failedChange = at;
                statements.clear();
                if (transactions) {
                    database.rollback();
                }
                return false;
            }
            // The record holds what was read, in a form the comparison in the statement did
            // not match (a value the driver binds less exactly than it reads): it is locked,
            // or the transaction's own, and stored by its key.
            query = &statements.run(statement, values, change.where, {}, ran);
            if (!ran) {
                return fail(at, query->lastError());
            }
        }
        const int affected = change.kind == PendingChange::Kind::Insert ? 1 : query->numRowsAffected();
        if (change.kind == PendingChange::Kind::Insert) {
            if (!fields) {
                fields = database.record(name);
            }
            outcome.insertedKeys[at] = insertedKey(table, *fields, values, *query);
        } else if (affected == 0) {
            outcome.recordVanished = true;
            return fail(at, QSqlError());
        } else if (affected > 1) {
            // A table without a key names a record by its values, which another record may
            // share: a change of several is undone, never reported as done.
            return fail(at, QSqlError(QCoreApplication::translate(
                                          "Kardovia", "Запись нельзя отличить от других таких же: изменение "
                                                      "затронуло бы %1 записи")
                                          .arg(affected),
                                      QString(), QSqlError::StatementError));
        }
    }

    statements.clear();
    if (transactions && !database.commit()) {
        const QSqlError error = database.lastError();
        database.rollback();
        outcome.error = error;
        return false;
    }
    return true;
}

} // namespace kardovia
