// kardovia-demo [Qt options] [--lang en] [--db FILE|URL [--db-table TABLE]] [--screenshot FILE [--open-dialog]]
// [TABLE-FILE]: the demo host form.
#include "app/ContactsDatabase.h"
#include "app/DatabaseTab.h"
#include "app/DemoForm.h"
#include "app/QtTranslations.h"

#include <kardovia/KardoWidget.h>
#include <kardovia/PostgresUrl.h>
#include <kardovia/Translations.h>
#include <kardovia/Version.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Where the example table lies once the program is installed.
QString installedExampleTable()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kardovia/examples/contacts.txt");
}

// The example table: installed beside the program, or in the source tree it was built from.
QString exampleTable()
{
    if (const QString installed = installedExampleTable(); QFileInfo::exists(installed)) {
        return QDir::cleanPath(installed);
    }
    return QStringLiteral(KARDOVIA_EXAMPLES_DIR "/contacts.txt");
}

// The demo's own database, made from the example table on the first run: beside the program
// in the build it was made in, in the user's data folder once installed.
QString ownDatabase()
{
    const QString folder = QFileInfo::exists(installedExampleTable())
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : QCoreApplication::applicationDirPath();
    return folder + QStringLiteral("/contacts.sqlite");
}

// The form with the window in front of it, as a person sees them; without a window manager
// the window has no frame, so a thin line marks its edge.
QPixmap picture(QWidget& form, QWidget* front)
{
    QPixmap shot = form.grab();
    if (front != nullptr) {
        QPainter painter(&shot);
        const QPoint at = front->mapToGlobal(QPoint(0, 0)) - form.mapToGlobal(QPoint(0, 0));
        painter.drawPixmap(at, front->grab());
        painter.setPen(QColor(90, 90, 90));
        painter.drawRect(QRect(at, front->size()).adjusted(-1, -1, 0, 0));
    }
    return shot;
}

// Calls then with the modal window in front once it is open and, a file dialog, lists its
// folder; after about three seconds, with whatever is in front then.
void whenShown(const std::function<void(QWidget*)>& then, int triesLeft = 60)
{
    QWidget* front = QApplication::activeModalWidget();
    const auto* list = front != nullptr ? front->findChild<QAbstractItemView*>(QStringLiteral("listView")) : nullptr;
    if (triesLeft == 0 || (list != nullptr && list->model()->rowCount(list->rootIndex()) > 0)) {
        then(front);
        return;
    }
    QTimer::singleShot(50, [then, triesLeft] { whenShown(then, triesLeft - 1); });
}

