// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "store/DecodedFile_p.h"
#include "store/RecordTable_p.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace kardovia {

// Where a file's items start, after its counts, and the shape of the table they fill.
struct ItemCounts {
    std::size_t start = 0;
    int fields = 0;
    int records = 0; // may be 0
};

// Reads the counts at the start of a file's text, raising what counts that are no counts raise.
// Given only the file's first characters (`whole` false), it tells what they tell for certain:
// counts or an error where what follows could change neither, nothing otherwise.
using CountsReader = std::function<std::optional<ItemCounts>(std::u16string_view text, bool whole)>;

// A table whose cells are the items of a file, record after record, all or nothing: the file's
// `size` bytes are decoded by `decode` into a text that the table keeps as its own, and
// `readCounts` tells where the items start and how many cells they fill. 62 when the items
// run out first, found before any memory goes to the cells. Counts that are no counts, and
// counts that promise more cells than there are characters left, are refused before the text
// is made where the file's first characters tell them. The counts are left to the caller. A
// large file is decoded and its items found on several threads at once.
[[nodiscard]] RecordTable loadTable(std::size_t size, const ShareDecoder& decode, const CountsReader& readCounts);

// The same with the file cut into as many stretches as asked (at least one), whatever their
// size: however a file is cut, it gives the same table.
[[nodiscard]] RecordTable loadTable(std::size_t size, const ShareDecoder& decode, const CountsReader& readCounts,
                                    std::size_t stretches);

// The same on bytes in memory whose items start at `start`, for a table of fields x records.
[[nodiscard]] RecordTable loadCells(std::string_view bytes, std::size_t start, int fields, int records,
                                    std::size_t stretches);

} // namespace kardovia
