#include "ui/ModelNavigator.h"

#include "control/Navigator_p.h"
#include "models/SelectionBinding.h"
#include "ui/Accessibility_p.h"
#include "ui/ClickGuard_p.h"
#include "ui/EntryDialog_p.h"
#include "ui/ModelRecords_p.h"
#include "ui/NavigationBar_p.h"
#include "ui/QtSite_p.h"
#include "ui/Twips_p.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>

namespace kardovia {

namespace {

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
    if (selection == nullptr || cursor.model() == nullptr) {
        return nullptr;
    }
    if (!SelectionBinding::canBind(cursor, selection)) {
        qWarning("kardovia::ModelNavigator::setSelectionModel: the selection's model and the navigator's share no "
                 "source model; nothing is bound");
        return nullptr;
    }
    auto binding = std::make_unique<SelectionBinding>(cursor, selection);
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
        records.setViewObserver(this);
        bar->showLabelShortForms(records.labelForms().mid(1));
        ModelCursor& cursor = records.cursor();
        QObject::connect(&cursor, &ModelCursor::currentRowChanged, &q, &ModelNavigator::currentRowChanged);
        QObject::connect(&cursor, &ModelCursor::dirtyChanged, &q, &ModelNavigator::dirtyChanged);
        QObject::connect(&records, &ModelRecords::failed, &q, &ModelNavigator::failed);
        QObject::connect(&cursor, &ModelCursor::modelChanged, &q, [this] { enableElements(); });
        enableElements();
    }

    ~ModelNavigatorPrivate() override { records.setViewObserver(nullptr); }
    ModelNavigatorPrivate(const ModelNavigatorPrivate&) = delete;
    ModelNavigatorPrivate& operator=(const ModelNavigatorPrivate&) = delete;

    // Navigates with `adapter`, dropping the adapter made for an earlier model, and ties the
    // selection again over the new model.
    void navigate(ModelAdapter* adapter)
    {
        binding.reset();
        records.cursor().setAdapter(adapter);
        if (ownAdapter != nullptr && ownAdapter != adapter) {
            delete ownAdapter;
        }
        if (const QString refusal = records.cursor().changeRefusal(); !refusal.isEmpty()) {
            qWarning("kardovia::ModelNavigator: the adapter cannot store this model's changes (%s); adding, "
                     "editing, deleting and saving are refused",
                     qUtf8Printable(refusal));
        }
        enableElements();
        if (selection != nullptr) {
            binding = bindSelection(records.cursor(), selection);
        }
    }

    // Without a model only the label is enabled.
    void enableElements()
    {
        const bool enabled = records.cursor().model() != nullptr;
        for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
            button->setEnabled(enabled);
        }
        bar->findChild<QLineEdit*>(QStringLiteral("txtMoveTo"))->setEnabled(enabled);
    }

    [[nodiscard]] int ruledHeight() const { return bar->moveButtonHeight() + pixels(kHeightAboveButtons); }

    ModelNavigator& q;
    QtSite site;
    ModelRecords records;
    std::unique_ptr<NavigationBar> bar;
    QPointer<ModelAdapter> ownAdapter; // made by setModel, a child of the widget
    QPointer<QItemSelectionModel> selection;
    std::unique_ptr<SelectionBinding> binding;
    int pageStep = 10;

  private:
    void labelTextChanged(const std::u16string& text) override
    {
        bar->showLabelText(toQString(text), records.shownLabelForms().mid(1));
        if (q.accessibleName().isEmpty()) { // the label names the widget
            QAccessibleEvent renamed(&q, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
    }
    void jumpTextChanged(const std::u16string& text) override { bar->showJumpText(toQString(text)); }
};

ModelNavigator::ModelNavigator(QWidget* parent) : QWidget(parent), d(std::make_unique<ModelNavigatorPrivate>(*this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(NavigationBar::kDesignedSize);
}

ModelNavigator::~ModelNavigator()
{
    // The records let go of the model before the adapter they use goes with the widget's children,
    // telling no one: the widget is going.
    d->binding.reset();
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
    d->ownAdapter = adapter;
}

void ModelNavigator::setAdapter(ModelAdapter* adapter)
{
    d->navigate(adapter);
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
    d->selection = selection;
    d->binding = bindSelection(d->records.cursor(), selection);
}

QItemSelectionModel* ModelNavigator::selectionModel() const
{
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
    d->pageStep = std::max(rows, 1);
}

void ModelNavigator::setMessageBoxFunction(MessageBoxFunction function)
{
    d->site.setMessageBoxFunction(std::move(function));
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

int ModelNavigator::ruledHeight() const
{
    return d->ruledHeight();
}

QSize ModelNavigator::sizeHint() const
{
    return {NavigationBar::kDesignedSize.width(), ruledHeight()};
}

QSize ModelNavigator::minimumSizeHint() const
{
    return sizeHint();
}

void ModelNavigator::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_PageUp) {
        d->records.cursor().moveBy(-d->pageStep);
    } else if (modifiers == Qt::NoModifier && event->key() == Qt::Key_PageDown) {
        d->records.cursor().moveBy(d->pageStep);
    } else if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Home) {
        d->records.moveFirst();
    } else if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_End) {
        d->records.moveLast();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ModelNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (height() != ruledHeight()) {
        resize(width(), ruledHeight());
    }
}

} // namespace kardovia
