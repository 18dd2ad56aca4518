/*
 * Builds and runs the modal dialog in which a record is typed field by field. The constructor asks
 * the TypedEntry for the fields, lays out their editors and keeps them; ОК hands those same fields
 * back to the TypedEntry, and the dialog closes as accepted once that reports success.
 * runTypedEntry() holds the window on its stack and publishes it through a per-thread pointer
 * while the modal loop runs, which is how openTypedWindow() finds it.
 */
#include "ui/TypedEntryWindow_p.h"

#include "control/Navigator_p.h"
#include "ui/ClickGuard_p.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kardovia {

namespace {

thread_local TypedEntryWindow* openWindow = nullptr;

} // namespace

TypedEntryWindow::TypedEntryWindow(Navigator& navigator, TypedEntry& entry, bool adding, QWidget* parent)
    : QDialog(parent), navigator_(navigator), entry_(entry), adding_(adding)
{
    setObjectName(QStringLiteral("frmAdd"));
    setWindowTitle(adding ? QCoreApplication::translate("Kardovia", "Добавить запись")
                          : QCoreApplication::translate("Kardovia", "Редактировать запись"));
    // Taken once, as the window is made, so that ОК passes on the record the editors were filled
    // from, not whichever is current by then. For an add the index stays invalid.
    if (!adding) {
        edited_ = entry.editedRecord();
    }

    auto* rows = new QWidget;
    auto* form = new QFormLayout(rows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields_ = entry.typedFields(rows, !adding);
    for (const TypedField& field : fields_) {
        QWidget* editor = field.editor->widget();
        editor->setObjectName(QStringLiteral("field_%1").arg(field.column));
        auto* label = new QLabel(field.caption, rows);
        label->setObjectName(QStringLiteral("label_%1").arg(field.column));
        label->setBuddy(editor); // a screen reader names the editor by its header
        form->addRow(label, editor);
    }
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("rowsArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // rows was made without a parent; from here the scroll area owns it, and the labels and
    // editors inside go with it.
    area->setWidget(rows);

    ok_ = new QPushButton(QCoreApplication::translate("Kardovia", "ОК"), this);
    ok_->setObjectName(QStringLiteral("cmdOKCancel_0"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QCoreApplication::translate("Kardovia", "Отмена"), this);
    cancel->setObjectName(QStringLiteral("cmdOKCancel_1"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(area, 1);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &TypedEntryWindow::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // As tall as the fields need, up to the screen's available height, where they scroll.
    rows->adjustSize();
    const int available = screen() != nullptr ? screen()->availableGeometry().height() * 9 / 10 : 800;
    // With hints of 250 for the rows and 80 for the button, 250 + 80 + 48 = 378, so the minimum of
    // 420 applies.
    resize(std::max(rows->sizeHint().width() + ok_->sizeHint().width() + 48, 420),
           std::min(rows->sizeHint().height() + 24, available));
}

// Members go before the QDialog base deletes its child widgets, so the FieldEditor objects in
// fields_ are destroyed while the scroll area still exists.
TypedEntryWindow::~TypedEntryWindow() = default;

QWidget* TypedEntryWindow::editor(int column) const
{
    for (const TypedField& field : fields_) {
        if (field.column == column) {
            return field.editor->widget();
        }
    }
    return nullptr;
}

void TypedEntryWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first field that can be typed into gets the focus; with no such field it falls to ОК.
    for (const TypedField& field : fields_) {
        if (!field.readOnly) {
            field.editor->widget()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    ok_->setFocus(Qt::OtherFocusReason);
}

void TypedEntryWindow::accept()
{
    bool committed = false;
    // committed starts as false, so the window closes only if commitTyped() has run and returned
    // true.
    runClick(navigator_.site(), [&] { committed = entry_.commitTyped(adding_, edited_, fields_); });
    if (committed) {
        QDialog::accept(); // otherwise what was typed stays, for the user to mend or cancel
    }
}

TypedEntryWindow* openTypedWindow() noexcept
{
    return openWindow;
}

int runTypedEntry(Navigator& navigator, TypedEntry& entry, bool adding)
{
    TypedEntryWindow window(navigator, entry, adding);
    // Declared after window and therefore destroyed first: the pointer is null again before the
    // window it named is gone, even when exec() is left by an exception.
    struct Opened {
        explicit Opened(TypedEntryWindow* window) { openWindow = window; }
        ~Opened() { openWindow = nullptr; }
        Opened(const Opened&) = delete;
        Opened& operator=(const Opened&) = delete;
    } opened(&window);
    return window.exec();
}

} // namespace kardovia
