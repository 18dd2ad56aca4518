/*
 * Shows a bar that walks, edits, finds, filters and sorts the records of an item model. The
 * widget's public methods mostly hand over to a private object, where the records own the cursor,
 * the cursor follows an adapter, and the bar and find box show the result. Changing the model goes
 * through one routine that unties the selection, switches the cursor, drops an adapter the widget
 * made itself and ties the selection again. Filter and sort take one of two roads: a proxy for a
 * plain model, or a fresh read by the adapter once pending changes are stored. The widget's height
 * is worked out from the bar and the find box, and is put right whenever either changes.
 */
#include "ui/ModelNavigator.h"

#include "control/Navigator_p.h"
#include "models/SelectionBinding.h"
#include "ui/Accessibility_p.h"
#include "ui/ClickGuard_p.h"
#include "ui/EntryDialog_p.h"
#include "ui/FindBox_p.h"
#include "ui/ModelFollow_p.h"
#include "ui/ModelRecords_p.h"
#include "ui/NavigationBarActions_p.h"
#include "ui/NavigationBar_p.h"
#include "ui/PlainFilter_p.h"
#include "ui/QtSite_p.h"
#include "ui/Twips_p.h"
#include "ui/UiFonts_p.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAccessible>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <functional>
#include <limits>

namespace kardovia {

namespace {

// A twip is a 1440th of an inch, so at 96 dots per inch this is 30 * 96 / 1440 = 2 pixels.
constexpr int kHeightAboveButtons = 30; // twips below cmdMove_0 that the widget keeps, as a control's

// The bar, made once Qt knows the widgets' accessible interfaces (see KardoWidget).
std::unique_ptr<NavigationBar> makeBar(Navigator& navigator, QWidget* parent)
{
    installAccessibleInterfaces();
    return std::make_unique<NavigationBar>(navigator, parent);
}

// The tie of the cursor to `selection`, or null, with a warning, when the selection's model and
// the cursor's share no source.
std::unique_ptr<SelectionBinding> bindSelection(ModelCursor& cursor, QItemSelectionModel* selection)
{
    // Having no selection or no model is an ordinary state and passes without a warning; only a
    // mismatch of the two is worth one.
    if (selection == nullptr || cursor.model() == nullptr) {
        return nullptr;
    }
    if (!SelectionBinding::canBind(cursor, selection)) {
        qWarning("kardovia::ModelNavigator::setSelectionModel: the selection's model and the navigator's share no "
                 "source model; nothing is bound");
        return nullptr;
    }
    auto binding = std::make_unique<SelectionBinding>(cursor, selection);
    // The binding is the receiver, so the connection ends by itself when the binding is reset.
    QObject::connect(&cursor, &ModelCursor::cursorSettled, binding.get(), &SelectionBinding::follow);
    return binding;
}

} // namespace

// What the widget holds: its site, the records over the model, the bar over the records, the
// adapter it made for a plain model, and the tie to a selection model.
class ModelNavigatorPrivate : private ViewObserver {
  public:
    explicit ModelNavigatorPrivate(ModelNavigator& widget)
        : q(widget), site(&widget), records(site, &widget), bar(makeBar(records, &widget))
    {
        // The observer is set once the bar exists, as both of its callbacks write to the bar.
        records.setViewObserver(this);
        bar->showLabelShortForms(records.labelForms().mid(1));
        ModelCursor& cursor = records.cursor();
        QObject::connect(&cursor, &ModelCursor::currentRowChanged, &q, &ModelNavigator::currentRowChanged);
        QObject::connect(&cursor, &ModelCursor::dirtyChanged, &q, &ModelNavigator::dirtyChanged);
        QObject::connect(&records, &ModelRecords::failed, &q, &ModelNavigator::failed);
        // Runs for changes of model that do not come through navigate() too, such as those the
        // cursor meets by itself.
        QObject::connect(&cursor, &ModelCursor::modelChanged, &q, [this] { enableElements(); });
        // The actions are not made yet at this first call, which is why enableElements() tests the
        // pointer.
        enableElements();
        actions = new NavigationBarActions(q, records, *bar);
        makeFindBox();
    }

