#include "ui/Translation_p.h"

#include "ui/QtText_p.h"

#include <kardovia/Translations.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>

#include <array>
#include <memory>

namespace kardovia {

namespace {

constexpr const char* kContext = "Kardovia";

// The texts the control's layers below this one send through the site, word for word, and
// the Russian descriptions of the error numbers: listed here so that lupdate finds them.
[[maybe_unused]] constexpr std::array kControlTexts = {
    QT_TRANSLATE_NOOP("Kardovia", "Ошибка!"),
    QT_TRANSLATE_NOOP("Kardovia", "Указаны не все поля!"),
    QT_TRANSLATE_NOOP("Kardovia", "Запись не добавлена!"),
    QT_TRANSLATE_NOOP("Kardovia", "Запись не редактирована!"),
    QT_TRANSLATE_NOOP("Kardovia", "Число полей таблицы изменилось!"),
    QT_TRANSLATE_NOOP("Kardovia", "Редактируемая запись удалена!"),
    QT_TRANSLATE_NOOP("Kardovia", "Вы хотите удалить текущую запись?"),
    QT_TRANSLATE_NOOP("Kardovia", "Удаление"),
    QT_TRANSLATE_NOOP("Kardovia", "База данных не открыта!"),
    QT_TRANSLATE_NOOP("Kardovia", "Ошибка сохранения БД"),
    QT_TRANSLATE_NOOP("Kardovia", "База данных сохранена в текстовом файле:"),
    QT_TRANSLATE_NOOP("Kardovia", "Сохранение базы"),
    QT_TRANSLATE_NOOP("Kardovia", "База данных не создана"),
    QT_TRANSLATE_NOOP("Kardovia", "Нельзя удалить единственную запись!"),
    QT_TRANSLATE_NOOP("Kardovia", "В таблице уже 32767 записей!"),
    QT_TRANSLATE_NOOP("Kardovia", "Неизвестная ошибка"),
    QT_TRANSLATE_NOOP("Kardovia", "Недопустимый вызов процедуры или аргумент"),
    QT_TRANSLATE_NOOP("Kardovia", "Переполнение"),
    QT_TRANSLATE_NOOP("Kardovia", "Недостаточно памяти"),
    QT_TRANSLATE_NOOP("Kardovia", "Индекс вне допустимого диапазона"),
    QT_TRANSLATE_NOOP("Kardovia", "Несоответствие типов"),
    QT_TRANSLATE_NOOP("Kardovia", "Недопустимое использование Null"),
    QT_TRANSLATE_NOOP("Kardovia", "Недопустимое имя или номер файла"),
    QT_TRANSLATE_NOOP("Kardovia", "Файл не найден"),
    QT_TRANSLATE_NOOP("Kardovia", "Ошибка ввода-вывода устройства"),
    QT_TRANSLATE_NOOP("Kardovia", "Диск заполнен"),
    QT_TRANSLATE_NOOP("Kardovia", "Чтение за концом файла"),
    QT_TRANSLATE_NOOP("Kardovia", "Отказано в доступе"),
    QT_TRANSLATE_NOOP("Kardovia", "Ошибка доступа к пути или файлу"),
    QT_TRANSLATE_NOOP("Kardovia", "Путь не найден"),
    QT_TRANSLATE_NOOP("Kardovia", "Требуется объект"),
    QT_TRANSLATE_NOOP("Kardovia", "Объект не поддерживает это свойство или метод"),
    QT_TRANSLATE_NOOP("Kardovia", "Ошибка автоматизации"),
    QT_TRANSLATE_NOOP("Kardovia", "Неверное число аргументов или недопустимое присваивание свойству"),
    QT_TRANSLATE_NOOP("Kardovia", "Ошибка, определяемая приложением или объектом"),
};

// Lines with parts of their own; each %n stands for a part, looked up in turn.
constexpr std::array kControlPatterns = {
    QT_TRANSLATE_NOOP("Kardovia", "Ошибка %1: %2"),
    QT_TRANSLATE_NOOP("Kardovia", "Ошибка: %1"),
    QT_TRANSLATE_NOOP("Kardovia", "Нет записи № %1!"),
    QT_TRANSLATE_NOOP("Kardovia", "Запись № %1"),
};

struct Pattern {
    const char* source;
    QRegularExpression match;
};

// Each pattern as an expression that matches its source's lines and captures its parts.
const std::array<Pattern, kControlPatterns.size()>& patterns()
{
    static const auto made = [] {
        std::array<Pattern, kControlPatterns.size()> all;
        for (std::size_t i = 0; i < all.size(); ++i) {
            QString expression = QRegularExpression::escape(QString::fromUtf8(kControlPatterns[i]));
            expression.replace(QRegularExpression(QStringLiteral("\\\\%\\d")), QStringLiteral("(.+?)"));
            all[i] = {kControlPatterns[i], QRegularExpression(u'^' + expression + u'$')};
        }
        return all;
    }();
    return made;
}

// Without a translator every line comes back as it was, code unit for code unit, also one that
// UTF-8 cannot carry (a lone surrogate in a host's caption).
QString translatedLine(const QString& line)
{
    const QByteArray source = line.toUtf8();
    QString translated = QCoreApplication::translate(kContext, source.constData());
    if (translated != QString::fromUtf8(source)) {
        return translated;
    }
    for (const Pattern& pattern : patterns()) {
        const QRegularExpressionMatch found = pattern.match.match(line);
        if (!found.hasMatch()) {
            continue;
        }
        translated = QCoreApplication::translate(kContext, pattern.source);
        // Each part at once, so that a part's own "%1" stays as it is.
        return found.lastCapturedIndex() == 1
                   ? translated.arg(translatedLine(found.captured(1)))
                   : translated.arg(translatedLine(found.captured(1)), translatedLine(found.captured(2)));
    }
    return line;
}

} // namespace

QString translatedControlText(std::u16string_view russian)
{
    const QString text = toQString(russian);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        line = translatedLine(line);
    }
    return lines.join(QStringLiteral("\r\n"));
}

