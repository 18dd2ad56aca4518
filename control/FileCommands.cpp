#include "control/Kardo.h"
#include "control/KardoNavigator_p.h"
#include "control/WithinMemory_p.h"
#include "store/TableFile_p.h"

namespace kardovia {

// The file is read whole into a table of its own; the shared table is replaced only once the
// read has succeeded, so a bad file costs the user nothing.
void Kardo::OpenDB(const std::u16string& path)
{
    withinMemory([&] {
        RecordTable loaded = readTableFile(path);
        table_.take(std::move(loaded));
        raiseChangePosition();
        d->state.tableOpen = true;
        d->state.tableNew = false;
    });
}

// The message is made before the file is written, so that a save that succeeded is never
// reported as failing for want of memory for its message.
void Kardo::SaveDB(const std::u16string& path, const bool& showMessage)
{
    withinMemory([&] {
        if (!d->state.tableOpen) {
            if (showMessage) {
                (void)site_.messageBox(u"База данных не открыта!", MessageStyle::Information, u"Ошибка сохранения БД");
            }
            return;
        }
        const std::u16string saved =
            showMessage ? u"База данных сохранена в текстовом файле:\r\n" + path : std::u16string();
        writeTableFile(path, table_);
        if (showMessage) {
            (void)site_.messageBox(saved, MessageStyle::Information, u"Сохранение базы");
        }
    });
}

} // namespace kardovia
