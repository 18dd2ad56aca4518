#pragma once

#include <kardovia/CoreExport.h>
#include <kardovia/KardoInterface.h>
#include <kardovia/Ports.h>

#include <functional>
#include <string>
#include <vector>

namespace kardovia {

// The per-control state; the table itself is shared by every control on the thread.
struct KARDOVIA_CORE_EXPORT NavigatorState {
    Integer CurrentPosition = 1;
    bool DBOpen = false;
    bool DBNew = false;
};

// "Запись № ": a caption that starts with it keeps counting records.
inline constexpr std::u16string_view RecordPrefix = u"Запись № ";
inline constexpr std::u16string_view DefaultCaption = u"Запись № 1";

// The record-navigator control object: its cursor and flags over the thread's shared table,
// its label and jump-box texts, and the ChangePosition event.
class KARDOVIA_CORE_EXPORT Kardo : public KardoInterface {
  public:
    using ChangePositionHandler = std::function<void()>;
    using Cookie = unsigned;

    // A control as newly placed on a form: position 1, caption "Запись № 1".
    explicit Kardo(Site& site);

    using KardoInterface::AddEntries;
    using KardoInterface::EditEntries;

    [[nodiscard]] Integer CurrentPosition() const override;
    void setCurrentPosition(Integer New_CurrentPosition) override;
    [[nodiscard]] Integer Count() const override;
    [[nodiscard]] Integer CountFields() const override;
    [[nodiscard]] Variant Fields(Integer Index) const override;
    [[nodiscard]] std::u16string Caption() const override;
    void setCaption(const std::u16string& New_Caption) override;
    void NewDB(const Integer& nField) override;
    void OpenDB(const std::u16string& Path) override;
    void SaveDB(const std::u16string& Path, const bool& Msg) override;
    void AddEntries(std::span<const Variant> aFields) override;
    void EditEntries(std::span<const Variant> aFields) override;
    void DeleteEntries() override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrev() override;
    void MoveTo(Integer& Numer) override;
    void OperationWithFlexGrid(GridTarget* Dest) override;

    // ChangePosition sinks, raised synchronously in connection order.
    Cookie connectChangePosition(ChangePositionHandler handler);
    void disconnectChangePosition(Cookie cookie);

    // Restores the two persisted properties as a form loads: assigned directly, unclamped,
    // with no notification.
    void restoreProperties(Integer position, std::u16string caption);

    [[nodiscard]] const NavigatorState& state() const noexcept { return state_; }
    [[nodiscard]] Site& site() const noexcept { return site_; }

    // The jump box's text; the view writes what the user types, MoveTo writes the new position.
    [[nodiscard]] const std::u16string& jumpText() const noexcept { return jumpText_; }
    void setJumpText(std::u16string text);
    // The jump button: moves to the record the jump box's text names (see jumpNumber).
    void jump();
    void setViewObserver(ViewObserver* observer) noexcept { observer_ = observer; }

    // The steps after the entry dialog closed, whichever button closed it.
    void finishAddDialog();
    void finishEditDialog();

  private:
    void moveDirect(Integer position);
    void raiseChangePosition();
    void RefreshRecordLabel();
    void setLabelText(std::u16string text);

    Site& site_;
    NavigatorState state_;
    std::u16string labelText_{DefaultCaption};
    std::u16string jumpText_{u"1"};
    ViewObserver* observer_ = nullptr;
    std::vector<std::pair<Cookie, ChangePositionHandler>> sinks_;
    Cookie nextCookie_ = 1;
};

} // namespace kardovia
