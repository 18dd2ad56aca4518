/*
 * Carries out what a navigation bar and an entry dialog ask of a model's records: adding, editing,
 * deleting, storing, reverting and jumping. The cursor supplies the current row, the adapter makes
 * the change, and messages_ runs each attempt and tells its failure. An entry reaches the adapter
 * by two roads, as texts (openEntry(), then commitAdd() or commitEdit() through typedValues()) or
 * from typed editors (typedFields(), then commitTyped()), and both end in storeAdd() or
 * storeEdit(). On both roads an invalid QVariant stands for a column nobody gave a value. Storing
 * an entry leaves the cursor alone, so finishAdd() or finishEdit() has to follow; the cursor's
 * settling signal then renews the label.
 */
#include "ui/ModelRecords_p.h"

#include "control/JumpNumber_p.h"
#include "ground/Ports.h"
#include "ui/FetchProgress_p.h"
#include "ui/ModelFailureText_p.h"
#include "ui/ModelMessages_p.h"
#include "ui/QtSite_p.h"
#include "ui/QtText_p.h"
#include "ui/TypedValue_p.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <memory>

namespace kardovia {

namespace {

// An entry of the dialog over a model. An edit follows its record through `edited_`, the
// record's first cell, which stays on it while rows come and go and is invalid once it is gone.
class ModelEntry final : public PendingEntry {
  public:
    ModelEntry(ModelRecords& records, const Integer& mode, QPersistentModelIndex edited, std::vector<QString> shown)
        : records_(records), mode_(mode), edited_(std::move(edited)), shown_(std::move(shown))
    {
    }

    // Returns whether the dialog's work is done; false means the entry was not stored. A mode that
    // is neither add nor edit has nothing to store and counts as done.
    bool commit(std::span<const std::u16string> texts) override
    {
        std::vector<QString> typed;
        typed.reserve(texts.size());
        for (const std::u16string& text : texts) {
            typed.push_back(toQString(text));
        }
        if (mode_ == kAdd) {
            return records_.commitAdd(typed);
        }
        if (mode_ == kEdit) {
            return records_.commitEdit(edited_, shown_, typed);
        }
        return true;
    }

