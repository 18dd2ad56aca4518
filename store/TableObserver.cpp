#include "store/TableObserver.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kardovia {

namespace {

// The observers of one thread. While an announcement runs, an observer that goes only leaves
// a gap, so that the walk over the list stays valid; the gaps close when the last
// announcement ends.
struct Observers {
    std::vector<TableObserver*> list;
    int announcing = 0;
};

Observers& observers()
{
    thread_local Observers registered;
    return registered;
}

// Ends an announcement even when an observer throws.
class Announcing {
  public:
    explicit Announcing(Observers& registered) : registered_(registered) { ++registered_.announcing; }
    ~Announcing()
    {
        if (--registered_.announcing == 0) {
            std::erase(registered_.list, nullptr);
        }
    }
    Announcing(const Announcing&) = delete;
    Announcing& operator=(const Announcing&) = delete;

  private:
    Observers& registered_;
};

} // namespace

void addTableObserver(TableObserver& observer)
{
    observers().list.push_back(&observer);
}

void removeTableObserver(TableObserver& observer)
{
    Observers& registered = observers();
    const auto found = std::find(registered.list.begin(), registered.list.end(), &observer);
    if (found == registered.list.end()) {
        return;
    }
    if (registered.announcing > 0) {
        *found = nullptr;
    } else {
        registered.list.erase(found);
    }
}

void announceTableChange(const TableChange& change)
{
    Observers& registered = observers();
    if (registered.list.empty()) {
        return;
    }
    const Announcing scope(registered);
    // Observers registered during the walk start with the next change.
    const std::size_t count = registered.list.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (TableObserver* observer = registered.list[i]) {
            observer->tableChanged(change);
        }
    }
}

} // namespace kardovia
