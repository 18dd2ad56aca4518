/*
 * Prints the line fillNavigator builds for a control on a form never shown.
 */
#include <QApplication>
#include <QWidget>

#include <iostream>

QString fillNavigator(QWidget* parent);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget form;
    std::cout << fillNavigator(&form).toStdString() << '\n';
}
