// Navigating 100 000 records of an SQLite table: the model navigator with a QDataWidgetMapper
// showing its current record, against a hand-written QDataWidgetMapper loop that fetches as it
// goes, bare and with a hand-made bar of the same ten elements, side by side. Each does the same three things: opening
// the table to its first record shown, 1000 steps to the next record, and a move to the last record, which fetches
// every row.
#include "sql/SqlTableAdapter.h"
#include "ui/ModelNavigator.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace kardovia;

constexpr int kRecords = 100000;
constexpr int kSteps = 1000;
constexpr int kColumns = 5; // id, surname, phone, company, age

// The connection to a file of kRecords contacts, made once for the whole program.
QSqlDatabase contacts()
{
    static QTemporaryDir dir;
    static const QString name = [] {
        const QString connection = QStringLiteral("contacts");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dir.filePath(QStringLiteral("contacts.sqlite")));
        if (!db.open()) {
            qFatal("cannot open the contacts: %s", qPrintable(db.lastError().text()));
        }
        QSqlQuery query(db);
        const bool made =
            query.exec(QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, surname TEXT NOT NULL, "
                                      "phone TEXT, company TEXT, age INTEGER)")) &&
            query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "INSERT INTO contacts SELECT i, 'Фамилия ' || i, '+7 495 ' || (1000000 + i), "
                                      "'ООО Ромашка ' || (i % 97), 18 + i % 70 FROM n")
                           .arg(kRecords));
        if (!made) {
            qFatal("cannot fill the contacts: %s", qPrintable(query.lastError().text()));
        }
        return connection;
    }();
    return QSqlDatabase::database(name);
}

// A form of one line edit per column, which a QDataWidgetMapper fills from the current record.
struct RecordForm {
    QWidget window;
    std::vector<QLineEdit*> fields;
    QSqlTableModel model{nullptr, contacts()};
    QDataWidgetMapper mapper;

    RecordForm()
    {
        auto* layout = new QVBoxLayout(&window);
        for (int c = 0; c < kColumns; ++c) {
            fields.push_back(new QLineEdit(&window));
            layout->addWidget(fields.back());
        }
        model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        model.setTable(QStringLiteral("contacts"));
        mapper.setModel(&model);
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        for (int c = 0; c < kColumns; ++c) {
            mapper.addMapping(fields[c], c);
        }
    }

    [[nodiscard]] int shownId() const { return fields[0]->text().toInt(); }
};

// The hand-written way: the mapper moves alone, and the loop fetches what it moves into, as
// the mapper itself never fetches.
struct MapperLoop {
    RecordForm form;

    void open()
    {
        form.model.select();
        form.mapper.toFirst();
        form.window.show();
        QApplication::processEvents();
    }
    void toNext()
    {
        const int next = form.mapper.currentIndex() + 1;
        while (next >= form.model.rowCount() && form.model.canFetchMore()) {
            form.model.fetchMore();
        }
        form.mapper.setCurrentIndex(next);
    }
    void toLast()
    {
        while (form.model.canFetchMore()) {
            form.model.fetchMore();
        }
        form.mapper.toLast();
    }
};

// The hand-written loop with a hand-made bar of the navigator's ten elements above the form,
// whose label it keeps up to date: what a host writes when it does without the navigator.
struct MapperLoopWithBar : MapperLoop {
    QLabel* label = nullptr;
    QLineEdit* jump = nullptr;

    MapperLoopWithBar()
    {
        auto* bar = new QWidget(&form.window);
        auto* row = new QHBoxLayout(bar);
        for (const char* glyph : {"<<", "<", ">", ">>"}) {
            row->addWidget(new QPushButton(QString::fromUtf8(glyph), bar));
        }
        label = new QLabel(bar);
        row->addWidget(label);
        row->addWidget(new QPushButton(QStringLiteral("=>"), bar));
        jump = new QLineEdit(bar);
        row->addWidget(jump);
        for (const char* glyph : {"+", "\u2022", "\u2014"}) {
            row->addWidget(new QPushButton(QString::fromUtf8(glyph), bar));
        }
        static_cast<QVBoxLayout*>(form.window.layout())->insertWidget(0, bar);
    }
    void showPlace()
    {
        const int row = form.mapper.currentIndex();
        label->setText(QStringLiteral("Запись № %1 из %2%3")
                           .arg(row + 1)
                           .arg(form.model.rowCount())
                           .arg(form.model.canFetchMore() ? QStringLiteral("+") : QString()));
        jump->setText(QString::number(row + 1));
    }
    void open()
    {
        form.model.select();
        form.mapper.toFirst();
        showPlace();
        form.window.show();
        QApplication::processEvents();
    }
    void toNext()
    {
        MapperLoop::toNext();
        showPlace();
    }
    void toLast()
    {
        MapperLoop::toLast();
        showPlace();
    }
};

// The navigator's way: its bar above the same form, the mapper following its current row.
struct NavigatorForm {
    RecordForm form;
    std::unique_ptr<SqlTableAdapter> adapter;
    ModelNavigator* navigator = new ModelNavigator(&form.window);

    NavigatorForm()
    {
        static_cast<QVBoxLayout*>(form.window.layout())->insertWidget(0, navigator);
        QObject::connect(navigator, &ModelNavigator::currentRowChanged, &form.mapper,
                         &QDataWidgetMapper::setCurrentIndex);
    }
    void open()
    {
        form.model.select();
        adapter = std::make_unique<SqlTableAdapter>(&form.model);
        navigator->setAdapter(adapter.get());
        form.mapper.setCurrentIndex(navigator->currentRow());
        form.window.show();
        QApplication::processEvents();
    }
    void toNext() { navigator->toNext(); }
    void toLast() { navigator->toLast(); }
};

// Ends the benchmark when the form does not show record `id`.
bool expectShown(benchmark::State& state, const RecordForm& form, int id)
{
    if (form.shownId() != id) {
        state.SkipWithError(qPrintable(QStringLiteral("shows record %1, not %2").arg(form.shownId()).arg(id)));
        return false;
    }
    return true;
}

template <class Way> void BM_Open(benchmark::State& state)
{
    (void)contacts();
    for (auto _ : state) {
        auto way = std::make_unique<Way>();
        way->open();
        state.PauseTiming();
        const bool shown = expectShown(state, way->form, 1);
        way.reset();
        state.ResumeTiming();
        if (!shown) {
            break;
        }
    }
}

template <class Way> void BM_Next1000(benchmark::State& state)
{
    (void)contacts();
    for (auto _ : state) {
        state.PauseTiming();
        auto way = std::make_unique<Way>();
        way->open();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) {
            way->toNext();
        }
        QApplication::processEvents();
        state.PauseTiming();
        const bool shown = expectShown(state, way->form, 1 + kSteps);
        way.reset();
        state.ResumeTiming();
        if (!shown) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

template <class Way> void BM_ToLast(benchmark::State& state)
{
    (void)contacts();
    for (auto _ : state) {
        state.PauseTiming();
        auto way = std::make_unique<Way>();
        way->open();
        state.ResumeTiming();
        way->toLast();
        QApplication::processEvents();
        state.PauseTiming();
        const bool shown = expectShown(state, way->form, kRecords);
        way.reset();
        state.ResumeTiming();
        if (!shown) {
            break;
        }
    }
}

BENCHMARK_TEMPLATE(BM_Open, MapperLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Open, MapperLoopWithBar)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Open, NavigatorForm)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Next1000, MapperLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Next1000, MapperLoopWithBar)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Next1000, NavigatorForm)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ToLast, MapperLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_ToLast, MapperLoopWithBar)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_ToLast, NavigatorForm)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
