// A table file of 32766 records x 30 fields in code page 1251 into a new PostgreSQL table, three
// ways, each pass the table made, filled and committed in one transaction and dropped after:
//
// - the file read (decoded) and its rows sent through COPY on the Qt connection's libpq handle;
// - psql's COPY ... FROM STDIN of the same rows, read from a file in COPY's text format in code
//   page 1251, the server decoding them (client encoding WIN1251): the process, its connection
//   and the decode counted;
// - importTableFile() as it stands: through COPY where libpq is built in, by statements elsewhere.
//
// And the same rows back out into a table file: exportTableFile(), the rows read by hand
// through COPY ... TO STDOUT into the file, and psql's COPY ... TO STDOUT piped through iconv.
//
// Wall-clock time: psql runs in a process of its own. Needs the server KARDOVIA_PG names, and
// psql and iconv on the PATH.
#include "bench/table_file/BenchTable.h"
#include "sql/PostgresCopy_p.h"
#include "sql/TableFileTransfer.h"
#include "store/CodePage1251_p.h"
#include "support/PostgresServer.h"

#include <kardovia/StandaloneTable.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kardovia;

constexpr int kFields = 30;
constexpr int kRecords = 32766;

// The table file and the same rows as COPY text in code page 1251, made once for the program.
class BenchFiles {
  public:
    static BenchFiles& get()
    {
        static BenchFiles files;
        return files;
    }
    [[nodiscard]] QString tableFile() const { return folder_.filePath(QStringLiteral("table.txt")); }
    [[nodiscard]] QString copyText() const { return folder_.filePath(QStringLiteral("rows.copy")); }

  private:
    BenchFiles()
    {
        writeTableFile(tableFile().toStdU16String(), bench::makeBenchTable(kFields, kRecords));
        const StandaloneTable file = StandaloneTable::read(tableFile().toStdU16String());
        QByteArray utf8;
        for (int r = 1; r <= file.records(); ++r) {
            for (int f = 1; f <= file.fields(); ++f) {
                if (f > 1) {
                    utf8 += '\t';
                }
                const std::u16string_view cell = file.cell(f, r);
                postgres::appendCopyText(utf8, QStringView(cell.data(), static_cast<qsizetype>(cell.size())));
            }
            utf8 += '\n';
        }
        // Back into code page 1251: the bench table's characters all have a byte there.
        const QString text = QString::fromUtf8(utf8);
        QByteArray bytes(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            bytes[i] = static_cast<char>(encode1251(text[i].unicode()));
        }
        QFile out(copyText());
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            qFatal("cannot write the COPY text");
        }
    }
    QTemporaryDir folder_;
};

QString columnDefinitions()
{
    QStringList definitions;
    for (int f = 1; f <= kFields; ++f) {
        definitions.append(QStringLiteral("\"Поле %1\" TEXT").arg(f));
    }
    return definitions.join(u',');
}

void countRecords(benchmark::State& state)
{
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(kRecords) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The table of one pass dropped outside the timing, so that the server holds one at a time.
void dropTable(benchmark::State& state, const QSqlDatabase& db, const QString& table)
{
    state.PauseTiming();
    QSqlQuery drop(db);
    if (!drop.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table)) {
        state.SkipWithError(qPrintable(drop.lastError().text()));
    }
    state.ResumeTiming();
}

