#include "ui/KardoWidget.h"
#include "ui/RecordTableModel.h"

#include "control/Kardo.h"
#include "control/Navigator_p.h"
#include "ui/ClickGuard_p.h"

#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <QPointer>

#include <algorithm>

namespace kardovia {

namespace {

// The RecordTableModel at the bottom of `model`'s chain of proxies, or null when the chain ends
// in anything else.
RecordTableModel* recordModelUnder(QAbstractItemModel* model)
{
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model)) {
        model = proxy->sourceModel();
    }
    return qobject_cast<RecordTableModel*>(model);
}

// `index` of any model in the chain, mapped down to the RecordTableModel; invalid when a proxy
// has no source for it.
QModelIndex recordIndexOf(QModelIndex index)
{
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) {
        index = proxy->mapToSource(index);
    }
    return index;
}

// Cell (`row`, `column`) of the RecordTableModel under `model`, mapped up to `model`; invalid
// when it is outside the table or a proxy on the way leaves it out.
QModelIndex viewIndexOf(const QAbstractItemModel* model, int row, int column)
{
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        return proxy->mapFromSource(viewIndexOf(proxy->sourceModel(), row, column));
    }
    return model != nullptr && row >= 0 && row < model->rowCount() && column < model->columnCount()
               ? model->index(row, column)
               : QModelIndex();
}

} // namespace

// The two-way tie between a control's position and a view's current row, through any chain of
// proxies between the view and the RecordTableModel: a row stands for the record its index maps
// to. Moves of the current row that it makes itself, and those the selection model makes while
// the model passes on a change of the table, are not the user's and move nothing.
class CursorBinding : public QObject {
  public:
    CursorBinding(KardoWidget* control, QItemSelectionModel* selection)
        : QObject(selection), control_(control), selection_(selection)
    {
        connect(control, &KardoWidget::ChangePosition, this, &CursorBinding::follow);
        connect(selection, &QItemSelectionModel::currentRowChanged, this, &CursorBinding::currentRowChanged);
        // After the table changed, the row goes back to the record, wherever the selection
        // model left it.
        const QAbstractItemModel* model = selection->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, &CursorBinding::follow);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &CursorBinding::follow);
        connect(model, &QAbstractItemModel::modelReset, this, &CursorBinding::follow);
        follow();
    }

  private:
    // Makes the row of the control's record current, or none when the position names no record
    // or a proxy leaves the record out.
    void follow()
    {
        if (control_ == nullptr || selection_->model() == nullptr) {
            return;
        }
        const int column = std::max(recordIndexOf(selection_->currentIndex()).column(), 0);
        const QModelIndex target = viewIndexOf(selection_->model(), control_->CurrentPosition() - 1, column);
        if (target == selection_->currentIndex()) {
            return;
        }
        moving_ = true;
        selection_->setCurrentIndex(target, target.isValid()
                                                ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                : QItemSelectionModel::Clear);
        moving_ = false;
    }

    void currentRowChanged(const QModelIndex& current)
    {
        if (moving_ || control_ == nullptr || control_->control().navigator().announcingChange()) {
            return;
        }
        const QModelIndex record = recordIndexOf(current);
        if (!record.isValid()) {
            return;
        }
        Integer position = checkedInteger(record.row() + 1);
        if (position == control_->CurrentPosition()) {
            return;
        }
        // As the jump button does: an error is the user's to see, not the view's to carry.
        runClick(control_->control().navigator().site(), [&] { control_->MoveTo(position); });
    }

    QPointer<KardoWidget> control_;
    QItemSelectionModel* selection_;
    bool moving_ = false;
};

QObject* bindCursor(KardoWidget* control, QItemSelectionModel* selection)
{
    if (control == nullptr || selection == nullptr) {
        return nullptr;
    }
    if (recordModelUnder(selection->model()) == nullptr) {
        qWarning("kardovia::bindCursor: the selection's model is neither a RecordTableModel nor a chain of proxy "
                 "models over one; nothing is bound");
        return nullptr;
    }
    return new CursorBinding(control, selection);
}

} // namespace kardovia
