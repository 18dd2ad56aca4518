#include "control/Kardo.h"
#include "control/KardoNavigator.h"
#include "store/TableFile.h"

namespace kardovia {

// The file is read whole into a table of its own; the shared table is replaced only once the
// read has succeeded, so a bad file costs the user nothing.
void Kardo::OpenDB(const std::u16string& path)
{
    RecordTable loaded = readTableFile(path);
    table_.take(std::move(loaded));
    raiseChangePosition();
    d->state.tableOpen = true;
    d->state.tableNew = false;
}

void Kardo::SaveDB(const std::u16string& path, const bool& showMessage)
{
    if (!d->state.tableOpen) {
        if (showMessage) {
            (void)site_.messageBox(u"База данных не открыта!", MessageStyle::Information, u"Ошибка сохранения БД");
        }
        return;
    }
    writeTableFile(path, table_);
    if (showMessage) {
        (void)site_.messageBox(u"База данных сохранена в текстовом файле:\r\n" + path, MessageStyle::Information,
                               u"Сохранение базы");
    }
}

} // namespace kardovia
