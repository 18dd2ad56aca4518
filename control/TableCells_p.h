// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <kardovia/CoreExport.h>

#include <string_view>

namespace kardovia {

class TableObserver;

// A table as a view over all of it sees it: its counts, its cells, a cell written, and the
// observers of its changes. The faces reach the thread's table only through it.
class TableCells {
  public:
    virtual ~TableCells() = default;
    [[nodiscard]] virtual int recordCount() const noexcept = 0;
    [[nodiscard]] virtual int fieldCount() const noexcept = 0;
    // The text of a cell the table counts, valid until the table next changes.
    [[nodiscard]] virtual std::u16string_view cell(int field, int record) const = 0;
    // Writes a cell, announced as that cell's change; fails as RecordTable::write() does.
    virtual void writeCell(int field, int record, std::u16string_view text) = 0;
    // Adds `count` empty records after the last, each announced as an insertion: false, with
    // nothing added, when the table has no fields or would pass 32767 records. A want of memory
    // part way (the error 7 of appendRecord()) leaves the records added before it.
    [[nodiscard]] virtual bool appendEmptyRecords(int count) = 0;
    // Removes the `count` records from `first` on, each announced as a removal: false, with
    // nothing removed, when they are not all records the table counts, or are all of them (a
    // table keeps at least one record once it has had one).
    [[nodiscard]] virtual bool removeRecords(int first, int count) = 0;
    virtual void addObserver(TableObserver& observer) = 0;
    virtual void removeObserver(TableObserver& observer) = 0;
};

// The calling thread's shared table, for a view that shows it whole.
[[nodiscard]] KARDOVIA_CORE_EXPORT TableCells& sharedTableCells();

} // namespace kardovia