void BM_CopyThroughLibpq(benchmark::State& state)
{
    test::PostgresTestSchema server;
    if (!server.available()) {
        state.SkipWithError(qPrintable(server.unavailable()));
        return;
    }
    QSqlDatabase db = server.database();
    const QString path = BenchFiles::get().tableFile();
    QStringList columns;
    for (int f = 1; f <= kFields; ++f) {
        columns.append(db.driver()->escapeIdentifier(QStringLiteral("Поле %1").arg(f), QSqlDriver::FieldName));
    }
    for (auto _ : state) {
        const StandaloneTable file = StandaloneTable::read(path.toStdU16String());
        if (!db.transaction()) {
            state.SkipWithError(qPrintable(db.lastError().text()));
            break;
        }
        QSqlQuery create(db);
        if (!create.exec(QStringLiteral("CREATE TABLE t (%1)").arg(columnDefinitions()))) {
            state.SkipWithError(qPrintable(create.lastError().text()));
            break;
        }
        int record = 0;
        const postgres::CopyOutcome outcome =
            postgres::copyInto(db, QStringLiteral("t"), columns, [&](std::span<QStringView> fields) {
                if (record == file.records()) {
                    return false;
                }
                ++record;
                for (int f = 1; f <= kFields; ++f) {
                    const std::u16string_view cell = file.cell(f, record);
                    fields[static_cast<std::size_t>(f - 1)] =
                        QStringView(cell.data(), static_cast<qsizetype>(cell.size()));
                }
                return true;
            });
        if (outcome.status != postgres::CopyOutcome::Status::Copied || !db.commit()) {
            state.SkipWithError(qPrintable(outcome.error.text()));
            db.rollback();
            break;
        }
        dropTable(state, db, QStringLiteral("t"));
    }
    countRecords(state);
}
BENCHMARK(BM_CopyThroughLibpq)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PsqlCopyFromStdin(benchmark::State& state)
{
    test::PostgresTestSchema server;
    if (!server.available()) {
        state.SkipWithError(qPrintable(server.unavailable()));
        return;
    }
    const QString table = server.schema() + QStringLiteral(".t");
    const QStringList arguments{qEnvironmentVariable("KARDOVIA_PG"),
                                QStringLiteral("-X"),
                                QStringLiteral("-q"),
                                QStringLiteral("-v"),
                                QStringLiteral("ON_ERROR_STOP=1"),
                                QStringLiteral("-1"),
                                QStringLiteral("-c"),
                                QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columnDefinitions()),
                                QStringLiteral("-c"),
                                QStringLiteral("COPY %1 FROM STDIN").arg(table)};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("WIN1251"));
    for (auto _ : state) {
        QProcess psql;
        psql.setProcessEnvironment(environment);
        psql.setStandardInputFile(BenchFiles::get().copyText());
        psql.start(QStringLiteral("psql"), arguments);
        if (!psql.waitForFinished(120000) || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("psql failed: ") + psql.errorString() + u' ' +
                                           QString::fromLocal8Bit(psql.readAllStandardError())));
            break;
        }
        dropTable(state, server.database(), table);
    }
    countRecords(state);
}
BENCHMARK(BM_PsqlCopyFromStdin)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ImportTableFile(benchmark::State& state)
{
    test::PostgresTestSchema server;
    if (!server.available()) {
        state.SkipWithError(qPrintable(server.unavailable()));
        return;
    }
    const QString path = BenchFiles::get().tableFile();
    for (auto _ : state) {
        if (!importTableFile(path, server.database(), QStringLiteral("t"))) {
            state.SkipWithError("the import stopped");
            break;
        }
        dropTable(state, server.database(), QStringLiteral("t"));
    }
    countRecords(state);
}
BENCHMARK(BM_ImportTableFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The table the exports read: the bench table's rows with a key that keeps their order, made
// once in the benchmark's schema outside its timing.
bool makeExportTable(benchmark::State& state, const QSqlDatabase& database)
{
    QSqlDatabase db = database;
    const StandaloneTable file = StandaloneTable::read(BenchFiles::get().tableFile().toStdU16String());
    QStringList columns{QStringLiteral("n")};
    for (int f = 1; f <= kFields; ++f) {
        columns.append(db.driver()->escapeIdentifier(QStringLiteral("Поле %1").arg(f), QSqlDriver::FieldName));
    }
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral("CREATE TABLE e (n INTEGER PRIMARY KEY, %1)").arg(columnDefinitions())) ||
        !db.transaction()) {
        state.SkipWithError(qPrintable(create.lastError().text()));
        return false;
    }
    int record = 0;
    QString key;
    const postgres::CopyOutcome outcome =
        postgres::copyInto(db, QStringLiteral("e"), columns, [&](std::span<QStringView> fields) {
            if (record == file.records()) {
                return false;
            }
            ++record;
            key = QString::number(record);
            fields[0] = key;
            for (int f = 1; f <= kFields; ++f) {
                const std::u16string_view cell = file.cell(f, record);
                fields[static_cast<std::size_t>(f)] = QStringView(cell.data(), static_cast<qsizetype>(cell.size()));
            }
            return true;
        });
    if (outcome.status != postgres::CopyOutcome::Status::Copied || !db.commit()) {
        state.SkipWithError(qPrintable(outcome.error.text()));
        db.rollback();
        return false;
    }
    return true;
}

QStringList exportedColumns()
{
    QStringList columns;
    for (int f = 1; f <= kFields; ++f) {
        columns.append(QStringLiteral("Поле %1").arg(f));
    }
    return columns;
}

