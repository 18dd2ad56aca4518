/*
 * Builds one QAction per row of a table and leads both the actions and the bar's clicks through
 * request(), where the host may refuse before perform() runs the operation. One index ties the
 * parts together: the row in the table, the bit of the action's flag, the slot in actions_ and,
 * below 11, the bar's element number. updateState() works out the enabled state afresh when the
 * cursor reports a change. The wanted buttons are remembered in visible_, because three of them
 * exist only once the bar is fitted to a form.
 */
#include "ui/NavigationBarActions_p.h"

#include "ui/ModelRecords_p.h"
#include "ui/NavigationBar_p.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>

#include <bit>

namespace kardovia {

namespace {

struct ActionDesign {
    const char* name;
    const char* text;
    QKeyCombination key; // no key where it is empty
};

// The order matters: request() and perform() go by position, so a row moved here alone would give
// its text and shortcut to another action. QT_TRANSLATE_NOOP only marks a text; the constructor
// translates it.
constexpr ActionDesign kActions[NavigationBarActions::kCount] = {
    {"actFirst", QT_TRANSLATE_NOOP("Kardovia", "К первой записи"), {}},
    {"actPrevious", QT_TRANSLATE_NOOP("Kardovia", "К предыдущей записи"), {}},
    {"actNext", QT_TRANSLATE_NOOP("Kardovia", "К следующей записи"), {}},
    {"actLast", QT_TRANSLATE_NOOP("Kardovia", "К последней записи"), {}},
    {"actJump", QT_TRANSLATE_NOOP("Kardovia", "К записи № ..."), {}},
    {"actAdd", QT_TRANSLATE_NOOP("Kardovia", "Добавить запись"), {}},
    {"actEdit", QT_TRANSLATE_NOOP("Kardovia", "Редактировать запись"), {}},
    {"actDelete", QT_TRANSLATE_NOOP("Kardovia", "Удалить запись"), {}},
    {"actSave", QT_TRANSLATE_NOOP("Kardovia", "Сохранить изменения"), QKeyCombination(Qt::ControlModifier, Qt::Key_S)},
    {"actCancel", QT_TRANSLATE_NOOP("Kardovia", "Отменить изменения"), QKeyCombination(Qt::Key_Escape)},
    {"actRefresh", QT_TRANSLATE_NOOP("Kardovia", "Обновить"), QKeyCombination(Qt::Key_F5)},
    {"actFind", QT_TRANSLATE_NOOP("Kardovia", "Найти"), QKeyCombination(Qt::ControlModifier, Qt::Key_F)},
    {"actFindNext", QT_TRANSLATE_NOOP("Kardovia", "Найти далее"), QKeyCombination(Qt::Key_F3)},
    {"actFindPrevious", QT_TRANSLATE_NOOP("Kardovia", "Найти назад"), QKeyCombination(Qt::ShiftModifier, Qt::Key_F3)},
};

// Rows the navigator carries out itself; these must match the positions in kActions.
constexpr int kSave = 8;
constexpr int kCancel = 9;
constexpr int kRefresh = 10;
constexpr int kFind = 11;
constexpr int kFindNext = 12;
constexpr int kFindPrevious = 13;

// Counts the zero bits below the lowest set one: 0x100 gives 8, save. No flag at all gives 32,
// past kCount, which both callers check before using the index.
int indexOf(ModelNavigator::Action action)
{
    return std::countr_zero(static_cast<unsigned>(action));
}

ModelNavigator::Action actionAt(int index)
{
    return static_cast<ModelNavigator::Action>(1U << index);
}

} // namespace

NavigationBarActions::NavigationBarActions(ModelNavigator& navigator, ModelRecords& records, NavigationBar& bar)
    : QObject(&navigator), navigator_(navigator), records_(records), bar_(bar)
{
    for (int index = 0; index < kCount; ++index) {
        auto* made = new QAction(QCoreApplication::translate("Kardovia", kActions[index].text), &navigator);
        made->setObjectName(QString::fromLatin1(kActions[index].name));
        // A default QKeyCombination holds Qt::Key_unknown, so the first eight actions get no
        // shortcut.
        if (kActions[index].key.key() != Qt::Key_unknown) {
            made->setShortcut(QKeySequence(kActions[index].key));
        }
        connect(made, &QAction::triggered, this, [this, index] { request(actionAt(index)); });
        actions_[index] = made;
    }
    // Elements share their numbers with the actions' bits, so a click can be turned into an action
    // without a lookup and meets the same question to the host.
    bar_.setTrigger([this](NavigationBar::Element element) { request(actionAt(element)); });
    ModelCursor& cursor = records_.cursor();
    connect(&cursor, &ModelCursor::cursorSettled, this, &NavigationBarActions::updateState);
    connect(&cursor, &ModelCursor::currentRowChanged, this, &NavigationBarActions::updateState);
    connect(&cursor, &ModelCursor::dirtyChanged, this, &NavigationBarActions::updateState);
    connect(&cursor, &ModelCursor::modelChanged, this, &NavigationBarActions::updateState);
    updateState();
}

QAction* NavigationBarActions::action(Action action) const
{
    const int index = indexOf(action);
    return index < kCount ? actions_[index] : nullptr;
}

void NavigationBarActions::request(Action action)
{
    const int index = indexOf(action);
    if (index >= kCount) {
        return;
    }
    bool allowed = true;
    // The answer is read as soon as the emission returns, so only a directly connected slot can
    // refuse; with none connected the action runs.
    Q_EMIT navigator_.actionRequested(action, &allowed);
    if (allowed) {
        perform(index);
    }
}

void NavigationBarActions::perform(int index)
{
    switch (index) {
    case kSave: navigator_.submit(); break;
    case kCancel: navigator_.revert(); break;
    case kRefresh: navigator_.refresh(); break;
    case kFind: navigator_.showFindBox(); break;
    case kFindNext: navigator_.findNext(); break;
    case kFindPrevious: navigator_.findPrevious(); break;
    // Rows 0 to 7 reach the bar, whose elements have the same numbers.
    default: bar_.perform(NavigationBar::Element(index)); break;
    }
}

void NavigationBarActions::setVisible(Actions actions)
{
    visible_ = actions;
    for (int index = 0; index < NavigationBar::ElementCount; ++index) {
        // Save, cancel and refresh have no button before fitForm(); their flags wait in visible_.
        if (QAbstractButton* button = bar_.button(NavigationBar::Element(index))) {
            button->setVisible(actions.testFlag(actionAt(index)));
        }
    }
}

// The order is needed: the bar first makes its extra buttons, hidden, then the remembered flags
// can show them and updateState() can enable them.
void NavigationBarActions::fitForm()
{
    bar_.fitForm();
    setVisible(visible_);
    updateState();
}

void NavigationBarActions::addTo(QWidget* form)
{
    for (QAction* each : actions_) {
        // Limits the shortcuts to the form and its children, so that they do not fire while
        // another part of the window has the focus.
        each->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        form->addAction(each);
    }
}

void NavigationBarActions::updateState()
{
    const ModelCursor& cursor = records_.cursor();
    const QAbstractItemModel* model = cursor.model();
    const int row = cursor.currentRow();
    const int rows = model != nullptr ? cursor.rowCount() : 0;
    // While rows are being fetched, moving, editing and saving are off; only refresh and the find
    // actions stay on.
    const bool moving = model != nullptr && !cursor.isFetching();
    const bool more = moving && model->canFetchMore(cursor.rootIndex());
    const bool onRecord = moving && row >= 0 && cursor.adapter() != nullptr &&
                          cursor.adapter()->rowState(row) != ModelAdapter::RowState::Removed;
    const bool pending = moving && cursor.isDirty() && cursor.changeRefusal().isEmpty();

    std::array<bool, kCount> enabled{};
    enabled[0] = enabled[1] = moving && row > 0;
    // With 5 rows, row 4 is the last (4 < 4 fails), yet next stays on if the model can fetch more.
    // An empty table has row -1 and 0 rows, and -1 < -1 fails too.
    enabled[2] = enabled[3] = moving && (row < rows - 1 || more);
    enabled[4] = moving && (rows > 0 || more);
    enabled[5] = moving && records_.takesChanges(-1);
    enabled[6] = enabled[7] = onRecord && records_.takesChanges(row);
    enabled[kSave] = enabled[kCancel] = pending;
    for (int index = kRefresh; index < kCount; ++index) {
        enabled[index] = model != nullptr;
    }
    for (int index = 0; index < kCount; ++index) {
        actions_[index]->setEnabled(enabled[index]);
    }
    // Before the bar is fitted, button() returns null for three elements, so the loop below must
    // not run.
    if (!bar_.fitsForm()) {
        return;
    }
    for (int index = 0; index < NavigationBar::ElementCount; ++index) {
        bar_.button(NavigationBar::Element(index))->setEnabled(enabled[index]);
    }
    // Rows count from 0 and the jump box from 1: row 0 shows as 1. Without a current row the box
    // keeps its text.
    if (row >= 0) {
        records_.setJumpText(QString::number(row + 1).toStdU16String());
    }
}

} // namespace kardovia