    // Members are destroyed in reverse order, the bar before the records. A label change told in
    // between would reach a bar already gone, so the records lose their observer first.
    ~ModelNavigatorPrivate() override { records.setViewObserver(nullptr); }
    ModelNavigatorPrivate(const ModelNavigatorPrivate&) = delete;
    ModelNavigatorPrivate& operator=(const ModelNavigatorPrivate&) = delete;

    // Navigates with `adapter`, dropping the adapter made for an earlier model, and ties the
    // selection again over the new model.
    void navigate(ModelAdapter* adapter)
    {
        // The old tie goes before the cursor changes its model, so it never acts on a cursor and a
        // selection that no longer match.
        binding.reset();
        records.cursor().setAdapter(adapter);
        forgetPlainFilter();
        // The cursor has already moved to the new adapter, so the old one can be deleted. The
        // second test matters when the host hands back the very adapter that setModel() made: it
        // must survive.
        if (ownAdapter != nullptr && ownAdapter != adapter) {
            delete ownAdapter;
        }
        if (const QString refusal = records.cursor().changeRefusal(); !refusal.isEmpty()) {
            qWarning("kardovia::ModelNavigator: the adapter cannot store this model's changes (%s); adding, "
                     "editing, deleting and saving are refused",
                     qUtf8Printable(refusal));
        }
        enableElements();
        // The host's selection model is remembered apart from its tie, so it is tried again with
        // each new model, even if it could not be bound to the last one.
        if (selection != nullptr) {
            binding = bindSelection(records.cursor(), selection);
        }
        // Comes last, when the cursor already follows the new adapter and live changes can pass to
        // it.
        follow->adapterChanged();
    }

    // Without a model only the label is enabled.
    void enableElements()
    {
        const bool enabled = records.cursor().model() != nullptr;
        for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
            button->setEnabled(enabled);
        }
        // The object name is the link to the bar's own edit field: renaming the field there means
        // changing it here.
        bar->findChild<QLineEdit*>(QStringLiteral("txtMoveTo"))->setEnabled(enabled);
        if (actions != nullptr) {
            actions->updateState();
        }
    }

    [[nodiscard]] int ruledHeight() const
    {
        return bar->fitsForm() ? bar->formHeight() : bar->moveButtonHeight() + pixels(kHeightAboveButtons);
    }

    // The bar of a form: laid out as wide as the widget, as high as its font asks.
    void fitForm()
    {
        // A widget takes only one layout, so a bar already fitted is left as it is. There is no
        // way back to the designed geometry.
        if (bar->fitsForm()) {
            return;
        }
        // WA_SetFont is on when a font was set on the widget explicitly; such a font is kept and
        // only an untouched widget gets the designed one.
        if (!q.testAttribute(Qt::WA_SetFont)) {
            q.setFont(designedTextFont());
        }
        // The bar, and the find box below it while it shows.
        auto* column = new QVBoxLayout(&q);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(bar.get());
        column->addWidget(findBox);
        // The bar's height can change later, so the widget's hint and its actual height are both
        // brought up to date, the find box counted in.
        QObject::connect(bar.get(), &NavigationBar::formHeightChanged, &q, [this] {
            q.updateGeometry();
            q.resize(q.width(), shownHeight());
        });
        actions->fitForm();
        q.updateGeometry();
        // The width only grows: a widget 300 wide with a hint of 420 becomes 420, one 600 wide
        // stays 600.
        q.resize(std::max(q.width(), q.sizeHint().width()), shownHeight());
    }

