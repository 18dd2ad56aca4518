/*
 * Answers calls by name and id by joining two tables: the type description, which gives each
 * member's id, kind and parameters, and kBindings, which gives the code to run. The join is made
 * once, on first use, and shared by all KardoDispatch objects. invoke() finds the slot, checks the
 * argument count, replaces objects by their default members and then runs the handler, which
 * coerces the arguments and calls the control. Handlers index their arguments without a test, so
 * the count must be checked before they run.
 */
#include "host/KardoDispatch.h"

#include "control/Coercion_p.h"
#include "ground/Text.h"
#include "host/AutomationGrid_p.h"
#include "host/TypeDescription.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kardovia {

namespace {

using Handler = Variant (*)(Kardo&, std::span<Variant>);

// Matched to the description by exact name and kind. A spelling or letter case that differs from
// the description leaves the member without a slot, and calls to it fail with MemberNotFound.
struct Binding {
    std::u16string_view name;
    MemberKind kind;
    Handler run;
};

// The adapter lives on the stack, so the pointer given to the control is valid only until
// OperationWithFlexGrid returns. An argument that coerces to a null object is passed on as
// nullptr.
void exportInto(Kardo& k, const Variant& grid)
{
    if (std::shared_ptr<AutomationObject> object = coerceToObject(grid)) {
        AutomationGrid grid(std::move(object));
        k.OperationWithFlexGrid(&grid);
    } else {
        k.OperationWithFlexGrid(nullptr);
    }
}

// The operation behind each member of _Kardo; arity is checked against the description first.
const Binding kBindings[] = {
    {u"CurrentPosition", MemberKind::PropertyGet,
     [](Kardo& k, std::span<Variant>) { return Variant(k.CurrentPosition()); }},
    {u"CurrentPosition", MemberKind::PropertyPut,
     [](Kardo& k, std::span<Variant> a) {
         k.setCurrentPosition(coerceToInteger(a[0]));
         return Variant();
     }},
    {u"Count", MemberKind::PropertyGet, [](Kardo& k, std::span<Variant>) { return Variant(k.Count()); }},
    {u"CountFields", MemberKind::PropertyGet, [](Kardo& k, std::span<Variant>) { return Variant(k.CountFields()); }},
    {u"Fields", MemberKind::PropertyGet,
     [](Kardo& k, std::span<Variant> a) { return k.Fields(coerceToInteger(a[0])); }},
    {u"Caption", MemberKind::PropertyGet, [](Kardo& k, std::span<Variant>) { return Variant(k.Caption()); }},
    {u"Caption", MemberKind::PropertyPut,
     [](Kardo& k, std::span<Variant> a) {
         k.setCaption(coerceToText(a[0]));
         return Variant();
     }},
    {u"NewDB", MemberKind::Method,
     [](Kardo& k, std::span<Variant> a) {
         k.NewDB(coerceToInteger(a[0]));
         return Variant();
     }},
    {u"OpenDB", MemberKind::Method,
     [](Kardo& k, std::span<Variant> a) {
         k.OpenDB(coerceToText(a[0]));
         return Variant();
     }},
    {u"SaveDB", MemberKind::Method,
     [](Kardo& k, std::span<Variant> a) {
         // Coerced in a statement of its own so that a bad path is reported before a bad second
         // argument; inside one call the order of the two coercions would be unspecified.
         const std::u16string path = coerceToText(a[0]);
         k.SaveDB(path, coerceToBoolean(a[1]));
         return Variant();
     }},
    {u"AddEntries", MemberKind::Method,
     [](Kardo& k, std::span<Variant> a) {
         // The entries are passed on uncoerced, with objects already replaced by their default
         // members. The span may be empty, because arityFits() accepts zero arguments here.
         k.AddEntries(std::span<const Variant>(a));
         return Variant();
     }},
    {u"EditEntries", MemberKind::Method,
     [](Kardo& k, std::span<Variant> a) {
         k.EditEntries(std::span<const Variant>(a));
         return Variant();
     }},
    {u"DeleteEntries", MemberKind::Method,
     [](Kardo& k, std::span<Variant>) {
         k.DeleteEntries();
         return Variant();
     }},
    {u"MoveFirst", MemberKind::Method,
     [](Kardo& k, std::span<Variant>) {
         k.MoveFirst();
         return Variant();
     }},
    {u"MoveLast", MemberKind::Method,
     [](Kardo& k, std::span<Variant>) {
         k.MoveLast();
         return Variant();
     }},
    {u"MoveNext", MemberKind::Method,
     [](Kardo& k, std::span<Variant>) {
         k.MoveNext();
         return Variant();
     }},
    {u"MovePrev", MemberKind::Method,
     [](Kardo& k, std::span<Variant>) {
         k.MovePrev();
         return Variant();
     }},
    {u"MoveTo", MemberKind::Method,
     [](Kardo& k, std::span<Variant> a) {
         // The argument comes back as an Integer even if the caller passed the text "3". If MoveTo
         // throws, the write-back is skipped.
         Integer number = coerceToInteger(a[0]);
         k.MoveTo(number);
         a[0] = Variant(number);
         return Variant();
     }},
    {u"OperationWithFlexGrid", MemberKind::Method,
     [](Kardo& k, std::span<Variant> a) {
         exportInto(k, a[0]);
         return Variant();
     }},
};

// A null run marks a kind the member lacks, or an id no member uses. The member pointer refers
// into the static type description, which outlives the table.
struct Slot {
    const MemberInfo* member = nullptr;
    Handler run = nullptr;
};

// Per dispatch id, the get, put and method slots, joined from the description and the bindings.
class SlotTable {
  public:
    SlotTable()
    {
        for (const MemberInfo& member : kardoInterface().members) {
            // Ids index the vector directly, so they must not be negative. An id of 12 needs 13
            // rows; rows for unused ids keep empty slots.
            if (member.dispid >= static_cast<DispId>(slots_.size())) {
                slots_.resize(static_cast<std::size_t>(member.dispid) + 1);
            }
            for (const Binding& binding : kBindings) {
                if (binding.name == member.name && binding.kind == member.kind) {
                    slots_[static_cast<std::size_t>(member.dispid)][static_cast<std::size_t>(member.kind)] = {
                        &member, binding.run};
                }
            }
            // Comparing with the last name is enough because the description lists a property's
            // get and put side by side: CurrentPosition appears twice there but once in names_.
            if (names_.empty() || names_.back().first != member.name) {
                names_.emplace_back(member.name, member.dispid);
            }
        }
    }

