/*
 * Carries what the navigation bar and the entry dialog ask for to a control and its table. Moves,
 * jumps and deletions go through the control's own members, so their clamping and events apply,
 * while counts and cells are read straight from the table. An entry from openEntry() watches the
 * table until it is destroyed and writes only in commit(); finishAdd() or finishEdit() then raises
 * ChangePosition and renumbers the label.
 */
#include "control/KardoNavigator_p.h"

#include "control/JumpNumber_p.h"
#include "control/Kardo.h"
#include "ground/Text.h"
#include "store/RecordTable_p.h"
#include "store/TableObserver.h"

namespace kardovia {

namespace {

// An entry over a table. What holds while it is open: in edit mode, `record_` names the record
// the edit opened with, however many records before it came or went; `recordGone_` once that
// record was removed or the table replaced.
class TableEntry final : public PendingEntry, private TableObserver {
  public:
    TableEntry(RecordTable& table, Site& site, const Integer& mode, Integer& record)
        : table_(table), site_(site), mode_(mode), record_(record)
    {
        // Watching starts with the entry, so no change made while the dialog is open is missed.
        // The destructor has to end it, or the table would go on calling a destroyed observer.
        table_.addObserver(*this);
    }
    ~TableEntry() override { table_.removeObserver(*this); }
    TableEntry(const TableEntry&) = delete;
    TableEntry& operator=(const TableEntry&) = delete;

    bool commit(std::span<const std::u16string> texts) override
    {
        // An add needs one text per field: three texts typed before the table was replaced by one
        // of four fields are refused.
        if (mode_ == kAdd && texts.size() != static_cast<std::size_t>(table_.fields())) {
            (void)site_.messageBox(u"Число полей таблицы изменилось!\r\nЗапись не добавлена!",
                                   MessageStyle::Exclamation, kErrorTitle);
            return false;
        }
        if (mode_ == kEdit && recordGone_) {
            (void)site_.messageBox(u"Редактируемая запись удалена!\r\nЗапись не редактирована!",
                                   MessageStyle::Exclamation, kErrorTitle);
            return false;
        }
        // Record numbers are 16-bit, so a record after the 32767th could not be numbered.
        if (mode_ == kAdd && table_.records() == kIntegerMax) {
            (void)site_.messageBox(u"В таблице уже 32767 записей!\r\nЗапись не добавлена!", MessageStyle::Exclamation,
                                   kErrorTitle);
            return false;
        }
        // A mode that is neither value writes nothing, yet still counts as success.
        if (mode_ == kAdd) {
            table_.appendRecord(texts);
        } else if (mode_ == kEdit) {
            table_.overwriteRecord(record_, texts);
        }
        return true;
    }

  private:
    // Keeps the caller's record number on the same record. Only an edit needs this, and once the
    // record is gone its number is left alone.
    void tableChanged(const TableChange& change) override
    {
        if (mode_ != kEdit || recordGone_) {
            return;
        }
        // Both ends are included: records 2 to 4 make 3.
        const int count = change.last - change.first + 1;
        switch (change.kind) {
        case TableChange::Kind::RecordsInserted:
            // Inserting at the record's own number pushes it down too: with record 5, inserting 5
            // to 6 makes it 7.
            if (change.first <= record_) {
                record_ = static_cast<Integer>(record_ + count);
            }
            break;
        case TableChange::Kind::RecordsRemoved:
            // Removing 2 to 3 turns record 5 into 3; removing 4 to 6 takes the record itself; a
            // range that starts after it changes nothing.
            if (change.last < record_) {
                record_ = static_cast<Integer>(record_ - count);
            } else if (change.first <= record_) {
                recordGone_ = true;
            }
            break;
        case TableChange::Kind::CellsChanged: break;
        // After a reset the same number could name an unrelated record, so the edit is given up.
        case TableChange::Kind::Reset: recordGone_ = true; break;
        }
    }

