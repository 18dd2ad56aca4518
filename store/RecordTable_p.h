// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Integer.h"
#include "store/TableObservers_p.h"

#include <kardovia/CoreExport.h>

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kardovia {

// A rectangle of text cells addressed (field, record), both 1-based. The counts are the
// table's shape as its users see it; the allocated extent is kept apart from them and is at
// least as large.
//
// Each operation that changes the shape or the cells a user sees announces itself to the
// table's observers, before it is made and once it is made (see TableObserver); one that fails
// changed nothing and announced nothing. With no observer the announcing costs a test.
//
// Cell texts lie in a few large blocks rather than one allocation each, since most cells are
// short: a written text in the newest block, the texts of a table read from a file in the
// decoded file, which is one block of its own. A replaced text stays in its block unused; once
// the unused texts outweigh the ones in use, and are more than a small table ever holds, the
// texts in use are squeezed into one block where the memory allows.
class RecordTable {
  public:
    RecordTable() = default;
    // Copies and moves carry the cells and the counts, never the observers.
    RecordTable(const RecordTable& other);
    // Takes the other table's contents, as take() does.
    RecordTable& operator=(const RecordTable& other);
    // A table moved from is left empty, as a new one; its observers hear it reset.
    RecordTable(RecordTable&& other) noexcept;
    RecordTable& operator=(RecordTable&& other);
    ~RecordTable() = default;

    [[nodiscard]] Integer fields() const noexcept { return fields_; }
    [[nodiscard]] Integer records() const noexcept { return records_; }

    void addObserver(TableObserver& observer) { observers_.add(observer); }
    void removeObserver(TableObserver& observer) { observers_.remove(observer); }
    // Whether a change is being announced right now.
    [[nodiscard]] bool announcing() const noexcept { return observers_.announcing(); }

    // Makes this a new table of `fields` fields and no record (the cells of one record are
    // kept, empty); `fields` must be at least 1. Announced as a reset.
    void makeNew(int fields);
    // Takes the contents of `loaded`, which is left empty. Announced as a reset.
    void take(RecordTable&& loaded);

    // Sets the counts without touching the cells or telling anyone: for a reader that builds
    // a table nobody observes yet, and for staging a table's edge cases. Cells beyond the
    // extent stay out of reach.
    void setCounts(Integer fields, Integer records) noexcept
    {
        fields_ = fields;
        records_ = records;
    }

    // Discards every cell and creates fields x records empty ones; both must be at least 1.
    // The counts stay as they are, and no one is told: for a table being built.
    void allocate(int fields, int records);
    // The same for a reader that decodes a whole file at once: the table takes the file's text,
    // `textSize` characters, as its own, and cells take stretches of it in place with
    // `placeText`. The cells are left unset, for the threads that place them to be the first
    // to touch them: every cell must be placed before `endPlacing`, given the characters the
    // placed texts have together, settles the table.
    void allocateOver(int fields, int records, std::unique_ptr<char16_t[]> text, std::size_t textSize);
    // Cell `index`, counted from 0 record after record, takes characters offset to
    // offset + size of the text; both must lie within the table and the text. Threads may
    // place different cells at the same time.
    void placeText(std::size_t index, std::size_t offset, std::size_t size) noexcept
    {
        cells_[index] = {filled_ + offset, size};
    }
    void endPlacing(std::size_t placedText) noexcept;
    // Resizes the record dimension to `records`, keeping every existing cell in place.
    void resizeRecords(int records);
    // Removes record `record`, which must be one the table counts; the records after it move
    // up. The last record cannot go: the table holds no zero-record shape after a first one.
    // Announced as a removal.
    void removeRecord(int record);

    // A cell's text, valid until the table next changes.
    [[nodiscard]] std::u16string_view read(int field, int record) const;
    // Writes one cell within the extent. Announced as that cell's change.
    void write(int field, int record, std::u16string_view text);
    // Makes room for `texts`, so that writing them afterwards needs no memory and cannot fail
    // for the want of it: a record can be written whole or not at all.
    void reserveText(std::span<const std::u16string> texts);

    // Adds a record after the last one holding `texts`, one per field, whole or not at all: the
    // room for every text and the grown table are had before any text is written. Past 32767
    // records it is the overflow error, and texts for another number of fields the
    // out-of-range error. Announced as an insertion.
    void appendRecord(std::span<const std::u16string> texts);
    // Writes `texts`, one per field, over record `record`, whole or not at all; a record the
    // table does not count, or texts for another number of fields, fail before any cell is
    // written. Announced as the change of the record's every field.
    void overwriteRecord(int record, std::span<const std::u16string> texts);

    [[nodiscard]] int fieldExtent() const noexcept { return fieldExtent_; }
    [[nodiscard]] int recordExtent() const noexcept { return recordExtent_; }

  private:
    // Trivial, so that cells can be had unset; `Cell{}` is an empty one.
    struct Cell {
        const char16_t* text;
        std::size_t size;
    };
    // Leaves a cell made without a value unset, where std::allocator would clear it.
    template <class T> struct UnsetAllocator : std::allocator<T> {
        template <class U> struct rebind {
            using other = UnsetAllocator<U>;
        };
        UnsetAllocator() = default;
        template <class U> UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
        template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
        template <class U, class... Args> void construct(U* at, Args&&... args)
        {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    using Cells = std::vector<Cell, UnsetAllocator<Cell>>;

    [[noreturn]] static void outOfRange();
    // Writes a cell and tells no one: the operations announce the change as a whole.
    void store(int field, int record, std::u16string_view text);
    void settle()
    {
        if (!observers_.empty()) {
            observers_.settle();
        }
    }
    void aboutToChange(const TableChange& change) noexcept
    {
        if (!observers_.empty()) {
            observers_.aboutToChange(change);
        }
    }
    void changed(const TableChange& change) noexcept
    {
        if (!observers_.empty()) {
            observers_.changed(change);
        }
    }
    // Fails unless `texts` hold one text for each field.
    void checkRecordShape(std::span<const std::u16string> texts) const;
    [[nodiscard]] std::size_t indexOf(int field, int record) const
    {
        if (field < 1 || field > fieldExtent_ || record < 1 || record > recordExtent_) {
            outOfRange();
        }
        return static_cast<std::size_t>(record - 1) * static_cast<std::size_t>(fieldExtent_) +
               static_cast<std::size_t>(field - 1);
    }
    void setCell(Cell& cell, const char16_t* text, std::size_t size)
    {
        usedText_ = usedText_ - cell.size + size;
        cell = {text, size};
    }
    // Swaps the contents, never the observers, and tells no one.
    void swap(RecordTable& other) noexcept;
    [[nodiscard]] char16_t* newBlock(std::size_t size);
    void releaseCells(Cells::const_iterator first, Cells::const_iterator last);
    // Copies the texts in use into one block of their own once the unused ones outweigh them;
    // without the memory for that, they stay where they are.
    void squeezeIfWasteful() noexcept;
    void squeeze();
    void dropText();

    Integer fields_ = 0;
    Integer records_ = 0;
    int fieldExtent_ = 0;
    int recordExtent_ = 0;
    Cells cells_; // record after record, the fields of one record together
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    char16_t* room_ = nullptr; // where the newest block's free room starts
    std::size_t roomLeft_ = 0;
    std::size_t storedText_ = 0; // characters written into the blocks, in use or not
    std::size_t usedText_ = 0;   // characters the cells take, together
    char16_t* filled_ = nullptr; // the text a reader's cells are placed in
    TableObservers observers_;
};

// The table every control and the entry dialog on the calling thread share: one per thread
// in the process, whichever library reaches it.
[[nodiscard]] KARDOVIA_CORE_EXPORT RecordTable& sharedTable();

} // namespace kardovia
