#pragma once

/// \file
/// The one exception type, kardovia::Error, its numbers and the texts people and scripts read.

#include <kardovia/CoreExport.h>

#include <exception>
#include <string>

/// Every public name of the Kardovia libraries: the control, its table, its automation surface
/// and the Qt widgets over them.
namespace kardovia {

/// The error numbers a host sees: the platform's own, carried by Error::number() and by
/// InvokeResult::errorNumber.
enum class ErrorNumber : int {
    InvalidProcedureCall = 5,  ///< a value the callee cannot take; a cell a save cannot store
    Overflow = 6,              ///< a number outside the 16-bit Integer range
    OutOfMemory = 7,           ///< no memory for a table, a file's text or a record
    SubscriptOutOfRange = 9,   ///< a field, record or grid cell that does not exist
    TypeMismatch = 13,         ///< a value without the form the parameter needs
    InvalidUseOfNull = 94,     ///< Null where a value is needed
    BadFileName = 52,          ///< a path no file can have (a NUL, a lone surrogate, too long)
    FileNotFound = 53,         ///< no file of that name in a folder that exists
    DeviceIOError = 57,        ///< the system failed to read or write
    DiskFull = 61,             ///< no room left for a save
    InputPastEndOfFile = 62,   ///< a table file that ends before the cells its counts promise
    PermissionDenied = 70,     ///< the file or its folder may not be read or written
    PathFileAccessError = 75,  ///< a folder, FIFO or device where a regular file is needed
    PathNotFound = 76,         ///< a folder on the way that does not exist
    ObjectRequired = 424,      ///< no object where one is needed: the export's grid
    MemberNotFound = 438,      ///< a member name or id the object lacks
    AutomationError = 440,     ///< an object reached by automation failed without a number
    WrongArgumentCount = 450,  ///< a call by id with the wrong number of arguments
    ApplicationDefined = 1004, ///< anything else; the number of an unknown error
};

/// The one exception type of the system: an error number and its description.
///
/// Every member of the control, its table and its file that fails throws it; each member says
/// which numbers it raises and what a failure leaves. Across the automation surface it travels
/// as an InvokeResult instead.
class KARDOVIA_CORE_EXPORT Error : public std::exception {
  public:
    /// The error of that number with its standard description ("File not found").
    explicit Error(ErrorNumber number);
    /// An error with a description of its own, such as the cell a save refused, or a number
    /// and description another object raised.
    Error(int number, std::u16string description);

    /// The platform's error number, one of ErrorNumber for the errors the libraries raise.
    [[nodiscard]] int number() const noexcept { return number_; }
    /// The description automation and scripts receive: the standard one, or the error's own.
    [[nodiscard]] const std::u16string& description() const noexcept { return description_; }
    /// The number and the description in UTF-8: "53: File not found".
    [[nodiscard]] const char* what() const noexcept override { return what_.c_str(); }

  private:
    int number_;
    std::u16string description_;
    std::string what_;
};

/// The standard description of an error number ("Subscript out of range"), the one automation
/// and scripts receive; an unknown number is the application-defined error.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string standardDescription(int number);

/// The same description in Russian, for what a person reads ("Индекс вне допустимого
/// диапазона"); an unknown number is the application-defined error.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string russianDescription(int number);

/// What a person reads of an error in a message box: "Ошибка 53: Файл не найден". A standard
/// description, whoever raised or carried the error, reads in Russian; a description of the
/// error's own (the cell a save refused, a host's words) is shown as it is.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string userMessage(const Error& error);

} // namespace kardovia
