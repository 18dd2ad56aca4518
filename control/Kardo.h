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
struct NavigatorState;
class RecordTable;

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
    void setCurrentPosition(Integer position) override;
    [[nodiscard]] Integer Count() const override;
    [[nodiscard]] Integer CountFields() const override;
    [[nodiscard]] Variant Fields(Integer field) const override;
    [[nodiscard]] std::u16string Caption() const override;
    void setCaption(const std::u16string& caption) override;
    void NewDB(const Integer& fieldCount) override;
    void OpenDB(const std::u16string& path) override;
    void SaveDB(const std::u16string& path, const bool& showMessage) override;
    void AddEntries(std::span<const Variant> values) override;
    void EditEntries(std::span<const Variant> values) override;
    void DeleteEntries() override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrev() override;
    void MoveTo(Integer& number) override;
    void OperationWithFlexGrid(GridTarget* grid) override;

    /// Connects a ChangePosition sink. Sinks are raised synchronously in connection order; a
    /// sink may connect or disconnect sinks while it runs, which counts from the next raise.
    /// An exception a sink throws ends the member that raised it and reaches its caller.
    Cookie connectChangePosition(ChangePositionHandler handler);
    /// Disconnects the sink connectChangePosition() returned `cookie` for; an unknown cookie
    /// does nothing.
    void disconnectChangePosition(Cookie cookie);

    /// Restores the two persisted properties as a form loads: assigned directly, unclamped,
    /// with no notification. The label shows `caption`; the view hears it.
    void restoreProperties(Integer position, std::u16string caption);

    /// What the library's navigation bar and entry dialog work through; its type is the
    /// library's own.
    [[nodiscard]] Navigator& navigator() noexcept;

  private:
    friend class KardoNavigator;
    friend const NavigatorState& stateOf(const Kardo& control) noexcept;

    void moveDirect(Integer position);
    // The jump box's text; the view hears it when it differs from the old one.
    void setJumpText(std::u16string text);
    void raiseChangePosition();
    void renumberLabel();
    void setLabelText(std::u16string text);

    Site& site_;
    RecordTable& table_;
    std::vector<std::pair<Cookie, ChangePositionHandler>> sinks_;
    Cookie nextCookie_ = 1;
    // The cursor, the flags and the view's texts, with the navigator the faces use.
    std::unique_ptr<KardoNavigator> const d;
};

} // namespace kardovia
