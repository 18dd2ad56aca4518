// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ui/FieldEditors_p.h"

#include <QPersistentModelIndex>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QWidget;

namespace kardovia {

// One field of the typed entry dialog: its column, its caption (the column's header), its
// editor and the value the editor first held.
struct TypedField {
    int column = -1;
    QString caption;
    bool readOnly = false; // a generated or read-only column: shown, never typed into
    std::unique_ptr<FieldEditor> editor;
    QVariant initial;
};

// What the typed entry dialog asks of a navigator over a model: an editor per field, made for
// the field's type, and the values typed stored.
class TypedEntry {
  public:
    virtual ~TypedEntry() = default;
    // The dialog's fields in column order, their editors children of `parent`; when editing
    // they show the current record. A generated column the host leaves out has no field.
    [[nodiscard]] virtual std::vector<TypedField> typedFields(QWidget* parent, bool editing) = 0;
    // The record an edit writes to: its first cell, which stays on it while rows come and go.
    [[nodiscard]] virtual QPersistentModelIndex editedRecord() const = 0;
    // ОК: adds a record of the values typed, or writes the values changed into `edited`'s
    // record. False, the user told why and nothing written, when a value reads as none of its
    // field's type or the model refused.
    [[nodiscard]] virtual bool commitTyped(bool adding, const QPersistentModelIndex& edited,
                                           const std::vector<TypedField>& fields) = 0;
};

} // namespace kardovia