    // Find: the box below the bar, hidden unless shown, and the find itself through the adapter.
    void makeFindBox()
    {
        findBox = new FindBox(&q);
        // An explicit hide keeps the box from appearing together with its parent and leaves it out
        // of shownHeight().
        findBox->hide();
        findBox->setEnabled(records.cursor().model() != nullptr); // as the bar, nothing to find without a model
        QObject::connect(&records.cursor(), &ModelCursor::modelChanged, findBox,
                         [this] { findBox->setEnabled(records.cursor().model() != nullptr); });
        QObject::connect(&records.cursor(), &ModelCursor::modelChanged, findBox,
                         [this] { findBox->showColumns(records.cursor().model()); });
        // Typing searches from the current record itself, so a record that still matches the
        // longer text stays current. The two buttons below look past it.
        QObject::connect(findBox, &FindBox::typed, &q, [this] { find(false, true); });
        QObject::connect(findBox, &FindBox::nextAsked, &q, [this] { find(false, false); });
        QObject::connect(findBox, &FindBox::previousAsked, &q, [this] { find(true, false); });
        QObject::connect(findBox, &FindBox::clearFilterAsked, &q, [this] { applyFilter({}); });
    }
    // Filter and sort: what is pending is stored before the adapter reads the rows anew, and
    // the cursor finds its record again by its key.
    bool readAnew(const std::function<bool(ModelFailure&)>& read)
    {
        ModelCursor& cursor = records.cursor();
        ModelAdapter* adapter = cursor.adapter();
        // Leaving the current record may be refused, and then nothing is read and the old filter
        // or order stays.
        if (adapter == nullptr || !cursor.leaveCurrent(ModelFailure::Operation::Move)) {
            return false;
        }
        // Only an adapter that holds changes back needs this. Reading first would put the rows
        // anew under changes not yet stored, so a failed submit stops the read.
        if (adapter->holdsChanges() && adapter->hasPendingChanges() && !records.submitAll()) {
            return false;
        }
        return cursor.perform(ModelFailure::Operation::Fetch, [&](ModelFailure& failure, int& row) {
            // The row is noted before the read, while it still tells where the user was.
            row = cursor.currentRow();
            return read(failure);
        });
    }
    bool applyFilter(const QList<FieldCondition>& conditions)
    {
        ModelAdapter* adapter = records.cursor().adapter();
        // With no adapter at all, readAnew() returns before its callback runs, so the null pointer
        // is not used there.
        if (PlainFilter::serves(adapter)) {
            if (!plainRead([&](ModelFailure& failure) { return plain.setFilter(conditions, failure); })) {
                return false;
            }
        } else if (!readAnew([&](ModelFailure& failure) { return adapter->setRowFilter(conditions, failure); })) {
            return false;
        }
        // Reached only on success. After a refusal the conditions, the mark and the find box go on
        // describing the filter that still holds. An empty list is how a filter is cleared.
        filter = conditions;
        records.setFilterMark(!filter.isEmpty());
        findBox->showFilterHeld(!filter.isEmpty());
        return true;
    }
    // Filter and sort over a plain model: through the navigator's own proxy, nothing read
    // anew. A refusal is told as the adapter's would be.
    bool plainRead(const std::function<bool(ModelFailure&)>& change)
    {
        ModelCursor& cursor = records.cursor();
        if (!cursor.leaveCurrent(ModelFailure::Operation::Move)) {
            return false;
        }
        ModelFailure refusal;
        // The change runs outside the cursor's performer, because the proxy reads nothing from the
        // data.
        if (change(refusal)) {
            return true;
        }
        // The refusal is replayed as a failing Fetch, so it takes the same road to the user as a
        // failure of an adapter; the change is not tried again.
        return cursor.perform(ModelFailure::Operation::Fetch, [&](ModelFailure& failure, int& row) {
            row = cursor.currentRow();
            failure = refusal;
            return false;
        });
    }
    // The cursor follows the proxy, or the model under it again: the selection is tied anew.
    void plainSwapped()
    {
        // Called by the plain filter when it switches the cursor between proxy and model. The old
        // tie was made over the other model and must go before a new one is made.
        binding.reset();
        if (selection != nullptr) {
            binding = bindSelection(records.cursor(), selection);
        }
        follow->adapterChanged();
    }
    // Another model or root is navigated: a filter through the proxy is gone with it.
    void forgetPlainFilter()
    {
        // The marks are cleared only if the plain filter reports that it dropped something.
        if (plain.drop()) {
            forgetFilter();
        }
    }
    void forgetFilter()
    {
        // Clears what is remembered and shown, and asks no adapter to read: the filter itself has
        // gone already.
        if (!filter.isEmpty()) {
            filter.clear();
            records.setFilterMark(false);
            findBox->showFilterHeld(false);
        }
    }

