#include "store/FormattedFile_p.h"

#include "ground/Error.h"
#include "ground/Text.h"
#include "store/CodePage1251_p.h"
#include "store/TextScan_p.h"

#include <algorithm>
#include <new>

namespace kardovia {

namespace {

// Runs this small keep the first bytes of a file one small run's formatting away from the
// start of the save, and leave many runs for the helpers to share.
constexpr std::size_t kCellsPerRun = std::size_t(1) << 11;
constexpr std::size_t kMostRuns = 4096;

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

// Whole records in each run, about kCellsPerRun cells, no more than kMostRuns runs; one empty
// run for a table without records.
std::size_t recordsPerRun(const RecordTable& table)
{
    const std::size_t records = static_cast<std::size_t>(std::max<int>(table.records(), 0));
    const std::size_t fields = static_cast<std::size_t>(std::max<int>(table.fields(), 1));
    const std::size_t byCells = (kCellsPerRun + fields - 1) / fields;
    const std::size_t byCount = (records + kMostRuns - 1) / kMostRuns;
    return std::max<std::size_t>({byCells, byCount, 1});
}

} // namespace

bool FormatRun::take(const RecordTable& table) noexcept
{
    if (taken.exchange(true, std::memory_order_acq_rel)) {
        return false;
    }
    std::size_t needed = 0;
    for (int r = firstRecord; r <= lastRecord; ++r) {
        for (int f = 1; f <= table.fields(); ++f) {
            needed += table.read(f, r).size() + 4; // two quotes, CR, LF
        }
    }
    bytes.reset(new (std::nothrow) char[needed]);
    char* next = bytes.get();
    for (int r = firstRecord; r <= lastRecord && next != nullptr; ++r) {
        for (int f = 1; f <= table.fields(); ++f) {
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
    return true;
}

void FormatRun::make(const RecordTable& table) noexcept
{
    if (!take(table)) {
        done.wait(false, std::memory_order_acquire);
    }
}

FormattedFile::FormattedFile(const RecordTable& table)
    : table_(table), counts_(std::to_string(table.fields()) + "\r\n" + std::to_string(table.records()) + "\r\n")
{
    const std::size_t records = static_cast<std::size_t>(std::max<int>(table.records(), 0));
    const std::size_t perRun = recordsPerRun(table);
    runs_ = std::vector<FormatRun>(std::max<std::size_t>((records + perRun - 1) / perRun, 1));
    for (std::size_t k = 0; k < runs_.size(); ++k) {
        runs_[k].firstRecord = static_cast<int>(k * perRun) + 1;
        runs_[k].lastRecord = static_cast<int>(std::min(records, (k + 1) * perRun));
    }
    if (runs_.size() > 1) {
        offer_.emplace(static_cast<SharedWork&>(*this));
    }
}

void FormattedFile::help() noexcept
{
    // In the file's order, so that the runs the writing waits for first are made first.
    for (std::size_t k = next_++; k < runs_.size(); k = next_++) {
        (void)runs_[k].take(table_);
    }
}

std::string_view FormattedFile::piece(std::size_t k)
{
    if (k == 0) {
        return counts_;
    }
    FormatRun& run = runs_[k - 1];
    run.make(table_);
    if (run.refusedRecord != 0 || run.bytes == nullptr) {
        settle();
    }
    return {run.bytes.get(), run.size};
}

bool FormattedFile::ready(std::size_t k) const
{
    return k == 0 || runs_[k - 1].done.load(std::memory_order_acquire);
}

void FormattedFile::settle()
{
    for (FormatRun& run : runs_) {
        run.make(table_);
        if (run.refusedRecord != 0) {
            refuseCell(run.refusedField, run.refusedRecord, table_.read(run.refusedField, run.refusedRecord),
                       run.refusedAt);
        }
    }
    for (const FormatRun& run : runs_) {
        if (run.bytes == nullptr) {
            throw Error(ErrorNumber::OutOfMemory);
        }
    }
}

std::string FormattedFile::joined()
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

} // namespace kardovia
