#pragma once

#include <kardovia/CoreExport.h>

namespace kardovia {

// A completed change to the calling thread's shared table. Records and fields are numbered
// from 1; a range is first to last, both included. The table already shows the change when
// it is announced.
struct KARDOVIA_CORE_EXPORT TableChange {
    enum class Kind {
        RecordsInserted, // records first..last are new; those after them moved down
        RecordsRemoved,  // the records that stood at first..last are gone; those after moved up
        CellsChanged,    // fields firstField..lastField of records first..last were written
        Reset,           // a new shape or new contents throughout
    };

    Kind kind = Kind::Reset;
    int first = 0;
    int last = 0;
    int firstField = 0;
    int lastField = 0;

    bool operator==(const TableChange&) const = default;
};

// Hears every completed change to the shared table of the thread it was registered on,
// whichever control, dialog or model made it, in the order the changes were made. A failed
// operation changed nothing and is not announced. An observer may change the table in reply:
// that change is announced once the one being heard has reached every observer, so the table
// may already stand further on than the change heard (see announcedShape). What an observer
// throws is dropped: the change stands, and the others hear of it all the same.
class KARDOVIA_CORE_EXPORT TableObserver {
  public:
    virtual ~TableObserver() = default;
    virtual void tableChanged(const TableChange& change) = 0;
};

// Registering and unregistering are allowed from inside an announcement: an observer
// unregistered there hears nothing more, one registered there hears the changes made after
// it. Registering an observer that is registered already changes nothing.
KARDOVIA_CORE_EXPORT void addTableObserver(TableObserver& observer);
KARDOVIA_CORE_EXPORT void removeTableObserver(TableObserver& observer);

// Tells every observer of the calling thread; for the operations that change the table.
KARDOVIA_CORE_EXPORT void announceTableChange(const TableChange& change);

// The table's counts right after the change being announced, for an observer that keeps a
// shape of its own in step; read inside tableChanged.
struct KARDOVIA_CORE_EXPORT TableShape {
    int fields = 0;
    int records = 0;
};
[[nodiscard]] KARDOVIA_CORE_EXPORT TableShape announcedShape();

} // namespace kardovia
