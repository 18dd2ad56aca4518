// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kardovia {

// What ends an item of the table file.
[[nodiscard]] constexpr bool isItemEnd(char16_t c) noexcept
{
    return c == u',' || c == u'\r' || c == u'\n';
}

// The closing quotes of a text, double quotes that an item end or the end of the text follows.
// The closing quotes of one block of 64 characters are known together and kept, so that the
// short items of one block cost one look between them.
class ClosingQuotes {
  public:
    static constexpr std::size_t kBlock = 64;

    explicit ClosingQuotes(std::u16string_view text) noexcept : text_(text) {}

    // The first at or after `from`; npos when there is none.
    [[nodiscard]] std::size_t firstFrom(std::size_t from) noexcept
    {
        for (;;) {
            if (from >= base_ && from < end_) {
                const std::uint64_t found = quotes_ >> (from - base_);
                if (found != 0) {
                    return from + static_cast<std::size_t>(std::countr_zero(found));
                }
                from = end_;
            }
            if (from >= text_.size()) {
                return std::u16string_view::npos;
            }
            base_ = from;
            end_ = from + kBlock;
            quotes_ = inBlock(text_, from);
        }
    }

    // Bit i tells whether a closing quote is at `at` + i, for the 64 characters from `at` on
    // (those past the end of the text have none), found the quickest way the processor has.
    [[nodiscard]] static std::uint64_t inBlock(std::u16string_view text, std::size_t at) noexcept;

    // The ways of finding them, each of which gives the same bits: one character at a time,
    // and where the processor has them, with 128-bit or 512-bit comparisons (null where it has
    // not). The wide ones need the character after the block to lie in the text.
    using Way = std::uint64_t (*)(std::u16string_view text, std::size_t at) noexcept;
    [[nodiscard]] static Way oneByOne() noexcept;
    [[nodiscard]] static Way sse2() noexcept;
    [[nodiscard]] static Way avx512() noexcept;

  private:
    std::u16string_view text_;
    std::size_t base_ = 0; // where the kept block starts
    std::size_t end_ = 0;  // and ends: none is kept before the first look
    std::uint64_t quotes_ = 0;
};

} // namespace kardovia
