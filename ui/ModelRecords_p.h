// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "control/Navigator_p.h"
#include "ui/ModelAdapter.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QWidget;

namespace kardovia {

class QtSite;

// The navigator the bar and the entry dialog use over the rows of a Qt item model under a root
// index, with an adapter's rules: row r is record r + 1.
//
// What holds between calls: the cursor stands on a row of the model (-1 only while it has none),
// and on the same record as rows before it come, go or are reordered; when its record is
// removed it stands on the record that took its place, or on the last one. After a reset it
// returns to its record by the adapter's key (a new record by the key the adapter stored it
// under), or to its row number, clamped.
//
// Every move first asks the adapter to leave the current record, and stays when that fails.
// Moves fetch from a model that fetches on demand as far as they need; a fetch that lasts
// longer than about 300 ms shows a progress window that Esc cancels, the cursor staying where
// it was. Over a proxy that orders or filters (any proxy but an identity one), the source is
// fetched to its end whenever the model is set or reset, since such a proxy orders and filters
// only the rows fetched so far.
//
// Every failure is told to the user in an exclamation box titled "Ошибка!" and announced with
// failed(); a cancelled fetch is announced without a box. A lost connection is told in a
// question instead, "Соединение с базой данных потеряно." with the driver's detail: on Да the
// adapter reconnects and the operation is tried once more, with nothing pending dropped and the
// entry dialog still open; on Нет, or when reconnecting fails, the operation stays undone and
// the failure is told as any other.
class ModelRecords final : public QObject, public Navigator {
    Q_OBJECT

  public:
    // Moves this long or longer show their progress (milliseconds).
    static constexpr int kProgressDelay = 300;
    // How often a progress window shown is brought up to date (milliseconds).
    static constexpr int kProgressStep = 40;

    // site: where messages and beeps go; owner: the widget whose window the progress window
    // belongs to.
    ModelRecords(QtSite& site, QWidget* owner);
    ~ModelRecords() override;
    ModelRecords(const ModelRecords&) = delete;
    ModelRecords& operator=(const ModelRecords&) = delete;

    // Navigates the adapter's model with the adapter's rules, standing on its first row; null
    // for none. Not owned.
    void setAdapter(ModelAdapter* adapter);
    [[nodiscard]] ModelAdapter* adapter() const noexcept { return adapter_; }
    [[nodiscard]] QAbstractItemModel* model() const noexcept { return model_; }
    void setRootIndex(const QModelIndex& root);
    [[nodiscard]] QModelIndex rootIndex() const { return root_; }

    [[nodiscard]] int currentRow() const noexcept { return row_; }
    // The label's text, "Запись № n из N" with its marks, then shorter forms of it for a label
    // too narrow to show it: "№ n из N", "n/N".
    [[nodiscard]] QStringList labelForms() const;
    // The forms of the label's text as last shown.
    [[nodiscard]] const QStringList& shownLabelForms() const noexcept { return shownForms_; }
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] bool isDirty() const;
    // Whether the model is a QSqlTableModel (or a chain of proxies over one) under the default
    // adapter, which cannot store its changes safely: editing and saving are refused.
    [[nodiscard]] bool needsSqlAdapter() const;

    // The moves, each clamped to the rows there are, fetching as far as it needs.
    void moveToRow(int row);
    void moveBy(int rows);
    void moveToEnd();
    // Stores every pending change; false when it failed (and the user was told).
    bool submitAll();
    void revertAll();

    // Navigator
    [[nodiscard]] Site& site() const noexcept override;
    void setViewObserver(ViewObserver* observer) noexcept override;
    void moveFirst() override;
    void movePrevious() override;
    void moveNext() override;
    void moveLast() override;
    void jump() override;
    [[nodiscard]] std::u16string labelText() const override;
    [[nodiscard]] std::u16string jumpText() const override;
    void setJumpText(std::u16string text) override;
    [[nodiscard]] int position() const override;
    [[nodiscard]] int recordCount() const override;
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
    [[nodiscard]] bool announcingChange() const noexcept override { return changing_ > 0; }

    // What ОК of the entry dialog does: adds a record after the last row, or writes the fields
    // that changed into `edited`'s record, whose texts were `shown` when the dialog opened.
    // False, with the user told and nothing changed, when the texts do not convert or the
    // adapter refuses.
    [[nodiscard]] bool commitAdd(const std::vector<QString>& texts);
    [[nodiscard]] bool commitEdit(const QPersistentModelIndex& edited, const std::vector<QString>& shown,
                                  const std::vector<QString>& texts);

