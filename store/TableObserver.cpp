#include "store/TableObserver.h"

#include "ground/Error.h"
#include "store/RecordTable_p.h"
#include "store/TableObservers_p.h"

#include <algorithm>

namespace kardovia {

void TableObserver::tableAboutToChange(const TableChange&) {}

void addTableObserver(TableObserver& observer)
{
    sharedTable().addObserver(observer);
}

void removeTableObserver(TableObserver& observer)
{
    sharedTable().removeObserver(observer);
}

namespace {
// Counts an announcement running; the gaps removed observers left close when the last ends.
class Announcing {
  public:
    Announcing(int& depth, std::vector<TableObserver*>& list) : depth_(depth), list_(list) { ++depth_; }
    ~Announcing()
    {
        if (--depth_ == 0) {
            std::erase(list_, nullptr);
        }
    }
    Announcing(const Announcing&) = delete;
    Announcing& operator=(const Announcing&) = delete;

  private:
    int& depth_;
    std::vector<TableObserver*>& list_;
};

template <class Call> void tell(TableObserver* observer, Call call) noexcept
{
    if (observer == nullptr) {
        return;
    }
    try {
        call(*observer);
    } catch (...) {
        // The change is made whatever an observer makes of it: its failure is its own, and
        // neither the change's maker nor the other observers hear of it.
    }
}
} // namespace

void TableObservers::add(TableObserver& observer)
{
    if (std::find(list_.begin(), list_.end(), &observer) == list_.end()) {
        list_.push_back(&observer);
    }
}

void TableObservers::remove(TableObserver& observer)
{
    const auto found = std::find(list_.begin(), list_.end(), &observer);
    if (found == list_.end()) {
        return;
    }
    if (depth_ > 0) {
        *found = nullptr;
    } else {
        list_.erase(found);
    }
}

void TableObservers::settle()
{
    if (hearingAboutTo_) {
        throw Error(ErrorNumber::InvalidProcedureCall);
    }
    const Announcing scope(depth_, list_);
    finishTelling(); // a reply waits until the change it replies to has reached everyone
}

void TableObservers::aboutToChange(const TableChange& change) noexcept
{
    const Announcing scope(depth_, list_);
    listeners_ = list_.size();
    hearingAboutTo_ = true;
    for (std::size_t i = 0; i < listeners_; ++i) {
        tell(list_[i], [&](TableObserver& observer) { observer.tableAboutToChange(change); });
    }
    hearingAboutTo_ = false;
}

void TableObservers::changed(const TableChange& change) noexcept
{
    const Announcing scope(depth_, list_);
    Telling telling{change, 0, std::min(listeners_, list_.size())};
    Telling* const outer = telling_; // told to everyone already, or it would not have let this change go
    telling_ = &telling;
    finishTelling();
    telling_ = outer;
}

void TableObservers::finishTelling() noexcept
{
    Telling* const telling = telling_;
    if (telling == nullptr) {
        return;
    }
    while (telling->next < telling->listeners) {
        TableObserver* const observer = list_[telling->next++];
        tell(observer, [&](TableObserver& heard) { heard.tableChanged(telling->change); });
    }
}

} // namespace kardovia
