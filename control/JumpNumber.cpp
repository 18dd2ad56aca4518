/*
 * Narrows the number read from a jump text to 16 bits: "40000" gives 32767.
 */
#include "control/JumpNumber_p.h"

namespace kardovia {

Integer jumpNumber(std::u16string_view text) noexcept
{
    return clampToInteger(jumpValue(text));
}

} // namespace kardovia
