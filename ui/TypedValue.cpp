/*
 * Turns text typed into a field into a QVariant of the column's type, and words the message for
 * text that does not fit. typedValue() settles text, bytes and blank input itself and leaves the
 * rest to readAs(), which picks a parser by type id and answers nullopt for a refusal. Whole and
 * fractional numbers go through number(), which tries two locales. expectedValue() describes the
 * forms readAs() takes, so a change to one calls for a change to the other.
 */
#include "ui/TypedValue_p.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <optional>

namespace kardovia {

namespace {

// Reads a number first as the user's locale writes it ("3,5" in Russian), then with a full stop.
template <class T, class Read> std::optional<T> number(const QString& text, Read read)
{
    // Without group separators: "4,25" is no 425 where the comma groups thousands.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const T value = read(locale, text, &ok);
    if (ok) {
        return value;
    }
    // Reached when the user's locale refused the text: in Russian "3.5" fails above and reads here
    // as 3.5. In an English locale "3,5" fails both times, the comma being a group separator, and
    // gives nullopt.
    QLocale plainLocale = QLocale::c();
    plainLocale.setNumberOptions(plainLocale.numberOptions() | QLocale::RejectGroupSeparator);
    const T plain = read(plainLocale, text, &ok);
    return ok ? std::optional<T>(plain) : std::nullopt;
}

// Expects text that is not blank, since typedValue() has already turned blank input into a null
// value.
std::optional<QVariant> readAs(const QString& typed, QMetaType type)
{
    const QString text = typed.trimmed();
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const auto read = number<qlonglong>(
            text, [](const QLocale& locale, const QString& t, bool* ok) { return locale.toLongLong(t, ok); });
        if (!read) {
            return std::nullopt;
        }
        // Read at 64 bits, then narrowed to the column's type and compared with the original. For
        // a Short column 70000 cannot come back as 70000, so it is refused rather than stored as
        // another number.
        QVariant value(*read);
        // A number beyond the column's range does not convert.
        return value.convert(type) && value.toLongLong() == *read ? std::optional<QVariant>(value) : std::nullopt;
    }
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const auto read = number<qulonglong>(
            text, [](const QLocale& locale, const QString& t, bool* ok) { return locale.toULongLong(t, ok); });
        if (!read) {
            return std::nullopt;
        }
        // The same round trip on the unsigned side, read as qulonglong so that values above the
        // signed 64-bit maximum still fit. In a UChar column 255 passes and 300 does not.
        QVariant value(*read);
        return value.convert(type) && value.toULongLong() == *read ? std::optional<QVariant>(value) : std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const auto read = number<double>(
            text, [](const QLocale& locale, const QString& t, bool* ok) { return locale.toDouble(t, ok); });
        if (!read) {
            return std::nullopt;
        }
        // No comparison with the original here, unlike the whole numbers: a Float column rounds,
        // and 0.1 held as a float no longer equals the double 0.1, so such a check would refuse
        // ordinary input.
        QVariant value(*read);
        return value.convert(type) ? std::optional<QVariant>(value) : std::nullopt;
    }
    case QMetaType::Bool: {
        // Lower-cased first, so "Да" and "TRUE" are read too. The words are the same in every
        // interface language.
        const QString word = text.toLower();
        if (word == u"1" || word == u"true" || word == u"да" || word == u"yes") {
            return QVariant(true);
        }
        if (word == u"0" || word == u"false" || word == u"нет" || word == u"no") {
            return QVariant(false);
        }
        return std::nullopt;
    }
    case QMetaType::QDate: {
        // A day the calendar lacks is refused as well: "2023-02-30" gives an invalid date and so
        // nullopt.
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? std::optional<QVariant>(date) : std::nullopt;
    }
    case QMetaType::QTime: {
        const QTime time = QTime::fromString(text, Qt::ISODate);
        return time.isValid() ? std::optional<QVariant>(time) : std::nullopt;
    }
    case QMetaType::QDateTime: {
        const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
        return moment.isValid() ? std::optional<QVariant>(moment) : std::nullopt;
    }
    default: {
        // Converts the text as typed, not the trimmed copy, so surrounding spaces reach the type's
        // own conversion.
        QVariant value(typed);
        return value.convert(type) ? std::optional<QVariant>(value) : std::nullopt;
    }
    }
}

} // namespace

bool typedValue(const QString& text, QMetaType type, QVariant& value)
{
    // Text and bytes are settled before the blank test below, so spaces typed into them are kept
    // and an empty entry stays an empty value, not a null one.
    if (!type.isValid() || type.id() == QMetaType::QString) {
        value = text;
        return true;
    }
    if (type.id() == QMetaType::QByteArray) {
        value = text.toUtf8();
        return true;
    }
    if (text.trimmed().isEmpty()) {
        value = QVariant(type); // null, as an empty field of a number or a date is
        return true;
    }
    const std::optional<QVariant> read = readAs(text, type);
    if (!read) {
        return false;
    }
    value = *read;
    return true;
}

// Lists the same ten ids as the two whole-number groups in readAs(). A type added only there would
// be read as a number, but expectedValue() would describe it by its type name.
bool isInteger(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

QString expectedValue(QMetaType type)
{
    if (isInteger(type)) {
        return QCoreApplication::translate("Kardovia", "нужно целое число");
    }
    switch (type.id()) {
    case QMetaType::Double:
    case QMetaType::Float: return QCoreApplication::translate("Kardovia", "нужно число");
    // As a text box shows a truth value ("true"), and the other words it reads.
    case QMetaType::Bool: return QCoreApplication::translate("Kardovia", "нужно true или false, да или нет, 1 или 0");
    case QMetaType::QDate: return QCoreApplication::translate("Kardovia", "нужна дата в виде ГГГГ-ММ-ДД");
    case QMetaType::QTime: return QCoreApplication::translate("Kardovia", "нужно время в виде ЧЧ:ММ:СС");
    case QMetaType::QDateTime:
        return QCoreApplication::translate("Kardovia", "нужны дата и время в виде ГГГГ-ММ-ДДTЧЧ:ММ:СС");
    default:
        // The type's C++ name goes in untranslated, for want of a wording of its own.
        return QCoreApplication::translate("Kardovia", "нужно значение типа %1").arg(QString::fromLatin1(type.name()));
    }
}

} // namespace kardovia
