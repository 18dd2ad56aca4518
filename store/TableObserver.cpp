#include "store/TableObserver.h"

#include "store/RecordTable.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

namespace kardovia {

namespace {

// A change made and not yet told to every observer.
struct PendingChange {
    TableChange change;
    TableShape shape;      // the table's counts right after the change
    std::size_t listeners; // the observers registered when it was made: they, and only they, hear it
};

// The observers of one thread. While an announcement runs, an observer that goes only leaves
// a gap, so that indexes stay valid; the gaps close when the announcement ends. Changes made
// meanwhile, by the observers themselves, wait in turn behind the change being told.
struct Observers {
    std::vector<TableObserver*> list;
    std::deque<PendingChange> pending;
    TableShape announcedShape;
    bool announcing = false;
};

Observers& observers()
{
    thread_local Observers registered;
    return registered;
}

// Ends an announcement, whatever ends it.
class Announcing {
  public:
    explicit Announcing(Observers& registered) : registered_(registered) { registered_.announcing = true; }
    ~Announcing()
    {
        registered_.announcing = false;
        registered_.pending.clear();
        std::erase(registered_.list, nullptr);
    }
    Announcing(const Announcing&) = delete;
    Announcing& operator=(const Announcing&) = delete;

  private:
    Observers& registered_;
};

} // namespace

void addTableObserver(TableObserver& observer)
{
    Observers& registered = observers();
    if (std::find(registered.list.begin(), registered.list.end(), &observer) == registered.list.end()) {
        registered.list.push_back(&observer);
    }
}

void removeTableObserver(TableObserver& observer)
{
    Observers& registered = observers();
    const auto found = std::find(registered.list.begin(), registered.list.end(), &observer);
    if (found == registered.list.end()) {
        return;
    }
    if (registered.announcing) {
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
    const RecordTable& table = sharedTable();
    registered.pending.push_back({change, {table.nFields, table.nRecords}, registered.list.size()});
    if (registered.announcing) {
        return; // the announcement running tells it once the change before it has reached everyone
    }
    const Announcing scope(registered);
    while (!registered.pending.empty()) {
        const PendingChange next = registered.pending.front();
        registered.pending.pop_front();
        registered.announcedShape = next.shape;
        for (std::size_t i = 0; i < next.listeners; ++i) {
            if (TableObserver* observer = registered.list[i]) {
                try {
                    observer->tableChanged(next.change);
                } catch (...) {
                    // The change is made whatever an observer makes of it: its failure is its
                    // own, and neither the change's maker nor the other observers hear of it.
                }
            }
        }
    }
}

TableShape announcedShape()
{
    return observers().announcedShape;
}

} // namespace kardovia
