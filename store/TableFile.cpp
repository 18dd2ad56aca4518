#include "store/TableFile.h"

#include "ground/Text.h"
#include "platform/DurableFile.h"
#include "store/CellLoader.h"
#include "store/DecodedFile.h"
#include "store/FormattedFile.h"
#include "store/ItemReader.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace kardovia {

namespace {

// A count: an optional sign and decimal digits, nothing else.
Integer parseCount(std::u16string_view text)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        ++i;
    }
    if (i == text.size()) {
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
// The counts at the start of a file: fields, then records.
ItemCounts readCounts(std::u16string_view text)
{
    ItemReader reader(text);
    const Integer fields = parseCount(reader.nextUnquoted());
    if (fields < 1) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    const Integer records = parseCount(reader.nextUnquoted());
    if (records < 0) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    return {reader.position(), fields, records};
}

RecordTable parseTable(std::size_t size, const ShareDecoder& decode)
{
    ItemCounts counts;
    RecordTable table = loadTable(size, decode, [&](std::u16string_view text) { return counts = readCounts(text); });
    const int fields = counts.fields;
    const int records = counts.records;
    table.nFields = static_cast<Integer>(fields);
    table.nRecords = static_cast<Integer>(records);
    // The row buffer ends holding the last record read, as it does after a load.
    table.aRow.resize(static_cast<std::size_t>(fields));
    if (records > 0) {
        for (int f = 1; f <= fields; ++f) {
            table.aRow[f - 1].assign(table.read(f, records));
        }
    }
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
