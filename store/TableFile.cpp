#include "store/TableFile.h"

#include "ground/Text.h"
#include "platform/DurableFile.h"
#include "store/CellLoader.h"
#include "store/CodePage1251.h"
#include "store/ItemReader.h"

#include <algorithm>

namespace kardovia {

namespace {

bool isItemEnd(char16_t c)
{
    return c == u',' || c == u'\r' || c == u'\n';
}

[[noreturn]] void refuseCell(int field, int record)
{
    const std::string text =
        "Field " + std::to_string(field) + " of record " + std::to_string(record) + " cannot be stored in a table file";
    throw Error(int(ErrorNumber::InvalidProcedureCall), fromUtf8(text));
}

// Writes one cell between quotes and its line end at out; nullptr when the reader could not
// read the cell back.
char* writeCell(char* out, std::u16string_view text)
{
    const std::size_t n = text.size();
    *out++ = '"';
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        const int byte = encode1251(c);
        if (byte < 0 || (c == u'"' && i + 1 < n && isItemEnd(text[i + 1]))) {
            return nullptr;
        }
        out[i] = static_cast<char>(byte);
    }
    out += n;
    *out++ = '"';
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// A count: an optional sign and decimal digits, nothing else.
Integer parseCount(std::string_view text)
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

} // namespace

std::string formatTableFile(const RecordTable& table)
{
    const std::string counts = std::to_string(table.nFields) + "\r\n" + std::to_string(table.nRecords) + "\r\n";
    std::size_t size = counts.size();
    for (int r = 1; r <= table.nRecords; ++r) {
        for (int f = 1; f <= table.nFields; ++f) {
            size += table.read(f, r).size() + 4; // two quotes, CR, LF
        }
    }
    std::string out(size, '\0');
    char* next = std::copy(counts.begin(), counts.end(), out.data());
    for (int r = 1; r <= table.nRecords; ++r) {
        for (int f = 1; f <= table.nFields; ++f) {
            next = writeCell(next, table.read(f, r));
            if (next == nullptr) {
                refuseCell(f, r);
            }
        }
    }
    return out;
}

RecordTable parseTableFile(std::string_view bytes)
{
    ItemReader reader(bytes);
    const Integer fields = parseCount(reader.nextUnquoted());
    if (fields < 1) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    const Integer records = parseCount(reader.nextUnquoted());
    if (records < 0) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    const std::size_t cells = static_cast<std::size_t>(fields) * static_cast<std::size_t>(records);
    if (cells > reader.bytesLeft()) {
        throw Error(ErrorNumber::InputPastEndOfFile);
    }

    RecordTable table = loadCells(bytes, bytes.size() - reader.bytesLeft(), fields, records);
    table.nFields = fields;
    table.nRecords = records;
    // The row buffer ends holding the last record read, as it does after a load.
    table.aRow.resize(static_cast<std::size_t>(fields));
    if (records > 0) {
        for (int f = 1; f <= fields; ++f) {
            table.aRow[f - 1].assign(table.read(f, records));
        }
    }
    return table;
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
    const std::string bytes = formatTableFile(table); // refuses before any file is touched
    platform::replaceFile(fileNameOf(path), bytes);
}

RecordTable readTableFile(std::u16string_view path)
{
    return parseTableFile(platform::readFile(fileNameOf(path)));
}

} // namespace kardovia
