// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ui/TypedEntry_p.h"

#include <QDialog>
#include <QPersistentModelIndex>

#include <vector>

class QPushButton;
class QScrollArea;

namespace kardovia {

class Navigator;

// The entry dialog of a navigator over a model, made for typed data: a labelled editor per
// field, chosen by the field's type (a check box, a date or time field, a spin box, a decimal
// field, a multi-line field, a list of the rows a foreign key chooses from, or the host's own),
// the fields in a scrolling area beside ОК and Отмена. Generated and read-only fields are shown
// disabled and never typed into. ОК stores through the navigator; when that fails the window
// stays open with everything typed.
class TypedEntryWindow : public QDialog {
    Q_OBJECT

  public:
    TypedEntryWindow(Navigator& navigator, TypedEntry& entry, bool adding, QWidget* parent = nullptr);
    ~TypedEntryWindow() override;

    [[nodiscard]] const std::vector<TypedField>& fields() const noexcept { return fields_; }
    // The editor of `column`, or null where the column has no field.
    [[nodiscard]] QWidget* editor(int column) const;
    [[nodiscard]] QPushButton* okButton() const noexcept { return ok_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void accept() override;

    Navigator& navigator_;
    TypedEntry& entry_;
    bool adding_;
    QPersistentModelIndex edited_;
    std::vector<TypedField> fields_;
    QPushButton* ok_ = nullptr;
};

// The typed window open on this thread, or null.
[[nodiscard]] TypedEntryWindow* openTypedWindow() noexcept;

// Shows the typed entry dialog modally for an add or an edit; returns how it closed.
int runTypedEntry(Navigator& navigator, TypedEntry& entry, bool adding);

} // namespace kardovia
