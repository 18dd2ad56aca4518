// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "control/Navigator_p.h"
#include "models/ModelCursor.h"
#include "ui/ModelMessages_p.h"
#include "ui/TypedEntry_p.h"

#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QItemEditorFactory;
class QWidget;

namespace kardovia {

class QtSite;

// The navigator the bar and the entry dialog use over a model cursor: row r is record r + 1.
// What the cursor does (following the model, moving, fetching, finding its record again) is
// the cursor's; this is its face: the label and jump-box texts, the entry dialog's fields and
// typed values, with the progress window of a long fetch (FetchProgress) and what the user is
// told (ModelMessages) beside it. Every failure told is announced with failed(); a cancelled
// fetch is announced without a box.
class ModelRecords final : public QObject, public Navigator, public TypedEntry {
    Q_OBJECT

  public:
    // site: where messages and beeps go; owner: the widget whose window the progress window
    // belongs to.
    ModelRecords(QtSite& site, QWidget* owner);
    ~ModelRecords() override;
    ModelRecords(const ModelRecords&) = delete;
    ModelRecords& operator=(const ModelRecords&) = delete;

    [[nodiscard]] ModelCursor& cursor() noexcept { return cursor_; }
    [[nodiscard]] const ModelCursor& cursor() const noexcept { return cursor_; }

    // The label's text, "Запись № n из N" with its marks, then shorter forms of it for a label
    // too narrow to show it: "№ n из N", "n/N".
    [[nodiscard]] QStringList labelForms() const;
    // The forms of the label's text as last shown.
    [[nodiscard]] const QStringList& shownLabelForms() const noexcept { return shownForms_; }

    // What a bar that shows its state asks: whether the adapter can store changes and the model
    // lets `row` be edited (-1: a row that tells what the model lets edit; true without one).
    [[nodiscard]] bool takesChanges(int row) const;
    // Whether the delete button asks before it deletes; it does unless told not to.
    void setConfirmDelete(bool confirm) noexcept { confirmDelete_ = confirm; }
    [[nodiscard]] bool confirmDelete() const noexcept { return confirmDelete_; }

    // Whether the label marks the rows as filtered, "(фильтр)" after the first two forms.
    void setFilterMark(bool filtered);

    // Stores every pending change; false when it failed (and the user was told).
    bool submitAll();
    void revertAll();

    // Navigator
    [[nodiscard]] Site& site() const noexcept override;
    void setViewObserver(ViewObserver* observer) noexcept override;
    void moveFirst() override { cursor_.moveFirst(); }
    void movePrevious() override { cursor_.movePrevious(); }
    void moveNext() override { cursor_.moveNext(); }
    void moveLast() override { cursor_.moveToEnd(); }
    void jump() override;
    [[nodiscard]] std::u16string labelText() const override;
    [[nodiscard]] std::u16string jumpText() const override;
    void setJumpText(std::u16string text) override;
    [[nodiscard]] int position() const override { return cursor_.currentRow() + 1; }
    [[nodiscard]] int recordCount() const override { return cursor_.rowCount(); }
    [[nodiscard]] int fieldCount() const override;
    [[nodiscard]] std::u16string cellText(int field, int record) const override;
    [[nodiscard]] std::u16string fieldLabel(int field) const override;
    [[nodiscard]] bool mayAdd() const override;
    [[nodiscard]] bool mayEdit() const override;
    [[nodiscard]] bool checkAddTarget() override;
    [[nodiscard]] bool checkEditTarget() override;
    [[nodiscard]] bool fieldEditable(int field) const override;
    [[nodiscard]] bool focusesFirstField() const override { return true; }
    [[nodiscard]] bool keepsEntryOnRefusal() const override { return true; }
    [[nodiscard]] bool jumpsOnEnter() const override { return true; }
    [[nodiscard]] std::unique_ptr<PendingEntry> openEntry(const Integer& mode, Integer& record) override;
    void finishAdd() override;
    void finishEdit() override;
    void deleteCurrent() override;
    [[nodiscard]] bool announcingChange() const noexcept override { return cursor_.announcingChange(); }

    // What ОК of the entry dialog does: adds a record after the last row, or writes the fields
    // that changed into `edited`'s record, whose texts were `shown` when the dialog opened.
    // False, with the user told and nothing changed, when the texts do not convert or the
    // adapter refuses.
    [[nodiscard]] bool commitAdd(const std::vector<QString>& texts);
    [[nodiscard]] bool commitEdit(const QPersistentModelIndex& edited, const std::vector<QString>& shown,
                                  const std::vector<QString>& texts);

