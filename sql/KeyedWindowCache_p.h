// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The windows of consecutive rows a KeyedTableModel keeps at hand: a bounded number of them
// holding a bounded number of bytes, the one used longest ago dropped first, placed anew as rows
// come into the table or leave it; and long cells cut short in them.

#include <QVariant>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kardovia {

// The characters of a text cell a window keeps, or the bytes of a binary one; past them the
// window holds the start of the cell, a text's with an ellipsis after it.
constexpr qsizetype kShownLength = 1000;

// What a cell holds in memory, roughly.
[[nodiscard]] qsizetype cellBytes(const QVariant& cell);

// Rows read: their cells, row by row, and those cut short, by their place, in order.
struct ReadCells {
    std::vector<QVariant> cells;
    std::vector<std::size_t> cut;

    // Cuts short the long cells of the row of `width` that begins at `begin`, but for the
    // columns `whole` holds (none past its end): as it is read, so that no more than one long
    // row is held whole.
    void cutRow(std::size_t begin, int width, const std::vector<bool>& whole);
    // The rows the other way round, each row's cells in their order.
    void reverseRows(int width);
};

// A window: the cells of the consecutive rows first .. first + rows - 1, row by row.
struct Window {
    int first = 0;
    int rows = 0;
    std::vector<QVariant> cells;
    quint64 used = 0;
    // The cells cut short, by their place in `cells`, in order.
    std::vector<std::size_t> cut;
    // What the cells hold, as cellBytes() counts it.
    qsizetype bytes = 0;

    // Whether the cell at `index` of `cells` was cut short.
    [[nodiscard]] bool isCut(std::size_t index) const
    {
        return !cut.empty() && std::binary_search(cut.begin(), cut.end(), index);
    }
    // The cells of the window's row `row` of `width` anew from `row`'s: long ones cut, but for
    // the columns `whole` holds.
    void setRow(int row, const QVariant* values, int width, const std::vector<bool>& whole);

    [[nodiscard]] bool holds(int row) const { return row >= first && row < first + rows; }
    // The cells of the table's row `row`, which the window holds, of `width` columns.
    [[nodiscard]] const QVariant* cellsOf(int row, int width) const
    {
        return cells.data() + static_cast<std::size_t>(row - first) * width;
    }
};

// The windows kept, placed by the table's rows.
class WindowCache {
  public:
    // The number of windows kept, at least one.
    void setLimit(int windows) { limit_ = windows; }
    [[nodiscard]] int limit() const { return limit_; }
    // The bytes the windows hold at most, but for the window read last, which is kept whatever
    // it holds.
    void setByteLimit(qsizetype bytes) { byteLimit_ = bytes; }
    // What the windows hold, as cellBytes() counts it.
    [[nodiscard]] qsizetype bytes() const;
    static constexpr qsizetype kByteLimit = qsizetype(32) * 1024 * 1024;

    [[nodiscard]] const std::vector<Window>& windows() const { return windows_; }

    // The window that holds the table's row `row`, or null; used now.
    Window* holding(int row)
    {
        if (lastHit_ < windows_.size()) {
            Window& hit = windows_[lastHit_];
            if (hit.holds(row)) {
                hit.used = ++clock_;
                return &hit;
            }
        }
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            if (windows_[i].holds(row)) {
                lastHit_ = i;
                windows_[i].used = ++clock_;
                return &windows_[i];
            }
        }
        return nullptr;
    }

    // The window that holds the table's row `row`, or null; not counted as a use.
    Window* find(int row)
    {
        const auto found =
            std::find_if(windows_.begin(), windows_.end(), [row](const Window& w) { return w.holds(row); });
        return found == windows_.end() ? nullptr : &*found;
    }

    // Keeps the window of the consecutive rows `first` .. of `read`, `rows` rows of them, used
    // now, dropping the windows used longest ago past the limits.
    Window& add(int first, int rows, ReadCells read);
    void clear() { windows_.clear(); }

    // Drops the windows that hold any row from `row` on.
    void dropFrom(int row);
    // The windows after rows first .. last left the table.
    void removeRows(int first, int last);
    // The windows after `count` rows came into the table at `first`.
    void insertRows(int first, int count);
    // The windows after a row moved from `from` to `to`: those over the rows between dropped.
    void moveRow(int from, int to);

  private:
    std::vector<Window> windows_;
    int limit_ = 8;
    qsizetype byteLimit_ = kByteLimit;
    quint64 clock_ = 0;
    std::size_t lastHit_ = 0;
};

} // namespace kardovia
