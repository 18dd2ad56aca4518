#pragma once

/// \file
/// What the control calls out to: kardovia::Site, kardovia::ViewObserver and the message box
/// styles and answers.

#include <kardovia/CoreExport.h>

#include <string>
#include <string_view>

namespace kardovia {

/// The message box styles the control and its hosts use, and the buttons a box returns.
enum class MessageStyle : int {
    Exclamation = 48,             ///< exclamation icon, ОК
    Information = 64,             ///< information icon, ОК
    QuestionYesNoDefaultNo = 292, ///< question icon, Да and Нет, Нет the default
    QuestionYesNoCancel = 35      ///< question icon, Да, Нет and Отмена: a host's own question
};

/// The button that closed a message box.
enum class MessageResult : int {
    Ok = 1,     ///< ОК
    Cancel = 2, ///< Отмена
    Yes = 6,    ///< Да
    No = 7      ///< Нет
};

/// The title of every box that reports an error to the user.
inline constexpr std::u16string_view kErrorTitle = u"Ошибка!";

/// What the control asks of its container: property-change notification, the modal message
/// box and the system beep. The Qt face, the script host and the tests each supply one.
///
/// The control calls it synchronously, on its own thread, in the middle of the member that
/// needs it; an exception a Site throws leaves that member there and reaches its caller.
class KARDOVIA_CORE_EXPORT Site {
  public:
    virtual ~Site() = default;
    /// The control's property `name` ("CurrentPosition" or "Caption") was set.
    virtual void propertyChanged(std::u16string_view name) = 0;
    /// Shows `text` in a modal box of `style` titled `title`, and returns the button pressed.
    [[nodiscard]] virtual MessageResult messageBox(std::u16string_view text, MessageStyle style,
                                                   std::u16string_view title) = 0;
    /// Sounds the system beep: the jump box refused a character.
    virtual void beep() = 0;
};

/// A view of the control's two texts: the record-number label and the jump box.
/// The library's navigation bar installs one on the control it shows.
class KARDOVIA_CORE_EXPORT ViewObserver {
  public:
    virtual ~ViewObserver() = default;
    /// The label's text, which is the caption, was set to `text`: by a caption put, a
    /// renumbering after a move, or properties restored. It may be the text it had.
    virtual void labelTextChanged(const std::u16string& text) = 0;
    /// The jump box's text changed to `text`.
    virtual void jumpTextChanged(const std::u16string& text) = 0;
};

} // namespace kardovia
