// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The windows of consecutive rows a KeyedTableModel keeps at hand: a bounded number of them,
// the one used longest ago dropped first, placed anew as rows come into the table or leave it.

#include <QVariant>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kardovia {

// A window: the cells of the consecutive rows first .. first + rows - 1, row by row.
struct Window {
    int first = 0;
    int rows = 0;
    std::vector<QVariant> cells;
    quint64 used = 0;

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

    // Keeps the window of the consecutive rows `first` .. of `cells`, `rows` rows of them, used
    // now, dropping the windows used longest ago past the limit.
    Window& add(int first, int rows, std::vector<QVariant> cells);
    void clear() { windows_.clear(); }

    // The windows after rows first .. last left the table.
    void removeRows(int first, int last);
    // The windows after `count` rows came into the table at `first`.
    void insertRows(int first, int count);
    // The windows after a row moved from `from` to `to`: those over the rows between dropped.
    void moveRow(int from, int to);

  private:
    std::vector<Window> windows_;
    int limit_ = 8;
    quint64 clock_ = 0;
    std::size_t lastHit_ = 0;
};

} // namespace kardovia
