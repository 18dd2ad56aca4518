#include "ui/Translation_p.h"

#include "ui/QtText_p.h"

#include <QRegularExpression>

#include <array>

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

} // namespace kardovia
