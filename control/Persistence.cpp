#include "control/Persistence.h"

#include "control/Coercion.h"

namespace kardovia {

void initNew(Kardo& control)
{
    control.restoreProperties(1, control.Caption());
}

void loadProperties(Kardo& control, PropertyBag& bag)
{
    const Integer position = coerceToInteger(bag.readProperty(kPersistedPosition, Variant(Integer(1))));
    std::u16string caption = toText(bag.readProperty(kPersistedCaption, Variant(std::u16string(DefaultCaption))));
    control.restoreProperties(position, std::move(caption));
}

void saveProperties(const Kardo& control, PropertyBag& bag)
{
    bag.writeProperty(kPersistedPosition, Variant(control.CurrentPosition()), Variant(Integer(1)));
    bag.writeProperty(kPersistedCaption, Variant(control.Caption()), Variant(std::u16string(DefaultCaption)));
}

} // namespace kardovia
