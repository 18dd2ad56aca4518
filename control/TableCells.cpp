/*
 * Views reach the calling thread's shared table through an adapter that forwards reads, writes and
 * observers straight to RecordTable. Adding and removing several records is done one record at a
 * time, after the whole request has been checked, so a refused request changes nothing.
 */
#include "control/TableCells_p.h"

#include "store/RecordTable_p.h"

#include <string>
#include <vector>

namespace kardovia {

namespace {
class RecordTableCells final : public TableCells {
  public:
    explicit RecordTableCells(RecordTable& table) noexcept : table_(table) {}
    int recordCount() const noexcept override { return table_.records(); }
    int fieldCount() const noexcept override { return table_.fields(); }
    std::u16string_view cell(int field, int record) const override { return table_.read(field, record); }
    void writeCell(int field, int record, std::u16string_view text) override { table_.write(field, record, text); }
    bool appendEmptyRecords(int count) override
    {
        // Subtracting keeps the sum from overflowing: with 32760 records, a count of 7 is accepted
        // and 8 is refused.
        if (count < 1 || table_.fields() < 1 || count > kIntegerMax - table_.records()) {
            return false;
        }
        const std::vector<std::u16string> empty(static_cast<std::size_t>(table_.fields()));
        for (int added = 0; added < count; ++added) {
            table_.appendRecord(empty);
        }
        return true;
    }
    bool removeRecords(int first, int count) override
    {
        // With 5 records and a count of 2, first may be at most 4; a count of 5 is refused because
        // one record must stay.
        if (count < 1 || first < 1 || first > table_.records() - count + 1 || count >= table_.records()) {
            return false;
        }
        // From the last, so that the records still to go keep their numbers.
        for (int record = first + count - 1; record >= first; --record) {
            table_.removeRecord(record);
        }
        return true;
    }
    void addObserver(TableObserver& observer) override { table_.addObserver(observer); }
    void removeObserver(TableObserver& observer) override { table_.removeObserver(observer); }

  private:
    RecordTable& table_;
};
} // namespace

TableCells& sharedTableCells()
{
    // Built on a thread's first call and kept until that thread ends, so the adapter stays bound
    // to that thread's own table.
    thread_local RecordTableCells cells(sharedTable());
    return cells;
}

} // namespace kardovia
