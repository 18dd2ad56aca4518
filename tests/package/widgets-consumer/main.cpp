#include <ui/KardoWidget.h>

#include <QApplication>
#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kardovia::KardoWidget kardo;
    kardo.NewDB(1);
    kardo.AddEntries(u"Иванов");
    kardo.AddEntries(u"Петров");
    kardo.MoveLast();
    std::cout << "Count " << kardo.Count() << ", caption " << kardo.captionText().toStdString() << '\n';
}
