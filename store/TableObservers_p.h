// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "store/TableObserver.h"

#include <cstddef>
#include <vector>

namespace kardovia {

// The observers of one table and the announcing of its changes, in about-to/done brackets.
//
// What holds: every observer hears a change's about-to before the table changes and its done
// after, and hears no other change in between; a change made in reply to a done is made only
// once that done has reached every observer; an observer removed while an announcement runs
// hears nothing more, and the list keeps a gap for it until the announcement ends, so that the
// places of the others stay valid.
class TableObservers {
  public:
    TableObservers() = default;
    // Observers belong to a table object, not to its contents: a copy starts without any.
    TableObservers(const TableObservers&) noexcept {}
    TableObservers& operator=(const TableObservers&) noexcept { return *this; }
    ~TableObservers() = default;

    void add(TableObserver& observer);
    void remove(TableObserver& observer);

    [[nodiscard]] bool empty() const noexcept { return list_.empty(); }
    // Whether a change is being announced right now.
    [[nodiscard]] bool announcing() const noexcept { return depth_ > 0; }

    // Before a change is even checked: fails with error 5 while an about-to is heard, and
    // otherwise first tells the done in flight to the observers that have not heard it yet.
    void settle();
    // Before the change, once nothing can stop it.
    void aboutToChange(const TableChange& change) noexcept;
    // After the change, to the observers that heard its about-to.
    void changed(const TableChange& change) noexcept;

  private:
    // A done being told: observers list_[next..listeners) have not heard it yet.
    struct Telling {
        TableChange change;
        std::size_t next = 0;
        std::size_t listeners = 0;
    };

    // Tells the done in flight to the observers that have not heard it yet.
    void finishTelling() noexcept;

    std::vector<TableObserver*> list_;
    Telling* telling_ = nullptr;
    std::size_t listeners_ = 0; // the observers that heard the last about-to
    int depth_ = 0;             // announcements running, one inside another
    bool hearingAboutTo_ = false;
};

} // namespace kardovia
