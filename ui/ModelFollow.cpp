#include "ui/ModelFollow_p.h"

#include "models/ModelCursor.h"
#include "ui/QtSite_p.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace kardovia {

namespace {

// How long a change seen under an open box or dialog waits before it is looked at again.
constexpr int kWaitMs = 200;

} // namespace

ModelFollow::ModelFollow(QWidget& widget, ModelCursor& cursor, QtSite& site)
    : QObject(&widget), widget_(widget), cursor_(cursor), site_(site)
{
    widget.installEventFilter(this);
}

ModelFollow::~ModelFollow()
{
    widget_.removeEventFilter(this);
    disconnect(changes_);
    if (following_ && adapter_ != nullptr) {
        adapter_->setLiveChanges(false);
    }
}

void ModelFollow::refresh()
{
    ModelAdapter* adapter = cursor_.adapter();
    if (adapter == nullptr || cursor_.isFetching()) {
        return;
    }
    (void)cursor_.takeLostRecord();
    // The record stood on, which a change read without a reset may remove as a row.
    bool removed = false;
    const QMetaObject::Connection removal =
        connect(cursor_.model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this, &removed](const QModelIndex& parent, int first, int last) {
                    const int row = cursor_.currentRow();
                    removed = removed || (!parent.isValid() && row >= first && row <= last &&
                                          cursor_.adapter()->rowState(row) != ModelAdapter::RowState::Inserted);
                });
    {
        const ModelCursor::KeyHold held(cursor_);
        const bool read = cursor_.perform(ModelFailure::Operation::Fetch, [this](ModelFailure& failure, int& row) {
            row = cursor_.currentRow();
            return cursor_.adapter() != nullptr && cursor_.adapter()->refresh(failure);
        });
        if (!read) {
            disconnect(removal);
            return;
        }
    }
    disconnect(removal);
    cursor_.settle(removed); // another record at the same row is told as a move
    if (cursor_.takeLostRecord() || removed) {
        (void)site_.showHostMessage(
            QCoreApplication::translate("Kardovia", "Текущая запись удалена другим пользователем. Показана соседняя."),
            MessageStyle::Information, QCoreApplication::translate("Kardovia", "Запись удалена"));
    }
}

bool ModelFollow::setLive(bool on)
{
    wanted_ = on;
    ModelAdapter* adapter = cursor_.adapter();
    if (!on || adapter == nullptr) {
        apply(false);
        return false;
    }
    if (widget_.isVisible()) {
        apply(true);
        return following_;
    }
    // Followed once shown: asked now whether it can be.
    const bool can = adapter->setLiveChanges(true);
    adapter->setLiveChanges(false);
    return can;
}

void ModelFollow::adapterChanged()
{
    if (adapter_ != nullptr && adapter_ != cursor_.adapter()) {
        adapter_->setLiveChanges(false);
    }
    following_ = false;
    disconnect(changes_);
    adapter_ = cursor_.adapter();
    if (adapter_ != nullptr) {
        changes_ = connect(adapter_, &ModelAdapter::changedElsewhere, this, &ModelFollow::changedElsewhere);
    }
    apply(wanted_ && widget_.isVisible());
}

void ModelFollow::apply(bool on)
{
    ModelAdapter* adapter = cursor_.adapter();
    if (adapter == nullptr) {
        following_ = false;
        return;
    }
    if (on == following_) {
        return;
    }
    following_ = on && adapter->setLiveChanges(true);
    if (!on) {
        adapter->setLiveChanges(false);
    }
}

bool ModelFollow::mustWait() const
{
    // A box or the entry dialog stands over the navigator's record, and a move or a change is
    // under way: the record is read anew once they are done.
    return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr ||
           cursor_.isFetching() || cursor_.announcingChange();
}

void ModelFollow::changedElsewhere()
{
    if (!following_) {
        return;
    }
    if (mustWait()) {
        if (!waiting_) {
            waiting_ = true;
            QTimer::singleShot(kWaitMs, this, [this] {
                waiting_ = false;
                changedElsewhere();
            });
        }
        return;
    }
    refresh();
}

bool ModelFollow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &widget_ && wanted_) {
        if (event->type() == QEvent::Show) {
            apply(true);
        } else if (event->type() == QEvent::Hide) {
            apply(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kardovia
