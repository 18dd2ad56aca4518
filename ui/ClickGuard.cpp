#include "ui/ClickGuard.h"

#include "ground/Error.h"
#include "ground/Text.h"

#include <exception>
#include <new>

namespace kardovia {

std::u16string clickErrorText(int number, std::u16string_view description)
{
    return u"Ошибка " + decimal(number) + u": " + std::u16string(description);
}

void runClick(Site& site, const std::function<void()>& work)
{
    std::u16string text;
    try {
        work();
        return;
    } catch (const Error& error) {
        text = clickErrorText(error.number(), error.description());
    } catch (const std::bad_alloc&) {
        const Error outOfMemory(ErrorNumber::OutOfMemory);
        text = clickErrorText(outOfMemory.number(), outOfMemory.description());
    } catch (const std::exception& error) {
        text = u"Ошибка: " + fromUtf8(error.what());
    } catch (...) {
        text = u"Неизвестная ошибка";
    }
    (void)site.messageBox(text, MessageStyle::Exclamation, kErrorTitle);
}

} // namespace kardovia
