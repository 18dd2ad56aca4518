#include <kardovia/KardoWidget.h>

#include <QWidget>

// Fills a control of its own and reports what it shows.
__attribute__((visibility("default"))) QString fillNavigator(QWidget* parent)
{
    auto* kardo = new kardovia::KardoWidget(parent);
    kardo->NewDB(1);
    kardo->AddEntries(u"Иванов");
    kardo->AddEntries(u"Петров");
    kardo->MoveLast();
    return QStringLiteral("Count %1, caption %2").arg(kardo->Count()).arg(kardo->captionText());
}
