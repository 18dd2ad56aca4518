/*
 * Chooses what a script gets back from a member call: the dispatch result, or the argument the
 * method wrote into. A table built once from the type description says which argument that is, by
 * dispatch id.
 */
#include "script/MemberCall.h"

#include <kardovia/TypeDescription.h>

#include <array>

namespace kardovia::script {

namespace {

// Per dispatch id, the argument a method writes back and answers with, or -1.
class WrittenBack {
  public:
    WrittenBack()
    {
        for (const MemberInfo& member : kardoInterface().members) {
            if (member.kind != MemberKind::Method) {
                continue;
            }
            for (std::size_t i = 0; i < member.params.size(); ++i) {
                if (member.params[i].writtenBack) {
                    set(member.dispid, static_cast<int>(i));
                    break;
                }
            }
        }
    }

    [[nodiscard]] int of(DispId id) const noexcept
    {
        return id >= 0 && static_cast<std::size_t>(id) < argument_.size() ? argument_[static_cast<std::size_t>(id)]
                                                                          : -1;
    }

  private:
    void set(DispId id, int argument)
    {
        if (id >= 0 && static_cast<std::size_t>(id) < argument_.size()) {
            argument_[static_cast<std::size_t>(id)] = argument;
        }
    }

    // Filled with -1 because 0 is a valid argument index: a zeroed table would claim that each
    // method writes back its first argument.
    std::array<int, 64> argument_ = [] {
        std::array<int, 64> none{};
        none.fill(-1);
        return none;
    }();
};

} // namespace

const Variant& answerOf(DispId id, InvokeKind kind, const InvokeResult& result, std::span<const Variant> values)
{
    static const WrittenBack writtenBack;
    if (kind == InvokeKind::Method) {
        const int argument = writtenBack.of(id);
        // A script may leave the written argument out: index 1 with one value given fails 1 < 1,
        // so the call's result answers instead. The returned reference points into `values` or
        // `result`, so both must outlive its use.
        if (argument >= 0 && static_cast<std::size_t>(argument) < values.size()) {
            return values[static_cast<std::size_t>(argument)];
        }
    }
    return result.value;
}

} // namespace kardovia::script
