// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Integer.h"

#include <kardovia/WidgetsExport.h>

#include <memory>

namespace kardovia {

class EntryDialogWindow;
class Navigator;

// The thread's record entry dialog object (frmAdd). Every control on the thread opens this
// one object; its two public variables outlive the window, which exists only while an
// opening is in progress.
class EntryDialog {
  public:
    EntryDialog();
    ~EntryDialog();
    EntryDialog(const EntryDialog&) = delete;
    EntryDialog& operator=(const EntryDialog&) = delete;

    // True (-1): ОК appends a new record. False (0): ОК overwrites record record.
    Integer mode = 0;
    // The record ОК overwrites in edit mode; only the edit opening writes it.
    Integer record = 0;

    // The window of this opening over `navigator`'s data, created from the designed layout at
    // its first access.
    [[nodiscard]] EntryDialogWindow& window(Navigator& navigator);
    // The open window, or null between openings.
    [[nodiscard]] EntryDialogWindow* openWindow() const noexcept { return window_.get(); }
    // Shows the window modally with no owner and destroys it once it has closed; returns how it
    // closed (EntryDialogWindow::Refused when ОК could not store the record).
    int showModal();
    // Destroys the window with every row added to it.
    void closeWindow() noexcept;

  private:
    std::unique_ptr<EntryDialogWindow> window_;
};

// The dialog object of the calling thread, created by the first call on it: one per thread in
// the process, whichever library opens it. Exported so that a program can check that its
// libraries share it.
[[nodiscard]] KARDOVIA_WIDGETS_EXPORT EntryDialog& entryDialog();

// The window's outer height in twips for a table of `fields` fields: the bottom of the last
// label plus 480, that is 855 + 345 x (fields - 1).
[[nodiscard]] constexpr int entryWindowOuterHeight(int fields) noexcept
{
    return 855 + 345 * ((fields < 1 ? 1 : fields) - 1);
}

// Adds rows 2 to the number of fields below the designed first row, each 30 twips below the one
// above and labelled "Поле 2", "Поле 3", ...; when editing, the added boxes show the fields of
// the navigator's current record. Then sets the window's outer height. Rows of a window taller
// than the screen are made as the window needs them (see EntryDialogWindow).
void buildFieldRows(EntryDialogWindow& window, const Navigator& navigator, bool editing);

// The add button: appends one record typed in the dialog. Refused silently unless the control's
// table is new or open; afterwards the cursor stands on the last record, whichever button
// closed the dialog.
void openForAdd(Navigator& navigator);
// The edit button: overwrites the current record with what is typed. Refused silently unless
// the control's table is open; a position that names no record is reported instead of opening
// the dialog.
// Either is refused with a beep while the thread's dialog is open already.
void openForEdit(Navigator& navigator);

} // namespace kardovia
