/*
 * Moves a control's position and caption to and from its form's property bag.
 */
#include "control/Persistence.h"

#include "control/Coercion_p.h"
#include "control/WithinMemory_p.h"

namespace kardovia {

void initNew(Kardo& control)
{
    // restoreProperties() sets both values, so the present caption is passed back in to survive.
    withinMemory([&] { control.restoreProperties(1, control.Caption()); });
}

void loadProperties(Kardo& control, PropertyBag& bag)
{
    // Both values are read and made what the control holds before either is assigned.
    withinMemory([&] {
        const Integer position = coerceToInteger(bag.readProperty(kPersistedPosition, Variant(Integer(1))));
        std::u16string caption = toText(bag.readProperty(kPersistedCaption, Variant(std::u16string(DefaultCaption))));
        control.restoreProperties(position, std::move(caption));
    });
}

void saveProperties(const Kardo& control, PropertyBag& bag)
{
    withinMemory([&] {
        // The defaults must match those in loadProperties(): a value left out because it equals
        // its default comes back as the default given there.
        bag.writeProperty(kPersistedPosition, Variant(control.CurrentPosition()), Variant(Integer(1)));
        bag.writeProperty(kPersistedCaption, Variant(control.Caption()), Variant(std::u16string(DefaultCaption)));
    });
}

} // namespace kardovia