    // The height of the widget: the bar's, and the find box's while it shows.
    [[nodiscard]] int shownHeight() const
    {
        // isVisibleTo() tells whether the box would show along with the widget, so the height is
        // right even before the window opens. isVisible() would be false until then.
        return ruledHeight() + (findBox->isVisibleTo(&q) ? findBox->sizeHint().height() : 0);
    }
    // A bar of the designed geometry has no layout: the box is placed below it by hand.
    void placeFindBox()
    {
        if (!bar->fitsForm()) {
            findBox->setGeometry(0, ruledHeight(), q.width(), findBox->sizeHint().height());
        }
    }
    // Finds the text past the current record (from it, for find as you type), wrapping round.
    bool find(bool backward, bool fromCurrent)
    {
        ModelAdapter* adapter = records.cursor().adapter();
        // The request is built from the box as it stands, so setFindText() and setFindColumn()
        // steer findNext() just as typing does.
        FindRequest request{findBox->text(), findBox->column(), backward, findBox->yoAsYe()};
        // An empty text is no failed search: the old notice is wiped instead of saying that
        // nothing was found.
        if (adapter == nullptr || request.text.isEmpty()) {
            findBox->showNotice(QString());
            return false;
        }
        constexpr int kPastTheEnd = std::numeric_limits<int>::max();
        const int current = records.cursor().currentRow();
        int from = current;
        // The search starts past the row it is given. With row 4 current, Next passes 4 and looks
        // from 5 on, while typing passes 3, so that row 4 is tried first. With no current row,
        // forward passes -1 to begin at row 0 and backward begins beyond the last row.
        if (current < 0) {
            from = backward ? kPastTheEnd : -1;
        } else if (fromCurrent) {
            from = backward ? current + 1 : current - 1;
        }
        int found = adapter->findRow(from, request);
        bool wrapped = false;
        if (found < 0) {
            // The second search covers the whole model from its other end, so it may come back to
            // the current record when that is the only match.
            found = adapter->findRow(backward ? kPastTheEnd : -1, request);
            wrapped = found >= 0;
        }
        if (found < 0) {
            findBox->showNotice(QCoreApplication::translate("Kardovia", "Не найдено"));
            return false;
        }
        // A match in the current record needs no move, and so does not make the user leave a
        // record being edited.
        if (found != current) {
            records.cursor().moveToRow(found);
        }
        findBox->showNotice(!wrapped ? QString()
                            : backward ? QCoreApplication::translate("Kardovia", "Поиск продолжен с конца")
                                       : QCoreApplication::translate("Kardovia", "Поиск продолжен с начала"));
        // The move may be refused, for instance when the current record cannot be left, so success
        // is judged by where the cursor ended.
        return records.cursor().currentRow() == found;
    }

    ModelNavigator& q;
    // Declaration order is construction order: the records take the site, the bar takes the
    // records, and the follower and plain filter at the end take the cursor. Moving a member up
    // can hand out something not yet built.
    QtSite site;
    ModelRecords records;
    std::unique_ptr<NavigationBar> bar;
    QPointer<ModelAdapter> ownAdapter; // made by setModel, a child of the widget
    // Set by the host and watched through QPointer: it reads as null once the host deletes it.
    QPointer<QItemSelectionModel> selection;
    std::unique_ptr<SelectionBinding> binding;
    int pageStep = 10;
    NavigationBarActions* actions = nullptr; // a child of the widget
    FindBox* findBox = nullptr;              // a child of the widget
    // The conditions last accepted, not those last asked for.
    QList<FieldCondition> filter;
    int currentField = 0;
    // Refresh and live changes.
    ModelFollow* follow = new ModelFollow(q, records.cursor(), site);
    // Filter and sort over a plain model.
    PlainFilter plain{records.cursor(), q, [this] { plainSwapped(); }};

