#include "store/TableFile.h"

#include "ground/Text.h"
#include "platform/DurableFile.h"
#include "store/Aside.h"
#include "store/CellLoader.h"
#include "store/CodePage1251.h"
#include "store/ItemReader.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace kardovia {

namespace {

bool isItemEnd(char16_t c)
{
    return c == u',' || c == u'\r' || c == u'\n';
}

// "U+00FC": a code point in at least four upper-case hexadecimal digits.
std::u16string codePoint(char32_t c)
{
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string hex;
    for (; c != 0 || hex.size() < 4; c >>= 4) {
        hex.insert(hex.begin(), kDigits[c & 0xF]);
    }
    return u"U+" + hex;
}

// What keeps the reader from reading back the cell whose text is refused at `at`: a quote the
// reader would end the item at, or a character the code page lacks.
std::u16string refusalReason(std::u16string_view text, std::size_t at)
{
    const char16_t c = text[at];
    if (c == u'"') {
        return text[at + 1] == u',' ? u"кавычка перед запятой" : u"кавычка перед переводом строки";
    }
    const bool pair =
        c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
    if (pair) {
        const char32_t full = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00);
        return u"символ «" + std::u16string(text.substr(at, 2)) + u"» (" + codePoint(full) +
               u") не входит в кодовую страницу 1251";
    }
    if (c >= 0xD800 && c <= 0xDFFF) { // half of a pair, which no font can show
        return u"символ " + codePoint(c) + u" не входит в кодовую страницу 1251";
    }
    return u"символ «" + std::u16string(1, c) + u"» (" + codePoint(c) + u") не входит в кодовую страницу 1251";
}

[[noreturn]] void refuseCell(int field, int record, std::u16string_view text, std::size_t at)
{
    throw Error(int(ErrorNumber::InvalidProcedureCall), u"Поле " + decimal(field) + u" записи " + decimal(record) +
                                                            u" нельзя сохранить в текстовом файле: " +
                                                            refusalReason(text, at));
}

// Writes one cell between quotes and its line end at out; nullptr when the reader could not
// read the cell back, with `refusedAt` the place in the text that keeps it from doing so.
char* writeCell(char* out, std::u16string_view text, std::size_t& refusedAt)
{
    const std::size_t n = text.size();
    *out++ = '"';
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        const int byte = encode1251(c);
        if (byte < 0 || (c == u'"' && i + 1 < n && isItemEnd(text[i + 1]))) {
            refusedAt = i;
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

namespace {

// Below this many cells a table is formatted quicker than a thread is started.
constexpr std::size_t kCellsPerRun = std::size_t(1) << 15;

// A run of whole records formatted on a thread of its own into its own stretch of the file.
struct FormatRun {
    int firstRecord = 1;
    int lastRecord = 0;
    std::size_t offset = 0; // where its stretch starts
    // The first cell of the run that cannot be stored, if any.
    int refusedField = 0;
    int refusedRecord = 0;
    std::size_t refusedAt = 0;

    [[nodiscard]] std::size_t size(const RecordTable& table) const
    {
        std::size_t bytes = 0;
        for (int r = firstRecord; r <= lastRecord; ++r) {
            for (int f = 1; f <= table.nFields; ++f) {
                bytes += table.read(f, r).size() + 4; // two quotes, CR, LF
            }
        }
        return bytes;
    }

    void write(const RecordTable& table, char* out) noexcept
    {
        char* next = out + offset;
        for (int r = firstRecord; r <= lastRecord; ++r) {
            for (int f = 1; f <= table.nFields; ++f) {
                next = writeCell(next, table.read(f, r), refusedAt);
                if (next == nullptr) {
                    refusedField = f;
                    refusedRecord = r;
                    return;
                }
            }
        }
    }
};

// As many runs as there are cores to take them, each of at least kCellsPerRun cells.
std::vector<FormatRun> formatRuns(const RecordTable& table)
{
    const std::size_t cells = static_cast<std::size_t>(table.nFields) * static_cast<std::size_t>(table.nRecords);
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t count = std::clamp<std::size_t>(
        cells / kCellsPerRun, 1, std::min<std::size_t>(cores, table.nRecords > 0 ? table.nRecords : 1));
    std::vector<FormatRun> runs(count);
    for (std::size_t k = 0; k < count; ++k) {
        runs[k].firstRecord = static_cast<int>(k * table.nRecords / count) + 1;
        runs[k].lastRecord = static_cast<int>((k + 1) * table.nRecords / count);
    }
    return runs;
}

// The bytes of a file, in a buffer that no one filled before the formatting: each thread is
// the first to touch its own stretch of it.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;

    [[nodiscard]] std::string_view view() const noexcept { return {data.get(), size}; }
};

// The records are cut into runs; each run's size is summed and its cells written on a thread
// of its own, straight into its stretch of the file.
FileBytes formatBytes(const RecordTable& table)
{
    const std::string counts = std::to_string(table.nFields) + "\r\n" + std::to_string(table.nRecords) + "\r\n";
    std::vector<FormatRun> runs = formatRuns(table);
    std::vector<std::size_t> sizes(runs.size());
    {
        Aside aside(runs.size());
        for (std::size_t k = 1; k < runs.size(); ++k) {
            aside.run([&, k] { sizes[k] = runs[k].size(table); });
        }
        sizes[0] = runs[0].size(table);
    }
    std::size_t size = counts.size();
    for (std::size_t k = 0; k < runs.size(); ++k) {
        runs[k].offset = size;
        size += sizes[k];
    }
    FileBytes out{std::make_unique_for_overwrite<char[]>(size), size};
    std::copy(counts.begin(), counts.end(), out.data.get());
    {
        Aside aside(runs.size());
        for (std::size_t k = 1; k < runs.size(); ++k) {
            aside.run([&, k] { runs[k].write(table, out.data.get()); });
        }
        runs[0].write(table, out.data.get());
    }
    // The first cell that cannot be stored, in the order of the file, is the one refused.
    for (const FormatRun& run : runs) {
        if (run.refusedRecord != 0) {
            refuseCell(run.refusedField, run.refusedRecord, table.read(run.refusedField, run.refusedRecord),
                       run.refusedAt);
        }
    }
    return out;
}

} // namespace

std::string formatTableFile(const RecordTable& table)
{
    return std::string(formatBytes(table).view());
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
    const FileBytes bytes = formatBytes(table); // refuses before any file is touched
    platform::replaceFile(fileNameOf(path), bytes.view());
}

RecordTable readTableFile(std::u16string_view path)
{
    return parseTableFile(platform::readFile(fileNameOf(path)));
}

} // namespace kardovia
