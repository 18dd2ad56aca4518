#include "control/Kardo.h"
#include "control/KardoNavigator_p.h"
#include "control/WithinMemory_p.h"

#include "store/RecordTable_p.h"

#include <vector>

namespace kardovia {

namespace {

// Every value becomes text before anything changes, so a value without a text form
// leaves no half-written record behind.
std::vector<std::u16string> textsOf(std::span<const Variant> values)
{
    std::vector<std::u16string> texts;
    texts.reserve(values.size());
    for (const Variant& value : values) {
        texts.push_back(toText(value));
    }
    return texts;
}
} // namespace

// The texts are copied, and the table makes room for them, before the record changes: no
// memory for either leaves the table as it was.
void Kardo::AddEntries(std::span<const Variant> values)
{
    withinMemory([&] {
        if (!d->state.tableNew && !d->state.tableOpen) {
            return;
        }
        if (values.size() != static_cast<std::size_t>(table_.fields())) {
            (void)site_.messageBox(u"Указаны не все поля!\r\nЗапись не добавлена!", MessageStyle::Exclamation,
                                   kErrorTitle);
            return;
        }
        table_.appendRecord(textsOf(values));
        raiseChangePosition();
        renumberLabel();
        d->state.tableOpen = true;
        d->state.tableNew = false;
    });
}

void Kardo::EditEntries(std::span<const Variant> values)
{
    withinMemory([&] {
        if (!d->state.tableOpen) {
            return;
        }
        if (values.size() != static_cast<std::size_t>(table_.fields())) {
            (void)site_.messageBox(u"Указаны не все поля!\r\nЗапись не редактирована!", MessageStyle::Exclamation,
                                   kErrorTitle);
            return;
        }
        table_.overwriteRecord(d->state.CurrentPosition, textsOf(values));
        raiseChangePosition();
        renumberLabel();
    });
}

void Kardo::DeleteEntries()
{
    withinMemory([&] {
        if (!d->state.tableOpen) {
            return;
        }
        if (site_.messageBox(u"Вы хотите удалить текущую запись?", MessageStyle::QuestionYesNoDefaultNo, u"Удаление") !=
            MessageResult::Yes) {
            return;
        }
        // The position must name a record, and the last record cannot go; either failure leaves
        // everything as it was.
        table_.removeRecord(d->state.CurrentPosition);
        d->state.CurrentPosition = 1;
        raiseChangePosition();
        renumberLabel();
    });
}

} // namespace kardovia
