#include "ui/KardoWidget.h"

#include "control/Persistence.h"
#include "ui/NavigationBar.h"
#include "ui/Twips.h"

#include <QResizeEvent>

namespace kardovia {

namespace {
constexpr int kHeightAboveButtons = 30; // twips below cmdMove_0 that the control keeps
}

KardoWidget::KardoWidget(QWidget* parent)
    : QWidget(parent), site_(this), control_(site_), announcedPosition_(control_.CurrentPosition()),
      announcedCaption_(toQString(control_.Caption())), bar_(std::make_unique<NavigationBar>(control_, this))
{
    setObjectName(QStringLiteral("Kardo"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bar_->showLabelText(announcedCaption_);
    bar_->showJumpText(toQString(control_.jumpText()));
    control_.setViewObserver(this);
    control_.connectChangePosition([this] {
        announcePosition();
        Q_EMIT ChangePosition();
    });
    site_.setPropertyChangedHandler([this](std::u16string_view name) {
        if (name == u"CurrentPosition") {
            announcePosition();
        }
    });
    resize(NavigationBar::kDesignedSize);
}

KardoWidget::~KardoWidget()
{
    control_.setViewObserver(nullptr);
}

Integer KardoWidget::CurrentPosition() const
{
    return control_.CurrentPosition();
}

void KardoWidget::setCurrentPosition(Integer New_CurrentPosition)
{
    control_.setCurrentPosition(New_CurrentPosition);
}

Integer KardoWidget::Count() const
{
    return control_.Count();
}

Integer KardoWidget::CountFields() const
{
    return control_.CountFields();
}

Variant KardoWidget::Fields(Integer Index) const
{
    return control_.Fields(Index);
}

std::u16string KardoWidget::Caption() const
{
    return control_.Caption();
}

void KardoWidget::setCaption(const std::u16string& New_Caption)
{
    control_.setCaption(New_Caption);
}

void KardoWidget::NewDB(const Integer& nField)
{
    control_.NewDB(nField);
}

void KardoWidget::OpenDB(const std::u16string& Path)
{
    control_.OpenDB(Path);
}

void KardoWidget::SaveDB(const std::u16string& Path, const bool& Msg)
{
    control_.SaveDB(Path, Msg);
}

void KardoWidget::AddEntries(std::span<const Variant> aFields)
{
    control_.AddEntries(aFields);
}

void KardoWidget::EditEntries(std::span<const Variant> aFields)
{
    control_.EditEntries(aFields);
}

void KardoWidget::DeleteEntries()
{
    control_.DeleteEntries();
}

void KardoWidget::MoveFirst()
{
    control_.MoveFirst();
}

void KardoWidget::MoveLast()
{
    control_.MoveLast();
}

void KardoWidget::MoveNext()
{
    control_.MoveNext();
}

void KardoWidget::MovePrev()
{
    control_.MovePrev();
}

void KardoWidget::MoveTo(Integer& Numer)
{
    control_.MoveTo(Numer);
}

void KardoWidget::OperationWithFlexGrid(GridTarget* Dest)
{
    control_.OperationWithFlexGrid(Dest);
}

QString KardoWidget::captionText() const
{
    return toQString(control_.Caption());
}

void KardoWidget::setCaptionText(const QString& New_Caption)
{
    control_.setCaption(toU16(New_Caption));
}

void KardoWidget::initNew()
{
    kardovia::initNew(control_);
    announcePosition();
}

void KardoWidget::loadProperties(PropertyBag& bag)
{
    kardovia::loadProperties(control_, bag);
    announcePosition();
}

void KardoWidget::saveProperties(PropertyBag& bag) const
{
    kardovia::saveProperties(control_, bag);
}

int KardoWidget::ruledHeight() const
{
    return bar_->moveButtonHeight() + pixels(kHeightAboveButtons);
}

QSize KardoWidget::sizeHint() const
{
    return {NavigationBar::kDesignedSize.width(), ruledHeight()};
}

void KardoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The resize this causes comes back here and finds the height already right.
    if (height() != ruledHeight()) {
        resize(width(), ruledHeight());
    }
}

void KardoWidget::labelTextChanged(const std::u16string& text)
{
    const QString caption = toQString(text);
    bar_->showLabelText(caption);
    if (caption != announcedCaption_) {
        announcedCaption_ = caption;
        Q_EMIT captionChanged(caption);
    }
}

void KardoWidget::jumpTextChanged(const std::u16string& text)
{
    bar_->showJumpText(toQString(text));
}

void KardoWidget::announcePosition()
{
    const Integer position = control_.CurrentPosition();
    if (position != announcedPosition_) {
        announcedPosition_ = position;
        Q_EMIT currentPositionChanged(position);
    }
}

} // namespace kardovia
