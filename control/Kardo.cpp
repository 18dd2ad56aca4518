#include "control/Kardo.h"

#include "control/GridExport_p.h"
#include "control/KardoNavigator_p.h"
#include "control/WithinMemory_p.h"
#include "ground/Text.h"
#include "store/RecordTable_p.h"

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
    withinMemory([&] {
        d->state.CurrentPosition = clampPosition(position, table_.records());
        site_.propertyChanged(u"CurrentPosition");
    });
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
    return withinMemory([&] { return Variant(std::u16string(table_.read(field, d->state.CurrentPosition))); });
}

std::u16string Kardo::Caption() const
{
    return withinMemory([&] { return d->caption; });
}

void Kardo::setCaption(const std::u16string& caption)
{
    withinMemory([&] {
        setLabelText(caption); // copied before the label changes
        site_.propertyChanged(u"Caption");
    });
}

void Kardo::NewDB(const Integer& fieldCount)
{
    withinMemory([&] {
        if (fieldCount == 0) {
            (void)site_.messageBox(u"База данных не создана", MessageStyle::Information, kErrorTitle);
            return;
        }
        // A negative count, or no memory for the new table, fails here, before anything has changed.
        table_.makeNew(fieldCount);
        d->state.tableOpen = false;
        d->state.tableNew = true;
    });
}

void Kardo::MoveFirst()
{
    withinMemory([&] {
        if (d->state.tableOpen) {
            moveDirect(1);
        }
    });
}

void Kardo::MoveLast()
{
    withinMemory([&] {
        if (d->state.tableOpen) {
            moveDirect(table_.records());
        }
    });
}

// Wide arithmetic, clamped: MoveNext at 32767 stays there instead of overflowing.
void Kardo::MoveNext()
{
    withinMemory([&] {
        if (d->state.tableOpen) {
            moveDirect(clampToInteger(std::min<long long>(d->state.CurrentPosition + 1LL, table_.records())));
        }
    });
}

void Kardo::MovePrev()
{
    withinMemory([&] {
        if (d->state.tableOpen) {
            moveDirect(clampToInteger(std::max<long long>(d->state.CurrentPosition - 1LL, 1)));
        }
    });
}

void Kardo::MoveTo(Integer& number)
{
    withinMemory([&] {
        if (!d->state.tableOpen) {
            return;
        }
        number = clampPosition(number, table_.records());
        moveDirect(number);
        setJumpText(decimal(number));
    });
}

void Kardo::OperationWithFlexGrid(GridTarget* grid)
{
    withinMemory([&] { exportToGrid(*this, grid); });
}

Kardo::Cookie Kardo::connectChangePosition(ChangePositionHandler handler)
{
    return withinMemory([&] {
        sinks_.emplace_back(nextCookie_, std::move(handler)); // the cookie is used up only once connected
        return nextCookie_++;
    });
}

void Kardo::disconnectChangePosition(Cookie cookie)
{
    std::erase_if(sinks_, [cookie](const auto& sink) { return sink.first == cookie; });
}

void Kardo::restoreProperties(Integer position, std::u16string caption)
{
    withinMemory([&] {
        d->state.CurrentPosition = position;
        setLabelText(std::move(caption));
    });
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
    // Read where it stands: a long caption is not copied, so renumbering cannot run out of memory
    // after the change it follows.
    const std::u16string_view caption = d->caption;
    if (caption.size() >= RecordPrefix.size() && caption.substr(0, RecordPrefix.size()) == RecordPrefix) {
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
