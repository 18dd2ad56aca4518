// A host of the core alone: the control object with a site of its own, no Qt.
#include <kardovia/Error.h>
#include <kardovia/Kardo.h>
#include <kardovia/Text.h>
#include <kardovia/Version.h>

#include <iostream>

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
    kardovia::Kardo kardo(site);
    kardo.NewDB(2);
    kardo.AddEntries(u"Иванов", 1);
    kardo.AddEntries(u"Петров", 2);
    kardo.MoveLast();
    try {
        (void)kardo.Fields(3); // a field the table lacks: the error crosses the library's boundary
    } catch (const kardovia::Error& error) {
        std::cout << "error " << error.number() << ", ";
    }
    std::cout << "Count " << kardo.Count() << ", caption " << kardovia::toUtf8(kardo.Caption()) << ", version "
              << KARDOVIA_VERSION_STRING << '\n';
}
