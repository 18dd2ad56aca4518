#include <kardovia/KardoWidget.h>

#include <QWidget>

namespace kardovia {
// The thread's entry dialog object. It is no part of the public headers; a program that
// checks its libraries share it declares it itself.
class EntryDialog;
EntryDialog& entryDialog();
} // namespace kardovia

extern "C" {

__attribute__((visibility("default"))) kardovia::KardoWidget* makeControl(QWidget* parent)
{
    return new kardovia::KardoWidget(parent);
}

__attribute__((visibility("default"))) const void* dialogObject()
{
    return &kardovia::entryDialog();
}
}
