#include "store/CellLoader.h"

#include "store/HelperThreads.h"
#include "store/ItemReader.h"

#include <algorithm>
#include <thread>
#include <vector>

// Every byte of a file is one character, so the file is decoded whole into the table's text
// first, and each cell's text is the stretch of it that its item takes.
//
// Nothing is allocated for the cells before the items are known to fill them: a file may
// promise a thousand times more cells than it holds items, and is then refused having cost
// no more than its text. So the items are counted first and the cells filled afterwards.
//
// Where an item starts depends on every item before it, so finding the items cannot simply be
// split up. A large file is cut into stretches anyway, each begun at a guess: just after a
// closing quote and a line end. The stretches count their items side by side, on this thread
// and the helper threads. A stretch whose guess the walk before it reaches exactly is
// confirmed, and the counts before it tell which cell its first item fills; a stretch whose
// guess fails is counted here again, from where the walk before it stopped. Once the items
// are known to be enough, the cells are allocated, and the stretches fill their own side by side, so that the threads that fill the
// cells are the first to touch their memory.

namespace kardovia {

namespace {

// Below this many characters a stretch is walked quicker than it is handed to another thread.
constexpr std::size_t kStretchCharacters = std::size_t(1) << 18;
// Every stretch but the first is walked twice, so a file is split only into at least this
// many, and only where as many threads can walk at once.
constexpr std::size_t kFewestStretches = 4;

struct Walked {
    std::size_t end = 0;   // where the walk stopped: the start of the next item
    std::size_t items = 0; // how many items it took
    std::size_t chars = 0; // how many characters their texts have
};

// The items from `from` on that start before `until`, at most `limit` of them, each given to
// `take` with its number from 0.
template <class Take>
Walked walk(std::u16string_view text, std::size_t from, std::size_t until, std::size_t limit, Take take) noexcept
{
    ItemReader reader(text, from);
    Walked walked;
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

// How many stretches a file is cut into: one for each core, as far as the file has bytes
// for them.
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

// One load cut into stretches: where each begins, and what its walks found. Places are
// counted in the whole text, whose items start at `start`.
class Loading {
  public:
    Loading(std::u16string_view text, std::size_t start, std::size_t cells, std::size_t count)
        : text_(text), cells_(cells)
    {
        const std::size_t share = (text.size() - start) / count;
        begins_.assign(count + 1, start);
        for (std::size_t k = 1; k < count; ++k) {
            // A share without a closing line end adds its characters to the stretch before it.
            const std::size_t from = start + k * share;
            const std::size_t guess = guessItemStart(text, from, from + share);
            begins_[k] = guess == std::u16string_view::npos ? begins_[k - 1] : guess;
        }
        begins_[count] = text.size();
        counted_.resize(count);
        starts_ = begins_;
        firstCells_.assign(count, cells);
        placed_.assign(count, 0);
    }

    [[nodiscard]] std::size_t stretches() const noexcept { return counted_.size(); }

    // Counts the items of stretch k from its guessed start.
    void count(std::size_t k) noexcept { counted_[k] = walk(text_, begins_[k], begins_[k + 1], cells_, countOnly); }

    // Once every stretch is counted: where each stretch's items start and which cell the
    // first of them fills, with the stretches whose guess failed counted here again. False
    // when the items run out before the cells do.
    bool chain() noexcept
    {
        std::size_t found = 0;
        std::size_t at = begins_[0];
        for (std::size_t k = 0; k < stretches() && found < cells_; ++k) {
            if (at != begins_[k]) {
                starts_[k] = at;
                counted_[k] = walk(text_, at, begins_[k + 1], cells_ - found, countOnly);
            }
            firstCells_[k] = found;
            found += counted_[k].items;
            at = counted_[k].end;
        }
        return found >= cells_;
    }

    // Once chained, into a table whose cells are allocated over the text: fills the cells of
    // stretch k.
    void fill(std::size_t k, RecordTable& table) noexcept
    {
        if (firstCells_[k] < cells_) {
            const std::size_t limit = std::min(counted_[k].items, cells_ - firstCells_[k]);
            placed_[k] = walk(text_, starts_[k], begins_[k + 1], limit, FillCells{table, text_, firstCells_[k]}).chars;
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
    std::u16string_view text_;
    std::size_t cells_;
    std::vector<std::size_t> begins_; // where each stretch was guessed to start, and the end of the text
    std::vector<std::size_t> starts_; // where the items each stretch fills start
    std::vector<Walked> counted_;
    std::vector<std::size_t> firstCells_; // the first cell each stretch fills; `cells_` for none
    std::vector<std::size_t> placed_;     // characters of the texts each stretch placed
};

} // namespace

RecordTable loadCells(DecodedFile file, std::size_t start, int fields, int records)
{
    const std::size_t stretches = stretchesFor(file.size - start);
    return loadCells(std::move(file), start, fields, records, stretches);
}

RecordTable loadCells(DecodedFile file, std::size_t start, int fields, int records, std::size_t stretches)
{
    RecordTable table;
    const std::size_t cells = static_cast<std::size_t>(fields) * static_cast<std::size_t>(records);
    if (cells == 0) {
        table.allocate(fields, 1);
        return table;
    }
    const std::u16string_view text = file.view();
    Loading loading(text, start, cells, std::clamp<std::size_t>(stretches, 1, std::max<std::size_t>(text.size() - start, 1)));
    shareOut(loading.stretches(), [&](std::size_t k) noexcept { loading.count(k); });
    if (!loading.chain()) {
        throw Error(ErrorNumber::InputPastEndOfFile);
    }
    table.allocateOver(fields, records, std::move(file.text), file.size);
    shareOut(loading.stretches(), [&](std::size_t k) noexcept { loading.fill(k, table); });
    table.endPlacing(loading.placedText());
    return table;
}

RecordTable loadCells(std::string_view bytes, std::size_t start, int fields, int records, std::size_t stretches)
{
    return loadCells(decodeFile(bytes), start, fields, records, stretches);
}

} // namespace kardovia