QString exportQuery()
{
    QStringList quoted;
    for (const QString& column : exportedColumns()) {
        quoted.append(u'"' + column + u'"');
    }
    return QStringLiteral("SELECT %1 FROM e ORDER BY n").arg(quoted.join(QStringLiteral(", ")));
}

// The table into a table file through exportTableFile(), which reads it through COPY ... TO STDOUT
// where libpq is built in, by a forward-only query elsewhere.
void BM_ExportTableFile(benchmark::State& state)
{
    test::PostgresTestSchema server;
    if (!server.available()) {
        state.SkipWithError(qPrintable(server.unavailable()));
        return;
    }
    if (!makeExportTable(state, server.database())) {
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.txt"));
    const QStringList columns = exportedColumns();
    for (auto _ : state) {
        exportTableFile(server.database(), QStringLiteral("e"), path, columns);
    }
    countRecords(state);
}
BENCHMARK(BM_ExportTableFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same file from the same rows read through COPY ... TO STDOUT, each record's texts handed to
// the file as they come; the file checked the same as the query's.
void BM_ExportThroughCopyOut(benchmark::State& state)
{
    test::PostgresTestSchema server;
    if (!server.available()) {
        state.SkipWithError(qPrintable(server.unavailable()));
        return;
    }
    if (!makeExportTable(state, server.database())) {
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.txt"));
    const QString query = exportQuery();
    std::vector<std::u16string> texts(kFields);
    for (auto _ : state) {
        StandaloneTable file(kFields);
        const postgres::CopyOutcome outcome =
            postgres::copyOutOf(server.database(), query, [&](std::span<const QStringView> fields) {
                for (std::size_t f = 0; f < fields.size(); ++f) {
                    if (fields[f].isEmpty()) {
                        texts[f].clear(); // NULL too, as the export writes it
                    } else {
                        texts[f].assign(reinterpret_cast<const char16_t*>(fields[f].utf16()),
                                        static_cast<std::size_t>(fields[f].size()));
                    }
                }
                file.appendRecord(texts);
                return true;
            });
        if (outcome.status != postgres::CopyOutcome::Status::Copied) {
            state.SkipWithError(qPrintable(outcome.error.text()));
            break;
        }
        file.write(path.toStdU16String());
    }
    // After the timed passes: the file is the one the query makes.
    const QString byQuery = folder.filePath(QStringLiteral("by-query.txt"));
    exportTableFile(server.database(), QStringLiteral("e"), byQuery, exportedColumns());
    QFile copied(path);
    QFile queried(byQuery);
    if (!copied.open(QIODevice::ReadOnly) || !queried.open(QIODevice::ReadOnly) ||
        copied.readAll() != queried.readAll()) {
        state.SkipWithError("the file made through COPY differs from the one made by the query");
    }
    countRecords(state);
}
BENCHMARK(BM_ExportThroughCopyOut)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// psql's COPY ... TO STDOUT of the same rows piped through iconv into code page 1251.
void BM_PsqlCopyToStdoutThroughIconv(benchmark::State& state)
{
    test::PostgresTestSchema server;
    if (!server.available()) {
        state.SkipWithError(qPrintable(server.unavailable()));
        return;
    }
    if (!makeExportTable(state, server.database())) {
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.copy"));
    const QString query = exportQuery().replace(QStringLiteral("FROM e"),
                                                QStringLiteral("FROM ") + server.schema() + QStringLiteral(".e"));
    const QStringList arguments{qEnvironmentVariable("KARDOVIA_PG"), QStringLiteral("-X"), QStringLiteral("-q"),
                                QStringLiteral("-c"), QStringLiteral("COPY (%1) TO STDOUT").arg(query)};
    for (auto _ : state) {
        QProcess psql;
        QProcess iconv;
        psql.setStandardOutputProcess(&iconv);
        iconv.setStandardOutputFile(path);
        iconv.start(QStringLiteral("iconv"),
                    {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("CP1251")});
        psql.start(QStringLiteral("psql"), arguments);
        const bool ran = psql.waitForFinished(120000) && iconv.waitForFinished(120000) && psql.exitCode() == 0 &&
                         iconv.exitCode() == 0 && psql.exitStatus() == QProcess::NormalExit;
        if (!ran) {
            state.SkipWithError(qPrintable(QStringLiteral("psql | iconv failed: ") +
                                           QString::fromLocal8Bit(psql.readAllStandardError()) +
                                           QString::fromLocal8Bit(iconv.readAllStandardError())));
            break;
        }
    }
    countRecords(state);
}
BENCHMARK(BM_PsqlCopyToStdoutThroughIconv)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    BenchFiles::get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
