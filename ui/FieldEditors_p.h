// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "models/ModelAdapter.h"

#include <QMetaType>
#include <QModelIndex>
#include <QString>
#include <QVariant>

#include <memory>

class QAbstractItemDelegate;
class QItemEditorFactory;
class QWidget;

namespace kardovia {

// The editor of one field in the typed entry dialog: the widget the user types into or chooses
// with, and the value it stands for.
class FieldEditor {
  public:
    virtual ~FieldEditor() = default;
    [[nodiscard]] virtual QWidget* widget() const = 0;
    // Shows `value`, the field's edit value in the model (a null value for an empty field).
    virtual void setValue(const QVariant& value) = 0;
    // The value the editor holds into `value`: null for an empty field. False, with `value`
    // untouched, when what is typed reads as no value of the field (expected() then says what
    // the field takes and typedText() what was typed).
    [[nodiscard]] virtual bool value(QVariant& value) const = 0;
    // What the field takes, as a message says it after the field's name: "нужна дата в виде ...".
    [[nodiscard]] virtual QString expected() const { return {}; }
    [[nodiscard]] virtual QString typedText() const { return {}; }
    // Makes the field show its value only.
    virtual void setReadOnly(bool readOnly);
};

// The kinds of editor a column gets by its type and what the data says of it.
enum class EditorKind { Line, Check, Date, Time, DateTime, Integer, Decimal, Number, LongText, Relation };

[[nodiscard]] EditorKind editorKind(QMetaType type, const ModelAdapter::ColumnTraits& traits);

// The editor of `kind` for a column of `type`, a child of `parent`.
[[nodiscard]] std::unique_ptr<FieldEditor> makeFieldEditor(EditorKind kind, QMetaType type,
                                                           const ModelAdapter::ColumnTraits& traits, QWidget* parent);

// A host's editor: made by `delegate` over `cell` (the current record's cell when editing, an
// invalid index when adding), its value read back through the delegate's setModelData().
[[nodiscard]] std::unique_ptr<FieldEditor> delegateEditor(QAbstractItemDelegate& delegate, const QModelIndex& cell,
                                                          QMetaType type, QWidget* parent);

// A host's editor made by `factory` for values of `type`, its value in the factory's value property.
[[nodiscard]] std::unique_ptr<FieldEditor> factoryEditor(const QItemEditorFactory& factory, QMetaType type,
                                                         QWidget* parent);

// The format a date, time or moment field of the user's locale shows and reads, with a year of
// four digits and a time with seconds.
[[nodiscard]] QString localeFormat(EditorKind kind);

} // namespace kardovia
