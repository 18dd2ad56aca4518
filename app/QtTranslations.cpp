/*
 * Puts translators on the application that give Qt's own widgets Russian texts and the control's
 * OK label. Qt asks the translator installed last first, so the OK one overrides the Qt texts only
 * when installed after them.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace kardovia {

namespace {

// Answers only the standard OK button's text, with the control's; everything else goes on to
// the translators installed before it.
class ControlOkText final : public QTranslator {
  public:
    // The label is looked up once, here, so a translation installed later does not change it.
    explicit ControlOkText(QObject* parent) : QTranslator(parent), ok_(QCoreApplication::translate("Kardovia", "ОК")) {}

    [[nodiscard]] QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                                    int /*n*/) const override
    {
        if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(source, "OK") == 0) {
            return ok_;
        }
        // This source text carries a mnemonic, so the answer keeps one: "&OK" becomes "&ОК".
        if (qstrcmp(context, "QGnomeTheme") == 0 && qstrcmp(source, "&OK") == 0) {
            return u'&' + ok_;
        }
        // A null string, unlike an empty one, sends Qt on to the next translator.
        return {};
    }

    // No file is loaded, so the base class would report empty and installing would send no
    // language change event.
    [[nodiscard]] bool isEmpty() const override { return false; }

  private:
    QString ok_;
};

} // namespace

QTranslator* installQtTranslations(QCoreApplication& app, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    // Tries qtbase_ru_RU.qm before shorter names such as qtbase_ru.qm.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

QTranslator* installControlOkText(QCoreApplication& app)
{
    auto* translator = new ControlOkText(&app);
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace kardovia
