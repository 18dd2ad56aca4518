#pragma once

/// \file
/// kardovia::StandaloneTable, the records of a table file in a table of their own.

#include <kardovia/CoreExport.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kardovia {

class RecordTable;

/// The records of a table file in memory, apart from the thread's shared table: no control
/// shows it and none sees it change, so that a program moves a table between a file and
/// another store (a database) while its controls go on as they were.
///
/// It reads and writes the file as a control's OpenDB and SaveDB do, with their errors. Fields
/// and records are counted from 1; a table holds at most 32767 of each, as the file does. A
/// table is used on one thread at a time; a table moved from has no fields and no records.
class KARDOVIA_CORE_EXPORT StandaloneTable {
  public:
    /// An empty table of `fields` fields and no record.
    /// \throws Error 6 for more than 32767 fields, 9 for fewer than 1; 7 without the memory.
    explicit StandaloneTable(int fields);
    /// The table in the file at `path`, read whole: all or nothing, as Kardo::OpenDB reads it.
    /// \throws Error with OpenDB's numbers: 53 no such file, 62 a file that ends before the
    ///         cells its counts promise, 13, 6 or 9 counts that are no number, beyond 16 bits or
    ///         too small, the file system's 52, 57, 70, 75, 76, and 7 without the memory.
    [[nodiscard]] static StandaloneTable read(std::u16string_view path);

    /// Takes the other table's fields and records, leaving it with none.
    StandaloneTable(StandaloneTable&& other) noexcept;
    /// Takes the other table's fields and records, leaving it with none.
    StandaloneTable& operator=(StandaloneTable&& other) noexcept;
    ~StandaloneTable();

    /// The number of fields of each record.
    [[nodiscard]] int fields() const noexcept;
    /// The number of records.
    [[nodiscard]] int records() const noexcept;
    /// The text of cell (`field`, `record`), valid until the table next changes.
    /// \throws Error 9 for a field or a record the table does not count.
    [[nodiscard]] std::u16string_view cell(int field, int record) const;

    /// Adds a record after the last one, holding `texts`, one for each field: whole or not at
    /// all.
    /// \throws Error 6 past 32767 records, 9 for texts of another number of fields, 7 without
    ///         the memory.
    void appendRecord(std::span<const std::u16string> texts);

    /// Writes the table into the file at `path` as Kardo::SaveDB does: afterwards the file is
    /// either the old one or the new one, never a mix, and a failed write leaves it untouched.
    /// \throws Error 5 naming the first cell the file cannot hold (a character outside code
    ///         page 1251, or a double quote directly followed by a comma, CR or LF); SaveDB's
    ///         file errors, 52, 57, 61, 70, 75, 76; 7 without the memory.
    void write(std::u16string_view path) const;

  private:
    explicit StandaloneTable(std::unique_ptr<RecordTable> table) noexcept;

    std::unique_ptr<RecordTable> table_;
};

} // namespace kardovia
