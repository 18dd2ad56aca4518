#include "store/RecordTable.h"

#include <algorithm>

namespace kardovia {

namespace {
// Unused text is squeezed out only past this many characters, so that small tables never pay
// for it.
constexpr std::size_t kSqueezeThreshold = std::size_t(1) << 16;
} // namespace

void RecordTable::outOfRange()
{
    throw Error(ErrorNumber::SubscriptOutOfRange);
}

RecordTable::RecordTable(const RecordTable& other)
    : nFields(other.nFields), nRecords(other.nRecords), aRow(other.aRow), fieldExtent_(other.fieldExtent_),
      recordExtent_(other.recordExtent_), cells_(other.cells_)
{
    rebuildText(other.text_.get(), other.usedText_);
}

RecordTable& RecordTable::operator=(const RecordTable& other)
{
    if (this != &other) {
        *this = RecordTable(other);
    }
    return *this;
}

void RecordTable::allocate(int fields, int records)
{
    (void)allocateWithText(fields, records, 0);
}

char16_t* RecordTable::allocateWithText(int fields, int records, std::size_t textSize)
{
    if (fields < 1 || records < 1) {
        outOfRange();
    }
    std::vector<Cell> cells(static_cast<std::size_t>(fields) * static_cast<std::size_t>(records));
    std::unique_ptr<char16_t[]> text;
    if (textSize > 0) {
        text = std::make_unique_for_overwrite<char16_t[]>(textSize);
    }
    cells_.swap(cells);
    text_ = std::move(text);
    textSize_ = textCapacity_ = textSize;
    usedText_ = 0;
    fieldExtent_ = fields;
    recordExtent_ = records;
    return text_.get();
}

void RecordTable::resizeRecords(int records)
{
    if (fieldExtent_ < 1 || records < 1) {
        outOfRange();
    }
    const std::size_t size = static_cast<std::size_t>(fieldExtent_) * static_cast<std::size_t>(records);
    if (size < cells_.size()) {
        releaseCells(cells_.begin() + static_cast<std::ptrdiff_t>(size), cells_.end());
    }
    // std::vector grows geometrically, so appending one record at a time is amortised constant.
    cells_.resize(size);
    recordExtent_ = records;
    squeezeIfWasteful();
}

void RecordTable::eraseRecord(int record)
{
    if (record < 1 || record > recordExtent_ || recordExtent_ < 2) {
        outOfRange();
    }
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(indexOf(1, record));
    releaseCells(first, first + fieldExtent_);
    cells_.erase(first, first + fieldExtent_);
    --recordExtent_;
    squeezeIfWasteful();
}

std::u16string_view RecordTable::read(int field, int record) const
{
    const Cell& cell = cells_[indexOf(field, record)];
    return cell.size == 0 ? std::u16string_view() : std::u16string_view(text_.get() + cell.offset, cell.size);
}

void RecordTable::write(int field, int record, std::u16string_view text)
{
    Cell& cell = cells_[indexOf(field, record)];
    // The new text may be one of this table's own, so a buffer it outgrows goes only after
    // the copy.
    std::unique_ptr<char16_t[]> outgrown;
    if (text.size() > textCapacity_ - textSize_) {
        outgrown = std::move(text_);
        rebuildText(outgrown.get(), std::max(2 * usedText_, usedText_ + text.size()));
    }
    std::copy(text.begin(), text.end(), text_.get() + textSize_);
    setCell(cell, textSize_, text.size());
    textSize_ += text.size();
    squeezeIfWasteful();
}

void RecordTable::releaseCells(std::vector<Cell>::const_iterator first, std::vector<Cell>::const_iterator last)
{
    for (; first != last; ++first) {
        usedText_ -= first->size;
    }
}

void RecordTable::squeezeIfWasteful()
{
    const std::size_t unused = textSize_ > usedText_ ? textSize_ - usedText_ : 0;
    if (unused > kSqueezeThreshold && unused > usedText_) {
        const std::unique_ptr<char16_t[]> old = std::move(text_);
        rebuildText(old.get(), 2 * usedText_);
    }
}

void RecordTable::rebuildText(const char16_t* from, std::size_t capacity)
{
    auto text = std::make_unique_for_overwrite<char16_t[]>(capacity);
    std::size_t size = 0;
    for (Cell& cell : cells_) {
        if (cell.size != 0) {
            std::copy_n(from + cell.offset, cell.size, text.get() + size);
        }
        cell.offset = size;
        size += cell.size;
    }
    text_ = std::move(text);
    textSize_ = size;
    textCapacity_ = capacity;
    usedText_ = size;
}

RecordTable& sharedTable()
{
    thread_local RecordTable table;
    return table;
}

} // namespace kardovia
