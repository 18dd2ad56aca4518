#pragma once

#include <string>
#include <string_view>

namespace kardovia {

// Message box styles and the buttons they return.
namespace MessageStyle {
inline constexpr int Information = 64;
inline constexpr int Exclamation = 48;
inline constexpr int QuestionYesNoDefaultNo = 292;
} // namespace MessageStyle

namespace MessageResult {
inline constexpr int Ok = 1;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace MessageResult

// What the control asks of its container: property-change notification, the modal message
// box and the system beep. The Qt face, the script host and the tests each supply one.
class Site {
  public:
    virtual ~Site() = default;
    virtual void propertyChanged(std::u16string_view name) = 0;
    [[nodiscard]] virtual int messageBox(std::u16string_view text, int style, std::u16string_view title) = 0;
    virtual void beep() = 0;
};

// A view of the control's two texts: the record-number label and the jump box.
class ViewObserver {
  public:
    virtual ~ViewObserver() = default;
    virtual void labelTextChanged(const std::u16string& text) = 0;
    virtual void jumpTextChanged(const std::u16string& text) = 0;
};

} // namespace kardovia
