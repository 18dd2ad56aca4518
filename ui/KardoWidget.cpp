#include "ui/KardoWidget.h"

#include "control/Navigator_p.h"
#include "control/Persistence.h"
#include "ui/Accessibility_p.h"
#include "ui/ClickGuard_p.h"
#include "ui/NavigationBar_p.h"
#include "ui/QtSite_p.h"
#include "ui/Twips_p.h"

#include <QAccessible>
#include <QResizeEvent>

namespace kardovia {

namespace {
constexpr int kHeightAboveButtons = 30; // twips below cmdMove_0 that the control keeps

// The bar, made once Qt knows the control's accessible interfaces: Qt keeps the first interface
// it hands out for a widget, and the bar's label tells its text while the bar is being built.
std::unique_ptr<NavigationBar> makeBar(Navigator& navigator, QWidget* parent)
{
    installAccessibleInterfaces();
    return std::make_unique<NavigationBar>(navigator, parent);
}
} // namespace

// What the widget adds to its control and its site: the bar, and the values last announced,
// since Qt's NOTIFY signals go out only on a change.
class KardoWidgetPrivate : private ViewObserver {
  public:
    explicit KardoWidgetPrivate(KardoWidget& widget)
        : q(widget), site(*widget.widgetSite), control(widget), announcedPosition(control.CurrentPosition()),
          announcedCaption(toQString(control.Caption())), bar(makeBar(control.navigator(), &widget))
    {
        bar->showLabelText(announcedCaption);
        bar->showJumpText(toQString(control.navigator().jumpText()));
        control.navigator().setViewObserver(this);
        control.connectChangePosition([this] {
            announcePosition();
            Q_EMIT q.ChangePosition();
        });
        site.setPropertyChangedHandler([this](std::u16string_view name) {
            if (name == u"CurrentPosition") {
                announcePosition();
            }
        });
        QObject::connect(&site, &QtSite::propertyChangeNotified, &q, &KardoWidget::propertyChangeNotified);
        QObject::connect(&site, &QtSite::beeped, &q, &KardoWidget::beeped);
    }

    ~KardoWidgetPrivate() override { control.navigator().setViewObserver(nullptr); }

    KardoWidgetPrivate(const KardoWidgetPrivate&) = delete;
    KardoWidgetPrivate& operator=(const KardoWidgetPrivate&) = delete;

    // Announces CurrentPosition when it differs from what was last announced.
    void announcePosition()
    {
        const Integer position = control.CurrentPosition();
        if (position != announcedPosition) {
            announcedPosition = position;
            Q_EMIT q.currentPositionChanged(position);
        }
    }

    KardoWidget& q;
    QtSite& site;
    // The widget as its control object.
    Kardo& control;
    Integer announcedPosition;
    QString announcedCaption;
    // Declared last so it goes first: the bar's handlers refer to the control.
    std::unique_ptr<NavigationBar> bar;

  private:
    void labelTextChanged(const std::u16string& text) override
    {
        const QString caption = toQString(text);
        bar->showLabelText(caption);
        if (caption != announcedCaption) {
            announcedCaption = caption;
            if (q.accessibleName().isEmpty()) { // the caption names the control
                QAccessibleEvent renamed(&q, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&renamed);
            }
            Q_EMIT q.captionChanged(caption);
        }
    }

    void jumpTextChanged(const std::u16string& text) override { bar->showJumpText(toQString(text)); }
};

KardoWidgetSite::KardoWidgetSite(QWidget* owner) : widgetSite(std::make_unique<QtSite>(owner)) {}

KardoWidgetSite::~KardoWidgetSite() = default;

KardoWidget::KardoWidget(QWidget* parent)
    : QWidget(parent), KardoWidgetSite(this), Kardo(*widgetSite), d(std::make_unique<KardoWidgetPrivate>(*this))
{
    setObjectName(QStringLiteral("Kardo"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(NavigationBar::kDesignedSize);
}

KardoWidget::~KardoWidget() = default;

QString KardoWidget::captionText() const
{
    return toQString(d->control.Caption());
}

void KardoWidget::setCaptionText(const QString& caption)
{
    d->control.setCaption(toU16(caption));
}

void KardoWidget::setCaption(const QString& caption)
{
    setCaptionText(caption);
}

void KardoWidget::initNew()
{
    kardovia::initNew(d->control);
    d->announcePosition();
}

void KardoWidget::loadProperties(PropertyBag& bag)
{
    kardovia::loadProperties(d->control, bag);
    d->announcePosition();
}

void KardoWidget::saveProperties(PropertyBag& bag) const
{
    kardovia::saveProperties(d->control, bag);
}

bool KardoWidget::isTableOpen() const
{
    return d->control.navigator().mayEdit();
}

void KardoWidget::setMessageBoxFunction(MessageBoxFunction function)
{
    d->site.setMessageBoxFunction(std::move(function));
}

bool KardoWidget::runGuarded(const std::function<void()>& work)
{
    return runClick(d->site, work);
}

MessageResult KardoWidget::messageBox(const QString& text, MessageStyle style, const QString& title)
{
    return d->site.showHostMessage(text, style, title);
}

Kardo& KardoWidget::control() noexcept
{
    return *this;
}

const Kardo& KardoWidget::control() const noexcept
{
    return *this;
}

int KardoWidget::ruledHeight() const
{
    return d->bar->moveButtonHeight() + pixels(kHeightAboveButtons);
}

QSize KardoWidget::sizeHint() const
{
    return {NavigationBar::kDesignedSize.width(), ruledHeight()};
}

QSize KardoWidget::minimumSizeHint() const
{
    return sizeHint();
}

void KardoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The resize this causes comes back here and finds the height already right.
    if (height() != ruledHeight()) {
        resize(width(), ruledHeight());
    }
}

} // namespace kardovia
