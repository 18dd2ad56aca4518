#include "sql/TableFileTransfer.h"

#include "models/RowFetch.h"
#include "sql/DatabaseError.h"
#include "sql/PostgresCopy_p.h"
#include "sql/SqlNames_p.h"

#include <kardovia/Error.h>
#include <kardovia/Integer.h>
#include <kardovia/StandaloneTable.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kardovia {

namespace {

// The values one INSERT binds. Qt hands SQLite every placeholder by name, and SQLite finds
// each name by a search through those before it, so that a statement costs the square of its
// values: a few hundred there. Elsewhere more rows per statement pay while the statement's text
// stays small. Both lie far within the drivers' limits on bound values (SQLite 32766, PostgreSQL
// 65535); a driver built with a lower one refuses the statement, and the batch is halved until
// it takes it.
int valuesPerStatement(const QSqlDatabase& database)
{
    return database.driverName() == QStringLiteral("QSQLITE") ? 256 : 1024;
}

// A column's name quoted; one that cannot be is refused before any statement is built.
QString quotedColumn(const QSqlDatabase& database, const QString& name)
{
    sqlnames::requireUsableName(database, name);
    return sqlnames::quotedName(name);
}

QStringList columnsFor(const StandaloneTable& file, const QStringList& columns)
{
    if (columns.isEmpty()) {
        QStringList named;
        for (int f = 1; f <= file.fields(); ++f) {
            named.append(QStringLiteral("Поле %1").arg(f));
        }
        return named;
    }
    if (columns.size() != file.fields()) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    return columns;
}

QString joinedColumns(const QSqlDatabase& database, const QStringList& columns)
{
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString& column : columns) {
        quoted.append(quotedColumn(database, column));
    }
    return quoted.join(QStringLiteral(", "));
}

void requireOpen(const QSqlDatabase& database)
{
    if (!database.isOpen()) {
        throw DatabaseError(QCoreApplication::translate("Kardovia", "База данных не открыта"), database.lastError());
    }
}

// One transaction, rolled back unless committed.
class Transaction {
  public:
    explicit Transaction(QSqlDatabase& database) : database_(database)
    {
        if (!database_.transaction()) {
            throw DatabaseError(QCoreApplication::translate("Kardovia", "Не удалось начать транзакцию"),
                                database_.lastError());
        }
    }
    ~Transaction()
    {
        if (!committed_) {
            database_.rollback();
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        if (!database_.commit()) {
            throw DatabaseError(QCoreApplication::translate("Kardovia", "Не удалось сохранить записи в базе данных"),
                                database_.lastError());
        }
        committed_ = true;
    }

  private:
    QSqlDatabase& database_;
    bool committed_ = false;
};

void execute(QSqlQuery& query, const QString& statement, const QString& what)
{
    if (!query.exec(statement)) {
        throw DatabaseError(what, query.lastError());
    }
}

// The table ready to take the file's records: made where it does not exist, otherwise found
// empty with every column the fields go to. Returns its name quoted for a statement.
QString prepareTable(QSqlDatabase& database, const QString& table, const QStringList& columns)
{
    const std::optional<sqlnames::TableName> existing = sqlnames::findTable(database, table);
    QSqlQuery query(database);
    if (!existing) {
        const QString name = sqlnames::quotedTable(sqlnames::newTable(database, table));
        QStringList definitions;
        // PostgreSQL keeps no order of its own: a key it numbers in the file's order keeps it
        // for the export. SQLite's rowid is such a key already.
        if (database.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
            QString key = QStringLiteral("id");
            for (int n = 2; columns.contains(key); ++n) {
                key = QStringLiteral("id_%1").arg(n);
            }
            definitions.append(sqlnames::quotedName(key) +
                               QStringLiteral(" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY"));
        }
        for (const QString& column : columns) {
            definitions.append(quotedColumn(database, column) + QStringLiteral(" TEXT"));
        }
        execute(query, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, definitions.join(QStringLiteral(", "))),
                QCoreApplication::translate("Kardovia", "Не удалось создать таблицу «%1»").arg(table));
        return name;
    }
    const QString name = sqlnames::quotedTable(*existing);
    const QStringList names = sqlnames::columnNames(sqlnames::tableColumns(database, *existing));
    for (const QString& column : columns) {
        if (!names.contains(column)) {
            throw DatabaseError(
                QCoreApplication::translate("Kardovia", "В таблице «%1» нет столбца «%2»").arg(table, column));
        }
    }
    execute(query, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(name),
            QCoreApplication::translate("Kardovia", "Не удалось прочитать таблицу «%1»").arg(table));
    if (query.next()) {
        throw DatabaseError(
            QCoreApplication::translate("Kardovia", "Таблица «%1» не пуста: записи из файла добавляются только в новую "
                                                    "или пустую таблицу")
                .arg(table));
    }
    return name;
}

