#pragma once

/// \file
/// How code without Qt hears the changes of the thread's shared table: kardovia::TableObserver
/// and kardovia::TableChange.

#include <kardovia/CoreExport.h>

namespace kardovia {

/// A change to the calling thread's shared table. Records and fields are numbered from 1; a
/// range is first to last, both included. Each change is announced twice: before it is made,
/// numbered as it will stand (TableObserver::tableAboutToChange()), and once it is made
/// (TableObserver::tableChanged()).
struct KARDOVIA_CORE_EXPORT TableChange {
    /// What kind of change it was.
    enum class Kind {
        RecordsInserted, ///< records first..last are new; those after them moved down
        RecordsRemoved,  ///< the records that stood at first..last are gone; those after moved up
        CellsChanged,    ///< fields firstField..lastField of records first..last were written
        Reset,           ///< a new shape or new contents throughout
    };

    /// What kind of change it was.
    Kind kind = Kind::Reset;
    /// The first record of the range; 0 for Kind::Reset.
    int first = 0;
    /// The last record of the range; 0 for Kind::Reset.
    int last = 0;
    /// The first field written, for Kind::CellsChanged; 0 otherwise.
    int firstField = 0;
    /// The last field written, for Kind::CellsChanged; 0 otherwise.
    int lastField = 0;

    /// Equal when every member is.
    bool operator==(const TableChange&) const = default;
};

/// Hears every change to the shared table of the thread it was registered on, whichever
/// control, dialog or model made it, in the order the changes were made: first that it is
/// about to be made, then that it was made. A failed operation changed nothing and is
/// announced neither way.
///
/// An observer may change the table in reply to tableChanged(): the change being heard first
/// reaches every observer, so each of them finds the table as that change left it, and the
/// reply is announced after it. A change tried in reply to tableAboutToChange() fails with
/// the invalid-procedure-call error (5) and changes nothing.
///
/// TableChange::Kind::Reset comes from Kardo::NewDB() and Kardo::OpenDB(),
/// TableChange::Kind::RecordsInserted from Kardo::AddEntries() and the entry dialog's add,
/// TableChange::Kind::CellsChanged from Kardo::EditEntries(), the entry dialog's edit and
/// RecordTableModel::setData(), and TableChange::Kind::RecordsRemoved from
/// Kardo::DeleteEntries().
class KARDOVIA_CORE_EXPORT TableObserver {
  public:
    virtual ~TableObserver() = default;
    /// One completed change, announced synchronously inside the operation that made it (or,
    /// for a change made in reply to another, once that one has reached every observer).
    /// What it throws is dropped: the change stands, its maker reports success, and the
    /// observers after it are told all the same.
    virtual void tableChanged(const TableChange& change) = 0;
    /// A change about to be made: the table still stands as before it, and the change will be
    /// made whatever the observer does, so it must not change the table itself. What it throws
    /// is dropped. Does nothing unless overridden.
    virtual void tableAboutToChange(const TableChange& change);
};

/// Registers `observer` on the calling thread; it must stay alive until it is removed.
/// Registering an observer that is registered already changes nothing. Registering and
/// unregistering are allowed from inside an announcement: an observer unregistered there hears
/// nothing more, one registered there hears the changes made after it.
KARDOVIA_CORE_EXPORT void addTableObserver(TableObserver& observer);
/// Unregisters `observer` from the calling thread; one not registered is left alone.
KARDOVIA_CORE_EXPORT void removeTableObserver(TableObserver& observer);

} // namespace kardovia
