#pragma once

#include <kardovia/CoreExport.h>

#include <string>
#include <string_view>

namespace kardovia {

// The message box styles the control and its hosts use, and the buttons a box returns.
enum class MessageStyle : int {
    Exclamation = 48,            // exclamation icon, ОК
    Information = 64,            // information icon, ОК
    QuestionYesNoDefaultNo = 292, // question icon, Да and Нет, Нет the default
    QuestionYesNoCancel = 35      // question icon, Да, Нет and Отмена: a host's own question
};

enum class MessageResult : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// The title of every box that reports an error to the user.
inline constexpr std::u16string_view kErrorTitle = u"Ошибка!";

// What the control asks of its container: property-change notification, the modal message
// box and the system beep. The Qt face, the script host and the tests each supply one.
class KARDOVIA_CORE_EXPORT Site {
  public:
    virtual ~Site() = default;
    virtual void propertyChanged(std::u16string_view name) = 0;
    [[nodiscard]] virtual MessageResult messageBox(std::u16string_view text, MessageStyle style,
                                                   std::u16string_view title) = 0;
    virtual void beep() = 0;
};

// A view of the control's two texts: the record-number label and the jump box.
class KARDOVIA_CORE_EXPORT ViewObserver {
  public:
    virtual ~ViewObserver() = default;
    virtual void labelTextChanged(const std::u16string& text) = 0;
    virtual void jumpTextChanged(const std::u16string& text) = 0;
};

} // namespace kardovia
