#include "control/Persistence.h"

#include <cmath>

namespace kardovia {

namespace {

// A stored value is coerced to the property's type the way automation coerces it.
Integer asInteger(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Integer: return value.get<Integer>();
    case Variant::Type::Long: return checkedInteger(value.get<std::int32_t>());
    case Variant::Type::Double: {
        const double rounded = std::nearbyint(value.get<double>()); // half to even
        if (!(rounded >= kIntegerMin && rounded <= kIntegerMax)) {
            throw Error(ErrorNumber::Overflow);
        }
        return static_cast<Integer>(rounded);
    }
    case Variant::Type::Boolean: return value.get<bool>() ? Integer(-1) : Integer(0);
    case Variant::Type::Empty: return 0;
    case Variant::Type::Null: throw Error(ErrorNumber::InvalidUseOfNull);
    default: break;
    }
    throw Error(ErrorNumber::TypeMismatch);
}

} // namespace

void initNew(Kardo& control)
{
    control.restoreProperties(1, control.Caption());
}

void loadProperties(Kardo& control, PropertyBag& bag)
{
    const Integer position = asInteger(bag.readProperty(kPersistedPosition, Variant(Integer(1))));
    std::u16string caption = toText(bag.readProperty(kPersistedCaption, Variant(std::u16string(DefaultCaption))));
    control.restoreProperties(position, std::move(caption));
}

void saveProperties(const Kardo& control, PropertyBag& bag)
{
    bag.writeProperty(kPersistedPosition, Variant(control.CurrentPosition()), Variant(Integer(1)));
    bag.writeProperty(kPersistedCaption, Variant(control.Caption()), Variant(std::u16string(DefaultCaption)));
}

} // namespace kardovia