  private:
    void labelTextChanged(const std::u16string& text) override
    {
        bar->showLabelText(toQString(text), records.shownLabelForms().mid(1));
        // Without a name given by the host, assistive tools read the label as the widget's name,
        // so they must hear of each change to it.
        if (q.accessibleName().isEmpty()) { // the label names the widget
            QAccessibleEvent renamed(&q, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
    }
    void jumpTextChanged(const std::u16string& text) override { bar->showJumpText(toQString(text)); }
};

ModelNavigator::ModelNavigator(QWidget* parent) : QWidget(parent), d(std::make_unique<ModelNavigatorPrivate>(*this))
{
    // The height is ruled by the contents, so a layout may stretch the widget only in width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(NavigationBar::kDesignedSize);
}

ModelNavigator::~ModelNavigator()
{
    // The records let go of the model before the adapter they use goes with the widget's children,
    // telling no one: the widget is going.
    d->binding.reset();
    // It holds references to the cursor and the site, which live in the private object, so it must
    // go while they still stand.
    delete d->follow;
    d->follow = nullptr;
    // Only connections to this widget are cut. The cursor would otherwise signal the change to no
    // model through a widget half destroyed.
    QObject::disconnect(&d->records, nullptr, this, nullptr);
    QObject::disconnect(&d->records.cursor(), nullptr, this, nullptr);
    d->records.setViewObserver(nullptr);
    d->records.cursor().setAdapter(nullptr);
}

void ModelNavigator::setModel(QAbstractItemModel* model)
{
    if (model == nullptr) {
        d->navigate(nullptr);
        return;
    }
    auto* adapter = new ModelAdapter(model, this);
    d->navigate(adapter);
    // Noted only after navigate(), which deletes the adapter this pointer still names. Setting it
    // earlier would spare the old one from deletion.
    d->ownAdapter = adapter;
}

void ModelNavigator::setAdapter(ModelAdapter* adapter)
{
    d->navigate(adapter);
    // An adapter given by the host stays the host's: with the pointer cleared, a later navigate()
    // does not delete it.
    d->ownAdapter = nullptr;
}

QAbstractItemModel* ModelNavigator::model() const
{
    return d->records.cursor().model();
}

ModelAdapter* ModelNavigator::adapter() const
{
    return d->records.cursor().adapter();
}

void ModelNavigator::setRootIndex(const QModelIndex& root)
{
    // A QModelIndex is good only for the model that made it, so the plain filter is let go before
    // the host's root reaches the cursor.
    if (d->plain.release()) {
        d->forgetFilter();
    }
    d->binding.reset();
    d->records.cursor().setRootIndex(root);
    if (d->selection != nullptr) {
        d->binding = bindSelection(d->records.cursor(), d->selection);
    }
}

QModelIndex ModelNavigator::rootIndex() const
{
    return d->records.cursor().rootIndex();
}

void ModelNavigator::setSelectionModel(QItemSelectionModel* selection)
{
    d->binding.reset();
    // Kept even if the binding below fails, for the next change of model or root to try again.
    d->selection = selection;
    d->binding = bindSelection(d->records.cursor(), selection);
}

QItemSelectionModel* ModelNavigator::selectionModel() const
{
    // Gives the selection actually tied, so null also means that the one set could not be bound.
    return d->binding != nullptr ? d->binding->selection() : nullptr;
}

int ModelNavigator::currentRow() const
{
    return d->records.cursor().currentRow();
}

bool ModelNavigator::isDirty() const
{
    return d->records.cursor().isDirty();
}

int ModelNavigator::pageStep() const
{
    return d->pageStep;
}

void ModelNavigator::setPageStep(int rows)
{
    // Zero or a negative step would make Page Down stand still or go backwards; -5 is stored as 1.
    d->pageStep = std::max(rows, 1);
}

void ModelNavigator::setMessageBoxFunction(MessageBoxFunction function)
{
    d->site.setMessageBoxFunction(std::move(function));
}

// The entry dialog made for typed data

void ModelNavigator::setTypedEntry(bool on)
{
    d->records.setTypedEntryOn(on);
}

bool ModelNavigator::typedEntry() const
{
    return d->records.typedEntryOn();
}

void ModelNavigator::setGeneratedFieldsShown(bool shown)
{
    d->records.setGeneratedFieldsShown(shown);
}

bool ModelNavigator::generatedFieldsShown() const
{
    return d->records.generatedFieldsShown();
}

void ModelNavigator::setItemDelegateForColumn(int column, QAbstractItemDelegate* delegate)
{
    d->records.setDelegateForColumn(column, delegate);
}

QAbstractItemDelegate* ModelNavigator::itemDelegateForColumn(int column) const
{
    return d->records.delegateForColumn(column);
}

void ModelNavigator::setItemEditorFactory(const QItemEditorFactory* factory)
{
    d->records.setEditorFactory(factory);
}

const QItemEditorFactory* ModelNavigator::itemEditorFactory() const
{
    return d->records.editorFactory();
}

void ModelNavigator::setRecordTitleColumn(int column)
{
    d->records.setTitleColumn(column);
}

int ModelNavigator::recordTitleColumn() const
{
    return d->records.titleColumn();
}

void ModelNavigator::toFirst()
{
    d->records.moveFirst();
}

void ModelNavigator::toPrevious()
{
    d->records.movePrevious();
}

void ModelNavigator::toNext()
{
    d->records.moveNext();
}

void ModelNavigator::toLast()
{
    d->records.moveLast();
}

void ModelNavigator::setCurrentRow(int row)
{
    d->records.cursor().moveToRow(row);
}

void ModelNavigator::addRecord()
{
    runClick(d->site, [this] { openForAdd(d->records); });
}

void ModelNavigator::editRecord()
{
    runClick(d->site, [this] { openForEdit(d->records); });
}

void ModelNavigator::deleteRecord()
{
    runClick(d->site, [this] { d->records.deleteCurrent(); });
}

bool ModelNavigator::submit()
{
    return d->records.submitAll();
}

void ModelNavigator::revert()
{
    d->records.revertAll();
}

// Refresh and live changes

void ModelNavigator::refresh()
{
    d->follow->refresh();
}

bool ModelNavigator::setLiveChanges(bool on)
{
    return d->follow->setLive(on);
}

bool ModelNavigator::liveChanges() const
{
    return d->follow->live();
}

int ModelNavigator::ruledHeight() const
{
    return d->ruledHeight();
}

QSize ModelNavigator::sizeHint() const
{
    if (d->bar->fitsForm()) {
        return {d->bar->sizeHint().width(), d->shownHeight()};
    }
    return {NavigationBar::kDesignedSize.width(), d->shownHeight()};
}

QSize ModelNavigator::minimumSizeHint() const
{
    if (d->bar->fitsForm()) {
        return {d->bar->minimumSizeHint().width(), d->shownHeight()};
    }
    // The designed geometry has a fixed width, so it cannot be narrower than its hint.
    return sizeHint();
}

// The bar of a form, its state and its actions

void ModelNavigator::setFitsForm(bool fits)
{
    // Passing false does nothing, as a form's layout is not undone.
    if (fits) {
        d->fitForm();
    }
}

bool ModelNavigator::fitsForm() const
{
    return d->bar->fitsForm();
}

void ModelNavigator::setVisibleActions(Actions actions)
{
    d->actions->setVisible(actions);
}

ModelNavigator::Actions ModelNavigator::visibleActions() const
{
    return d->actions->visible();
}

void ModelNavigator::setConfirmDelete(bool confirm)
{
    d->records.setConfirmDelete(confirm);
}

bool ModelNavigator::confirmDelete() const
{
    return d->records.confirmDelete();
}

QAction* ModelNavigator::action(Action action) const
{
    return d->actions->action(action);
}

void ModelNavigator::addActionsTo(QWidget* form)
{
    if (form != nullptr) {
        d->actions->addTo(form);
    }
}

void ModelNavigator::keyPressEvent(QKeyEvent* event)
{
    // Keys of the numeric keypad carry this modifier; without masking it, the exact comparisons
    // below would miss its Page Up and Home.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_PageUp) {
        d->records.cursor().moveBy(-d->pageStep);
    } else if (modifiers == Qt::NoModifier && event->key() == Qt::Key_PageDown) {
        d->records.cursor().moveBy(d->pageStep);
    } else if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Home) {
        d->records.moveFirst();
    } else if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_End) {
        d->records.moveLast();
    } else if (modifiers == Qt::NoModifier && event->key() == Qt::Key_F5) {
        refresh();
    } else {
        // The base class ignores the event, which lets it travel on to the parent, so the method
        // returns before accept() can claim it.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ModelNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The resize here may call this handler again, but the height then matches and the nesting
    // stops. The find box is placed afterwards, by the final width.
    if (height() != d->shownHeight()) {
        resize(width(), d->shownHeight());
    }
    d->placeFindBox();
}

