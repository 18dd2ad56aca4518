// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ui/ModelNavigator.h"

#include <QObject>

#include <array>

class QAction;

namespace kardovia {

class ModelRecords;
class NavigationBar;

// The model navigator's actions: one QAction per action with its shortcut, the host's chance to
// refuse each before it runs, the buttons shown, and the enabled state of the actions (and of
// the buttons of a bar that fits its form) as the records stand.
class NavigationBarActions : public QObject {
    Q_OBJECT

  public:
    using Action = ModelNavigator::Action;
    using Actions = ModelNavigator::Actions;
    static constexpr int kCount = 14;

    NavigationBarActions(ModelNavigator& navigator, ModelRecords& records, NavigationBar& bar);

    [[nodiscard]] QAction* action(Action action) const;
    // Asks the host through actionRequested(), then runs `action` unless refused.
    void request(Action action);
    void setVisible(Actions actions);
    [[nodiscard]] Actions visible() const noexcept { return visible_; }
    // Lays the bar out for its form and shows its state from now on.
    void fitForm();
    void addTo(QWidget* form);
    // Brings the enabled state (and a form's jump box) up to date.
    void updateState();

  private:
    void perform(int index);

    ModelNavigator& navigator_;
    ModelRecords& records_;
    NavigationBar& bar_;
    std::array<QAction*, kCount> actions_{};
    Actions visible_ = Actions::fromInt(ModelNavigator::kDefaultVisibleActions);
};

} // namespace kardovia
