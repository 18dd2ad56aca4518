/*
 * Runs the work inside a try block whose handlers only choose the text, leaving one message box
 * after them to show it.
 */
#include "ui/ClickGuard_p.h"

#include "ground/Error.h"
#include "ground/Text.h"

#include <exception>
#include <new>

namespace kardovia {

bool runClick(Site& site, const std::function<void()>& work)
{
    std::u16string text;
    try {
        work();
        return true;
    } catch (const Error& error) {
        text = userMessage(error);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler must stay first, or what()
        // would replace this wording.
        text = userMessage(Error(ErrorNumber::OutOfMemory));
    } catch (const std::exception& error) {
        text = u"Ошибка: " + fromUtf8(error.what());
    } catch (...) {
        text = u"Неизвестная ошибка";
    }
    (void)site.messageBox(text, MessageStyle::Exclamation, kErrorTitle);
    return false;
}

} // namespace kardovia
