#include "app/SettingsPropertyBag.h"

namespace kardovia {

SettingsPropertyBag::SettingsPropertyBag(QSettings& settings, QString group)
    : settings_(settings), group_(std::move(group))
{
}

// Settings files keep no types, so a stored value is read back as the type of its default.
Variant SettingsPropertyBag::readProperty(std::u16string_view name, const Variant& defaultValue)
{
    const QVariant stored = settings_.value(keyOf(name));
    if (!stored.isValid()) {
        return defaultValue;
    }
    if (defaultValue.type() == Variant::Type::Integer) {
        bool ok = false;
        const int number = stored.toInt(&ok);
        // A hand-edited value that is no 16-bit number leaves the property at its default.
        return ok && number >= kIntegerMin && number <= kIntegerMax ? Variant(Integer(number)) : defaultValue;
    }
    return Variant(stored.toString().toStdU16String());
}

void SettingsPropertyBag::writeProperty(std::u16string_view name, const Variant& value, const Variant& defaultValue)
{
    const QString key = keyOf(name);
    if (value == defaultValue) {
        settings_.remove(key);
    } else if (value.type() == Variant::Type::Integer) {
        settings_.setValue(key, int(value.get<Integer>()));
    } else {
        settings_.setValue(key, QString::fromStdU16String(toText(value)));
    }
}

QString SettingsPropertyBag::keyOf(std::u16string_view name) const
{
    return group_ + QLatin1Char('/') + QStringView(name).toString();
}

} // namespace kardovia
