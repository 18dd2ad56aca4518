#pragma once

#include "store/Integer.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kardovia {

// A rectangle of text cells addressed (field, record), both 1-based. The counts are the
// table's public shape; the allocated extent is kept apart from them, and callers keep the
// two in step themselves.
//
// The texts of all cells lie one after another in one buffer, each cell a stretch of it, so a
// table of many short cells costs one allocation instead of one per cell. A text that replaces
// another is added at the end; the stretches no cell uses any more are squeezed out once they
// outweigh the ones in use.
class RecordTable {
  public:
    Integer nFields = 0;
    Integer nRecords = 0;
    // One-record buffer, fields 1..nFields at indexes 0..nFields-1; used while a file loads.
    std::vector<std::u16string> aRow;

    RecordTable() = default;
    RecordTable(const RecordTable& other);
    RecordTable& operator=(const RecordTable& other);
    RecordTable(RecordTable&&) noexcept = default;
    RecordTable& operator=(RecordTable&&) noexcept = default;
    ~RecordTable() = default;

    // Discards every cell and creates fields x records empty ones; both must be at least 1.
    void allocate(int fields, int records);
    // The same for a reader that decodes a whole file at once: the table also takes a new text
    // of `textSize` characters for the caller to fill, returned here. `useText` then makes a
    // stretch of that text a cell's text, in place.
    [[nodiscard]] char16_t* allocateWithText(int fields, int records, std::size_t textSize);
    void useText(int field, int record, std::size_t offset, std::size_t size)
    {
        Cell& cell = cells_[indexOf(field, record)];
        if (offset > textSize_ || size > textSize_ - offset) {
            outOfRange();
        }
        setCell(cell, offset, size);
    }
    // Resizes the record dimension to `records`, keeping every existing cell in place.
    void resizeRecords(int records);
    // Removes one record's cells; the records after it move up. The last record cannot go.
    void eraseRecord(int record);

    // A cell's text, valid until the table next changes.
    [[nodiscard]] std::u16string_view read(int field, int record) const;
    void write(int field, int record, std::u16string_view text);

    [[nodiscard]] int fieldExtent() const noexcept { return fieldExtent_; }
    [[nodiscard]] int recordExtent() const noexcept { return recordExtent_; }

  private:
    struct Cell {
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    [[noreturn]] static void outOfRange();
    [[nodiscard]] std::size_t indexOf(int field, int record) const
    {
        if (field < 1 || field > fieldExtent_ || record < 1 || record > recordExtent_) {
            outOfRange();
        }
        return static_cast<std::size_t>(record - 1) * static_cast<std::size_t>(fieldExtent_) +
               static_cast<std::size_t>(field - 1);
    }
    void setCell(Cell& cell, std::size_t offset, std::size_t size)
    {
        usedText_ = usedText_ - cell.size + size;
        cell = {offset, size};
    }
    void releaseCells(std::vector<Cell>::const_iterator first, std::vector<Cell>::const_iterator last);
    // Moves the texts in use into a buffer of their own once the unused ones outweigh them.
    void squeezeIfWasteful();
    // A new buffer of `capacity` characters holding the texts in use, one after another.
    void rebuildText(const char16_t* from, std::size_t capacity);

    int fieldExtent_ = 0;
    int recordExtent_ = 0;
    std::vector<Cell> cells_; // record after record, the fields of one record together
    std::unique_ptr<char16_t[]> text_;
    std::size_t textSize_ = 0;     // characters written, in use or not
    std::size_t textCapacity_ = 0; // characters the buffer holds
    std::size_t usedText_ = 0;     // characters the cells take, together
};

// The table every control and the entry dialog on the calling thread share.
[[nodiscard]] RecordTable& sharedTable();

} // namespace kardovia
