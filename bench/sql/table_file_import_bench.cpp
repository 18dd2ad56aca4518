// The import of a table file of 32766 records x 30 fields into an SQLite file, side by side
// with the same done by hand: the file read into a table of its own, then one prepared
// single-row INSERT executed for each record, in one transaction. Both bind the cells where
// the file's text lies, so that the two differ only in how they reach the database.
#include "bench/table_file/BenchTable.h"
#include "sql/TableFileTransfer.h"
#include "support/PostgresServer.h"

#include <kardovia/StandaloneTable.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kardovia;

constexpr int kFields = 30;
constexpr int kRecords = 32766;

// The table file, made once for the program.
class BenchFiles {
  public:
    static BenchFiles& get()
    {
        static BenchFiles files;
        return files;
    }
    [[nodiscard]] QString tableFile() const { return folder_.filePath(QStringLiteral("table.txt")); }
    [[nodiscard]] QString database() const { return folder_.filePath(QStringLiteral("bench.sqlite")); }

  private:
    BenchFiles() { writeTableFile(tableFile().toStdU16String(), bench::makeBenchTable(kFields, kRecords)); }
    QTemporaryDir folder_;
};

// A fresh SQLite file for one pass, made and closed outside the timing.
class FreshDatabase {
  public:
    explicit FreshDatabase(benchmark::State& state) : state_(state)
    {
        state_.PauseTiming();
        QFile::remove(BenchFiles::get().database());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
            db.setDatabaseName(BenchFiles::get().database());
            if (!db.open()) {
                state_.SkipWithError(qPrintable(db.lastError().text()));
            }
        }
        state_.ResumeTiming();
    }
    ~FreshDatabase()
    {
        state_.PauseTiming();
        QSqlDatabase::database(QStringLiteral("bench"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
        state_.ResumeTiming();
    }
    [[nodiscard]] QSqlDatabase db() const { return QSqlDatabase::database(QStringLiteral("bench"), false); }

  private:
    benchmark::State& state_;
};

void countRecords(benchmark::State& state)
{
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(kRecords) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ImportTableFile(benchmark::State& state)
{
    const QString path = BenchFiles::get().tableFile();
    for (auto _ : state) {
        const FreshDatabase fresh(state);
        if (!importTableFile(path, fresh.db(), QStringLiteral("t"))) {
            state.SkipWithError("the import stopped");
        }
    }
    countRecords(state);
}
BENCHMARK(BM_ImportTableFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadThenPreparedInsertLoop(benchmark::State& state)
{
    const QString path = BenchFiles::get().tableFile();
    for (auto _ : state) {
        const FreshDatabase fresh(state);
        QSqlDatabase db = fresh.db();
        const StandaloneTable file = StandaloneTable::read(path.toStdU16String());
        QStringList columns;
        QStringList marks;
        for (int f = 1; f <= file.fields(); ++f) {
            columns.append(QStringLiteral("\"Поле %1\" TEXT").arg(f));
            marks.append(QStringLiteral("?"));
        }
        db.transaction();
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE t (%1)").arg(columns.join(u',')));
        query.prepare(QStringLiteral("INSERT INTO t VALUES (%1)").arg(marks.join(u',')));
        for (int r = 1; r <= file.records(); ++r) {
            for (int f = 1; f <= file.fields(); ++f) {
                const std::u16string_view text = file.cell(f, r);
                query.bindValue(f - 1, QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                                            static_cast<qsizetype>(text.size())));
            }
            if (!query.exec()) {
                state.SkipWithError(qPrintable(query.lastError().text()));
                break;
            }
        }
        query.finish();
        db.commit();
    }
    countRecords(state);
}
BENCHMARK(BM_ReadThenPreparedInsertLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same import into PostgreSQL, where KARDOVIA_PG names a server, each pass into a new
// table.
void BM_ImportTableFileIntoPostgres(benchmark::State& state)
{
    test::PostgresTestSchema server;
    if (!server.available()) {
        state.SkipWithError(qPrintable(server.unavailable()));
        return;
    }
    const QString path = BenchFiles::get().tableFile();
    int pass = 0;
    for (auto _ : state) {
        if (!importTableFile(path, server.database(), QStringLiteral("t%1").arg(++pass))) {
            state.SkipWithError("the import stopped");
        }
    }
    countRecords(state);
}
BENCHMARK(BM_ImportTableFileIntoPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
