#include "store/RecordTable.h"

namespace kardovia {

namespace {
[[noreturn]] void outOfRange()
{
    throw Error(ErrorNumber::SubscriptOutOfRange);
}
} // namespace

void RecordTable::allocate(int fields, int records)
{
    if (fields < 1 || records < 1) {
        outOfRange();
    }
    std::vector<std::u16string> cells(static_cast<std::size_t>(fields) * static_cast<std::size_t>(records));
    cells_.swap(cells);
    fieldExtent_ = fields;
    recordExtent_ = records;
}

void RecordTable::resizeRecords(int records)
{
    if (fieldExtent_ < 1 || records < 1) {
        outOfRange();
    }
    // std::vector grows geometrically, so appending one record at a time is amortised constant.
    cells_.resize(static_cast<std::size_t>(fieldExtent_) * static_cast<std::size_t>(records));
    recordExtent_ = records;
}

void RecordTable::eraseRecord(int record)
{
    if (record < 1 || record > recordExtent_ || recordExtent_ < 2) {
        outOfRange();
    }
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(indexOf(1, record));
    cells_.erase(first, first + fieldExtent_);
    --recordExtent_;
}

const std::u16string& RecordTable::read(int field, int record) const
{
    return cells_[indexOf(field, record)];
}

void RecordTable::write(int field, int record, std::u16string text)
{
    cells_[indexOf(field, record)] = std::move(text);
}

std::size_t RecordTable::indexOf(int field, int record) const
{
    if (field < 1 || field > fieldExtent_ || record < 1 || record > recordExtent_) {
        outOfRange();
    }
    return static_cast<std::size_t>(record - 1) * static_cast<std::size_t>(fieldExtent_) +
           static_cast<std::size_t>(field - 1);
}

RecordTable& sharedTable()
{
    thread_local RecordTable table;
    return table;
}

} // namespace kardovia