// A command line the demo cannot run: says why, and where the options are described.
int usageError(const QString& why)
{
    std::fprintf(stderr, "kardovia-demo: %s\nTry 'kardovia-demo --help' for the options.\n", qPrintable(why));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads its own options (-style, -platform, ...) as the application is made, and needs a
    // platform for that; without a display the form can still be pictured offscreen, and --help
    // and --version need no display at all.
    const bool display = hasDisplay();
    if (!display) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kardovia"));
    QApplication::setApplicationName(QStringLiteral("kardovia-demo"));
    QApplication::setApplicationVersion(QStringLiteral(KARDOVIA_VERSION_STRING));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The demo host form of the Kardovia record navigator."));
    // Qt's own options take one dash; so may the demo's.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Writes a PNG picture of the form to FILE and ends."),
                                              QStringLiteral("FILE"));
    const QCommandLineOption openDialogOption(
        QStringLiteral("open-dialog"),
        QStringLiteral("With --screenshot: pictures the form with its file dialog open."));
    const QCommandLineOption langOption(QStringLiteral("lang"),
                                        QStringLiteral("The form's language: ru, its own (the default), or en."),
                                        QStringLiteral("LANGUAGE"), QStringLiteral("ru"));
    const QCommandLineOption dbOption(
        QStringLiteral("db"),
        QStringLiteral("Opens the SQLite database FILE, or, where FILE is a URL, the PostgreSQL database of "
                       "postgresql://[USER[:PASSWORD]@][HOST][:PORT]/DATABASE[?table=TABLE&host=SOCKET-FOLDER&...] "
                       "(other KEY=VALUE pairs are libpq connection options), in the form's database tab, which "
                       "comes to the front; without it the tab shows the demo's own database, made from the "
                       "example contact list on the first run. A PostgreSQL table with a primary key of one "
                       "column is read a window of rows at a time and each change is stored at once; any other "
                       "table is read whole and its changes wait for Save."),
        QStringLiteral("FILE"));
    const QCommandLineOption dbTableOption(
        QStringLiteral("db-table"),
        QStringLiteral("With --db: the table to show (for a URL, the same as ?table=TABLE); the database's first "
                       "table when none is given."),
        QStringLiteral("TABLE"));
    parser.addOptions({screenshotOption, openDialogOption, langOption, dbOption, dbTableOption});
    parser.addPositionalArgument(QStringLiteral("TABLE-FILE"),
                                 QStringLiteral("The table file to open; the example contact list when none is given."),
                                 QStringLiteral("[TABLE-FILE]"));
    if (!parser.parse(QCoreApplication::arguments())) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        parser.showHelp(0);
    }
    if (parser.isSet(versionOption)) {
        parser.showVersion();
    }
    const QStringList tables = parser.positionalArguments();
    if (tables.size() > 1) {
        return usageError(QStringLiteral("one table file at most, not %1").arg(tables.size()));
    }
    const QString table = tables.value(0);
    const QString screenshot = parser.value(screenshotOption);
    const bool openDialog = parser.isSet(openDialogOption);
    if (openDialog && screenshot.isEmpty()) {
        return usageError(QStringLiteral("--open-dialog goes with --screenshot FILE"));
    }
    const QString database = parser.value(dbOption);
    const QString databaseTable = parser.value(dbTableOption);
    if (parser.isSet(dbTableOption) && database.isEmpty()) {
        return usageError(QStringLiteral("--db-table goes with --db FILE"));
    }
    std::optional<kardovia::PostgresUrl> server;
    if (kardovia::looksLikePostgresUrl(database)) {
        QString why;
        server = kardovia::parsePostgresUrl(database, why);
        if (!server) {
            return usageError(QStringLiteral("--db is no PostgreSQL URL: %1").arg(why)); // the URL may hold a password
        }
        if (parser.isSet(dbTableOption)) {
            server->table = databaseTable;
        }
    } else if (!database.isEmpty() && !QFileInfo(database).isFile()) {
        return usageError(QStringLiteral("no database file '%1'").arg(database));
    }
    if (!display && screenshot.isEmpty()) {
        std::fprintf(stderr, "kardovia-demo: no display to show the form on; "
                             "use --screenshot FILE (it works with QT_QPA_PLATFORM=offscreen)\n");
        return 2;
    }

    const QString language = parser.value(langOption);
    if (language == QLatin1String("en")) {
        // The control's texts in English, the way any host installs them; Qt speaks English itself.
        if (!kardovia::installTranslations(QStringLiteral("en"))) {
            std::fprintf(stderr, "kardovia-demo: no English translation kardovia_en.qm in %s\n",
                         qPrintable(kardovia::translationsPath().isEmpty() ? QStringLiteral("the translations folder")
                                                                           : kardovia::translationsPath()));
            return 2;
        }
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    } else if (language == QLatin1String("ru")) {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        (void)kardovia::installQtTranslations(app);
    } else {
        return usageError(QStringLiteral("no language '%1': ru or en").arg(language));
    }
    (void)kardovia::installControlOkText(app);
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
    if (!database.isEmpty()) {
        const QString why =
            server ? form.databaseTab().open(*server) : form.databaseTab().open(database, databaseTable);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "kardovia-demo: %s\n", qPrintable(why));
            return 2;
        }
        form.showDatabase();
    } else {
        const QString own = ownDatabase();
        QString why = QFileInfo::exists(own) ? QString() : kardovia::createContactsDatabase(exampleTable(), own);
        if (why.isEmpty()) {
            why = form.databaseTab().open(own, QLatin1String(kardovia::kContactsTable));
        }
        if (!why.isEmpty()) {
            form.databaseTab().showUnavailable(why);
        }
    }
    form.show();

    // Both live until the event loop ends, for the timers that take the picture.
    int shotResult = 1;
    const auto save = [&](QWidget* front) {
        if (!picture(form, front).save(screenshot, "PNG")) {
            std::fprintf(stderr, "kardovia-demo: cannot write %s\n", qPrintable(screenshot));
            return 1;
        }
        return 0;
    };
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(0, &form, [&] {
            QCoreApplication::processEvents();
            if (!openDialog) {
                QCoreApplication::exit(save(nullptr));
                return;
            }
            // The menu's own command, whose dialog runs until the picture is taken.
            auto* open = form.findChild<QAction*>(QStringLiteral("openAction"));
            if (open == nullptr) {
                std::fprintf(stderr, "kardovia-demo: the form has no command to open a table\n");
                QCoreApplication::exit(1);
                return;
            }
            QTimer::singleShot(0, &form, [&] {
                whenShown([&](QWidget* dialog) {
                    if (dialog != nullptr) {
                        shotResult = save(dialog);
                        dialog->close();
                    }
                });
            });
            open->trigger();
            QCoreApplication::exit(shotResult);
        });
    }
    return QApplication::exec();
}
