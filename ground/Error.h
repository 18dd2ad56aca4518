#pragma once

#include <kardovia/CoreExport.h>

#include <exception>
#include <string>

namespace kardovia {

// The error numbers a host sees.
enum class ErrorNumber : int {
    InvalidProcedureCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    TypeMismatch = 13,
    InvalidUseOfNull = 94,
    BadFileName = 52,
    FileNotFound = 53,
    DeviceIOError = 57,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
    ObjectRequired = 424,
    MemberNotFound = 438,
    AutomationError = 440,
    WrongArgumentCount = 450,
    ApplicationDefined = 1004,
};

// The one exception type of the system: an error number and its description.
class KARDOVIA_CORE_EXPORT Error : public std::exception {
  public:
    explicit Error(ErrorNumber number);
    Error(int number, std::u16string description);

    [[nodiscard]] int number() const noexcept { return number_; }
    [[nodiscard]] const std::u16string& description() const noexcept { return description_; }
    [[nodiscard]] const char* what() const noexcept override { return what_.c_str(); }

  private:
    int number_;
    std::u16string description_;
    std::string what_;
};

// The standard description of an error number ("Subscript out of range"), the one automation
// and scripts receive; an unknown number is the application-defined error.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string standardDescription(int number);

// The same description in Russian, for what a person reads ("Индекс вне допустимого
// диапазона"); an unknown number is the application-defined error.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string russianDescription(int number);

// What a person reads of an error in a message box: "Ошибка 53: Файл не найден". A standard
// description, whoever raised or carried the error, reads in Russian; a description of the
// error's own (the cell a save refused, a host's words) is shown as it is.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string userMessage(const Error& error);

} // namespace kardovia
