// A form made in Qt Designer, used both ways a host can: compiled by uic into the program, and
// loaded at run time through the installed Designer plugin (found on QT_PLUGIN_PATH).
#include "ui_NotesForm.h"

#include <QApplication>
#include <QFile>
#include <QUiLoader>

#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget compiled;
    Ui::NotesForm ui;
    ui.setupUi(&compiled);
    std::cout << "compiled: " << ui.notes->captionText().toStdString();

    QUiLoader loader;
    QFile file(QStringLiteral(FORM));
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    const std::unique_ptr<QWidget> loaded(loader.load(&file));
    const auto* notes = loaded ? loaded->findChild<kardovia::KardoWidget*>(QStringLiteral("notes")) : nullptr;
    std::cout << ", loaded through the plugin: " << (notes ? notes->captionText().toStdString() : "no control") << '\n';
}
