// A form built with nothing but pkg-config's flags for kardovia-widgets: Qt's own lookups of
// Kardovia's widgets, findChild and qobject_cast, must find them. Both compare meta-objects by
// address, which Qt built with reduced relocations keeps one only in position-independent code.
#include <kardovia/KardoWidget.h>
#include <kardovia/ModelNavigator.h>

#include <QApplication>
#include <QVBoxLayout>
#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* navigator = new kardovia::ModelNavigator;
    navigator->setObjectName(QStringLiteral("navigator"));
    layout->addWidget(navigator);
    auto* kardo = new kardovia::KardoWidget;
    kardo->setObjectName(QStringLiteral("kardo"));
    layout->addWidget(kardo);

    QWidget* foundNavigator = form.findChild<QWidget*>(QStringLiteral("navigator"));
    QWidget* foundKardo = form.findChild<QWidget*>(QStringLiteral("kardo"));
    const bool found = foundNavigator == navigator && foundKardo == kardo;
    const bool cast = qobject_cast<kardovia::ModelNavigator*>(foundNavigator) == navigator &&
                      qobject_cast<kardovia::KardoWidget*>(foundKardo) == kardo &&
                      qobject_cast<kardovia::KardoWidget*>(foundNavigator) == nullptr;
    const bool byClass =
        form.findChild<kardovia::ModelNavigator*>() == navigator && form.findChild<kardovia::KardoWidget*>() == kardo;
    std::cout << "findChild by name: " << (found ? "both" : "not both")
              << ", qobject_cast: " << (cast ? "both" : "not both")
              << ", findChild by class: " << (byClass ? "both" : "not both") << '\n';
    return found && cast && byClass ? 0 : 1;
}
