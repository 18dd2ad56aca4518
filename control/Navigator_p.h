// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Integer.h"

#include <memory>
#include <span>
#include <string>

namespace kardovia {

class Site;
class TypedEntry;
class ViewObserver;

// An entry being typed in the entry dialog, over the data it will be written to. While it is
// open it keeps the record an edit writes to on the record the edit opened with, as records
// before it come and go, and knows when that record is gone.
class PendingEntry {
  public:
    // The dialog object's mode variable: ОК adds a record, or writes over the followed one;
    // any other value writes nothing.
    static constexpr Integer kAdd = -1;
    static constexpr Integer kEdit = 0;

    virtual ~PendingEntry() = default;
    // ОК: writes `texts`, one per row of the dialog, as the mode says. When a rule refuses
    // (the number of fields changed, the edited record is gone, the table is full) the user is
    // told why through the site, nothing is written, and it returns false.
    [[nodiscard]] virtual bool commit(std::span<const std::u16string> texts) = 0;
};

// What the navigation bar and the entry dialog ask of the data behind them: the moves, the
// texts of the label and the jump box, the counts, the cells and field labels the dialog
// shows, and the rules of adding, editing and deleting. Positions and counts are plain ints,
// record 1 the first, so that any table-like data can stand behind the bar.
class Navigator {
  public:
    virtual ~Navigator() = default;

    // Where messages, beeps and property notifications go.
    [[nodiscard]] virtual Site& site() const noexcept = 0;
    // The view that shows the label and the jump box; nullptr for none. It is not owned.
    virtual void setViewObserver(ViewObserver* observer) noexcept = 0;

    // The bar's five moves; each does nothing without open data.
    virtual void moveFirst() = 0;
    virtual void movePrevious() = 0;
    virtual void moveNext() = 0;
    virtual void moveLast() = 0;
    // The jump button: moves to the record the jump box's text names. Digits give their
    // decimal value and an empty text 0; another text (only a paste brings one) is read by its
    // leading number, rounded half to even, with a value beyond 16 bits taken as the nearest
    // end of the range.
    virtual void jump() = 0;

    [[nodiscard]] virtual std::u16string labelText() const = 0;
    [[nodiscard]] virtual std::u16string jumpText() const = 0;
    // What the user typed into the jump box.
    virtual void setJumpText(std::u16string text) = 0;

    [[nodiscard]] virtual int position() const = 0;
    [[nodiscard]] virtual int recordCount() const = 0;
    [[nodiscard]] virtual int fieldCount() const = 0;
    // The text of a cell; the record must be one the data counts.
    [[nodiscard]] virtual std::u16string cellText(int field, int record) const = 0;
    // The label of a field in the entry dialog; empty for the dialog's own "Поле N".
    [[nodiscard]] virtual std::u16string fieldLabel(int field) const = 0;

    // Whether the add or the edit button may open the dialog at all (a refusal is silent).
    [[nodiscard]] virtual bool mayAdd() const = 0;
    [[nodiscard]] virtual bool mayEdit() const = 0;
    // Whether a record may be added now, once mayAdd() let the button through; when not, the
    // user is told and it returns false. A table's control always may.
    [[nodiscard]] virtual bool checkAddTarget() { return true; }
    // Whether the current position names a record to edit; when not, the user is told and it
    // returns false.
    [[nodiscard]] virtual bool checkEditTarget() = 0;

    // Whether the entry dialog lets field `field` (1 the first) be typed into: a field that
    // may not is shown disabled, with the value it has. Every field of a table may.
    [[nodiscard]] virtual bool fieldEditable(int /*field*/) const { return true; }
    // Whether the entry dialog opens with the focus in its first field that may be typed into;
    // a table's control opens it with the focus on ОК.
    [[nodiscard]] virtual bool focusesFirstField() const { return false; }
    // Whether the entry dialog stays open, with everything typed in it, when ОК could not store
    // the record; a table's control closes it.
    [[nodiscard]] virtual bool keepsEntryOnRefusal() const { return false; }
    // Whether Enter in the jump box jumps, as the jump button does; for a table's control the
    // box refuses Enter as it refuses every character that is not a digit.
    [[nodiscard]] virtual bool jumpsOnEnter() const { return false; }
    // An entry for the dialog whose variables `mode` and `record` are: read when ОК is
    // clicked, and while the mode is an edit, `record` is kept on the record it names as
    // records before it come and go. Both must outlive the entry.
    [[nodiscard]] virtual std::unique_ptr<PendingEntry> openEntry(const Integer& mode, Integer& record) = 0;
    // The steps after the dialog closed, whichever button closed it.
    virtual void finishAdd() = 0;
    virtual void finishEdit() = 0;

    // The entry dialog made for typed data (a navigator over a model, when its host asks):
    // an editor per field by its type in place of a text box per field. Null for the text
    // boxes, as a table's control always has them.
    [[nodiscard]] virtual TypedEntry* typedEntry() { return nullptr; }

    // The delete button: refused without open data, refused with a message for the only
    // record, and otherwise the delete with its question.
    virtual void deleteCurrent() = 0;

    // Whether the data is announcing a change right now: what a view does meanwhile is the
    // change's doing, not the user's.
    [[nodiscard]] virtual bool announcingChange() const noexcept = 0;
};

} // namespace kardovia