// An INSERT of `rows` records of `fields` values each, prepared; where the driver refuses that
// many values in one statement, of fewer rows. `rows` tells how many it took.
QSqlQuery prepareInsert(QSqlDatabase& database, const QString& head, int fields, int& rows)
{
    QString record = QStringLiteral("(?");
    for (int f = 1; f < fields; ++f) {
        record += QStringLiteral(",?");
    }
    record += u')';
    QSqlError first; // the refusal to tell: a later one may only say that the first spoilt the transaction
    for (;;) {
        QString statement = head;
        statement.reserve(head.size() + rows * (record.size() + 1));
        for (int r = 0; r < rows; ++r) {
            statement += r == 0 ? QStringLiteral(" VALUES ") : QStringLiteral(",");
            statement += record;
        }
        QSqlQuery query(database);
        if (query.prepare(statement)) {
            return query;
        }
        if (!first.isValid()) {
            first = query.lastError();
        }
        if (rows == 1) {
            throw DatabaseError(QCoreApplication::translate("Kardovia", "Не удалось подготовить запись в базу данных"),
                                first);
        }
        rows = (rows + 1) / 2;
    }
}

} // namespace

bool importTableFile(const QString& path, const QSqlDatabase& target, const QString& table, const QStringList& columns,
                     const TableFileProgress& progress)
{
    const StandaloneTable file = StandaloneTable::read(path.toStdU16String());
    const QStringList names = columnsFor(file, columns);
    requireOpen(target);
    QSqlDatabase database = target;
    // The statements outlive the transaction: a driver that frees them on the server can do so
    // only once a failed transaction is rolled back.
    QSqlQuery batch(database);
    QSqlQuery tail(database);
    Transaction transaction(database);
    const QString name = prepareTable(database, table, names);

    const int fields = file.fields();
    const int records = file.records();
    // On PostgreSQL the rows go through COPY on the connection's own handle, in file order, so
    // that the key the table numbers keeps it.
    if (postgres::canCopyInto(database)) {
        QStringList quoted;
        for (const QString& column : names) {
            quoted.append(quotedColumn(database, column));
        }
        int record = 0;
        const postgres::CopyOutcome outcome = postgres::copyInto(
            database, name, quoted,
            [&](std::span<QStringView> values) {
                if (record == records) {
                    return false;
                }
                ++record;
                for (int f = 1; f <= fields; ++f) {
                    const std::u16string_view text = file.cell(f, record);
                    values[static_cast<std::size_t>(f - 1)] =
                        QStringView(text.data(), static_cast<qsizetype>(text.size()));
                }
                return true;
            },
            [&](qint64 sent) { return !progress || progress(static_cast<int>(sent), records); });
        if (outcome.status == postgres::CopyOutcome::Status::Stopped) {
            return false;
        }
        if (outcome.status == postgres::CopyOutcome::Status::Failed) {
            const qint64 first = outcome.failedRow > 0 ? outcome.failedRow : 1;
            const qint64 last = outcome.failedRow > 0 ? outcome.failedRow : records;
            throw DatabaseError(
                QCoreApplication::translate("Kardovia", "Не удалось записать в таблицу «%1» записи %2–%3")
                    .arg(table)
                    .arg(first)
                    .arg(last),
                outcome.error);
        }
        transaction.commit();
        return true;
    }
    const QString head = QStringLiteral("INSERT INTO %1 (%2)").arg(name, joinedColumns(database, names));
    int batchRows = std::clamp(valuesPerStatement(database) / fields, 1, std::max(records, 1));
    batch = prepareInsert(database, head, fields, batchRows);
    int stored = 0;
    while (stored < records) {
        int rows = std::min(batchRows, records - stored);
        const bool last = rows < batchRows;
        if (last) {
            tail = prepareInsert(database, head, fields, rows);
        }
        QSqlQuery& query = last ? tail : batch;
        int place = 0;
        for (int r = stored + 1; r <= stored + rows; ++r) {
            for (int f = 1; f <= fields; ++f) {
                // The file's text stays in place until the import ends: bound, not copied.
                const std::u16string_view text = file.cell(f, r);
                query.bindValue(place++, QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                                              static_cast<qsizetype>(text.size())));
            }
        }
        if (!query.exec()) {
            throw DatabaseError(
                QCoreApplication::translate("Kardovia", "Не удалось записать в таблицу «%1» записи %2–%3")
                    .arg(table)
                    .arg(stored + 1)
                    .arg(stored + rows),
                query.lastError());
        }
        stored += rows;
        if (progress && !progress(stored, records)) {
            return false;
        }
    }
    transaction.commit();
    return true;
}

namespace {

// A record's texts, read into one vector that each record reuses.
class RecordTexts {
  public:
    explicit RecordTexts(int fields) : texts_(static_cast<std::size_t>(fields)) {}

