// designer-form [--once]: a form made in Qt Designer, ContactsForm.ui, with a record navigator,
// a button and a grid on it. uic compiles it into the program (CMAKE_AUTOUIC); the program
// fills the table from the button and shows it in the grid. It then loads the same form at run
// time through QUiLoader, which makes the navigator through the Kardovia Designer plugin when
// Qt finds the plugin (in Qt's own plugin folder, or on QT_PLUGIN_PATH), and says which it got.
// --once ends the program once the form is shown.
#include "ui_ContactsForm.h"

#include <kardovia/KardoWidget.h>
#include <kardovia/RecordTableModel.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QUiLoader>

#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool once = app.arguments().contains(QStringLiteral("--once"));

    QWidget form;
    Ui::ContactsForm ui;
    ui.setupUi(&form);
    std::cout << "compiled form: caption " << ui.contacts->captionText().toStdString() << '\n';
    ui.grid->setModel(new kardovia::RecordTableModel(&form));
    kardovia::bindCursor(ui.contacts, ui.grid->selectionModel());
    QObject::connect(ui.fillButton, &QPushButton::clicked, &form, [&ui] {
        ui.contacts->NewDB(2);
        ui.contacts->AddEntries(u"Анна", u"Тверь");
        ui.contacts->AddEntries(u"Борис", u"Омск");
    });
    form.show();
    ui.fillButton->click();
    std::cout << "filled: " << ui.contacts->Count() << " records, " << ui.grid->model()->rowCount()
              << " rows in the grid, caption " << ui.contacts->captionText().toStdString() << '\n';

    QUiLoader loader;
    QFile file(QStringLiteral(CONTACTS_FORM));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "cannot read " << file.fileName().toStdString() << '\n';
        return 1;
    }
    const std::unique_ptr<QWidget> loaded(loader.load(&file));
    const auto* control = loaded ? loaded->findChild<kardovia::KardoWidget*>(QStringLiteral("contacts")) : nullptr;
    if (control != nullptr) {
        std::cout << "loaded form: a KardoWidget through the plugin, caption " << control->captionText().toStdString()
                  << ", " << control->Count() << " records (the thread's one table)\n";
    } else {
        std::cout << "loaded form: no KardoWidget (Qt did not find the Kardovia Designer plugin)\n";
    }

    if (once) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
