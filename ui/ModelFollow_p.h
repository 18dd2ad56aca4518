// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// A model navigator reading its data anew: on the host's or the user's asking (refresh, F5),
// and, with live changes on, whenever its adapter sees another writer's change, while the
// navigator is shown.

#include <QObject>
#include <QPointer>

namespace kardovia {

class ModelAdapter;
class ModelCursor;
class QtSite;

class ModelFollow : public QObject {
    Q_OBJECT

  public:
    // widget: the navigator, whose showing and hiding switch the following on and off; site:
    // where the notice of a record deleted elsewhere goes.
    ModelFollow(QWidget& widget, ModelCursor& cursor, QtSite& site);
    ~ModelFollow() override;
    ModelFollow(const ModelFollow&) = delete;
    ModelFollow& operator=(const ModelFollow&) = delete;

    // Reads the data anew through the cursor's performer (a failure told as a failed read), the
    // cursor staying on its record, or on its neighbour with a notice where it is gone.
    void refresh();
    // Whether the host wants live changes; true when the adapter follows them (or will, once
    // the navigator is shown).
    bool setLive(bool on);
    [[nodiscard]] bool live() const noexcept { return wanted_ && following_; }
    // The cursor follows another adapter (or none): live changes pass to it.
    void adapterChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void changedElsewhere();
    void apply(bool on);
    [[nodiscard]] bool mustWait() const;

    QWidget& widget_;
    ModelCursor& cursor_;
    QtSite& site_;
    QPointer<ModelAdapter> adapter_;
    QMetaObject::Connection changes_;
    bool wanted_ = false;    // the host asked for live changes
    bool following_ = false; // the adapter follows them now
    bool waiting_ = false;   // a change waits for a modal box or dialog to close
};

} // namespace kardovia
