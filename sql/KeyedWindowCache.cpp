/*
 * Keeps blocks of table rows within limits of count and bytes, and keeps their row numbers right
 * as the table changes. Cells lie flat, row after row; long ones are shortened and their indexes
 * noted in a sorted list, which isCut() searches by halves. add() takes over such a read and
 * evicts by the use clock that holding() also advances. Removing or inserting rows renumbers the
 * windows beyond and drops those it breaks.
 */
#include "sql/KeyedWindowCache_p.h"

#include <algorithm>

namespace kardovia {

namespace {

// The cell cut short when it is longer than a view shows; whether it was.
bool cutShort(QVariant& cell)
{
    if (cell.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(cell.constData());
        if (text.size() > kShownLength) {
            // The result is one character longer than kShownLength, so cutting it again would give
            // the same text and report a cut once more.
            cell = QVariant(text.first(kShownLength) + QChar(0x2026));
            return true;
        }
    } else if (cell.typeId() == QMetaType::QByteArray) {
        const QByteArray& bytes = *static_cast<const QByteArray*>(cell.constData());
        if (bytes.size() > kShownLength) {
            cell = QVariant(bytes.first(kShownLength));
            return true;
        }
    }
    return false;
}

// The cells of `cells` from `begin` to `end`, rows of `width`, cut short but for the columns
// `whole` holds, and where they stand into `cut`.
void cutLongCells(std::vector<QVariant>& cells, std::size_t begin, std::size_t end, int width,
                  const std::vector<bool>& whole, std::vector<std::size_t>& cut)
{
    for (std::size_t index = begin; index < end; ++index) {
        const auto column = static_cast<std::size_t>(index % static_cast<std::size_t>(width));
        // A column past the end of `whole` is left as it is, so an empty `whole` cuts nothing.
        if (column < whole.size() && !whole[column] && cutShort(cells[index])) {
            cut.push_back(index);
        }
    }
}

qsizetype bytesOf(const std::vector<QVariant>& cells, std::size_t begin, std::size_t end)
{
    qsizetype bytes = 0;
    for (std::size_t index = begin; index < end; ++index) {
        bytes += cellBytes(cells[index]);
    }
    return bytes;
}

} // namespace

qsizetype cellBytes(const QVariant& cell)
{
    qsizetype bytes = sizeof(QVariant);
    if (cell.typeId() == QMetaType::QString) {
        bytes += static_cast<const QString*>(cell.constData())->size() * qsizetype(sizeof(QChar));
    } else if (cell.typeId() == QMetaType::QByteArray) {
        bytes += static_cast<const QByteArray*>(cell.constData())->size();
    }
    return bytes;
}

void ReadCells::cutRow(std::size_t begin, int width, const std::vector<bool>& whole)
{
    cutLongCells(cells, begin, begin + static_cast<std::size_t>(width), width, whole, cut);
}

void ReadCells::reverseRows(int width)
{
    const auto size = static_cast<std::size_t>(width);
    const std::size_t rows = cells.size() / size;
    for (std::size_t low = 0, high = rows; low + 1 < high; ++low, --high) {
        std::swap_ranges(cells.begin() + static_cast<std::ptrdiff_t>(low * size),
                         cells.begin() + static_cast<std::ptrdiff_t>((low + 1) * size),
                         cells.begin() + static_cast<std::ptrdiff_t>((high - 1) * size));
    }
    for (std::size_t& index : cut) {
        // The row is mirrored and the column kept: with 3 rows of 4, index 1 becomes (3 - 1 - 0) *
        // 4 + 1 = 9. Places in one row still ascend but the rows now descend, hence the sort.
        index = (rows - 1 - index / size) * size + index % size;
    }
    std::sort(cut.begin(), cut.end());
}

void Window::setRow(int row, const QVariant* values, int width, const std::vector<bool>& whole)
{
    const std::size_t begin = static_cast<std::size_t>(row - first) * width;
    const std::size_t end = begin + width;
    for (std::size_t index = begin; index < end; ++index) {
        // The old cell is discounted before it is overwritten; the new ones are counted only after
        // cutting, so `bytes` matches what is kept.
        bytes -= cellBytes(cells[index]);
        cells[index] = values[index - begin];
    }
    std::vector<std::size_t> rowCut;
    cutLongCells(cells, begin, end, width, whole, rowCut);
    bytes += bytesOf(cells, begin, end);
    // The row's old places are replaced where they stood, which keeps `cut` in order without a
    // sort.
    const auto from = std::lower_bound(cut.begin(), cut.end(), begin);
    const auto to = std::lower_bound(from, cut.end(), end);
    cut.insert(cut.erase(from, to), rowCut.begin(), rowCut.end());
}

qsizetype WindowCache::bytes() const
{
    qsizetype bytes = 0;
    for (const Window& window : windows_) {
        bytes += window.bytes;
    }
    return bytes;
}

Window& WindowCache::add(int first, int rows, ReadCells read)
{
    Window window{first, rows, std::move(read.cells), ++clock_, std::move(read.cut), 0};
    window.bytes = bytesOf(window.cells, 0, window.cells.size());
    windows_.push_back(std::move(window));
    qsizetype held = bytes();
    while (static_cast<int>(windows_.size()) > std::max(limit_, 1) || (windows_.size() > 1 && held > byteLimit_)) {
        // The window just added is left out of the search; the loop runs only with two or more
        // windows, so the range is never empty.
        const auto oldest = std::min_element(windows_.begin(), windows_.end() - 1,
                                             [](const Window& a, const Window& b) { return a.used < b.used; });
        held -= oldest->bytes;
        windows_.erase(oldest);
    }
    lastHit_ = windows_.size() - 1;
    return windows_.back();
}

void WindowCache::dropFrom(int row)
{
    std::erase_if(windows_, [row](const Window& w) { return w.first + w.rows > row; });
    lastHit_ = 0;
}

void WindowCache::removeRows(int first, int last)
{
    const int removed = last - first + 1;
    // What remains lies wholly before or after the removed rows: with 10 to 14 gone, a window
    // starting at 20 moves to 15.
    std::erase_if(windows_, [&](const Window& w) { return w.first <= last && w.first + w.rows > first; });
    for (Window& window : windows_) {
        if (window.first > last) {
            window.first -= removed;
        }
    }
    lastHit_ = 0;
}

void WindowCache::insertRows(int first, int count)
{
    // Only a window with rows on both sides of `first` goes; one starting at `first` moves whole.
    std::erase_if(windows_, [&](const Window& w) { return w.first < first && w.first + w.rows > first; });
    for (Window& window : windows_) {
        if (window.first >= first) {
            window.first += count;
        }
    }
    lastHit_ = 0;
}

void WindowCache::moveRow(int from, int to)
{
    // Rows outside the span between `from` and `to` keep their numbers, so no window is
    // renumbered.
    std::erase_if(windows_, [&](const Window& w) {
        return w.first <= std::max(from, to) && w.first + w.rows > std::min(from, to);
    });
    lastHit_ = 0;
}

} // namespace kardovia
