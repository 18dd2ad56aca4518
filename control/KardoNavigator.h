/*
 * Declares the navigator through which a bar and an entry dialog work on one control and its
 * table. It keeps no data of its own, only references to the two. A dialog asks mayAdd() or
 * mayEdit() first, for an edit also checkEditTarget(), then opens an entry and ends with
 * finishAdd() or finishEdit().
 */
#pragma once

#include "control/Navigator.h"

namespace kardovia {

// Forward declarations are enough here, since the class holds only references to them.
class Kardo;
class RecordTable;

// The navigator a control is to its bar and its entry dialog: the control's moves and texts,
// and the rules of its table.
class KardoNavigator final : public Navigator {
  public:
    KardoNavigator(Kardo& control, RecordTable& table) noexcept : control_(control), table_(table) {}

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

  private:
    // Neither is owned, and both must outlive the navigator.
    Kardo& control_;
    RecordTable& table_;
};

} // namespace kardovia
