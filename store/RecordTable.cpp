#include "store/RecordTable_p.h"

#include "platform/LargePages_p.h"
#include "store/TableObserver.h"

#include <algorithm>
#include <new>

namespace kardovia {

namespace {
// Characters in a block that short texts share; a longer text gets a block of its own.
constexpr std::size_t kBlockSize = std::size_t(1) << 15;
// Unused text is squeezed out only past this many characters, so that small tables never pay
// for it.
constexpr std::size_t kSqueezeThreshold = std::size_t(1) << 16;
} // namespace

void RecordTable::outOfRange()
{
    throw Error(ErrorNumber::SubscriptOutOfRange);
}

RecordTable::RecordTable(const RecordTable& other)
    : fields_(other.fields_), records_(other.records_), fieldExtent_(other.fieldExtent_),
      recordExtent_(other.recordExtent_), cells_(other.cells_), usedText_(other.usedText_)
{
    squeeze();
}

RecordTable& RecordTable::operator=(const RecordTable& other)
{
    if (this != &other) {
        take(RecordTable(other));
    }
    return *this;
}

RecordTable::RecordTable(RecordTable&& other) noexcept
{
    const TableChange reset{TableChange::Kind::Reset};
    other.aboutToChange(reset);
    swap(other);
    other.changed(reset);
}

RecordTable& RecordTable::operator=(RecordTable&& other)
{
    if (this != &other) {
        take(std::move(other));
    }
    return *this;
}

void RecordTable::take(RecordTable&& loaded)
{
    settle();
    RecordTable moved(std::move(loaded));
    const TableChange reset{TableChange::Kind::Reset};
    aboutToChange(reset);
    swap(moved);
    changed(reset);
}

void RecordTable::makeNew(int fields)
{
    settle();
    RecordTable made;
    made.allocate(fields, 1); // a count below 1 fails here, before anything has changed
    made.setCounts(static_cast<Integer>(fields), 0);
    take(std::move(made));
}

void RecordTable::swap(RecordTable& other) noexcept
{
    std::swap(fields_, other.fields_);
    std::swap(records_, other.records_);
    std::swap(fieldExtent_, other.fieldExtent_);
    std::swap(recordExtent_, other.recordExtent_);
    cells_.swap(other.cells_);
    blocks_.swap(other.blocks_);
    std::swap(room_, other.room_);
    std::swap(roomLeft_, other.roomLeft_);
    std::swap(storedText_, other.storedText_);
    std::swap(usedText_, other.usedText_);
    std::swap(filled_, other.filled_);
}

void RecordTable::allocate(int fields, int records)
{
    allocateOver(fields, records, nullptr, 0);
    std::fill(cells_.begin(), cells_.end(), Cell{});
}

void RecordTable::allocateOver(int fields, int records, std::unique_ptr<char16_t[]> text, std::size_t textSize)
{
    if (fields < 1 || records < 1) {
        outOfRange();
    }
    const std::size_t count = static_cast<std::size_t>(fields) * static_cast<std::size_t>(records);
    Cells cells;
    cells.reserve(count);
    platform::preferLargePages(cells.data(), count * sizeof(Cell)); // before anything touches it
    cells.resize(count);
    std::vector<std::unique_ptr<char16_t[]>> blocks;
    if (text) {
        blocks.reserve(1);
        blocks.push_back(std::move(text));
    }
    cells_.swap(cells);
    dropText();
    blocks_.swap(blocks);
    filled_ = blocks_.empty() ? nullptr : blocks_.front().get();
    storedText_ = blocks_.empty() ? 0 : textSize;
    usedText_ = 0;
    fieldExtent_ = fields;
    recordExtent_ = records;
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
    cells_.resize(size, Cell{});
    recordExtent_ = records;
    squeezeIfWasteful();
}

void RecordTable::removeRecord(int record)
{
    settle();
    // The last record cannot go: the table holds no zero-record shape. A failure leaves
    // everything as it was.
    if (record < 1 || record > records_ || records_ < 2 || record > recordExtent_ || recordExtent_ < 2) {
        outOfRange();
    }
    const TableChange removal{TableChange::Kind::RecordsRemoved, record, record};
    aboutToChange(removal);
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(indexOf(1, record));
    releaseCells(first, first + fieldExtent_);
    cells_.erase(first, first + fieldExtent_);
    --recordExtent_;
    records_ = static_cast<Integer>(records_ - 1);
    squeezeIfWasteful();
    changed(removal);
}

std::u16string_view RecordTable::read(int field, int record) const
{
    const Cell& cell = cells_[indexOf(field, record)];
    return {cell.text, cell.size};
}

void RecordTable::write(int field, int record, std::u16string_view text)
{
    if (observers_.empty()) {
        store(field, record, text);
        return;
    }
    // The text may be one of this table's own, and a reply told first may move it.
    const std::u16string own(text);
    settle();
    (void)indexOf(field, record); // a cell outside the table fails before anyone hears of it
    const TableChange write{TableChange::Kind::CellsChanged, record, record, field, field};
    aboutToChange(write);
    store(field, record, own);
    changed(write);
}

void RecordTable::store(int field, int record, std::u16string_view text)
{
    Cell& cell = cells_[indexOf(field, record)];
    char16_t* to = nullptr;
    if (text.size() <= roomLeft_) {
        to = room_;
        room_ += text.size();
        roomLeft_ -= text.size();
    } else if (text.size() > kBlockSize / 2) {
        to = newBlock(text.size());
    } else {
        to = newBlock(kBlockSize);
        room_ = to + text.size();
        roomLeft_ = kBlockSize - text.size();
    }
    // Blocks stay where they are, so the text may well be one of this table's own.
    std::copy(text.begin(), text.end(), to);
    setCell(cell, to, text.size());
    storedText_ += text.size();
    squeezeIfWasteful();
}

void RecordTable::reserveText(std::span<const std::u16string> texts)
{
    std::size_t size = 0;
    for (const std::u16string& text : texts) {
        size += text.size();
    }
    if (size > roomLeft_) {
        const std::size_t room = std::max(size, kBlockSize);
        room_ = newBlock(room);
        roomLeft_ = room;
    }
}

void RecordTable::endPlacing(std::size_t placedText) noexcept
{
    usedText_ = placedText;
    squeezeIfWasteful();
}

char16_t* RecordTable::newBlock(std::size_t size)
{
    blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
    return blocks_.back().get();
}

void RecordTable::releaseCells(Cells::const_iterator first, Cells::const_iterator last)
{
    for (; first != last; ++first) {
        usedText_ -= first->size;
    }
}

void RecordTable::squeezeIfWasteful() noexcept
{
    const std::size_t unused = storedText_ - usedText_;
    if (unused > kSqueezeThreshold && unused > usedText_) {
        try {
            squeeze();
        } catch (const std::bad_alloc&) {
            // Squeezing only saves memory; the texts stay where they are.
        }
    }
}

// Afterwards every text in use lies in one block, with as much free room after it as there was
// before, and no other block is kept. When the new block cannot be had the table is as it was.
void RecordTable::squeeze()
{
    auto block = std::make_unique_for_overwrite<char16_t[]>(usedText_ + roomLeft_);
    std::vector<std::unique_ptr<char16_t[]>> blocks;
    blocks.reserve(1);
    char16_t* to = block.get();
    for (Cell& cell : cells_) {
        std::copy_n(cell.text, cell.size, to);
        cell.text = to;
        to += cell.size;
    }
    const std::size_t room = roomLeft_;
    blocks.push_back(std::move(block));
    dropText();
    blocks_.swap(blocks);
    room_ = to;
    roomLeft_ = room;
    storedText_ = usedText_;
}

void RecordTable::dropText()
{
    blocks_.clear();
    room_ = filled_ = nullptr;
    roomLeft_ = storedText_ = 0;
}

void RecordTable::appendRecord(std::span<const std::u16string> texts)
{
    settle();
    const Integer records = checkedAdd(records_, 1);
    checkRecordShape(texts);
    reserveText(texts);
    resizeRecords(records); // grown first, so a failure leaves the count as it was
    const TableChange insertion{TableChange::Kind::RecordsInserted, records, records};
    aboutToChange(insertion);
    records_ = records;
    for (std::size_t j = 0; j < texts.size(); ++j) {
        store(static_cast<int>(j) + 1, records, texts[j]);
    }
    changed(insertion);
}

void RecordTable::checkRecordShape(std::span<const std::u16string> texts) const
{
    if (texts.size() != static_cast<std::size_t>(fields_)) {
        outOfRange();
    }
}

void RecordTable::overwriteRecord(int record, std::span<const std::u16string> texts)
{
    settle();
    // A record the table does not count, the slot a table without records keeps among them,
    // fails before any cell is written.
    if (record < 1 || record > records_) {
        outOfRange();
    }
    checkRecordShape(texts);
    reserveText(texts);
    const TableChange overwrite{TableChange::Kind::CellsChanged, record, record, 1, fields_};
    aboutToChange(overwrite);
    for (std::size_t j = 0; j < texts.size(); ++j) {
        store(static_cast<int>(j) + 1, record, texts[j]);
    }
    changed(overwrite);
}

RecordTable& sharedTable()
{
    thread_local RecordTable table;
    return table;
}

} // namespace kardovia
