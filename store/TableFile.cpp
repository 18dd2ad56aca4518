#include "store/TableFile.h"

#include "platform/DurableFile.h"
#include "store/CodePage1251.h"
#include "store/Text.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace kardovia {

namespace {

bool isItemEnd(char c)
{
    return c == ',' || c == '\r' || c == '\n';
}

bool isItemEnd(char16_t c)
{
    return c == u',' || c == u'\r' || c == u'\n';
}

// Below this many bytes a file decodes faster than a thread starts.
constexpr std::size_t kDecodeAsideBytes = std::size_t(1) << 18;

// Decodes `bytes` into `out`: on a thread of its own when there are enough of them, and here
// when there are few or no thread is to be had. The characters are all there once the
// returned thread has been joined.
std::jthread decodeAside(std::string_view bytes, char16_t* out)
{
    if (bytes.size() >= kDecodeAsideBytes) {
        try {
            return std::jthread([bytes, out] { decode1251(bytes, out); });
        } catch (const std::system_error&) {
        }
    }
    decode1251(bytes, out);
    return {};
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

// Takes the items of a file one after another. Every item takes at least one byte, which is
// what lets the counts be checked against the bytes left.
class ItemReader {
  public:
    explicit ItemReader(std::string_view bytes) : bytes_(bytes) {}

    [[nodiscard]] std::size_t bytesLeft() const noexcept { return bytes_.size() - pos_; }

    // An item read as it stands, without the spaces at either end.
    std::string_view nextUnquoted()
    {
        startItem();
        const std::size_t start = pos_;
        while (pos_ < bytes_.size() && !isItemEnd(bytes_[pos_])) {
            ++pos_;
        }
        std::string_view text = bytes_.substr(start, pos_ - start);
        while (!text.empty() && text.back() == ' ') {
            text.remove_suffix(1);
        }
        endItem();
        return text;
    }

    // A text item: quoted, or unquoted as above.
    std::string_view nextText()
    {
        startItem();
        if (pos_ == bytes_.size() || bytes_[pos_] != '"') {
            return nextUnquoted();
        }
        const std::size_t open = pos_;
        std::string_view text;
        if (const std::size_t close = closingQuoteFrom(open + 1); close != std::string_view::npos) {
            text = bytes_.substr(open + 1, close - open - 1);
            pos_ = close + 1;
        } else {
            // No quote closes the item before a separator: the next quote ends the text and
            // the rest of the item is skipped.
            const std::size_t quote = bytes_.find('"', open + 1);
            const std::size_t end = quote == std::string_view::npos ? bytes_.size() : quote;
            text = bytes_.substr(open + 1, end - open - 1);
            pos_ = end;
            while (pos_ < bytes_.size() && !isItemEnd(bytes_[pos_])) {
                ++pos_;
            }
        }
        endItem();
        return text;
    }

  private:
    void startItem()
    {
        if (pos_ == bytes_.size()) {
            throw Error(ErrorNumber::InputPastEndOfFile);
        }
        while (pos_ < bytes_.size() && bytes_[pos_] == ' ') {
            ++pos_;
        }
    }

    void endItem()
    {
        if (pos_ < bytes_.size() && bytes_[pos_] == ',') {
            ++pos_;
        } else if (pos_ < bytes_.size() && bytes_[pos_] == '\r') {
            ++pos_;
            if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
                ++pos_;
            }
        } else if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
            ++pos_;
        }
    }

    // The first double quote at or after `from` that a separator or the end of the file
    // follows. Searches only move forward, so the answer is kept: the whole file is scanned
    // at most once however many items fall back to the other rule.
    std::size_t closingQuoteFrom(std::size_t from)
    {
        if (closeKnown_ && (close_ == std::string_view::npos || close_ >= from)) {
            return close_;
        }
        closeKnown_ = true;
        for (std::size_t q = bytes_.find('"', from); q != std::string_view::npos; q = bytes_.find('"', q + 1)) {
            if (q + 1 == bytes_.size() || isItemEnd(bytes_[q + 1])) {
                return close_ = q;
            }
        }
        return close_ = std::string_view::npos;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool closeKnown_ = false;
    std::size_t close_ = 0;
};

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

    // Every byte is one character, so the rest of the file is decoded whole and each text is
    // the stretch of it that its item's bytes take. An empty table keeps one record of cells
    // allocated, as a new table does.
    const std::string_view rest = records > 0 ? bytes.substr(bytes.size() - reader.bytesLeft()) : std::string_view();
    RecordTable table;
    std::jthread decoding = decodeAside(rest, table.allocateWithText(fields, std::max<int>(records, 1), rest.size()));
    table.nFields = fields;
    table.nRecords = records;
    for (int r = 1; r <= records; ++r) {
        for (int f = 1; f <= fields; ++f) {
            const std::string_view text = reader.nextText();
            table.useText(f, r, static_cast<std::size_t>(text.data() - rest.data()), text.size());
        }
    }
    if (decoding.joinable()) {
        decoding.join();
    }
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
