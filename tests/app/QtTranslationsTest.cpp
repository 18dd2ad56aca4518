// Qt's own texts in the demo: its file dialogs and standard buttons speak Russian where Qt's
// Russian translations are installed, and the demo goes on without a word where they are not.
#include "app/QtTranslations.h"
#include "ui/MessageBox_p.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

QStringList said;

void keep(QtMsgType, const QMessageLogContext&, const QString& message)
{
    said << message;
}

// The texts of a Qt file dialog of the widgets' own kind, as it opens.
QStringList fileDialogTexts()
{
    QFileDialog dialog(nullptr, QStringLiteral("Открыть таблицу"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        texts << button->text();
    }
    return texts;
}

// The text of the ОК button of the control's own message box, read off the box as it shows.
QString controlOkText()
{
    QString text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        text = box->buttons().value(0)->text();
        box->accept();
    });
    (void)kardovia::showMessageBox(nullptr, QStringLiteral("Текст"), kardovia::MessageStyle::Information,
                                   QStringLiteral("Заголовок"));
    return text;
}

} // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldGoOnSilentlyWhereTheTranslationsAreMissing()
    {
        QTemporaryDir empty;
        said.clear();
        const QtMessageHandler previous = qInstallMessageHandler(&keep);
        QTranslator* installed = kardovia::installQtTranslations(*QCoreApplication::instance(), empty.path());
        qInstallMessageHandler(previous);

        QCOMPARE(installed, nullptr);
        QCOMPARE(said, QStringList());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    void shouldSpeakRussianInQtsOwnDialogsAndButtons()
    {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_ru.qm"))) {
            QSKIP("Qt's Russian translations are not installed (qt6-translations-l10n)");
        }
        QTranslator* installed = kardovia::installQtTranslations(*QCoreApplication::instance());
        QVERIFY(installed != nullptr);

        QMessageBox question(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Удалить?"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(question.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Да"));
        QCOMPARE(question.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Нет"));
        QCOMPARE(question.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Отмена"));

        const QStringList texts = fileDialogTexts();
        QVERIFY2(texts.contains(QStringLiteral("&Открыть")) || texts.contains(QStringLiteral("Открыть")),
                 qPrintable(texts.join(u'|')));
        for (const QString& english : {QStringLiteral("Cancel"), QStringLiteral("Look in:"),
                                       QStringLiteral("File &name:"), QStringLiteral("Files of type:")}) {
            QVERIFY2(!texts.contains(english), qPrintable(texts.join(u'|')));
        }

        QCoreApplication::removeTranslator(installed);
        delete installed;
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    // The demo's dialogs of Qt's own (the number of fields, a file dialog's warnings) and its
    // standard message boxes: their OK is the control's, whichever translations are installed.
    void shouldUseTheControlsOkInQtsStandardDialogs()
    {
        QTranslator* qt = kardovia::installQtTranslations(*QCoreApplication::instance());
        QTranslator* ok = kardovia::installControlOkText(*QCoreApplication::instance());
        const QString controls = controlOkText();
        QCOMPARE(controls, QStringLiteral("ОК"));

        QInputDialog fields;
        fields.setInputMode(QInputDialog::IntInput);
        fields.show();
        auto* buttons = fields.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), controls);
        QMessageBox warning(QMessageBox::Warning, QStringLiteral("Файл"), QStringLiteral("Нет такого файла"),
                            QMessageBox::Ok);
        QCOMPARE(warning.button(QMessageBox::Ok)->text(), controls);
        QCOMPARE(QCoreApplication::translate("QGnomeTheme", "&OK"), u'&' + controls);

        QCoreApplication::removeTranslator(ok);
        delete ok;
        if (qt != nullptr) {
            QCoreApplication::removeTranslator(qt);
            delete qt;
        }
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslationsTest.moc"
