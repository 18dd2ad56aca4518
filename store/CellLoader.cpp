#include "store/CellLoader_p.h"

#include "store/HelperThreads_p.h"
#include "store/ItemReader_p.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

// A table read from a file takes the whole decoded file as its text, and each cell's text is
// the stretch of it that its item takes (every byte of the file is one character).
//
// What holds throughout a load:
// - No cell is allocated before the items are known to be enough to fill every cell, so a file
//   that promises far more cells than it holds items costs no more than its text.
// - A share is the part of the file one thread decodes. Stretch k begins in share k: the first
//   just after the counts, every other at a guess, just after a closing quote and a line end.
// - A walk counts items from a start it was given, and counts only what the text it knows
//   tells for certain; while a share is being decoded that is the share alone.
// - A stretch's guess counts only once the walk before it ends exactly there; the counts before
//   it then tell which cell its first item fills. A stretch whose guess fails is walked again
//   from where the walk before it stopped.
// - Each stretch fills its own cells only, and the thread that fills a cell is the first to
//   touch its memory.

namespace kardovia {

namespace {

// Below this many characters a stretch is walked quicker than it is handed to another thread.
constexpr std::size_t kStretchCharacters = std::size_t(1) << 18;
// Waking the helper threads costs about a stretch's walk, so a file is split only into at
// least this many, and only where as many threads can walk at once.
constexpr std::size_t kFewestStretches = 4;

struct Walked {
    std::size_t end = 0;   // where the walk stopped: the start of the next item
    std::size_t items = 0; // how many items it took
    std::size_t chars = 0; // how many characters their texts have
};

// The items from `from` on that start before `until`, at most `limit` of them, each given to
// `take` with its number from 0. Where it stopped is `from` when it took none.
template <class Take>
Walked walk(std::u16string_view text, std::size_t from, std::size_t until, std::size_t limit, Take take) noexcept
{
    ItemReader reader(text, from);
    Walked walked{from};
    try {
        for (; walked.items < limit && reader.position() < until; ++walked.items) {
            const std::u16string_view text = reader.nextText();
            take(walked.items, text);
            walked.chars += text.size();
        }
    } catch (const Error&) {
        // Only spaces were left before the end of the file: no item, and the walk is over.
        walked.end = text.size();
        return walked;
    }
    walked.end = reader.position();
    return walked;
}

// Where an item starts if the first line end after a closing quote between `from` and `to`
// is what it looks like; npos when there is none there.
std::size_t guessItemStart(std::u16string_view text, std::size_t from, std::size_t to)
{
    for (std::size_t lf = from; lf < to; ++lf) {
        if (text[lf] != u'\n') {
            continue;
        }
        const std::size_t quote = lf >= 1 && text[lf - 1] == u'\r' ? lf - 1 : lf;
        if (quote >= 1 && text[quote - 1] == u'"') {
            return lf + 1;
        }
    }
    return std::u16string_view::npos;
}

// How many stretches a file is cut into: one for each core, as far as the file has
// characters for them.
std::size_t stretchesFor(std::size_t characters)
{
    const std::size_t threads = std::thread::hardware_concurrency();
    const std::size_t stretches = std::min<std::size_t>(characters / kStretchCharacters, threads);
    return stretches < kFewestStretches ? 1 : stretches;
}

// Gives each item it takes to the next cell, from `firstCell` on.
struct FillCells {
    RecordTable& table;
    std::u16string_view whole;
    std::size_t firstCell;

    void operator()(std::size_t item, std::u16string_view text) const noexcept
    {
        table.placeText(firstCell + item, static_cast<std::size_t>(text.data() - whole.data()), text.size());
    }
};

void countOnly(std::size_t, std::u16string_view) noexcept {}

// The items from `from` on, of a text known only as far as `known` goes, as far as it tells
// them for certain.
Walked walkKnown(std::u16string_view known, std::size_t from) noexcept
{
    ItemReader reader(known, from);
    Walked walked{from};
    std::u16string_view text;
    while (reader.position() < known.size() && reader.nextCompleteText(text)) {
        ++walked.items;
        walked.chars += text.size();
    }
    walked.end = reader.position();
    return walked;
}

constexpr std::size_t kNone = std::u16string_view::npos;

// Where the items start after the counts, where `known` tells for certain; kNone otherwise.
std::size_t afterCounts(std::u16string_view known) noexcept
{
    ItemReader reader(known);
    try {
        (void)reader.nextUnquoted();
        (void)reader.nextUnquoted();
    } catch (const Error&) {
        return kNone;
    }
    return reader.position() + 1 < known.size() ? reader.position() : kNone;
}

// One load cut into stretches, stretch k beginning in share k of the file: where each was
// guessed to begin, and what its walks found. Places are counted in the whole text.
class Loading {
  public:
    Loading(std::size_t size, std::size_t count)
        : size_(size), guesses_(count, kNone), counted_(count), untils_(count, size), starts_(count, kNone),
          firstCells_(count), placed_(count, 0)
    {
    }

    [[nodiscard]] std::size_t stretches() const noexcept { return counted_.size(); }

    // While share k is decoded, with the text known as far as its end (of which only the share
    // itself may be read): where stretch k begins (the first, after the counts), and its items
    // as far as the share tells them.
    void scan(std::size_t k, std::u16string_view known) noexcept
    {
        const std::size_t share = k * size_ / stretches();
        // A guess looks two characters back, which must lie in the share too.
        const std::size_t guess = k == 0 ? afterCounts(known) : guessItemStart(known, share + 2, known.size());
        if (guess != kNone) {
            counted_[k] = walkKnown(known, guess);
            guesses_[k] = guess;
        }
    }

