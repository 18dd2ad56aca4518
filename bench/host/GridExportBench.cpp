// A full export of the largest table the export serves, 32766 records of 10 fields, into a
// grid that stores every cell.
#include "bench/host/NullSite.h"
#include "control/Kardo.h"
#include "ground/GridTarget.h"
#include "store/RecordTable_p.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace kardovia::bench {
namespace {

// Fills the shared table directly, exports it repeatedly through a Kardo into one CellGrid, then
// checks the result and reports the writes. CellGrid keeps its cells row by row in a single
// vector, and setText writes to the cell last chosen by setRow and setCol. Both dimensions must be
// set before any text, since the vector stays empty while either is 0.
class CellGrid : public GridTarget {
  public:
    void setCols(Integer value) override
    {
        cols_ = value;
        // Resizing blanks every cell, so texts from before the call do not survive it.
        cells_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), {});
    }
    void setRows(Integer value) override
    {
        rows_ = value;
        cells_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), {});
    }
    void setCol(Integer value) override { col_ = value; }
    void setRow(Integer value) override { row_ = value; }
    void setText(const std::u16string& value) override
    {
        cells_[static_cast<std::size_t>(row_) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col_)] =
            value;
    }

    [[nodiscard]] const std::u16string& at(int row, int col) const
    {
        // With 11 columns, row 32766 and column 10 give 32766 * 11 + 10 = 360436, the last of
        // 360437 cells.
        return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col)];
    }

  private:
    Integer cols_ = 0;
    Integer rows_ = 0;
    Integer col_ = 0;
    Integer row_ = 0;
    std::vector<std::u16string> cells_;
};

constexpr int kFields = 10;
constexpr int kRecords = 32766;

void FullExport_32766x10(benchmark::State& state)
{
    RecordTable& table = sharedTable();
    table = RecordTable{};
    table.allocate(kFields, kRecords);
    table.setCounts(kFields, kRecords);
    for (int r = 1; r <= kRecords; ++r) {
        for (int f = 1; f <= kFields; ++f) {
            const std::string text = "cell " + std::to_string(f) + "." + std::to_string(r);
            // Fields and records count from 1; the text is plain ASCII, so widening it char by
            // char is exact.
            table.write(f, r, std::u16string(text.begin(), text.end()));
        }
    }
    NullSite site;
    Kardo kardo(site);
    CellGrid grid;
    for (auto _ : state) {
        kardo.OperationWithFlexGrid(&grid);
        benchmark::DoNotOptimize(grid.at(kRecords, kFields));
    }
    // Checked after the loop, outside the timing: the last field of the last record, and the mark
    // in column 0 of row 1.
    if (grid.at(kRecords, kFields) != u"cell 10.32766" || grid.at(1, 0) != u"»") {
        state.SkipWithError("the grid does not hold the table");
    }
    // Comes to 98301 + 982980 + 5 = 1081286 writes per export.
    const long long writes = 3LL * (kRecords + 1) + 3LL * kFields * kRecords + 5;
    state.SetItemsProcessed(state.iterations() * writes);
    state.counters["writes_per_export"] = static_cast<double>(writes);
    table = RecordTable{};
}

BENCHMARK(FullExport_32766x10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kardovia::bench
