#include "ui/EntryDialog_p.h"

#include "control/Navigator_p.h"
#include "ground/Ports.h"
#include "ui/ClickGuard_p.h"
#include "ui/EntryDialogWindow_p.h"
#include "ui/QtText_p.h"
#include "ui/Twips_p.h"
#include "ui/TypedEntryWindow_p.h"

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

// The thread has one dialog: while it is open, an opening from another control (a host's
// click that the window's modality does not stop) is refused with a beep and the open one kept.
bool refuseWhileOpen(Navigator& navigator)
{
    if (entryDialog().openWindow() == nullptr && openTypedWindow() == nullptr) {
        return false;
    }
    navigator.site().beep();
    return true;
}

} // namespace

EntryDialog::EntryDialog() = default;
EntryDialog::~EntryDialog() = default;

EntryDialogWindow& EntryDialog::window(Navigator& navigator)
{
    if (!window_) {
        window_ = std::make_unique<EntryDialogWindow>(*this, navigator);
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

void buildFieldRows(EntryDialogWindow& window, const Navigator& navigator, bool editing)
{
    const int fields = navigator.fieldCount();
    std::vector<QString> texts;
    if (editing) {
        texts.reserve(static_cast<std::size_t>(std::max<int>(fields, 1)));
        texts.push_back(window.textBox(0)->text());
        for (int k = 1; k < fields; ++k) {
            texts.push_back(toQString(navigator.cellText(k + 1, navigator.position())));
        }
    }
    window.planRows(fields, std::move(texts), pixels(entryWindowOuterHeight(fields)));
}

void openForAdd(Navigator& navigator)
{
    if (!navigator.mayAdd() || refuseWhileOpen(navigator) || !navigator.checkAddTarget()) {
        return;
    }
    if (TypedEntry* typed = navigator.typedEntry()) {
        (void)runTypedEntry(navigator, *typed, true);
        navigator.finishAdd();
        return;
    }
    EntryDialog& dialog = entryDialog();
    const WindowScope scope(dialog);
    EntryDialogWindow& window = dialog.window(navigator);
    buildFieldRows(window, navigator, false);
    dialog.mode = PendingEntry::kAdd;
    window.setWindowTitle(QCoreApplication::translate("Kardovia", "Добавить запись"));
    // ОК that could not store the record changes nothing; Отмена still counts as an opening.
    if (dialog.showModal() == EntryDialogWindow::Refused) {
        return;
    }
    navigator.finishAdd();
}

void openForEdit(Navigator& navigator)
{
    if (!navigator.mayEdit() || refuseWhileOpen(navigator) || !navigator.checkEditTarget()) {
        return;
    }
    if (TypedEntry* typed = navigator.typedEntry()) {
        (void)runTypedEntry(navigator, *typed, false);
        navigator.finishEdit();
        return;
    }
    const int position = navigator.position();
    EntryDialog& dialog = entryDialog();
    const WindowScope scope(dialog);
    EntryDialogWindow& window = dialog.window(navigator);
    window.textBox(0)->setText(toQString(navigator.cellText(1, position)));
    buildFieldRows(window, navigator, true);
    dialog.mode = PendingEntry::kEdit;
    dialog.record = static_cast<Integer>(position);
    window.setWindowTitle(QCoreApplication::translate("Kardovia", "Редактировать запись"));
    if (dialog.showModal() == EntryDialogWindow::Refused) {
        return;
    }
    navigator.finishEdit();
}

} // namespace kardovia
