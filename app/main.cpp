// kardovia-demo [TABLE-FILE] [--screenshot FILE]: the demo host form.
#include "app/DemoForm.h"

#include <kardovia/KardoWidget.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The example table: installed beside the program, or in the source tree it was built from.
QString exampleTable()
{
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kardovia/examples/contacts.txt");
    if (QFileInfo::exists(installed)) {
        return QDir::cleanPath(installed);
    }
    return QStringLiteral(KARDOVIA_EXAMPLES_DIR "/contacts.txt");
}

} // namespace

int main(int argc, char** argv)
{
    QString screenshot;
    QString table;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--screenshot") && i + 1 < argc) {
            screenshot = QString::fromLocal8Bit(argv[++i]);
        } else if (arg.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "usage: kardovia-demo [TABLE-FILE] [--screenshot FILE]\n");
            return 2;
        } else {
            table = arg;
        }
    }
    if (!hasDisplay()) {
        if (screenshot.isEmpty()) {
            std::fprintf(stderr, "kardovia-demo: no display to show the form on; "
                                 "use --screenshot FILE (it works with QT_QPA_PLATFORM=offscreen)\n");
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kardovia"));
    QApplication::setApplicationName(QStringLiteral("kardovia-demo"));
    QSettings settings;
    kardovia::DemoForm form(settings);
    if (!screenshot.isEmpty()) {
        // Nobody is there to answer a message box: it goes to standard error with its default answer.
        form.setMessageBoxFunction(
            [](QWidget*, const QString& text, kardovia::MessageStyle style, const QString& title) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
                return style == kardovia::MessageStyle::QuestionYesNoDefaultNo ? kardovia::MessageResult::No
                                                                               : kardovia::MessageResult::Ok;
            });
    }
    form.openTable(table.isEmpty() ? exampleTable() : table);
    form.show();

    if (!screenshot.isEmpty()) {
        QTimer::singleShot(0, &form, [&] {
            QCoreApplication::processEvents();
            if (!form.grab().save(screenshot, "PNG")) {
                std::fprintf(stderr, "kardovia-demo: cannot write %s\n", qPrintable(screenshot));
                QCoreApplication::exit(1);
                return;
            }
            QCoreApplication::exit(0);
        });
    }
    return QApplication::exec();
}
