#include "ui/ClickGuard.h"

#include "store/Error.h"
#include "store/Text.h"

#include <exception>
#include <new>

namespace kardovia {

namespace {
constexpr int kOutOfMemory = 7;
}

std::u16string clickErrorText(int number, std::u16string_view description)
{
    const std::string digits = std::to_string(number);
    return u"Ошибка " + std::u16string(digits.begin(), digits.end()) + u": " + std::u16string(description);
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
        text = clickErrorText(kOutOfMemory, u"Out of memory");
    } catch (const std::exception& error) {
        text = u"Ошибка: " + fromUtf8(error.what());
    } catch (...) {
        text = u"Неизвестная ошибка";
    }
    (void)site.messageBox(text, MessageStyle::Exclamation, kErrorTitle);
}

} // namespace kardovia
