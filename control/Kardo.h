#pragma once

/// \file
/// kardovia::Kardo, the record-navigator control object, and its state.

#include <kardovia/CoreExport.h>
#include <kardovia/KardoInterface.h>
#include <kardovia/Ports.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kardovia {

class KardoNavigator;
class Navigator;
class RecordTable;

/// The per-control state; the table itself is shared by every control on the thread.
struct KARDOVIA_CORE_EXPORT NavigatorState {
    /// The record the cursor stands on, as KardoInterface::CurrentPosition() reads it.
    Integer CurrentPosition = 1;
    /// The table is open for this control: it may move, edit, delete and save. Set by OpenDB()
    /// and by the first record added after NewDB(), cleared by NewDB().
    bool DBOpen = false;
    /// NewDB() made an empty table that this control may add records to; cleared by OpenDB()
    /// and by the first record added.
    bool DBNew = false;
};

/// "Запись № ": a caption that starts with it keeps counting records.
inline constexpr std::u16string_view RecordPrefix = u"Запись № ";
/// The caption of a control newly placed on a form.
inline constexpr std::u16string_view DefaultCaption = u"Запись № 1";

/// The record-navigator control object: its cursor and flags over the thread's shared table,
/// its label and jump-box texts, and the ChangePosition event.
///
/// Every control on a thread shares that thread's one table: what one adds, another sees.
/// The control, its table and its handlers are used only on the thread that made them.
/// KardoInterface describes what each member does, raises and announces; the members below it
/// serve the hosts and the faces (the navigation bar and the entry dialog).
class KARDOVIA_CORE_EXPORT Kardo : public KardoInterface {
  public:
    /// A ChangePosition sink: called with no arguments, synchronously, inside the member that
    /// raised it.
    using ChangePositionHandler = std::function<void()>;
    /// What connectChangePosition() returns, to disconnect the sink with.
    using Cookie = unsigned;

    /// A control as newly placed on a form: position 1, caption "Запись № 1", jump box "1",
    /// no table open, over the calling thread's shared table. `site` must outlive the control.
    explicit Kardo(Site& site);
    /// The same over `table`, which must outlive the control: for the library's own use.
    Kardo(Site& site, RecordTable& table);
    ~Kardo() override;
    Kardo(const Kardo&) = delete;
    Kardo& operator=(const Kardo&) = delete;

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

    /// Connects a ChangePosition sink. Sinks are raised synchronously in connection order; a
    /// sink may connect or disconnect sinks while it runs, which counts from the next raise.
    /// An exception a sink throws ends the member that raised it and reaches its caller.
    Cookie connectChangePosition(ChangePositionHandler handler);
    /// Disconnects the sink connectChangePosition() returned `cookie` for; an unknown cookie
    /// does nothing.
    void disconnectChangePosition(Cookie cookie);

    /// Restores the two persisted properties as a form loads: assigned directly, unclamped,
    /// with no notification. The label shows `caption`; the ViewObserver hears it.
    void restoreProperties(Integer position, std::u16string caption);

    /// The cursor and the two flags.
    [[nodiscard]] const NavigatorState& state() const noexcept { return state_; }
    /// The site the control was made with.
    [[nodiscard]] Site& site() const noexcept { return site_; }
    /// What the library's navigation bar and entry dialog work through; its type is the
    /// library's own.
    [[nodiscard]] Navigator& navigator() noexcept;

    /// The jump box's text; the view writes what the user types, MoveTo writes the new position.
    [[nodiscard]] const std::u16string& jumpText() const noexcept { return jumpText_; }
    /// Sets the jump box's text; the ViewObserver hears it when it differs from the old one.
    void setJumpText(std::u16string text);
    /// The jump button: MoveTo() the record the jump box's text names. Digits give their
    /// decimal value and an empty text 0; another text (only a paste brings one) is read by its
    /// leading number, rounded half to even, with a value beyond 16 bits taken as the nearest
    /// end of the range. Without an open table it does nothing.
    void jump();
    /// The view that shows the label and the jump box; nullptr for none. It is not owned.
    void setViewObserver(ViewObserver* observer) noexcept { observer_ = observer; }

    /// The steps after the entry dialog that adds a record closed, whichever button closed
    /// it: the cursor goes to the last record, ChangePosition is raised, the label renumbered,
    /// and the table is open for this control.
    void finishAddDialog();
    /// The steps after the entry dialog that edits the current record closed, whichever button
    /// closed it: ChangePosition is raised and the label renumbered.
    void finishEditDialog();

  private:
    friend class KardoNavigator;

    void moveDirect(Integer position);
    void raiseChangePosition();
    void RefreshRecordLabel();
    void setLabelText(std::u16string text);

    Site& site_;
    RecordTable& table_;
    NavigatorState state_;
    std::u16string labelText_{DefaultCaption};
    std::u16string jumpText_{u"1"};
    ViewObserver* observer_ = nullptr;
    std::vector<std::pair<Cookie, ChangePositionHandler>> sinks_;
    Cookie nextCookie_ = 1;
    std::unique_ptr<KardoNavigator> navigator_;
};

} // namespace kardovia
