// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Integer.h"

#include <string_view>

namespace kardovia {

// The record number a jump-box text asks for. Digits give their decimal value (leading zeros
// do not matter) and an empty text gives 0. Any other text, which only a paste can bring, is
// read by its leading number: blanks before it are skipped, one sign may lead, a fraction
// after a full stop is rounded to the nearest whole number with an exact half going to the
// even neighbour, and reading stops at the first character that does not continue the number
// (no exponents, no blanks inside). A text that does not begin with a number gives 0. A value
// beyond the 16-bit range gives the nearest end of it, so a huge number still reaches the last record.
[[nodiscard]] Integer jumpNumber(std::u16string_view text) noexcept;

} // namespace kardovia
