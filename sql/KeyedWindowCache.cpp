#include "sql/KeyedWindowCache_p.h"

#include <algorithm>

namespace kardovia {

Window& WindowCache::add(int first, int rows, std::vector<QVariant> cells)
{
    windows_.push_back({first, rows, std::move(cells), ++clock_});
    while (static_cast<int>(windows_.size()) > std::max(limit_, 1)) {
        const auto oldest = std::min_element(windows_.begin(), windows_.end() - 1,
                                             [](const Window& a, const Window& b) { return a.used < b.used; });
        windows_.erase(oldest);
    }
    lastHit_ = windows_.size() - 1;
    return windows_.back();
}

void WindowCache::removeRows(int first, int last)
{
    const int removed = last - first + 1;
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
    std::erase_if(windows_, [&](const Window& w) {
        return w.first <= std::max(from, to) && w.first + w.rows > std::min(from, to);
    });
    lastHit_ = 0;
}

} // namespace kardovia
