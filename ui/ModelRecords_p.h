// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "control/Navigator_p.h"
#include "models/ModelCursor.h"
#include "ui/ModelMessages_p.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QAbstractItemModel;
class QWidget;

namespace kardovia {

class QtSite;

// The navigator the bar and the entry dialog use over a model cursor: row r is record r + 1.
// What the cursor does (following the model, moving, fetching, finding its record again) is
// the cursor's; this is its face: the label and jump-box texts, the entry dialog's fields and
// typed values, with the progress window of a long fetch (FetchProgress) and what the user is
// told (ModelMessages) beside it. Every failure told is announced with failed(); a cancelled
// fetch is announced without a box.
class ModelRecords final : public QObject, public Navigator {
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

  Q_SIGNALS:
    void failed(const kardovia::ModelFailure& failure);

  private:
    [[nodiscard]] QAbstractItemModel* model() const noexcept { return cursor_.model(); }
    [[nodiscard]] ModelAdapter* adapter() const noexcept { return cursor_.adapter(); }
    [[nodiscard]] int currentRow() const noexcept { return cursor_.currentRow(); }
    // Brings the label up to date as the cursor settles.
    void showLabel();
    void tellReadFailure(const ModelFailure& failure);
    [[nodiscard]] QModelIndex cell(int row, int column) const;
    [[nodiscard]] bool rowEditable(int row) const;
    // A row whose flags tell what the model lets edit: the current one, or the nearest that is
    // not deleted waiting for the save; -1 for none.
    [[nodiscard]] int sampleRow() const;
    [[nodiscard]] bool typedValues(const std::vector<QString>& texts, const std::vector<QString>* shown,
                                   ModelFailure::Operation operation, int row, std::vector<QVariant>& values);

    QtSite& site_;
    ModelCursor cursor_;
    ModelMessages messages_;
    QString label_;
    QStringList shownForms_;
    std::u16string jumpText_{u"1"};
    ViewObserver* view_ = nullptr;
    int addedRow_ = -1; // the row the last ОК of an add put its record at
    static constexpr int kNoRow = -2;
    int readFailureToldAt_ = kNoRow; // the row a failed read was told at, until the cursor moves
    bool telling_ = false;           // a failed read is being told
};

} // namespace kardovia
