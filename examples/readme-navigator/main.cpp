// readme-navigator [--once]: the README's shortest navigator, a ModelNavigator and a
// QTableView on one selection over a QStandardItemModel of two cities. --once prints what the
// bar shows and ends as soon as the form is shown.
#include <cstdio> // what --once prints

//! [navigator]
#include <kardovia/ModelNavigator.h>
#include <kardovia/Translations.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kardovia::installTranslations(); // English under an English locale; Russian, the bar's own, otherwise

    QStandardItemModel cities(0, 2);
    cities.setHorizontalHeaderLabels({QStringLiteral("Город"), QStringLiteral("Население")});
    cities.appendRow({new QStandardItem(QStringLiteral("Тверь")), new QStandardItem(QStringLiteral("424"))});
    cities.appendRow({new QStandardItem(QStringLiteral("Омск")), new QStandardItem(QStringLiteral("1126"))});

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* navigator = new kardovia::ModelNavigator(&form);
    navigator->setModel(&cities); // changes reach the model at once
    auto* view = new QTableView(&form);
    view->setModel(&cities);
    navigator->setSelectionModel(view->selectionModel()); // a click in the view moves the bar, and back
    layout->addWidget(navigator);
    layout->addWidget(view);
    form.show();
    //! [navigator]
    if (app.arguments().contains(QStringLiteral("--once"))) {
        navigator->toLast();
        const auto* label = navigator->findChild<QWidget*>(QStringLiteral("lblNum"));
        std::printf("%s: row %d, %s\n", qPrintable(label->property("text").toString()), navigator->currentRow(),
                    qPrintable(view->currentIndex().data().toString()));
        return 0;
    }
    //! [exec]
    return app.exec();
}
//! [exec]
