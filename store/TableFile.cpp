#include "store/TableFile.h"

#include "ground/Text.h"
#include "platform/DurableFile.h"
#include "store/Aside.h"
#include "store/CellLoader.h"
#include "store/CodePage1251.h"
#include "store/DecodedFile.h"
#include "store/ItemReader.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace kardovia {

namespace {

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

} // namespace

namespace {

// Below this many cells a table is formatted quicker than a thread is started.
constexpr std::size_t kCellsPerRun = std::size_t(1) << 14;
constexpr std::size_t kMostRuns = 32;

// A run of whole records formatted into bytes of its own.
struct FormatRun {
    int firstRecord = 1;
    int lastRecord = 0;
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    // The first cell of the run that cannot be stored, if any.
    int refusedField = 0;
    int refusedRecord = 0;
    std::size_t refusedAt = 0;
    std::atomic<bool> done{false};

    void format(const RecordTable& table) noexcept
    {
        std::size_t needed = 0;
        for (int r = firstRecord; r <= lastRecord; ++r) {
            for (int f = 1; f <= table.nFields; ++f) {
                needed += table.read(f, r).size() + 4; // two quotes, CR, LF
            }
        }
        // First touched by the thread that formats it, and never filled before.
        bytes.reset(new (std::nothrow) char[needed]);
        char* next = bytes.get();
        for (int r = firstRecord; r <= lastRecord && next != nullptr; ++r) {
            for (int f = 1; f <= table.nFields; ++f) {
                next = writeCell(next, table.read(f, r), refusedAt);
                if (next == nullptr) {
                    refusedField = f;
                    refusedRecord = r;
                    break;
                }
            }
        }
        size = next != nullptr ? needed : 0;
        done.store(true, std::memory_order_release);
        done.notify_all();
    }

    void wait() const noexcept { done.wait(false, std::memory_order_acquire); }
};

// The bytes of a table file, formatted in runs of records on as many threads as there are
// cores to take them, each run ready as soon as it is made: a save writes the first run while
// the others are still being formatted. The first cell that cannot be stored, in the order of
// the file, is refused, whatever the run that met it or the writing meanwhile.
class FormattedFile : public platform::ByteSource {
  public:
    explicit FormattedFile(const RecordTable& table)
        : table_(table), counts_(std::to_string(table.nFields) + "\r\n" + std::to_string(table.nRecords) + "\r\n"),
          runs_(runCount(table))
    {
        for (std::size_t k = 0; k < runs_.size(); ++k) {
            runs_[k].firstRecord = static_cast<int>(k * table.nRecords / runs_.size()) + 1;
            runs_[k].lastRecord = static_cast<int>((k + 1) * table.nRecords / runs_.size());
        }
        // A thread for each core takes the runs in the file's order, so that the first ones,
        // which the writing waits for, are ready early.
        const std::size_t workers =
            std::min<std::size_t>(runs_.size(), std::max(1U, std::thread::hardware_concurrency()));
        for (std::size_t w = 0; w < workers; ++w) {
            aside_.run([this] {
                for (std::size_t k = next_++; k < runs_.size(); k = next_++) {
                    runs_[k].format(table_);
                }
            });
        }
    }

    // The counts, then one piece for each run.
    [[nodiscard]] std::size_t pieces() const override { return runs_.size() + 1; }

    [[nodiscard]] std::string_view piece(std::size_t k) override
    {
        if (k == 0) {
            return counts_;
        }
        FormatRun& run = runs_[k - 1];
        run.wait();
        if (run.refusedRecord != 0 || run.bytes == nullptr) {
            settle();
        }
        return {run.bytes.get(), run.size};
    }

    // Waits for every run and raises what keeps the table from being stored, if anything does:
    // the first cell that cannot be, or the want of memory.
    void settle()
    {
        for (FormatRun& run : runs_) {
            run.wait();
            if (run.refusedRecord != 0) {
                refuseCell(run.refusedField, run.refusedRecord, table_.read(run.refusedField, run.refusedRecord),
                           run.refusedAt);
            }
        }
        for (const FormatRun& run : runs_) {
            if (run.bytes == nullptr) {
                throw std::bad_alloc();
            }
        }
    }

    [[nodiscard]] std::string joined()
    {
        settle();
        std::size_t size = counts_.size();
        for (const FormatRun& run : runs_) {
            size += run.size;
        }
        std::string out;
        out.reserve(size);
        out += counts_;
        for (const FormatRun& run : runs_) {
            out.append(run.bytes.get(), run.size);
        }
        return out;
    }

  private:
    static std::size_t runCount(const RecordTable& table)
    {
        const std::size_t cells = static_cast<std::size_t>(table.nFields) * static_cast<std::size_t>(table.nRecords);
        return std::clamp<std::size_t>(cells / kCellsPerRun, 1,
                                       std::min<std::size_t>(kMostRuns, std::max<int>(table.nRecords, 1)));
    }

    const RecordTable& table_;
    std::string counts_;
    std::vector<FormatRun> runs_;
    std::atomic<std::size_t> next_{0}; // the run the next free thread takes
    Aside aside_;                      // last, so that its work is done before the runs go
};

} // namespace

std::string formatTableFile(const RecordTable& table)
{
    return FormattedFile(table).joined();
}

namespace {
RecordTable parseDecodedFile(DecodedFile file)
{
    ItemReader reader(file.view());
    const Integer fields = parseCount(reader.nextUnquoted());
    if (fields < 1) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    const Integer records = parseCount(reader.nextUnquoted());
    if (records < 0) {
        throw Error(ErrorNumber::SubscriptOutOfRange);
    }
    const std::size_t cells = static_cast<std::size_t>(fields) * static_cast<std::size_t>(records);
    if (cells > reader.charactersLeft()) {
        throw Error(ErrorNumber::InputPastEndOfFile);
    }

    const std::size_t start = reader.position();
    RecordTable table = loadCells(std::move(file), start, fields, records);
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
} // namespace

RecordTable parseTableFile(std::string_view bytes)
{
    return parseDecodedFile(decodeFile(bytes));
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
    FormattedFile bytes(table);
    try {
        platform::replaceFile(fileNameOf(path), bytes);
    } catch (...) {
        // A cell that cannot be stored is the error, whatever else went wrong meanwhile; the
        // replacement left the old file as it was.
        bytes.settle();
        throw;
    }
}

RecordTable readTableFile(std::u16string_view path)
{
    const platform::InputFile file(fileNameOf(path));
    return parseDecodedFile(readDecodedFile(file));
}

} // namespace kardovia