  Q_SIGNALS:
    void currentRowChanged(int row);
    void dirtyChanged(bool dirty);
    void failed(const kardovia::ModelFailure& failure);
    // After every move, and after every change of the model once the cursor stands where the
    // change left it: what shows the cursor elsewhere follows.
    void cursorSettled();
    // Another model, or none, is navigated: set, or the one navigated was destroyed.
    void modelChanged();

  private:
    // What a move aims at, worked out again when leaving the record reset the model; -1 for no
    // row, kCancelled when the user stopped the fetch it needed.
    using Target = std::function<int()>;
    static constexpr int kCancelled = -2;

    void connectModel();
    void disconnectModel();
    void move(const Target& target);
    // Asks the adapter to store the current record before the cursor leaves it.
    [[nodiscard]] bool leaveCurrent(ModelFailure::Operation operation);
    // Fetches until row `row` exists or the model has no more rows; false when the user
    // cancelled (announced).
    bool fetchThrough(int row);
    // Over a proxy that orders or filters, fetches the source to its end.
    void fetchForOrder();
    // The row `row` clamped to the rows there are; -1 for none.
    [[nodiscard]] int clamped(int row) const;
    void standOn(int row);
    // Announces the row, the label and the pending state where they changed; `always`
    // announces the row even when its number is the same (after a reset).
    void settle(bool always = false);
    [[nodiscard]] QModelIndex cell(int row, int column) const;
    [[nodiscard]] bool rowEditable(int row) const;
    // A row whose flags tell what the model lets edit: the current one, or the nearest that is
    // not deleted waiting for the save; -1 for none.
    [[nodiscard]] int sampleRow() const;
    // What an operation asks of the adapter: fills `failure` and returns false when it fails,
    // and sets `row` to the record it was about (-1: the one the adapter names, if any).
    using Attempt = std::function<bool(ModelFailure& failure, int& row)>;
    // Runs `attempt`, telling the user of its failure. A lost connection is offered a reconnect
    // (Да/Нет), after which `attempt` runs once more. True when it succeeded.
    [[nodiscard]] bool perform(ModelFailure::Operation operation, const Attempt& attempt);
    // Refuses an operation the model cannot do here, telling the user; true when refused.
    [[nodiscard]] bool refuse(ModelFailure::Operation operation, int row);
    void report(ModelFailure failure, const QString& reason = {});
    // Tells the user that `operation` on `row` was refused before the adapter was asked.
    void reportRefusal(ModelFailure::Operation operation, ModelFailure::Kind kind, int row, const QString& reason = {});
    [[nodiscard]] bool typedValues(const std::vector<QString>& texts, const std::vector<QString>* shown,
                                   ModelFailure::Operation operation, int row, std::vector<QVariant>& values);

    // Holds the current record's key and row while the adapter stores: a store may reset the
    // model more than once (a reconnect sets the table anew, then reads it), and a new record's
    // key is gone once the store has begun.
    class HeldKey {
      public:
        explicit HeldKey(ModelRecords& records);
        ~HeldKey();
        HeldKey(const HeldKey&) = delete;
        HeldKey& operator=(const HeldKey&) = delete;

      private:
        ModelRecords& records_;
        bool owns_ = false;
    };

    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void rowsChanged(const QModelIndex& parent);
    void layoutChanged();
    void aboutToReset();
    void reset();

    QtSite& site_;
    QWidget* owner_;
    QPointer<ModelAdapter> adapter_;
    QPointer<QAbstractItemModel> model_;
    QPersistentModelIndex root_;
    std::vector<QMetaObject::Connection> connections_;

    int row_ = -1;
    QPersistentModelIndex tracked_; // the current record's first cell, which follows it
    int announcedRow_ = -1;
    bool announcedDirty_ = false;
    QString label_;
    QStringList shownForms_;
    std::u16string jumpText_{u"1"};
    ViewObserver* view_ = nullptr;

    int changing_ = 0;         // model changes begun and not yet ended
    int removalFallback_ = -1; // where the cursor goes when its record is being removed
    int resets_ = 0;
    QVariant resetKey_; // the current record's key, saved before a reset
    bool resetWasNew_ = false;
    // The current record as a store began: its key, whether it was new, and its row.
    struct HeldRecord {
        QVariant key;
        bool isNew = false;
        int row = -1;
    };
    std::optional<HeldRecord> held_;
    int resetRow_ = -1;
    bool fetching_ = false;
    int addedRow_ = -1; // the row the last ОК of an add put its record at
};

} // namespace kardovia