namespace {

// The file the code of this library was loaded from: the shared library, or the program that
// holds its objects. Linux tells every mapping of the process in /proc/self/maps; elsewhere,
// or where that cannot be read, nothing.
QString loadedFrom()
{
    const auto here = reinterpret_cast<quintptr>(&translationsPath);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    // "start-end perms offset device inode path", the path the rest of the line.
    static const QRegularExpression mapping(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) \\S+ \\S+ \\S+ \\S+ +(/.*)$"));
    // A file of /proc tells no size, so the lines are read until one comes back empty.
    for (QByteArray read = maps.readLine(); !read.isEmpty(); read = maps.readLine()) {
        const QString line = QString::fromUtf8(read).trimmed();
        const QRegularExpressionMatch found = mapping.match(line);
        if (!found.hasMatch()) {
            continue;
        }
        const quintptr start = found.captured(1).toULongLong(nullptr, 16);
        const quintptr end = found.captured(2).toULongLong(nullptr, 16);
        if (here >= start && here < end) {
            QString path = found.captured(3);
            path.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
            return path;
        }
    }
    return {};
}

// The folders that may hold the translations, relative to the folder of the library's file:
// an installed shared library's (PREFIX/LIBDIR), an installed program's that holds the
// library's objects (PREFIX/BINDIR), and the widgets library's own in its build tree.
constexpr std::array kRelativeFolders = {KARDOVIA_TRANSLATIONS_FROM_LIBDIR, KARDOVIA_TRANSLATIONS_FROM_BINDIR,
                                         KARDOVIA_TRANSLATIONS_FROM_BUILD};

bool holdsTranslations(const QString& folder)
{
    return !folder.isEmpty() &&
           !QDir(folder).entryList({QStringLiteral("kardovia_*.qm")}, QDir::Files | QDir::Readable).isEmpty();
}

// The one translator the library installs, owned by the application.
QPointer<QTranslator>& installedTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

void removeInstalledTranslator()
{
    if (QTranslator* old = installedTranslator()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
}

} // namespace

QString translationsPath()
{
    static const QString found = [] {
        const QString library = loadedFrom();
        if (!library.isEmpty()) {
            const QDir beside = QFileInfo(library).absoluteDir();
            for (const char* relative : kRelativeFolders) {
                const QString folder = QDir::cleanPath(beside.absoluteFilePath(QString::fromUtf8(relative)));
                if (holdsTranslations(folder)) {
                    return folder;
                }
            }
        }
        // Where the library cannot tell its own file, the prefix it was configured for.
        const QString configured = QStringLiteral(KARDOVIA_TRANSLATIONS_INSTALLED);
        return holdsTranslations(configured) ? configured : QString();
    }();
    return found;
}

bool installTranslations(const QString& language)
{
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    const QStringList asked = language.isEmpty() ? QLocale().uiLanguages() : QStringList{language};
    for (const QString& tag : asked) {
        const QLocale locale(tag);
        if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
            continue;
        }
        if (locale.language() == QLocale::Russian) {
            // The widgets' own language: no translator.
            removeInstalledTranslator();
            return true;
        }
        const QString folder = translationsPath();
        if (folder.isEmpty()) {
            continue;
        }
        auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
        if (translator->load(locale, QStringLiteral("kardovia"), QStringLiteral("_"), folder)) {
            removeInstalledTranslator();
            QCoreApplication::installTranslator(translator.get());
            installedTranslator() = translator.release();
            return true;
        }
    }
    removeInstalledTranslator();
    return false;
}

} // namespace kardovia