    void set(int field, const QVariant& value)
    {
        std::u16string& text = texts_[static_cast<std::size_t>(field)];
        if (value.isNull()) {
            text.clear();
        } else {
            const QString string = value.toString();
            text.assign(reinterpret_cast<const char16_t*>(string.utf16()), static_cast<std::size_t>(string.size()));
        }
    }
    [[nodiscard]] const std::vector<std::u16string>& texts() const noexcept { return texts_; }

  private:
    std::vector<std::u16string> texts_;
};

} // namespace

void exportTableFile(QAbstractItemModel& model, const QString& path)
{
    // Past 32767 rows the file cannot hold the model, however far it would fetch.
    fetchThrough(model, kIntegerMax + 1);
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    if (rows > kIntegerMax) {
        throw Error(ErrorNumber::Overflow);
    }
    StandaloneTable file(columns);
    RecordTexts record(columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            record.set(c, model.data(model.index(r, c), Qt::EditRole));
        }
        file.appendRecord(record.texts());
    }
    file.write(path.toStdU16String());
}

void exportTableFile(const QSqlDatabase& database, const QString& table, const QString& path,
                     const QStringList& columns)
{
    requireOpen(database);
    const std::optional<sqlnames::TableName> found = sqlnames::findTable(database, table);
    const std::vector<sqlnames::ColumnInfo> existing =
        found ? sqlnames::tableColumns(database, *found) : std::vector<sqlnames::ColumnInfo>();
    if (existing.empty()) {
        throw DatabaseError(QCoreApplication::translate("Kardovia", "В базе данных нет таблицы «%1»").arg(table));
    }
    const QStringList present = sqlnames::columnNames(existing);
    QStringList names = columns;
    if (names.isEmpty()) {
        for (const sqlnames::ColumnInfo& column : existing) {
            if (!column.generated) {
                names.append(column.name);
            }
        }
    }
    if (names.isEmpty()) {
        throw Error(ErrorNumber::SubscriptOutOfRange); // no field to write, as for a model of no column
    }
    for (const QString& column : std::as_const(names)) {
        sqlnames::requireUsableName(database, column);
        if (!present.contains(column)) {
            throw DatabaseError(
                QCoreApplication::translate("Kardovia", "В таблице «%1» нет столбца «%2»").arg(table, column));
        }
    }
    QStringList order;
    for (int part = 1;; ++part) {
        const auto column = std::find_if(existing.begin(), existing.end(),
                                         [part](const sqlnames::ColumnInfo& c) { return c.keyPart == part; });
        if (column == existing.end()) {
            break;
        }
        order.append(sqlnames::quotedName(column->name));
    }
    if (order.isEmpty() && database.driverName() == QStringLiteral("QSQLITE")) {
        order.append(QStringLiteral("rowid"));
    }
    // The database's own text of each value: every digit of a numeric, a timestamp's offset.
    QStringList selected;
    const bool postgres = database.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    for (const QString& column : std::as_const(names)) {
        selected.append(postgres ? sqlnames::quotedName(column) + QStringLiteral("::text")
                                 : sqlnames::quotedName(column));
    }
    QString statement =
        QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QStringLiteral(", ")), sqlnames::quotedTable(*found));
    if (!order.isEmpty()) {
        statement += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }

    StandaloneTable file(static_cast<int>(names.size()));
    RecordTexts record(static_cast<int>(names.size()));
    const QString failure = QCoreApplication::translate("Kardovia", "Не удалось прочитать таблицу «%1»").arg(table);
    // Every value selected as its text: COPY writes the same texts, and reads them faster.
    if (postgres && postgres::canCopyInto(database)) {
        std::vector<std::u16string> texts(static_cast<std::size_t>(names.size()));
        const postgres::CopyOutcome outcome =
            postgres::copyOutOf(database, statement, [&](std::span<const QStringView> values) {
                for (std::size_t c = 0; c < values.size(); ++c) {
                    if (values[c].isEmpty()) {
                        texts[c].clear(); // NULL too
                    } else {
                        texts[c].assign(reinterpret_cast<const char16_t*>(values[c].utf16()),
                                        static_cast<std::size_t>(values[c].size()));
                    }
                }
                file.appendRecord(texts); // 6 past 32767 records
                return true;
            });
        if (outcome.status != postgres::CopyOutcome::Status::Copied) {
            throw DatabaseError(failure, outcome.error);
        }
        file.write(path.toStdU16String());
        return;
    }
    QSqlQuery query(database);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    execute(query, statement, failure);
    while (query.next()) {
        for (int c = 0; c < names.size(); ++c) {
            record.set(c, query.value(c));
        }
        file.appendRecord(record.texts()); // 6 past 32767 records
    }
    if (query.lastError().isValid()) {
        throw DatabaseError(failure, query.lastError());
    }
    query.finish();
    file.write(path.toStdU16String());
}

} // namespace kardovia
