#include "store/TableFile_p.h"

#include "ground/Text.h"
#include "platform/DurableFile_p.h"
#include "store/CellLoader_p.h"
#include "store/DecodedFile_p.h"
#include "store/FormattedFile_p.h"
#include "store/ItemReader_p.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

namespace kardovia {

namespace {

// A count: an optional sign and decimal digits, nothing else. An item that the end of what is
// known of the file may have cut short (`cut`) is refused only for a character that no count
// has, whatever follows; otherwise it tells nothing yet.
std::optional<Integer> parseCount(std::u16string_view text, bool cut)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        ++i;
    }
    if (i == text.size() && !cut) {
        throw Error(ErrorNumber::TypeMismatch);
    }
    long long value = 0;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            throw Error(ErrorNumber::TypeMismatch);
        }
        value = value * 10 + (text[i] - '0');
        tooLarge = tooLarge || value > 100000;
        value = std::min(value, 100000LL);
    }
    if (cut) {
        return std::nullopt;
    }
    if (tooLarge) {
        throw Error(ErrorNumber::Overflow);
    }
    return checkedInteger(negative ? -value : value);
}

// The want of memory anywhere in reading or writing a file is a numbered error like the others.
template <class Operation> auto withinMemory(const Operation& operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        throw Error(ErrorNumber::OutOfMemory);
    } catch (const std::length_error&) {
        throw Error(ErrorNumber::OutOfMemory);
    }
}

} // namespace

std::string formatTableFile(const RecordTable& table)
{
    return withinMemory([&] { return FormattedFile(table).joined(); });
}

namespace {
// The counts at the start of a file, fields then records, from its first characters (all of
// them where `whole`): none where what follows could change them.
std::optional<ItemCounts> readCounts(std::u16string_view text, bool whole)
{
    ItemReader reader(text);
    const auto nextCount = [&]() -> std::optional<Integer> {
        if (!whole && reader.position() == text.size()) {
            return std::nullopt;
        }
        const std::u16string_view item = reader.nextUnquoted();
        return parseCount(item, !whole && reader.position() == text.size());
    };
    const std::optional<Integer> fields = nextCount();
    if (fields && *fields < 1) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    const std::optional<Integer> records = fields ? nextCount() : std::nullopt;
    if (records && *records < 0) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    if (!records) {
        return std::nullopt;
    }
    return ItemCounts{reader.position(), *fields, *records};
}

RecordTable parseTable(std::size_t size, const ShareDecoder& decode)
{
    ItemCounts counts;
    RecordTable table = loadTable(size, decode, [&](std::u16string_view text, bool whole) {
        const std::optional<ItemCounts> read = readCounts(text, whole);
        if (read) {
            counts = *read;
        }
        return read;
    });
    const int fields = counts.fields;
    const int records = counts.records;
    table.setCounts(static_cast<Integer>(fields), static_cast<Integer>(records));
    return table;
}
} // namespace

RecordTable parseTableFile(std::string_view bytes)
{
    return withinMemory([&] { return parseTable(bytes.size(), decoderOf(bytes)); });
}

namespace {
// The name the file system is given. A NUL would cut the name short and a lone surrogate has
// no UTF-8 form: either would reach another file than the one asked for, so neither is a name.
std::string fileNameOf(std::u16string_view path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        const bool high = c >= 0xD800 && c < 0xDC00;
        const bool low = c >= 0xDC00 && c < 0xE000;
        if (c == 0 || low || (high && (i + 1 == path.size() || path[i + 1] < 0xDC00 || path[i + 1] >= 0xE000))) {
            throw Error(ErrorNumber::BadFileName);
        }
        i += high ? 1 : 0;
    }
    return toUtf8(path);
}
} // namespace

void writeTableFile(std::u16string_view path, const RecordTable& table)
{
    withinMemory([&] {
        FormattedFile bytes(table);
        try {
            platform::replaceFile(fileNameOf(path), bytes);
        } catch (...) {
            // A cell that cannot be stored is the error, whatever else went wrong meanwhile;
            // the replacement left the old file as it was.
            bytes.settle();
            throw;
        }
    });
}

RecordTable readTableFile(std::u16string_view path)
{
    return withinMemory([&] {
        const platform::InputFile file(fileNameOf(path));
        return parseTable(file.size(), decoderOf(file));
    });
}

} // namespace kardovia
