// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "control/Navigator_p.h"
#include "ground/Integer.h"

#include <string>

namespace kardovia {

class Kardo;
class RecordTable;

// The per-control state; the table itself is shared by every control on the thread.
struct NavigatorState {
    // The record the cursor stands on, as KardoInterface::CurrentPosition() reads it.
    Integer CurrentPosition = 1;
    // The table is open for this control: it may move, edit, delete and save. Set by OpenDB()
    // and by the first record added after NewDB(), cleared by NewDB().
    bool tableOpen = false;
    // NewDB() made an empty table that this control may add records to; cleared by OpenDB()
    // and by the first record added.
    bool tableNew = false;
};

// The navigator a control is to its bar and its entry dialog: the control's moves and texts,
// and the rules of its table. It keeps what of the control only the faces see: the cursor,
// the flags, the label's and the jump box's texts and the view that shows them.
class KardoNavigator final : public Navigator {
  public:
    KardoNavigator(Kardo& control, RecordTable& table, std::u16string_view caption)
        : caption(caption), control_(control), table_(table)
    {
    }

    [[nodiscard]] Site& site() const noexcept override;
    void setViewObserver(ViewObserver* observer) noexcept override;

    void moveFirst() override;
    void movePrevious() override;
    void moveNext() override;
    void moveLast() override;
    void jump() override;

    [[nodiscard]] std::u16string labelText() const override;
    [[nodiscard]] std::u16string jumpText() const override;
    void setJumpText(std::u16string text) override;

    [[nodiscard]] int position() const override;
    [[nodiscard]] int recordCount() const override;
    [[nodiscard]] int fieldCount() const override;
    [[nodiscard]] std::u16string cellText(int field, int record) const override;
    [[nodiscard]] std::u16string fieldLabel(int field) const override;

    [[nodiscard]] bool mayAdd() const override;
    [[nodiscard]] bool mayEdit() const override;
    [[nodiscard]] bool checkEditTarget() override;
    [[nodiscard]] std::unique_ptr<PendingEntry> openEntry(const Integer& mode, Integer& record) override;
    void finishAdd() override;
    void finishEdit() override;
    void deleteCurrent() override;

    [[nodiscard]] bool announcingChange() const noexcept override;

    NavigatorState state;
    std::u16string caption; // the label's text
    std::u16string jumpBoxText{u"1"};
    ViewObserver* view = nullptr; // shows the label and the jump box; not owned

  private:
    Kardo& control_;
    RecordTable& table_;
};

// The cursor and the two flags of `control`.
[[nodiscard]] const NavigatorState& stateOf(const Kardo& control) noexcept;

} // namespace kardovia