    RecordTable& table_;
    Site& site_;
    // References to the dialog's own variables: the mode is read when needed, and shifts of the
    // record are written back to the dialog.
    const Integer& mode_;
    Integer& record_;
    bool recordGone_ = false;
};

} // namespace

Site& KardoNavigator::site() const noexcept
{
    return control_.site_;
}

// Attaching sends nothing: the view hears only later changes and has to fetch the present texts
// itself.
void KardoNavigator::setViewObserver(ViewObserver* observer) noexcept
{
    view = observer;
}

void KardoNavigator::moveFirst()
{
    control_.MoveFirst();
}

void KardoNavigator::movePrevious()
{
    control_.MovePrev();
}

void KardoNavigator::moveNext()
{
    control_.MoveNext();
}

void KardoNavigator::moveLast()
{
    control_.MoveLast();
}

// With an open table, "0" moves to record 1 and the box is rewritten as "1".
void KardoNavigator::jump()
{
    // MoveTo writes the clamped position back into its argument; a temporary takes it.
    Integer number = jumpNumber(jumpBoxText);
    control_.MoveTo(number);
}

std::u16string KardoNavigator::labelText() const
{
    return caption;
}

std::u16string KardoNavigator::jumpText() const
{
    return jumpBoxText;
}

// The control drops a text equal to the present one, so a view that echoes its text back starts no
// loop.
void KardoNavigator::setJumpText(std::u16string text)
{
    control_.setJumpText(std::move(text));
}

int KardoNavigator::position() const
{
    return state.CurrentPosition;
}

int KardoNavigator::recordCount() const
{
    return table_.records();
}

int KardoNavigator::fieldCount() const
{
    return table_.fields();
}

std::u16string KardoNavigator::cellText(int field, int record) const
{
    return std::u16string(table_.read(field, record));
}

std::u16string KardoNavigator::fieldLabel(int) const
{
    return {}; // a table's fields have no names of their own
}

// After NewDB() only adding is allowed; finishAdd() then opens the table for editing as well.
bool KardoNavigator::mayAdd() const
{
    return state.tableNew || state.tableOpen;
}

bool KardoNavigator::mayEdit() const
{
    return state.tableOpen;
}

bool KardoNavigator::checkEditTarget()
{
    // The cursor can be off the table: restored positions are not clamped, and another control may
    // have shortened the shared table.
    const Integer position = state.CurrentPosition;
    if (position >= 1 && position <= table_.records()) {
        return true;
    }
    (void)control_.site_.messageBox(u"Нет записи № " + decimal(position) + u"!\r\nЗапись не редактирована!",
                                    MessageStyle::Exclamation, kErrorTitle);
    return false;
}

std::unique_ptr<PendingEntry> KardoNavigator::openEntry(const Integer& mode, Integer& record)
{
    return std::make_unique<TableEntry>(table_, control_.site_, mode, record);
}

// Whichever button closed the dialog: the cursor goes to the last record, ChangePosition is
// raised, the label renumbered, and the table is open for this control.
void KardoNavigator::finishAdd()
{
    // Set before the event, so sinks read the new position. The flags change after it: during the
    // first add following NewDB(), a move made by a sink still does nothing.
    state.CurrentPosition = table_.records();
    control_.raiseChangePosition();
    control_.renumberLabel();
    state.tableOpen = true;
    state.tableNew = false;
}

// The cursor stays where it is, but sinks are raised all the same.
void KardoNavigator::finishEdit()
{
    control_.raiseChangePosition();
    control_.renumberLabel();
}

const NavigatorState& stateOf(const Kardo& control) noexcept
{
    return control.d->state;
}

void KardoNavigator::deleteCurrent()
{
    if (!state.tableOpen) {
        return;
    }
    // The table keeps at least one record, so there is nothing to ask about.
    if (table_.records() == 1) {
        (void)control_.site_.messageBox(u"Нельзя удалить единственную запись!", MessageStyle::Exclamation, kErrorTitle);
        return;
    }
    control_.DeleteEntries();
}

// The table is shared, so this is also true during a change made through another control.
bool KardoNavigator::announcingChange() const noexcept
{
    return table_.announcing();
}

} // namespace kardovia
