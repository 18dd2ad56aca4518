#include "control/Kardo.h"

#include "control/GridExport.h"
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
    : site_(site), table_(table), d(std::make_unique<KardoNavigator>(*this, table, DefaultCaption))
{
}

Kardo::~Kardo() = default;

Navigator& Kardo::navigator() noexcept
{
    return *d;
}

Integer Kardo::CurrentPosition() const
{
    return d->state.CurrentPosition;
}

void Kardo::setCurrentPosition(Integer position)
{
    d->state.CurrentPosition = clampPosition(position, table_.records());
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

Variant Kardo::Fields(Integer field) const
{
    return std::u16string(table_.read(field, d->state.CurrentPosition));
}

std::u16string Kardo::Caption() const
{
    return d->caption;
}

void Kardo::setCaption(const std::u16string& caption)
{
    setLabelText(caption);
    site_.propertyChanged(u"Caption");
}

void Kardo::NewDB(const Integer& fieldCount)
{
    if (fieldCount == 0) {
        (void)site_.messageBox(u"База данных не создана", MessageStyle::Information, kErrorTitle);
        return;
    }
    table_.makeNew(fieldCount); // a negative count fails here, before anything has changed
    d->state.tableOpen = false;
    d->state.tableNew = true;
}

void Kardo::MoveFirst()
{
    if (d->state.tableOpen) {
        moveDirect(1);
    }
}

void Kardo::MoveLast()
{
    if (d->state.tableOpen) {
        moveDirect(table_.records());
    }
}

// Wide arithmetic, clamped: MoveNext at 32767 stays there instead of overflowing.
void Kardo::MoveNext()
{
    if (d->state.tableOpen) {
        moveDirect(clampToInteger(std::min<long long>(d->state.CurrentPosition + 1LL, table_.records())));
    }
}

void Kardo::MovePrev()
{
    if (d->state.tableOpen) {
        moveDirect(clampToInteger(std::max<long long>(d->state.CurrentPosition - 1LL, 1)));
    }
}

void Kardo::MoveTo(Integer& number)
{
    if (!d->state.tableOpen) {
        return;
    }
    number = clampPosition(number, table_.records());
    moveDirect(number);
    setJumpText(decimal(number));
}

void Kardo::OperationWithFlexGrid(GridTarget* grid)
{
    exportToGrid(*this, grid);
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
    d->state.CurrentPosition = position;
    setLabelText(std::move(caption));
}

void Kardo::setJumpText(std::u16string text)
{
    if (text == d->jumpBoxText) {
        return;
    }
    d->jumpBoxText = std::move(text);
    if (d->view != nullptr) {
        d->view->jumpTextChanged(d->jumpBoxText);
    }
}

void Kardo::moveDirect(Integer position)
{
    d->state.CurrentPosition = position;
    raiseChangePosition();
    renumberLabel();
}

void Kardo::raiseChangePosition()
{
    // A copy: a sink may connect or disconnect sinks while it runs.
    const auto sinks = sinks_;
    for (const auto& sink : sinks) {
        sink.second();
    }
}

void Kardo::renumberLabel()
{
    const std::u16string caption = Caption();
    if (caption.size() >= RecordPrefix.size() &&
        std::u16string_view(caption).substr(0, RecordPrefix.size()) == RecordPrefix) {
        setLabelText(std::u16string(RecordPrefix) + decimal(d->state.CurrentPosition));
    }
}

void Kardo::setLabelText(std::u16string text)
{
    d->caption = std::move(text);
    if (d->view != nullptr) {
        d->view->labelTextChanged(d->caption);
    }
}

} // namespace kardovia
