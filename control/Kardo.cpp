#include "control/Kardo.h"

#include "control/GridExport.h"
#include "control/JumpNumber.h"
#include "control/KardoNavigator.h"
#include "ground/Text.h"
#include "store/RecordTable.h"

#include <algorithm>

namespace kardovia {

namespace {
// The lower clamp first, then the upper one: with no records the result is 0.
Integer clampPosition(long long position, Integer records)
{
    return clampToInteger(std::min<long long>(std::max<long long>(position, 1), records));
}
} // namespace

Kardo::Kardo(Site& site) : Kardo(site, sharedTable()) {}

Kardo::Kardo(Site& site, RecordTable& table)
    : site_(site), table_(table), navigator_(std::make_unique<KardoNavigator>(*this, table))
{
}

Kardo::~Kardo() = default;

Navigator& Kardo::navigator() noexcept
{
    return *navigator_;
}

Integer Kardo::CurrentPosition() const
{
    return state_.CurrentPosition;
}

void Kardo::setCurrentPosition(Integer New_CurrentPosition)
{
    state_.CurrentPosition = clampPosition(New_CurrentPosition, table_.records());
    site_.propertyChanged(u"CurrentPosition");
}

Integer Kardo::Count() const
{
    return table_.records();
}

Integer Kardo::CountFields() const
{
    return table_.fields();
}

Variant Kardo::Fields(Integer Index) const
{
    return std::u16string(table_.read(Index, state_.CurrentPosition));
}

std::u16string Kardo::Caption() const
{
    return labelText_;
}

void Kardo::setCaption(const std::u16string& New_Caption)
{
    setLabelText(New_Caption);
    site_.propertyChanged(u"Caption");
}

void Kardo::NewDB(const Integer& nField)
{
    if (nField == 0) {
        (void)site_.messageBox(u"База данных не создана", MessageStyle::Information, kErrorTitle);
        return;
    }
    table_.makeNew(nField); // a negative count fails here, before anything has changed
    state_.DBOpen = false;
    state_.DBNew = true;
}

void Kardo::MoveFirst()
{
    if (state_.DBOpen) {
        moveDirect(1);
    }
}

void Kardo::MoveLast()
{
    if (state_.DBOpen) {
        moveDirect(table_.records());
    }
}

// Wide arithmetic, clamped: MoveNext at 32767 stays there instead of overflowing.
void Kardo::MoveNext()
{
    if (state_.DBOpen) {
        moveDirect(clampToInteger(std::min<long long>(state_.CurrentPosition + 1LL, table_.records())));
    }
}

void Kardo::MovePrev()
{
    if (state_.DBOpen) {
        moveDirect(clampToInteger(std::max<long long>(state_.CurrentPosition - 1LL, 1)));
    }
}

void Kardo::MoveTo(Integer& Numer)
{
    if (!state_.DBOpen) {
        return;
    }
    Numer = clampPosition(Numer, table_.records());
    moveDirect(Numer);
    setJumpText(decimal(Numer));
}

void Kardo::jump()
{
    // MoveTo writes the clamped position back into its argument; a temporary takes it.
    Integer number = jumpNumber(jumpText_);
    MoveTo(number);
}

void Kardo::OperationWithFlexGrid(GridTarget* Dest)
{
    exportToGrid(*this, Dest);
}

Kardo::Cookie Kardo::connectChangePosition(ChangePositionHandler handler)
{
    const Cookie cookie = nextCookie_++;
    sinks_.emplace_back(cookie, std::move(handler));
    return cookie;
}

void Kardo::disconnectChangePosition(Cookie cookie)
{
    std::erase_if(sinks_, [cookie](const auto& sink) { return sink.first == cookie; });
}

void Kardo::restoreProperties(Integer position, std::u16string caption)
{
    state_.CurrentPosition = position;
    setLabelText(std::move(caption));
}

void Kardo::setJumpText(std::u16string text)
{
    if (text == jumpText_) {
        return;
    }
    jumpText_ = std::move(text);
    if (observer_ != nullptr) {
        observer_->jumpTextChanged(jumpText_);
    }
}

void Kardo::finishAddDialog()
{
    state_.CurrentPosition = table_.records();
    raiseChangePosition();
    RefreshRecordLabel();
    state_.DBOpen = true;
    state_.DBNew = false;
}

void Kardo::finishEditDialog()
{
    raiseChangePosition();
    RefreshRecordLabel();
}

void Kardo::moveDirect(Integer position)
{
    state_.CurrentPosition = position;
    raiseChangePosition();
    RefreshRecordLabel();
}

void Kardo::raiseChangePosition()
{
    // A copy: a sink may connect or disconnect sinks while it runs.
    const auto sinks = sinks_;
    for (const auto& sink : sinks) {
        sink.second();
    }
}

void Kardo::RefreshRecordLabel()
{
    const std::u16string caption = Caption();
    if (caption.size() >= RecordPrefix.size() &&
        std::u16string_view(caption).substr(0, RecordPrefix.size()) == RecordPrefix) {
        setLabelText(std::u16string(RecordPrefix) + decimal(state_.CurrentPosition));
    }
}

void Kardo::setLabelText(std::u16string text)
{
    labelText_ = std::move(text);
    if (observer_ != nullptr) {
        observer_->labelTextChanged(labelText_);
    }
}

} // namespace kardovia
