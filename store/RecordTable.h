#pragma once

#include "store/Integer.h"

#include <string>
#include <vector>

namespace kardovia {

// A rectangle of text cells addressed (field, record), both 1-based. The counts are the
// table's public shape; the allocated extent is kept apart from them, and callers keep the
// two in step themselves.
class RecordTable {
  public:
    Integer nFields = 0;
    Integer nRecords = 0;
    // One-record buffer, fields 1..nFields at indexes 0..nFields-1; used while a file loads.
    std::vector<std::u16string> aRow;

    // Discards every cell and creates fields x records empty ones; both must be at least 1.
    void allocate(int fields, int records);
    // Resizes the record dimension to `records`, keeping every existing cell in place.
    void resizeRecords(int records);
    // Removes one record's cells; the records after it move up. The last record cannot go.
    void eraseRecord(int record);

    [[nodiscard]] const std::u16string& read(int field, int record) const;
    void write(int field, int record, std::u16string text);

    [[nodiscard]] int fieldExtent() const noexcept { return fieldExtent_; }
    [[nodiscard]] int recordExtent() const noexcept { return recordExtent_; }

  private:
    [[nodiscard]] std::size_t indexOf(int field, int record) const;

    int fieldExtent_ = 0;
    int recordExtent_ = 0;
    std::vector<std::u16string> cells_; // record after record, the fields of one record together
};

// The table every control and the entry dialog on the calling thread share.
[[nodiscard]] RecordTable& sharedTable();

} // namespace kardovia
