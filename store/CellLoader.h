#pragma once

#include "store/DecodedFile.h"
#include "store/RecordTable.h"

#include <cstddef>
#include <string_view>

namespace kardovia {

// A table of fields x records cells (records may be 0) whose texts are the items of the
// decoded file from `start` on, record after record; the table keeps the file's text as its
// own. 62 when the items run out first, found before any memory goes to the cells. The counts
// are left to the caller. The items of a large file are found on several threads at once.
[[nodiscard]] RecordTable loadCells(DecodedFile file, std::size_t start, int fields, int records);

// The same with the text cut into as many stretches as asked (at least one), whatever their
// size: however a file is cut, it gives the same table.
[[nodiscard]] RecordTable loadCells(DecodedFile file, std::size_t start, int fields, int records,
                                    std::size_t stretches);

// The same on the file's bytes, decoded first.
[[nodiscard]] RecordTable loadCells(std::string_view bytes, std::size_t start, int fields, int records,
                                    std::size_t stretches);

} // namespace kardovia