  private:
    ModelRecords& records_;
    // Held by reference because the mode may still be unset when the entry is made: commit() reads
    // the value it has by then. The Integer must therefore outlive the entry.
    const Integer& mode_;
    QPersistentModelIndex edited_;
    // The texts the fields held when the entry was opened. An edit compares against them, so a
    // field left alone is not written back.
    std::vector<QString> shown_;
};

} // namespace

ModelRecords::ModelRecords(QtSite& site, QWidget* owner)
    : site_(site), messages_(site, cursor_, [this](const ModelFailure& failure) { Q_EMIT failed(failure); })
{
    // Gives labelText() a text before the cursor first settles. labelForms() returns at least one
    // form, so front() is valid.
    shownForms_ = labelForms();
    label_ = shownForms_.front();
    // The cursor's own attempts, such as the store before a move, run through messages_ too, so
    // their failures are told the same way as those of the methods below.
    cursor_.setPerformer([this](ModelFailure::Operation operation, const ModelCursor::Attempt& attempt) {
        return messages_.perform(operation, attempt);
    });
    cursor_.setFetchWatcher(fetchProgressWatcher(owner));
    // typed_ is read at each call, so switching the kind of dialog takes effect without setting
    // this function again. The empty string says there is no header to offer.
    messages_.setFieldHeaders([this](const QString& name) { return typed_ ? headerOfNamed(name) : QString(); });
    connect(&cursor_, &ModelCursor::settling, this, &ModelRecords::showLabel);
    // The failure is taken by value because its message is filled in here before it is passed on.
    connect(&cursor_, &ModelCursor::fetchCancelled, this, [this](ModelFailure failure) {
        failure.message = failureMessage(failure);
        Q_EMIT failed(failure); // the user stopped it: nothing to tell them
    });
    connect(&cursor_, &ModelCursor::readFailed, this, &ModelRecords::tellReadFailure);
    connect(&cursor_, &ModelCursor::viewChangeRefused, this, &ModelRecords::askAboutViewChange);
    // A move forgets where a failure was last told, so the same failure at another record, or
    // after coming back to this one, is told again.
    connect(&cursor_, &ModelCursor::currentRowChanged, this, [this] { readFailureToldAt_ = kNoRow; });
}

// A read the adapter could not make is told once at the record the cursor moved to, a lost
// connection as the reconnect question: on Да the adapter reconnects and reads the model anew,
// and the cursor returns to its record. The reads of views while the box is open, or after it,
// at the same record, are not told again.
void ModelRecords::tellReadFailure(const ModelFailure& failure)
{
    // telling_ is shared with askAboutViewChange(): while either has its box open, a signal that
    // arrives for the other is dropped instead of opening a second box on top.
    if (telling_ || readFailureToldAt_ == currentRow()) {
        return;
    }
    readFailureToldAt_ = currentRow();
    telling_ = true;
    bool first = true;
    // The read has already failed, so the first call only hands the stored failure to perform(),
    // which tells it. A second call comes only once the adapter is connected again, and has
    // nothing left to do.
    const bool reconnected = messages_.perform(ModelFailure::Operation::Move, [&](ModelFailure& told, int& row) {
        row = currentRow();
        if (!first) {
            return true; // connected again: the model was read anew
        }
        first = false;
        told = failure;
        return false;
    });
    telling_ = false;
    if (reconnected) {
        // After a reconnect the record counts as not yet told, so a new failure on the same row is
        // shown again.
        readFailureToldAt_ = kNoRow;
    }
}

// Lets the user decide on a change that a view made and the adapter refused. As in
// tellReadFailure(), the first attempt replays the known conflict so that perform() asks about it,
// and the next one makes the change itself.
void ModelRecords::askAboutViewChange(const ModelFailure& conflict)
{
    if (telling_ || adapter() == nullptr) {
        return;
    }
    telling_ = true;
    bool first = true;
    (void)messages_.perform(conflict.operation, [&](ModelFailure& told, int& row) {
        if (first) {
            first = false;
            told = conflict;
            row = conflict.row;
            return false;
        }
        // Да: the view's change once more, over what the other writer stored.
        row = adapter()->rowOf(conflict.conflictKey);
        // The record is looked up by its key, as its row may have changed since the conflict. When
        // the key is not found there is nothing to write over, and the conflict is told again as a
        // deleted record.
        if (row < 0) {
            told = conflict;
            told.recordDeleted = true;
            return false;
        }
        if (conflict.operation == ModelFailure::Operation::Delete) {
            return adapter()->removeRecord(row, told);
        }
        // Only the columns named in the conflict are written again; the record's other columns
        // keep what the other writer stored.
        QMap<int, QVariant> typed;
        for (const ModelFailure::ConflictField& field : conflict.conflictFields) {
            typed.insert(field.column, field.typed);
        }
        return adapter()->updateRecord(row, typed, told);
    });
    telling_ = false;
}

ModelRecords::~ModelRecords() = default;

QModelIndex ModelRecords::cell(int row, int column) const
{
    return model() != nullptr ? model()->index(row, column, cursor_.rootIndex()) : QModelIndex();
}

void ModelRecords::showLabel()
{
    QStringList forms = labelForms();
    // The full form holds every part the shorter ones do, so comparing it alone finds any change.
    // The observer hears only of real changes.
    if (forms.front() != label_) {
        label_ = forms.front();
        shownForms_ = std::move(forms);
        if (view_ != nullptr) {
            view_->labelTextChanged(toU16(label_));
        }
    }
}

// Builds the label from the longest form to the shortest, for a bar to pick the one that fits. Row
// 4 of 120 fetched rows, with more to fetch, gives "Запись № 5 из 120+", "№ 5 из 120+" and
// "5/120+". If that record is removed, a filter holds and changes are pending, the first becomes
// "Запись № 5 из 120+ (удалена) (фильтр) *", while the last is "5/120+ (удал.) *", without the
// filter mark. Without a current record there is one form only, so a caller must not count on
// three.
QStringList ModelRecords::labelForms() const
{
    if (currentRow() < 0) {
        const QString none = QCoreApplication::translate("Kardovia", "Нет записей");
        return {filterMark_ ? QCoreApplication::translate("Kardovia", "%1 (фильтр)").arg(none) : none};
    }
    const QString number = QString::number(currentRow() + 1);
    const QString count = QString::number(cursor_.rowCount());
    // model() and adapter() are used unchecked from here on: a current row of 0 or more implies
    // both.
    const bool more = model()->canFetchMore(cursor_.rootIndex());
    QStringList forms{
        more ? QCoreApplication::translate("Kardovia", "Запись № %1 из %2+").arg(number, count)
             : QCoreApplication::translate("Kardovia", "Запись № %1 из %2").arg(number, count),
        more ? QCoreApplication::translate("Kardovia", "№ %1 из %2+").arg(number, count)
             : QCoreApplication::translate("Kardovia", "№ %1 из %2").arg(number, count),
        more ? QStringLiteral("%1/%2+").arg(number, count) : QStringLiteral("%1/%2").arg(number, count),
    };
    if (adapter()->rowState(currentRow()) == ModelAdapter::RowState::Removed) {
        forms[0] = QCoreApplication::translate("Kardovia", "%1 (удалена)").arg(forms[0]);
        forms[1] = QCoreApplication::translate("Kardovia", "%1 (удал.)").arg(forms[1]);
        forms[2] = QCoreApplication::translate("Kardovia", "%1 (удал.)").arg(forms[2]);
    }
    if (filterMark_) {
        forms[0] = QCoreApplication::translate("Kardovia", "%1 (фильтр)").arg(forms[0]);
        forms[1] = QCoreApplication::translate("Kardovia", "%1 (фильтр)").arg(forms[1]);
    }
    if (adapter()->holdsChanges() && adapter()->hasPendingChanges()) {
        for (QString& form : forms) {
            form = QCoreApplication::translate("Kardovia", "%1 *").arg(form);
        }
    }
    return forms;
}

void ModelRecords::setFilterMark(bool filtered)
{
    filterMark_ = filtered;
    showLabel();
}

void ModelRecords::jump()
{
    // The clamp keeps the number a real record number and the cast to int in range: a parsed 0
    // becomes 1 and asks for row 0, and a huge number stops at INT_MAX. Afterwards the box takes
    // the number of the record the cursor really stands on, which differs from the typed one when
    // the move fell short or was refused.
    const long long number = std::clamp<long long>(jumpValue(jumpText_), 1, INT_MAX);
    cursor_.moveToRow(static_cast<int>(number - 1));
    if (currentRow() >= 0) {
        setJumpText(toU16(QString::number(currentRow() + 1)));
    }
}

// Storing

bool ModelRecords::submitAll()
{
    if (model() == nullptr || messages_.refuse(ModelFailure::Operation::Submit, -1)) {
        return false;
    }
    // Lives until the function returns, so it covers the settle() below as well as the store,
    // during which the model may be read anew.
    const ModelCursor::KeyHold held(cursor_);
    const bool stored = messages_.perform(ModelFailure::Operation::Submit, [this](ModelFailure& failure, int& row) {
        row = -1; // the adapter names the record that failed, if any
        return adapter()->submitAll(failure);
    });
    // Runs after a failure too, since a failed attempt may still have changed the rows, for
    // instance through a reconnect.
    cursor_.settle();
    return stored;
}

void ModelRecords::revertAll()
{
    if (adapter() == nullptr) {
        return;
    }
    adapter()->revertAll();
    cursor_.settle();
}

// The bar's and the dialog's view of the records

Site& ModelRecords::site() const noexcept
{
    return site_;
}

// The observer may be null and is told only of later changes; it has to read labelText() and
// jumpText() itself for the start.
void ModelRecords::setViewObserver(ViewObserver* observer) noexcept
{
    view_ = observer;
}

std::u16string ModelRecords::labelText() const
{
    return toU16(label_);
}

std::u16string ModelRecords::jumpText() const
{
    return jumpText_;
}

void ModelRecords::setJumpText(std::u16string text)
{
    // An unchanged text is not announced, so a view that writes back the text it was just told
    // does not start a loop.
    if (text == jumpText_) {
        return;
    }
    jumpText_ = std::move(text);
    if (view_ != nullptr) {
        view_->jumpTextChanged(jumpText_);
    }
}

int ModelRecords::fieldCount() const
{
    return model() != nullptr ? model()->columnCount(cursor_.rootIndex()) : 0;
}

// Both numbers count from 1: field 1 of record 5 is column 0 of row 4. The edit value comes first
// because the text may be typed over and converted back; the display value serves models that give
// no edit value. A cell that does not exist yields an empty text.
std::u16string ModelRecords::cellText(int field, int record) const
{
    const QModelIndex at = cell(record - 1, field - 1);
    QVariant value = at.data(Qt::EditRole);
    if (!value.isValid()) {
        value = at.data(Qt::DisplayRole);
    }
    // A null of a type (a NULL read, or a field emptied and not yet stored) shows as nothing:
    // its toString() would read "0" for a number, and typing 0 over it would change nothing.
    return value.isNull() ? std::u16string() : toU16(value.toString());
}

std::u16string ModelRecords::fieldLabel(int field) const
{
    return model() != nullptr ? toU16(model()->headerData(field - 1, Qt::Horizontal, Qt::DisplayRole).toString())
                              : std::u16string();
}

// One editable column is enough for the row to count as editable. Without a model there are no
// columns, so the loop never touches model().
bool ModelRecords::rowEditable(int row) const
{
    const int columns = fieldCount();
    for (int column = 0; column < columns; ++column) {
        if (model()->flags(cell(row, column)) & Qt::ItemIsEditable) {
            return true;
        }
    }
    return false;
}

// A record deleted and not stored yet takes no edits: what the model lets edit is read off
// a row that is no such record, the current one where it can.
int ModelRecords::sampleRow() const
{
    const int rows = cursor_.rowCount();
    // The inner max() keeps the upper bound from falling below the lower one when there are no
    // rows, which std::clamp does not allow. A current row of -1 starts the search at row 0.
    const int from = std::clamp(currentRow(), 0, std::max(rows - 1, 0));
    // Searches outwards from the start, the later row first: from row 4 it tries 4, 5, 3, 6, 2 and
    // so on. The result is -1 when there are no rows or all of them are removed.
    for (int distance = 0; distance < rows; ++distance) {
        for (const int row : {from + distance, from - distance}) {
            if (row >= 0 && row < rows && adapter()->rowState(row) != ModelAdapter::RowState::Removed) {
                return row;
            }
        }
    }
    return -1;
}

// Answers for the column as a whole, from the flags of the sample row and not of a particular
// record. With no row to read flags from the field counts as editable, so that a first record can
// be typed into an empty model.
bool ModelRecords::fieldEditable(int field) const
{
    const int row = model() != nullptr ? sampleRow() : -1;
    if (row < 0) {
        return true;
    }
    return (model()->flags(cell(row, field - 1)) & Qt::ItemIsEditable) != 0;
}

// A negative row asks about the records in general and is answered from the sample row; without
// one, changes are taken unless the cursor gives a reason to refuse them.
bool ModelRecords::takesChanges(int row) const
{
    if (model() == nullptr || !cursor_.changeRefusal().isEmpty()) {
        return false;
    }
    const int sample = row >= 0 ? row : sampleRow();
    return sample < 0 || rowEditable(sample);
}

bool ModelRecords::mayAdd() const
{
    return model() != nullptr && !cursor_.isFetching();
}

bool ModelRecords::mayEdit() const
{
    return model() != nullptr && !cursor_.isFetching() && currentRow() >= 0;
}

// The order matters: leaveCurrent() may store the current record's pending changes, so it comes
// last, after the checks that can refuse the add outright. The row reported is the one the new
// record would take.
bool ModelRecords::checkAddTarget()
{
    const int row = cursor_.rowCount();
    if (messages_.refuse(ModelFailure::Operation::Add, row)) {
        return false;
    }
    if (const int sample = sampleRow(); sample >= 0 && !rowEditable(sample)) {
        messages_.reportRefusal(ModelFailure::Operation::Add, ModelFailure::Kind::ReadOnly, row);
        return false;
    }
    return cursor_.leaveCurrent(ModelFailure::Operation::Add);
}

bool ModelRecords::checkEditTarget()
{
    if (messages_.refuse(ModelFailure::Operation::Edit, currentRow())) {
        return false;
    }
    if (!rowEditable(currentRow())) {
        messages_.reportRefusal(ModelFailure::Operation::Edit, ModelFailure::Kind::ReadOnly, currentRow());
        return false;
    }
    return true;
}

std::unique_ptr<PendingEntry> ModelRecords::openEntry(const Integer& mode, Integer& /*record*/)
{
    // The mode is set once the window is made: the entry is ready for either.
    std::vector<QString> shown;
    // Stays invalid when there is no current record; commitEdit() then refuses the entry.
    QPersistentModelIndex edited;
    if (currentRow() >= 0) {
        edited = cell(currentRow(), 0);
        for (int field = 1; field <= fieldCount(); ++field) {
            shown.push_back(toQString(cellText(field, currentRow() + 1)));
        }
    }
    // Forgets the row of an earlier add, so that finishAdd() does not move the cursor there when
    // this entry stores nothing.
    addedRow_ = -1;
    return std::make_unique<ModelEntry>(*this, mode, std::move(edited), std::move(shown));
}

// Converts the texts into one value per column and stops at the first that does not convert, after
// telling the user. A null `shown` means a new record. In an edit that opened with "5" and "Oak"
// and came back with "5" and "Elm", the first value stays invalid and only the second is set.
bool ModelRecords::typedValues(const std::vector<QString>& texts, const std::vector<QString>* shown,
                               ModelFailure::Operation operation, int row, std::vector<QVariant>& values)
{
    const int columns = fieldCount();
    values.assign(static_cast<std::size_t>(columns), QVariant());
    for (int column = 0; column < columns && static_cast<std::size_t>(column) < texts.size(); ++column) {
        const auto at = static_cast<std::size_t>(column);
        if (!fieldEditable(column + 1) || (shown != nullptr && at < shown->size() && texts[at] == (*shown)[at])) {
            continue; // left as it is
        }
        const QMetaType type = adapter()->columnType(column);
        // Blanks alone count as empty. An edit does not come this way: there an emptied field is a
        // change and goes on to typedValue().
        if (shown == nullptr && texts[at].trimmed().isEmpty() && type.isValid() && type.id() != QMetaType::QString) {
            continue; // a number, date or key left empty in a new record takes the column's default
        }
        if (!typedValue(texts[at], type, values[at])) {
            ModelFailure failure;
            failure.operation = operation;
            failure.kind = ModelFailure::Kind::Rejected;
            failure.row = row;
            failure.field = toQString(fieldLabel(column + 1));
            messages_.report(failure, QCoreApplication::translate("Kardovia", "В поле «%1» %2, а набрано «%3».")
                                          .arg(failure.field, expectedValue(type), texts[at]));
            return false;
        }
    }
    return true;
}

bool ModelRecords::commitAdd(const std::vector<QString>& texts)
{
    if (model() == nullptr) {
        return false;
    }
    std::vector<QVariant> values;
    // The row count is only the row a failed conversion is reported for. The adapter is not
    // touched until every text has converted.
    return typedValues(texts, nullptr, ModelFailure::Operation::Add, cursor_.rowCount(), values) && storeAdd(values);
}

bool ModelRecords::storeAdd(const std::vector<QVariant>& values)
{
    const QList<QVariant> record(values.begin(), values.end());
    int added = -1;
    // The target row is worked out inside the attempt, because a repeated one may find a different
    // number of rows. The adapter returns the row the record really got, or a negative number on
    // failure.
    if (!messages_.perform(ModelFailure::Operation::Add, [this, &record, &added](ModelFailure& failure, int& at) {
            at = cursor_.rowCount();
            added = adapter()->insertRecord(at, record, failure);
            return added >= 0;
        })) {
        return false;
    }
    // Only remembered here; the cursor goes to the new record in finishAdd().
    addedRow_ = added;
    return true;
}

bool ModelRecords::commitEdit(const QPersistentModelIndex& edited, const std::vector<QString>& shown,
                              const std::vector<QString>& texts)
{
    // The index turns invalid when the record goes while the dialog is open. Returning false
    // stores nothing, so the texts are not written over some other record.
    if (model() == nullptr || !edited.isValid()) {
        (void)site_.messageBox(u"Редактируемая запись удалена!\r\nЗапись не редактирована!", MessageStyle::Exclamation,
                               kErrorTitle);
        return false;
    }
    std::vector<QVariant> values;
    return typedValues(texts, &shown, ModelFailure::Operation::Edit, edited.row(), values) && storeEdit(edited, values);
}

bool ModelRecords::storeEdit(const QPersistentModelIndex& edited, const std::vector<QVariant>& values)
{
    QMap<int, QVariant> changes;
    for (std::size_t column = 0; column < values.size(); ++column) {
        // An invalid value means the column was left alone. A null that has a type is still valid,
        // so a field the user emptied passes this test and is stored as null.
        if (values[column].isValid()) {
            changes.insert(static_cast<int>(column), values[column]);
        }
    }
    // Nothing was changed, so the entry succeeds without calling the adapter.
    if (changes.isEmpty()) {
        return true;
    }
    const ModelCursor::KeyHold held(cursor_);
    // A reconnect may read the model anew: the record is then the cursor's, found again by its key.
    return messages_.perform(ModelFailure::Operation::Edit, [this, &edited, &changes](ModelFailure& failure, int& at) {
        at = edited.isValid() ? edited.row() : currentRow();
        return at >= 0 && adapter()->updateRecord(at, changes, failure);
    });
}

void ModelRecords::finishAdd()
{
    if (addedRow_ >= 0) {
        // Rows may have come or gone since the insert, so the remembered row is clamped to those
        // there are now. It is then cleared, so that a later call does not move the cursor again.
        cursor_.standOn(cursor_.clamped(addedRow_));
        addedRow_ = -1;
    }
    cursor_.settle();
}

void ModelRecords::finishEdit()
{
    cursor_.settle();
}

void ModelRecords::deleteCurrent()
{
    if (model() == nullptr || cursor_.isFetching() || currentRow() < 0 ||
        messages_.refuse(ModelFailure::Operation::Delete, currentRow())) {
        return;
    }
    // Both refusals come before the question, so the user is not asked to confirm a delete that
    // cannot happen.
    if (!rowEditable(currentRow())) {
        messages_.reportRefusal(ModelFailure::Operation::Delete, ModelFailure::Kind::ReadOnly, currentRow());
        return;
    }
    const std::u16string question =
        typed_ ? toU16(deleteQuestion()) : std::u16string(u"Вы хотите удалить текущую запись?");
    if (confirmDelete_ &&
        site_.messageBox(question, MessageStyle::QuestionYesNoDefaultNo, u"Удаление") != MessageResult::Yes) {
        return;
    }
    if (!messages_.perform(ModelFailure::Operation::Delete, [this](ModelFailure& failure, int& row) {
            // Read at each attempt, because the cursor may stand on another row, or on none, when
            // an attempt is repeated.
            row = cursor_.currentRow();
            return row >= 0 && adapter()->removeRecord(row, failure);
        })) {
        return;
    }
    // The record that takes the deleted one's place stands under the same row number: what
    // shows the current record (a mapper on currentRowChanged) is told all the same.
    cursor_.settle(true);
}

} // namespace kardovia

