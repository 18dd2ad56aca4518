#include <control/Kardo.h>
#include <store/Text.h>

#include <iostream>

struct QuietSite : kardovia::Site {
    void propertyChanged(std::u16string_view) override {}
    int messageBox(std::u16string_view, int, std::u16string_view) override { return 1; }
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
    std::cout << "Count " << kardo.Count() << ", caption " << kardovia::toUtf8(kardo.Caption()) << '\n';
}
