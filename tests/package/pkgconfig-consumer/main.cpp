// The core, found through pkg-config instead of CMake.
#include <kardovia/Kardo.h>
#include <kardovia/Version.h>

#include <iostream>

// Answers every message with Ok at once, so the program runs to its end without a user.
struct QuietSite : kardovia::Site {
    void propertyChanged(std::u16string_view) override {}
    kardovia::MessageResult messageBox(std::u16string_view, kardovia::MessageStyle, std::u16string_view) override
    {
        return kardovia::MessageResult::Ok;
    }
    void beep() override {}
};

int main()
{
    QuietSite site;
    // Takes the site declared just above, which, as the earlier local, is destroyed after it.
    kardovia::Kardo kardo(site);
    kardo.NewDB(3);
    kardo.AddEntries(u"a", u"b", u"c");
    std::cout << "Count " << kardo.Count() << ", fields " << kardo.CountFields() << ", version "
              << KARDOVIA_VERSION_MAJOR << '.' << KARDOVIA_VERSION_MINOR << '\n';
}
