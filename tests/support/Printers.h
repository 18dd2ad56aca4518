#pragma once

#include "ground/Text.h"
#include "ground/Variant.h"

#include <ostream>

namespace kardovia {
// GoogleTest shows a Variant by its type and its text.
inline void PrintTo(const Variant& value, std::ostream* os)
{
    *os << "Variant(type " << static_cast<int>(value.type());
    if (value.type() == Variant::Type::Text) {
        *os << ", \"" << toUtf8(value.text()) << '"';
    }
    *os << ')';
}
} // namespace kardovia
