// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "store/RecordTable_p.h"

#include <string>
#include <string_view>

namespace kardovia {

// The table file: the field count and the record count, then every cell between double
// quotes, record after record, one item per line, lines ending in CR LF, in code page 1251.

// The bytes of the file for the table's counts and cells. A cell that the reader could not
// read back (a character outside the code page, or a double quote directly followed by a
// comma, CR or LF) is refused with error 5 naming its field and record.
[[nodiscard]] std::string formatTableFile(const RecordTable& table);

// A new table from the bytes of a file; all or nothing. Counts that are no whole number are
// 13, outside 16 bits 6, below 1 fields or below 0 records 9; promising more cells than the
// bytes left can hold, or ending before the last cell, is 62. Counts that the first bytes
// already refuse are refused from them, however large the file.
[[nodiscard]] RecordTable parseTableFile(std::string_view bytes);

// The same on the file at path; writing leaves either the old or the new file, never a mix.
// Here and above the want of memory is error 7, like any other failure, with nothing changed.
void writeTableFile(std::u16string_view path, const RecordTable& table);
[[nodiscard]] RecordTable readTableFile(std::u16string_view path);

} // namespace kardovia
