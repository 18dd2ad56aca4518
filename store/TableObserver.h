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
// whichever control, dialog or model made it. A failed operation changed nothing and is not
// announced.
class KARDOVIA_CORE_EXPORT TableObserver {
  public:
    virtual ~TableObserver() = default;
    virtual void tableChanged(const TableChange& change) = 0;
};

// Registering and unregistering are allowed from inside an announcement: an observer
// unregistered there hears nothing more, one registered there hears from the next change on.
KARDOVIA_CORE_EXPORT void addTableObserver(TableObserver& observer);
KARDOVIA_CORE_EXPORT void removeTableObserver(TableObserver& observer);

// Tells every observer of the calling thread; for the operations that change the table.
KARDOVIA_CORE_EXPORT void announceTableChange(const TableChange& change);

} // namespace kardovia
