// translation_probe [--no-app] LANGUAGE...: calls kardovia::installTranslations() once for each
// LANGUAGE ("-" for the default, the application's UI languages) through the shared widgets
// library, as a host does, and prints the folder it found, then one line a call: what it
// returned, and two of the widgets' texts as they now read. With --no-app it makes the calls
// before any QCoreApplication exists.
#include <kardovia/Translations.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

void call(const char* language)
{
    const bool installed =
        kardovia::installTranslations(std::strcmp(language, "-") == 0 ? QString() : QString::fromUtf8(language));
    std::printf("%s %s: %s | %s\n", language, installed ? "true" : "false",
                qPrintable(QCoreApplication::translate("Kardovia", "Добавить запись")),
                qPrintable(QCoreApplication::translate("Kardovia", "ОК")));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--no-app") == 0) {
        for (int i = 2; i < argc; ++i) {
            call(argv[i]);
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    std::printf("folder: %s\n", qPrintable(kardovia::translationsPath()));
    for (int i = 1; i < argc; ++i) {
        call(argv[i]);
    }
    return 0;
}
