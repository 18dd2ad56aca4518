#include "ui/EntryDialog.h"

#include "control/Kardo.h"
#include "ground/Text.h"
#include "store/RecordTable.h"
#include "ui/ClickGuard.h"
#include "ui/EntryDialogWindow.h"
#include "ui/QtText.h"
#include "ui/Twips.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <string>

namespace kardovia {

namespace {

// Whatever ends an opening, the next one starts from a fresh window.
class WindowScope {
  public:
    explicit WindowScope(EntryDialog& dialog) : dialog_(dialog) {}
    ~WindowScope() { dialog_.closeWindow(); }
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;

  private:
    EntryDialog& dialog_;
};

QString cellText(int field, int record)
{
    return toQString(sharedTable().read(field, record));
}

// The thread has one dialog: while it is open, an opening from another control (a host's
// click that the window's modality does not stop) is refused with a beep and the open one kept.
bool refuseWhileOpen(Kardo& control)
{
    if (entryDialog().openWindow() == nullptr) {
        return false;
    }
    control.site().beep();
    return true;
}

} // namespace

EntryDialog::EntryDialog() = default;
EntryDialog::~EntryDialog() = default;

EntryDialogWindow& EntryDialog::window(Site& site)
{
    if (!window_) {
        window_ = std::make_unique<EntryDialogWindow>(*this, site);
    }
    return *window_;
}

int EntryDialog::showModal()
{
    if (!window_) {
        return QDialog::Rejected;
    }
    const int result = window_->exec();
    window_.reset(); // the click that closed it has been handled by now
    return result;
}

void EntryDialog::closeWindow() noexcept
{
    window_.reset();
}

EntryDialog& entryDialog()
{
    thread_local EntryDialog dialog;
    return dialog;
}

void buildFieldRows(EntryDialogWindow& window, const Kardo* editing)
{
    const Integer fields = sharedTable().nFields;
    std::vector<QString> texts;
    if (editing != nullptr) {
        texts.reserve(static_cast<std::size_t>(std::max<int>(fields, 1)));
        texts.push_back(window.textBox(0)->text());
        for (int k = 1; k < fields; ++k) {
            texts.push_back(cellText(k + 1, editing->CurrentPosition()));
        }
    }
    window.planRows(fields, std::move(texts), pixels(entryWindowOuterHeight(fields)));
}

void openForAdd(Kardo& control)
{
    if ((!control.state().DBNew && !control.state().DBOpen) || refuseWhileOpen(control)) {
        return;
    }
    EntryDialog& dialog = entryDialog();
    const WindowScope scope(dialog);
    EntryDialogWindow& window = dialog.window(control.site());
    buildFieldRows(window, nullptr);
    dialog.AddEdit = -1;
    window.setWindowTitle(QCoreApplication::translate("Kardovia", "Добавить запись"));
    // ОК that could not store the record changes nothing; Отмена still counts as an opening.
    if (dialog.showModal() == EntryDialogWindow::Refused) {
        return;
    }
    control.finishAddDialog();
}

void openForEdit(Kardo& control)
{
    if (!control.state().DBOpen || refuseWhileOpen(control)) {
        return;
    }
    const Integer position = control.CurrentPosition();
    if (position < 1 || position > sharedTable().nRecords) {
        (void)control.site().messageBox(u"Нет записи № " + decimal(position) + u"!\r\nЗапись не редактирована!",
                                        MessageStyle::Exclamation, kErrorTitle);
        return;
    }
    EntryDialog& dialog = entryDialog();
    const WindowScope scope(dialog);
    EntryDialogWindow& window = dialog.window(control.site());
    window.textBox(0)->setText(cellText(1, position));
    buildFieldRows(window, &control);
    dialog.AddEdit = 0;
    dialog.CurPos = position;
    window.setWindowTitle(QCoreApplication::translate("Kardovia", "Редактировать запись"));
    if (dialog.showModal() == EntryDialogWindow::Refused) {
        return;
    }
    control.finishEditDialog();
}

} // namespace kardovia