    [[nodiscard]] const Slot* find(DispId id, MemberKind kind) const noexcept
    {
        if (id < 0 || id >= static_cast<DispId>(slots_.size())) {
            return nullptr;
        }
        const Slot& slot = slots_[static_cast<std::size_t>(id)][static_cast<std::size_t>(kind)];
        return slot.run != nullptr ? &slot : nullptr;
    }

    [[nodiscard]] std::optional<DispId> idOf(std::u16string_view name) const noexcept
    {
        for (const auto& [known, id] : names_) {
            if (equalsIgnoringCase(known, name)) {
                return id;
            }
        }
        return std::nullopt;
    }

  private:
    std::vector<std::array<Slot, 3>> slots_; // indexed by MemberKind
    std::vector<std::pair<std::u16string_view, DispId>> names_;
};

const SlotTable& slotTable()
{
    // Built by the first caller, with initialization that is thread-safe by the language;
    // afterwards the table is only read.
    static const SlotTable table;
    return table;
}

MemberKind memberKindOf(InvokeKind kind) noexcept
{
    switch (kind) {
    case InvokeKind::Get: return MemberKind::PropertyGet;
    case InvokeKind::Put: return MemberKind::PropertyPut;
    case InvokeKind::Method: break;
    }
    return MemberKind::Method;
}

// Every argument but an object parameter's is a value: an object there means its default member.
void resolveValueArguments(const MemberInfo& member, std::span<Variant> args)
{
    // The last parameter stands for all further arguments: with three arguments to AddEntries,
    // which declares one parameter, the index is 0 each time. For a member without parameters
    // size() - 1 would wrap around, but the arity check has then ensured that args is empty and
    // the loop does not run.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const ParamInfo& param = member.params[std::min(i, member.params.size() - 1)];
        if (param.type != ValueType::Object) {
            resolveDefaultMember(args[i]);
        }
    }
}

// A varArg parameter in last place may receive nothing, so AddEntries takes zero or more
// arguments, while SaveDB takes exactly two.
bool arityFits(const MemberInfo& member, std::size_t count) noexcept
{
    const std::size_t declared = member.params.size();
    if (declared > 0 && member.params.back().varArg) {
        return count >= declared - 1;
    }
    return count == declared;
}

} // namespace

std::optional<DispId> KardoDispatch::idOfName(std::u16string_view name) const noexcept
{
    return slotTable().idOf(name);
}

InvokeResult KardoDispatch::invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept
{
    try {
        const SlotTable& table = slotTable();
        const Slot* slot = table.find(id, memberKindOf(kind));
        // Fields(2) sent as a method call finds no method slot and lands on the property get,
        // which takes the one index. A put has no such fallback.
        if (slot == nullptr && kind == InvokeKind::Method) {
            slot = table.find(id, MemberKind::PropertyGet);
        }
        if (slot == nullptr) {
            return InvokeResult::failure(ErrorNumber::MemberNotFound);
        }
        if (!arityFits(*slot->member, args.size())) {
            return InvokeResult::failure(ErrorNumber::WrongArgumentCount);
        }
        // Works in the caller's own span: an object passed for a value parameter stays replaced
        // there, even if the member fails afterwards.
        resolveValueArguments(*slot->member, args);
        return InvokeResult::success(slot->run(control_, args));
    } catch (...) {
        return failureOfCurrentException();
    }
}

Kardo::Cookie KardoDispatch::advise(std::shared_ptr<AutomationObject> sink)
{
    // The callback shares ownership of the sink, keeping it alive for as long as the control holds
    // the callback. The sink must not be null, since the callback calls straight through it.
    return control_.connectChangePosition(
        [sink = std::move(sink)] { (void)sink->invoke(KardoDispId::ChangePosition, InvokeKind::Method, {}); });
}

void KardoDispatch::unadvise(Kardo::Cookie cookie)
{
    control_.disconnectChangePosition(cookie);
}

} // namespace kardovia
