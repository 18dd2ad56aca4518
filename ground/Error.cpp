/*
 * Turns error numbers into the two texts of one table and builds the exception that carries them.
 * An Error made from a number alone takes its English text from that table, while one given a
 * description keeps it as passed. For a message box, the description is compared with the table's
 * text for the same number, and only a match is replaced by the Russian one. The table is
 * constant, so lookups share no changing state.
 */
#include "ground/Error.h"

#include "ground/Text.h"

#include <string_view>

namespace kardovia {

namespace {

struct ErrorText {
    ErrorNumber number;
    std::u16string_view description; // what automation and scripts receive
    std::u16string_view russian;     // what a person reads
};

// Every number the system raises, with both of its texts.
constexpr ErrorText kErrorTexts[] = {
    {ErrorNumber::InvalidProcedureCall, u"Invalid procedure call or argument",
     u"Недопустимый вызов процедуры или аргумент"},
    {ErrorNumber::Overflow, u"Overflow", u"Переполнение"},
    {ErrorNumber::OutOfMemory, u"Out of memory", u"Недостаточно памяти"},
    {ErrorNumber::SubscriptOutOfRange, u"Subscript out of range", u"Индекс вне допустимого диапазона"},
    {ErrorNumber::TypeMismatch, u"Type mismatch", u"Несоответствие типов"},
    {ErrorNumber::InvalidUseOfNull, u"Invalid use of Null", u"Недопустимое использование Null"},
    {ErrorNumber::BadFileName, u"Bad file name or number", u"Недопустимое имя или номер файла"},
    {ErrorNumber::FileNotFound, u"File not found", u"Файл не найден"},
    {ErrorNumber::DeviceIOError, u"Device I/O error", u"Ошибка ввода-вывода устройства"},
    {ErrorNumber::DiskFull, u"Disk full", u"Диск заполнен"},
    {ErrorNumber::InputPastEndOfFile, u"Input past end of file", u"Чтение за концом файла"},
    {ErrorNumber::PermissionDenied, u"Permission denied", u"Отказано в доступе"},
    {ErrorNumber::PathFileAccessError, u"Path/File access error", u"Ошибка доступа к пути или файлу"},
    {ErrorNumber::PathNotFound, u"Path not found", u"Путь не найден"},
    {ErrorNumber::ObjectRequired, u"Object required", u"Требуется объект"},
    {ErrorNumber::MemberNotFound, u"Object doesn't support this property or method",
     u"Объект не поддерживает это свойство или метод"},
    {ErrorNumber::AutomationError, u"Automation error", u"Ошибка автоматизации"},
    {ErrorNumber::WrongArgumentCount, u"Wrong number of arguments or invalid property assignment",
     u"Неверное число аргументов или недопустимое присваивание свойству"},
    {ErrorNumber::ApplicationDefined, u"Application-defined or object-defined error",
     u"Ошибка, определяемая приложением или объектом"},
};

// Searches the table from the top and returns a reference into it, which stays valid for the whole
// run.
const ErrorText& textsOf(int number)
{
    for (const ErrorText& texts : kErrorTexts) {
        if (static_cast<int>(texts.number) == number) {
            return texts;
        }
    }
    // An unknown number borrows the row of 1004; without that row in the table this call would
    // recurse without end.
    return textsOf(static_cast<int>(ErrorNumber::ApplicationDefined));
}

} // namespace

std::u16string standardDescription(int number)
{
    return std::u16string(textsOf(number).description);
}

std::u16string russianDescription(int number)
{
    return std::u16string(textsOf(number).russian);
}

std::u16string userMessage(const Error& error)
{
    const int number = error.number();
    const std::u16string& description = error.description();
    // The match is by text, not by how the error was made: 53 with "File not found" gives "Ошибка
    // 53: Файл не найден", while 53 with other words shows those words.
    const bool standard = description == textsOf(number).description;
    return u"Ошибка " + decimal(number) + u": " + (standard ? russianDescription(number) : description);
}

Error::Error(ErrorNumber number) : Error(static_cast<int>(number), standardDescription(static_cast<int>(number))) {}

// The argument is moved from, so what_ reads description_ instead, which must stay declared before
// what_ because members are initialized in declaration order.
Error::Error(int number, std::u16string description)
    : number_(number), description_(std::move(description)), what_(std::to_string(number) + ": " + toUtf8(description_))
{
}

} // namespace kardovia