    // The entry dialog made for typed data. Off, the dialog has a text box per field and its
    // questions and messages are as they always were; on, each field has an editor for its type
    // (or the host's delegate or factory), generated and read-only fields are never typed into
    // (shown, or left out), messages name a field by its header, and the delete question names
    // the record.
    void setTypedEntryOn(bool on) { typed_ = on; }
    [[nodiscard]] bool typedEntryOn() const noexcept { return typed_; }
    void setGeneratedFieldsShown(bool shown) { generatedShown_ = shown; }
    [[nodiscard]] bool generatedFieldsShown() const noexcept { return generatedShown_; }
    void setDelegateForColumn(int column, QAbstractItemDelegate* delegate);
    [[nodiscard]] QAbstractItemDelegate* delegateForColumn(int column) const;
    void setEditorFactory(const QItemEditorFactory* factory) { factory_ = factory; }
    [[nodiscard]] const QItemEditorFactory* editorFactory() const noexcept { return factory_; }
    // The column whose value names a record in the delete question; -1 for the first text
    // column that the data does not generate.
    void setTitleColumn(int column) { titleColumn_ = column; }
    [[nodiscard]] int titleColumn() const noexcept { return titleColumn_; }
    // The header of the column `name` names in the data ("E-mail" for email), or of the columns
    // a constraint's name or a list of names covers; empty when it names none.
    [[nodiscard]] QString headerOfNamed(const QString& name) const;
    // The delete question: "Удалить запись № 5 (Иванов И. И.)?".
    [[nodiscard]] QString deleteQuestion() const;

    // Navigator and TypedEntry
    [[nodiscard]] TypedEntry* typedEntry() override { return typed_ ? this : nullptr; }
    [[nodiscard]] std::vector<TypedField> typedFields(QWidget* parent, bool editing) override;
    [[nodiscard]] QPersistentModelIndex editedRecord() const override;
    [[nodiscard]] bool commitTyped(bool adding, const QPersistentModelIndex& edited,
                                   const std::vector<TypedField>& fields) override;

  Q_SIGNALS:
    void failed(const kardovia::ModelFailure& failure);

  private:
    [[nodiscard]] QAbstractItemModel* model() const noexcept { return cursor_.model(); }
    [[nodiscard]] ModelAdapter* adapter() const noexcept { return cursor_.adapter(); }
    [[nodiscard]] int currentRow() const noexcept { return cursor_.currentRow(); }
    // Brings the label up to date as the cursor settles.
    void showLabel();
    void tellReadFailure(const ModelFailure& failure);
    // Asks about a view's own change another writer's change refused, as about the
    // navigator's own store: on Да the typed values are stored over theirs, or the record is
    // deleted again.
    void askAboutViewChange(const ModelFailure& conflict);
    [[nodiscard]] QModelIndex cell(int row, int column) const;
    [[nodiscard]] bool rowEditable(int row) const;
    // A row whose flags tell what the model lets edit: the current one, or the nearest that is
    // not deleted waiting for the save; -1 for none.
    [[nodiscard]] int sampleRow() const;
    // Stores `values` (one per column; invalid for the column's default or as it is).
    [[nodiscard]] bool storeAdd(const std::vector<QVariant>& values);
    [[nodiscard]] bool storeEdit(const QPersistentModelIndex& edited, const std::vector<QVariant>& values);
    [[nodiscard]] bool typedValues(const std::vector<QString>& texts, const std::vector<QString>* shown,
                                   ModelFailure::Operation operation, int row, std::vector<QVariant>& values);

    QtSite& site_;
    ModelCursor cursor_;
    ModelMessages messages_;
    QString label_;
    QStringList shownForms_;
    bool filterMark_ = false;
    std::u16string jumpText_{u"1"};
    ViewObserver* view_ = nullptr;
    int addedRow_ = -1; // the row the last ОК of an add put its record at
    bool confirmDelete_ = true;
    // The typed entry dialog's settings.
    bool typed_ = false;
    bool generatedShown_ = true;
    QHash<int, QPointer<QAbstractItemDelegate>> delegates_;
    const QItemEditorFactory* factory_ = nullptr;
    int titleColumn_ = -1;
    static constexpr int kNoRow = -2;
    int readFailureToldAt_ = kNoRow; // the row a failed read was told at, until the cursor moves
    bool telling_ = false;           // a failed read is being told
};

} // namespace kardovia
