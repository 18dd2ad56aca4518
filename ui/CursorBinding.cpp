#include "ui/KardoWidget.h"
#include "ui/RecordTableModel.h"

#include "control/Kardo.h"
#include "control/Navigator.h"
#include "ui/ClickGuard.h"

#include <QItemSelectionModel>
#include <QPointer>

#include <algorithm>

namespace kardovia {

// The two-way tie between a control's position and a view's current row. Moves of the current
// row that it makes itself, and those the selection model makes while the model passes on a
// change of the table, are not the user's and move nothing.
class CursorBinding : public QObject {
  public:
    CursorBinding(KardoWidget* control, QItemSelectionModel* selection)
        : QObject(selection), control_(control), selection_(selection),
          model_(qobject_cast<RecordTableModel*>(selection->model()))
    {
        connect(control, &KardoWidget::ChangePosition, this, &CursorBinding::follow);
        connect(selection, &QItemSelectionModel::currentRowChanged, this, &CursorBinding::currentRowChanged);
        if (QAbstractItemModel* model = selection->model()) {
            // After the table changed, the row goes back to the record, wherever the selection
            // model left it.
            connect(model, &QAbstractItemModel::rowsInserted, this, &CursorBinding::follow);
            connect(model, &QAbstractItemModel::rowsRemoved, this, &CursorBinding::follow);
            connect(model, &QAbstractItemModel::modelReset, this, &CursorBinding::follow);
        }
        follow();
    }

  private:
    // Makes the row of the control's record current, or none when the position names no record.
    void follow()
    {
        const QAbstractItemModel* model = selection_->model();
        if (control_ == nullptr || model == nullptr) {
            return;
        }
        const int row = control_->CurrentPosition() - 1;
        const int column = std::max(selection_->currentIndex().column(), 0);
        const QModelIndex target = row >= 0 && row < model->rowCount() && column < model->columnCount()
                                       ? model->index(row, column)
                                       : QModelIndex();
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
        if (moving_ || control_ == nullptr || !current.isValid() ||
            control_->control().navigator().announcingChange()) {
            return;
        }
        Integer position = checkedInteger(current.row() + 1);
        if (position == control_->CurrentPosition()) {
            return;
        }
        // As the jump button does: an error is the user's to see, not the view's to carry.
        runClick(control_->control().navigator().site(), [&] { control_->MoveTo(position); });
    }

    QPointer<KardoWidget> control_;
    QItemSelectionModel* selection_;
    QPointer<RecordTableModel> model_;
    bool moving_ = false;
};

QObject* bindCursor(KardoWidget* control, QItemSelectionModel* selection)
{
    if (control == nullptr || selection == nullptr) {
        return nullptr;
    }
    return new CursorBinding(control, selection);
}

} // namespace kardovia