    // Forgets what the shares told, for a text that is not the one they were read from.
    void forget() noexcept { guesses_.assign(stretches(), kNone); }

    // Once the text is whole: where each stretch's items start and which cell the first of
    // them fills, counting whatever the shares left, from `start` on. A stretch without a guess
    // is left to the one before it. False when the items run out before the cells do.
    bool chain(std::u16string_view text, std::size_t start, std::size_t cells) noexcept
    {
        text_ = text;
        cells_ = cells;
        firstCells_.assign(stretches(), cells);
        for (std::size_t k = stretches(), next = text.size(); k-- > 0;) {
            untils_[k] = next;
            next = guesses_[k] != kNone ? guesses_[k] : next;
        }
        std::size_t found = 0;
        std::size_t at = start;
        for (std::size_t k = 0; k < stretches() && found < cells; ++k) {
            if (k > 0 && guesses_[k] == kNone) {
                continue;
            }
            if (guesses_[k] != at) {
                counted_[k] = Walked{at};
            }
            Walked& counted = counted_[k];
            const std::size_t left = cells - found - std::min(cells - found, counted.items);
            const Walked rest = walk(text, counted.end, untils_[k], left, countOnly);
            counted = {rest.end, counted.items + rest.items, counted.chars + rest.chars};
            starts_[k] = at;
            firstCells_[k] = found;
            found += counted.items;
            at = counted.end;
        }
        return found >= cells;
    }

    // Once chained, into a table whose cells are allocated over the text: fills the cells of
    // stretch k.
    void fill(std::size_t k, RecordTable& table) noexcept
    {
        if (firstCells_[k] < cells_) {
            const std::size_t limit = std::min(counted_[k].items, cells_ - firstCells_[k]);
            placed_[k] = walk(text_, starts_[k], untils_[k], limit, FillCells{table, text_, firstCells_[k]}).chars;
        }
    }

    // Once filled: the characters the cells' texts have, together.
    [[nodiscard]] std::size_t placedText() const noexcept
    {
        std::size_t chars = 0;
        for (const std::size_t placed : placed_) {
            chars += placed;
        }
        return chars;
    }

  private:
    std::size_t size_; // of the file the shares were read from
    std::u16string_view text_;
    std::size_t cells_ = 0;
    std::vector<std::size_t> guesses_;    // where each stretch was guessed to begin; kNone for no guess
    std::vector<Walked> counted_;         // the items each stretch takes
    std::vector<std::size_t> untils_;     // where the next stretch with a guess begins, or the end
    std::vector<std::size_t> starts_;     // where the items each stretch fills start
    std::vector<std::size_t> firstCells_; // the first cell each stretch fills; `cells_` for none
    std::vector<std::size_t> placed_;     // characters of the texts each stretch placed
};

std::size_t cellsOf(const ItemCounts& counts) noexcept
{
    return static_cast<std::size_t>(counts.fields) * static_cast<std::size_t>(counts.records);
}

// Refuses a file whose first characters tell its counts are no counts, or that they promise
// more cells than it has characters left for items (every item takes one at least), before
// its text is made. Counts that the first characters do not tell for certain are left to the
// whole text.
void refuseEarly(std::size_t size, const ShareDecoder& decode, const CountsReader& readCounts)
{
    std::array<char16_t, 256> head;
    const std::size_t known = decode(0, std::min(size, head.size()), head.data());
    const std::optional<ItemCounts> counts = readCounts(std::u16string_view(head.data(), known), known == size);
    if (counts && cellsOf(*counts) > size - counts->start) {
        throw Error(ErrorNumber::InputPastEndOfFile);
    }
}

} // namespace

RecordTable loadTable(std::size_t size, const ShareDecoder& decode, const CountsReader& readCounts)
{
    return loadTable(size, decode, readCounts, stretchesFor(size));
}

RecordTable loadTable(std::size_t size, const ShareDecoder& decode, const CountsReader& readCounts,
                      std::size_t stretches)
{
    refuseEarly(size, decode, readCounts);
    Loading loading(size, std::clamp<std::size_t>(stretches, 1, std::max<std::size_t>(size, 1)));
    DecodedFile file = loading.stretches() > 1
                           ? decodeInShares(size, loading.stretches(), decode,
                                            [&](std::size_t k, std::u16string_view known) { loading.scan(k, known); })
                           : decodeInShares(size, sharesFor(size), decode);
    if (file.size < size) {
        loading.forget();
    }
    const ItemCounts counts = *readCounts(file.view(), true);
    const std::size_t cells = cellsOf(counts);
    if (cells > file.size - counts.start) {
        throw Error(ErrorNumber::InputPastEndOfFile);
    }
    RecordTable table;
    if (cells == 0) {
        table.allocate(counts.fields, 1);
        return table;
    }
    if (!loading.chain(file.view(), counts.start, cells)) {
        throw Error(ErrorNumber::InputPastEndOfFile);
    }
    table.allocateOver(counts.fields, counts.records, std::move(file.text), file.size);
    shareOut(loading.stretches(), [&](std::size_t k) noexcept { loading.fill(k, table); });
    table.endPlacing(loading.placedText());
    return table;
}

RecordTable loadCells(std::string_view bytes, std::size_t start, int fields, int records, std::size_t stretches)
{
    return loadTable(
        bytes.size(), decoderOf(bytes),
        [&](std::u16string_view, bool) {
            return std::optional<ItemCounts>{{start, fields, records}};
        },
        stretches);
}

} // namespace kardovia
