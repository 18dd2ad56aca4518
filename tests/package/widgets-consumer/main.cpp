// A Qt host: the widget on a window, shown, driven through its members.
#include <kardovia/KardoWidget.h>

#include <QApplication>
#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget form;
    auto* kardo = new kardovia::KardoWidget(&form);
    form.show();
    QApplication::processEvents();
    kardo->NewDB(1);
    kardo->AddEntries(u"Иванов");
    kardo->AddEntries(u"Петров");
    kardo->MoveLast();
    const bool shown = kardo->isVisible() && !kardo->grab().isNull();
    std::cout << (shown ? "shown, " : "not shown, ") << "Count " << kardo->Count() << ", caption "
              << kardo->captionText().toStdString() << '\n';
}
