/*
 * Checks the code page 1251 decoder and encoder against the system's iconv and against each other.
 * One iconv handle serves as the reference for single bytes, and the single-byte decoder, once
 * compared with it, is the yardstick for decoding whole runs. The encoder is tested by round trips
 * over all 256 bytes, then by a sweep of every UTF-16 unit, which shows that it accepts nothing
 * more.
 */
#include "store/CodePage1251_p.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <set>
#include <string>

namespace kardovia {
namespace {

// The system's converter decodes one byte of the code page; -1 for a byte it leaves unassigned.
class SystemConverter {
  public:
    // The byte order is named because plain UTF-16 may put a byte order mark before the character.
    SystemConverter() : handle_(iconv_open("UTF-16LE", "CP1251")) {}
    ~SystemConverter()
    {
        if (handle_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(handle_);
        }
    }
    [[nodiscard]] bool ready() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    int decode(unsigned char byte)
    {
        char in[1] = {static_cast<char>(byte)};
        unsigned char out[4] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        // Null buffers reset the conversion state, so a refused byte cannot affect the next call.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        // One UTF-16 unit takes 2 of the 4 bytes, so exactly 2 must be left.
        if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 2) {
            return -1;
        }
        // Low byte first: 0xC0 gives 0x10, 0x04, which join to 0x0410.
        return out[0] | (out[1] << 8);
    }

  private:
    iconv_t handle_;
};

TEST(CodePage1251, agreesWithTheSystemConverterOnEveryAssignedByte)
{
    SystemConverter system;
    if (!system.ready()) {
        GTEST_SKIP() << "the system has no converter for the code page";
    }
    int assigned = 0;
    for (int b = 0; b < 256; ++b) {
        const int expected = system.decode(static_cast<unsigned char>(b));
        if (expected < 0) {
            EXPECT_EQ(b, 0x98) << "only byte 0x98 is unassigned";
            continue;
        }
        ++assigned;
        EXPECT_EQ(int(decode1251(static_cast<unsigned char>(b))), expected) << "byte " << b;
    }
    // Catches a converter that maps 0x98 too, which the loop alone would accept.
    EXPECT_EQ(assigned, 255);
}

TEST(CodePage1251, everyByteSurvivesADecodeAndAnEncode)
{
    std::set<char16_t> characters;
    for (int b = 0; b < 256; ++b) {
        const char16_t c = decode1251(static_cast<unsigned char>(b));
        characters.insert(c);
        EXPECT_EQ(encode1251(c), b) << "byte " << b;
    }
    EXPECT_EQ(characters.size(), 256U);
    EXPECT_EQ(decode1251(0x98), u'\x0098');
}

// Decoding many bytes at once gives each byte's own character, wherever it stands in a run and
// however long the run is.
TEST(CodePage1251, aRunOfBytesDecodesAsEachByteDoes)
{
    std::string bytes;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) {
            // The odd factors 1, 3 and 5 make each round hold every byte once, but with different
            // neighbours.
            bytes += static_cast<char>((b * (2 * round + 1) + round) & 0xFF);
        }
    }
    for (std::size_t from = 0; from < 40; ++from) {
        for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(31), std::size_t(32),
                                       std::size_t(33), std::size_t(95), bytes.size() - from}) {
            std::u16string text(size, u'?');
            decode1251(std::string_view(bytes).substr(from, size), text.data());
            for (std::size_t i = 0; i < size; ++i) {
                ASSERT_EQ(text[i], decode1251(static_cast<unsigned char>(bytes[from + i])))
                    << "byte " << int(static_cast<unsigned char>(bytes[from + i])) << " at " << i << " of " << size;
            }
        }
    }
}

TEST(CodePage1251, refusesCharactersOutsideTheCodePage)
{
    int held = 0;
    // An int counter is needed: a char16_t would wrap from 0xFFFF to 0 and never end the loop.
    for (int c = 0; c <= 0xFFFF; ++c) {
        held += encode1251(static_cast<char16_t>(c)) >= 0 ? 1 : 0;
    }
    EXPECT_EQ(held, 256) << "the code page holds exactly its 256 characters";
    EXPECT_EQ(encode1251(u'é'), -1);
    EXPECT_EQ(encode1251(u'\xFFFF'), -1);
}

} // namespace
} // namespace kardovia
