#pragma once

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace kardovia {

// Installs Qt's own Russian texts, those of its file dialogs, standard buttons and editing
// menus, from folder (Qt's translations folder unless given), so that they read as the rest
// of the form does. Returns the translator, which app owns; where the texts are missing,
// nothing: the program goes on in Qt's own English without a word.
QTranslator* installQtTranslations(QCoreApplication& app,
                                   const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

// Makes the OK of Qt's standard buttons, in every dialog and message box of the program, read
// as the control's own "ОК" in the language installed: Qt's Russian texts spell it in Latin
// letters. Install it after the control's translation and Qt's; app owns the translator.
QTranslator* installControlOkText(QCoreApplication& app);

} // namespace kardovia
