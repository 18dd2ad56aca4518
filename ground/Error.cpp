#include "ground/Error.h"

#include "ground/Text.h"

namespace kardovia {

std::u16string standardDescription(int number)
{
    switch (static_cast<ErrorNumber>(number)) {
    case ErrorNumber::InvalidProcedureCall: return u"Invalid procedure call or argument";
    case ErrorNumber::Overflow: return u"Overflow";
    case ErrorNumber::OutOfMemory: return u"Out of memory";
    case ErrorNumber::SubscriptOutOfRange: return u"Subscript out of range";
    case ErrorNumber::TypeMismatch: return u"Type mismatch";
    case ErrorNumber::InvalidUseOfNull: return u"Invalid use of Null";
    case ErrorNumber::BadFileName: return u"Bad file name or number";
    case ErrorNumber::FileNotFound: return u"File not found";
    case ErrorNumber::DeviceIOError: return u"Device I/O error";
    case ErrorNumber::DiskFull: return u"Disk full";
    case ErrorNumber::InputPastEndOfFile: return u"Input past end of file";
    case ErrorNumber::PermissionDenied: return u"Permission denied";
    case ErrorNumber::PathFileAccessError: return u"Path/File access error";
    case ErrorNumber::PathNotFound: return u"Path not found";
    case ErrorNumber::ObjectRequired: return u"Object required";
    case ErrorNumber::MemberNotFound: return u"Object doesn't support this property or method";
    case ErrorNumber::AutomationError: return u"Automation error";
    case ErrorNumber::WrongArgumentCount: return u"Wrong number of arguments or invalid property assignment";
    case ErrorNumber::ApplicationDefined: break;
    }
    return u"Application-defined or object-defined error";
}

Error::Error(ErrorNumber number) : Error(static_cast<int>(number), standardDescription(static_cast<int>(number))) {}

Error::Error(int number, std::u16string description)
    : number_(number), description_(std::move(description)), what_(std::to_string(number) + ": " + toUtf8(description_))
{
}

} // namespace kardovia
