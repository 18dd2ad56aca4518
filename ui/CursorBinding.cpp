#include "ui/KardoWidget.h"
#include "ui/RecordTableModel.h"

#include "control/Kardo.h"
#include "control/Navigator_p.h"
#include "models/ProxyMapper.h"
#include "models/SelectionBinding.h"
#include "ui/ClickGuard_p.h"

#include <QItemSelectionModel>
#include <QPointer>

namespace kardovia {

namespace {

// The RecordTableModel at the bottom of `model`'s chain of proxies, or null when the chain ends
// in anything else.
RecordTableModel* recordModelUnder(QAbstractItemModel* model)
{
    const std::vector<const QAbstractItemModel*> chain = ProxyMapper::sourceChain(model);
    return chain.empty() ? nullptr : qobject_cast<RecordTableModel*>(const_cast<QAbstractItemModel*>(chain.back()));
}

// A control's position as a cursor over the rows of the RecordTableModel: record n is row n - 1.
// The control's table announces every change before the model passes it on, so what a view does
// meanwhile is told from the user's at once.
class ControlCursor : public SelectionBinding::Cursor {
  public:
    ControlCursor(KardoWidget* control, RecordTableModel* model) : control_(control), model_(model) {}

    [[nodiscard]] QAbstractItemModel* model() const override { return model_; }
    [[nodiscard]] QModelIndex rootIndex() const override { return {}; }
    [[nodiscard]] int currentRow() const override { return control_ != nullptr ? control_->CurrentPosition() - 1 : -1; }
    void moveToRow(int row) override
    {
        if (control_ == nullptr) {
            return;
        }
        Integer position = checkedInteger(row + 1);
        // As the jump button does: an error is the user's to see, not the view's to carry.
        runClick(control_->control().navigator().site(), [&] { control_->MoveTo(position); });
    }
    [[nodiscard]] bool announcingChange() const override
    {
        return control_ != nullptr && control_->control().navigator().announcingChange();
    }
    [[nodiscard]] bool announcesChangesFirst() const override { return true; }

  private:
    QPointer<KardoWidget> control_;
    QPointer<RecordTableModel> model_;
};

// The two-way tie between a control's position and a view's current row, through any chain of
// proxies between the view and the RecordTableModel, kept by the one selection binding.
class CursorBinding : public QObject {
  public:
    CursorBinding(KardoWidget* control, RecordTableModel* model, QItemSelectionModel* selection)
        : QObject(selection), cursor_(control, model), binding_(cursor_, selection)
    {
        connect(control, &KardoWidget::ChangePosition, &binding_, &SelectionBinding::follow);
    }

  private:
    ControlCursor cursor_;
    SelectionBinding binding_;
};

} // namespace

QObject* bindCursor(KardoWidget* control, QItemSelectionModel* selection)
{
    if (control == nullptr || selection == nullptr) {
        return nullptr;
    }
    RecordTableModel* model = recordModelUnder(selection->model());
    if (model == nullptr) {
        qWarning("kardovia::bindCursor: the selection's model is neither a RecordTableModel nor a chain of proxy "
                 "models over one; nothing is bound");
        return nullptr;
    }
    return new CursorBinding(control, model, selection);
}

} // namespace kardovia