namespace kardovia {

// The typed entry dialog

void ModelRecords::setDelegateForColumn(int column, QAbstractItemDelegate* delegate)
{
    // Removing the entry lets the column fall back to the factory's editor or the one made for its
    // type.
    if (delegate == nullptr) {
        delegates_.remove(column);
    } else {
        delegates_.insert(column, delegate);
    }
}

QAbstractItemDelegate* ModelRecords::delegateForColumn(int column) const
{
    return delegates_.value(column).data();
}

// Makes one editor per shown column, holding the current record's values when editing. Hidden
// generated columns are skipped, so a position in the result is not a column number: use the
// field's `column`.
std::vector<TypedField> ModelRecords::typedFields(QWidget* parent, bool editing)
{
    addedRow_ = -1;
    std::vector<TypedField> fields;
    if (model() == nullptr) {
        return fields;
    }
    const int row = editing ? currentRow() : -1;
    for (int column = 0; column < fieldCount(); ++column) {
        const ModelAdapter::ColumnTraits traits = adapter()->columnTraits(column);
        if (traits.generated && !generatedShown_) {
            continue;
        }
        const QMetaType type = adapter()->columnType(column);
        const QModelIndex at = row >= 0 ? cell(row, column) : QModelIndex();
        TypedField field;
        field.column = column;
        field.caption = toQString(fieldLabel(column + 1));
        field.readOnly = traits.generated || traits.readOnly || !fieldEditable(column + 1);
        // The column's own delegate wins over the factory, and the factory over the built-in
        // editor; the factory is passed over when the column has no valid type. A delegate's
        // editor is given the cell itself, the others are filled with its edit value below.
        if (QAbstractItemDelegate* delegate = delegateForColumn(column)) {
            field.editor = delegateEditor(*delegate, at, type, parent);
        } else {
            field.editor = factory_ != nullptr && type.isValid()
                               ? factoryEditor(*factory_, type, parent)
                               : makeFieldEditor(editorKind(type, traits), type, traits, parent);
            if (at.isValid()) {
                field.editor->setValue(at.data(Qt::EditRole));
            }
        }
        field.editor->setReadOnly(field.readOnly);
        // The starting value is read back from the editor and not from the model, so that a value
        // the editor shows in its own form does not look like a change made by the user. An editor
        // that cannot give its value starts as null.
        if (!field.editor->value(field.initial)) {
            field.initial = QVariant();
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

QPersistentModelIndex ModelRecords::editedRecord() const
{
    return currentRow() >= 0 ? QPersistentModelIndex(cell(currentRow(), 0)) : QPersistentModelIndex();
}

// Stores what the editors hold, for a new record or for `edited`. Every field is read and checked
// before anything is stored, so one bad field leaves the data as it was.
bool ModelRecords::commitTyped(bool adding, const QPersistentModelIndex& edited, const std::vector<TypedField>& fields)
{
    if (model() == nullptr) {
        return false;
    }
    if (!adding && !edited.isValid()) {
        (void)site_.messageBox(u"Редактируемая запись удалена!\r\nЗапись не редактирована!", MessageStyle::Exclamation,
                               kErrorTitle);
        return false;
    }
    const ModelFailure::Operation operation = adding ? ModelFailure::Operation::Add : ModelFailure::Operation::Edit;
    const int row = adding ? cursor_.rowCount() : edited.row();
    std::vector<QVariant> values(static_cast<std::size_t>(fieldCount()));
    for (const TypedField& field : fields) {
        // The column is checked against the present count, since the model may have lost columns
        // after the editors were made.
        if (field.readOnly || field.column < 0 || field.column >= fieldCount()) {
            continue; // never typed into: a new record takes what the data gives
        }
        QVariant value;
        if (!field.editor->value(value)) {
            ModelFailure failure;
            failure.operation = operation;
            failure.kind = ModelFailure::Kind::Rejected;
            failure.row = row;
            failure.field = field.caption;
            messages_.report(failure, QCoreApplication::translate("Kardovia", "В поле «%1» %2, а набрано «%3».")
                                          .arg(field.caption, field.editor->expected(), field.editor->typedText()));
            field.editor->widget()->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // The null state is compared on its own, because a null and a zero of the same type can
        // compare equal: emptying a number field that held 0 is still a change.
        const bool changed = value.isNull() != field.initial.isNull() || !(value == field.initial);
        if (!changed || (adding && value.isNull())) {
            continue; // as it is; a field left empty in a new record takes the column's default
        }
        // An emptied field becomes a null of the column's type, or of QString when that is
        // unknown. An untyped null would be invalid, and storeEdit() would drop it as a column
        // left alone.
        if (value.isNull()) {
            const QMetaType type = adapter()->columnType(field.column);
            value = QVariant(type.isValid() ? type : QMetaType::fromType<QString>());
        }
        values[static_cast<std::size_t>(field.column)] = value;
    }
    return adding ? storeAdd(values) : storeEdit(edited, values);
}

// Finds the headers for a name that a failure gives, either a list of columns or the name of a
// constraint. The result is empty when no column matches.
QString ModelRecords::headerOfNamed(const QString& name) const
{
    if (model() == nullptr || adapter() == nullptr || name.isEmpty()) {
        return {};
    }
    QStringList names;
    for (int column = 0; column < fieldCount(); ++column) {
        names.append(adapter()->columnTraits(column).name);
    }
    const auto headerOf = [this](int column) { return toQString(fieldLabel(column + 1)); };
    // A list of columns, each maybe with its table: "contacts.email, contacts.phone".
    QStringList headers;
    for (const QString& part : name.split(QStringLiteral(", "))) {
        // Only the part after the last dot counts, so "contacts.email" looks for "email".
        const qsizetype column = names.indexOf(part.section(u'.', -1).trimmed());
        // One unknown part discards the whole list, and the name is then tried as a constraint's.
        // The empty-name test keeps a part such as "contacts." from matching a column without a
        // name.
        if (column < 0 || names[column].isEmpty()) {
            headers.clear();
            break;
        }
        headers.append(headerOf(static_cast<int>(column)));
    }
    if (!headers.isEmpty()) {
        return headers.join(QStringLiteral(", "));
    }
    // A constraint's name made of the table's and the column's: contacts_email_key.
    int best = -1;
    for (int column = 0; column < names.size(); ++column) {
        const QString& candidate = names[column];
        // The column's name must end at an underscore, and start the text or follow one. The
        // longest match wins: "people_first_name_key" holds both "_name_" and "_first_name_", and
        // "first_name" is taken. Of equally long names the first column stays.
        if (!candidate.isEmpty() && (name.contains(u'_' + candidate + u'_') || name.startsWith(candidate + u'_')) &&
            (best < 0 || candidate.size() > names[best].size())) {
            best = column;
        }
    }
    return best >= 0 ? headerOf(best) : QString();
}

QString ModelRecords::deleteQuestion() const
{
    const QString number = QString::number(currentRow() + 1);
    int column = titleColumn_;
    // A title column outside the model counts as unset. The search then takes the first column
    // that is not generated, has a one-line editor and is not blank in this record.
    if (column < 0 || column >= fieldCount()) {
        column = -1;
        for (int c = 0; c < fieldCount() && column < 0; ++c) {
            const ModelAdapter::ColumnTraits traits = adapter()->columnTraits(c);
            if (!traits.generated && editorKind(adapter()->columnType(c), traits) == EditorKind::Line &&
                !toQString(cellText(c + 1, currentRow() + 1)).trimmed().isEmpty()) {
                column = c;
            }
        }
    }
    // A title column that was set but is blank in this record is not replaced by another one; the
    // question then names the record by its number alone.
    const QString title = column >= 0 ? toQString(cellText(column + 1, currentRow() + 1)).trimmed() : QString();
    return title.isEmpty() ? QCoreApplication::translate("Kardovia", "Удалить запись № %1?").arg(number)
                           : QCoreApplication::translate("Kardovia", "Удалить запись № %1 (%2)?").arg(number, title);
}

} // namespace kardovia