// Find.

void ModelNavigator::setFindBoxVisible(bool visible)
{
    // Visibility comes first, since shownHeight() counts the box only when it is shown.
    d->findBox->setVisible(visible);
    updateGeometry();
    resize(width(), d->shownHeight());
    d->placeFindBox();
}

bool ModelNavigator::isFindBoxVisible() const
{
    return d->findBox->isVisibleTo(this);
}

void ModelNavigator::setFindText(const QString& text)
{
    d->findBox->setText(text);
}

QString ModelNavigator::findText() const
{
    return d->findBox->text();
}

void ModelNavigator::setFindColumn(int column)
{
    d->findBox->setColumn(column);
}

int ModelNavigator::findColumn() const
{
    return d->findBox->column();
}

void ModelNavigator::setFindYoAsYe(bool yoAsYe)
{
    d->findBox->setYoAsYe(yoAsYe);
}

bool ModelNavigator::findYoAsYe() const
{
    return d->findBox->yoAsYe();
}

QString ModelNavigator::findNotice() const
{
    return d->findBox->notice();
}

void ModelNavigator::showFindBox()
{
    // The box is shown before it gets the focus, as a hidden field cannot take keys.
    setFindBoxVisible(true);
    d->findBox->focusText();
}

bool ModelNavigator::findNext()
{
    return d->find(false, false);
}

