#include "control/TableCells_p.h"

#include "store/RecordTable_p.h"

namespace kardovia {

namespace {
class RecordTableCells final : public TableCells {
  public:
    explicit RecordTableCells(RecordTable& table) noexcept : table_(table) {}
    int recordCount() const noexcept override { return table_.records(); }
    int fieldCount() const noexcept override { return table_.fields(); }
    std::u16string_view cell(int field, int record) const override { return table_.read(field, record); }
    void writeCell(int field, int record, std::u16string_view text) override { table_.write(field, record, text); }
    void addObserver(TableObserver& observer) override { table_.addObserver(observer); }
    void removeObserver(TableObserver& observer) override { table_.removeObserver(observer); }

  private:
    RecordTable& table_;
};
} // namespace

TableCells& sharedTableCells()
{
    thread_local RecordTableCells cells(sharedTable());
    return cells;
}

} // namespace kardovia