bool ModelNavigator::findPrevious()
{
    return d->find(true, false);
}

// Filter and sort.

void ModelNavigator::setCurrentField(int column)
{
    // Only the lower bound is checked here; the upper one depends on the model of the moment and
    // is checked in filterByCurrentValue().
    d->currentField = std::max(column, 0);
}

int ModelNavigator::currentField() const
{
    return d->currentField;
}

bool ModelNavigator::addFilterCondition(const FieldCondition& condition)
{
    // Works on a copy, so a refused filter leaves the held conditions untouched.
    QList<FieldCondition> conditions = d->filter;
    // One condition is held per column and comparison. Adding Equal "B" on column 2 replaces Equal
    // "A" there, while another comparison on column 2 stays and both apply.
    conditions.removeIf([&](const FieldCondition& held) {
        return held.column == condition.column && held.comparison == condition.comparison;
    });
    conditions.append(condition);
    return d->applyFilter(conditions);
}

QList<FieldCondition> ModelNavigator::filterConditions() const
{
    return d->filter;
}

bool ModelNavigator::isFiltered() const
{
    return !d->filter.isEmpty();
}

bool ModelNavigator::filterByCurrentValue()
{
    const QAbstractItemModel* shown = model();
    const int row = currentRow();
    if (shown == nullptr || row < 0 || d->currentField >= shown->columnCount(rootIndex())) {
        return false;
    }
    // EditRole gives the value as stored for editing, not the text formatted for display, which
    // might not compare equal.
    const QVariant value = shown->index(row, d->currentField, rootIndex()).data(Qt::EditRole);
    return addFilterCondition({d->currentField, FieldCondition::Comparison::Equal, value});
}

bool ModelNavigator::clearFilter()
{
    // With no filter there is nothing to clear, and this succeeds without leaving the current
    // record or reading anew.
    return d->filter.isEmpty() || d->applyFilter({});
}

bool ModelNavigator::sortByField(int column, Qt::SortOrder order)
{
    // Unlike the filter, the order is not remembered by the widget, only handed to the proxy or
    // the adapter. Without an adapter the result is false.
    ModelAdapter* adapter = d->records.cursor().adapter();
    if (PlainFilter::serves(adapter)) {
        return d->plainRead([&](ModelFailure& failure) { return d->plain.sort(column, order, failure); });
    }
    return adapter != nullptr &&
           d->readAnew([&](ModelFailure& failure) { return adapter->sortRows(column, order, failure); });
}

} // namespace kardovia
