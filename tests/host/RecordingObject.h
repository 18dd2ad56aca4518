#pragma once

#include "ground/Text.h"
#include "host/AutomationObject.h"

#include <string>
#include <vector>

namespace kardovia::testing {

// An automation object with a fixed set of member names (matched exactly). Each call is
// logged as "Cols=2" for a put and "ChangePosition()" for a method; a member named in
// `refuses` returns error 380 instead.
class RecordingObject : public AutomationObject {
  public:
    explicit RecordingObject(std::vector<std::u16string> members) : members_(std::move(members)) {}

    [[nodiscard]] std::optional<DispId> idOfName(std::u16string_view name) const noexcept override
    {
        // Ids are positions counted from 1: with members {Cols, Text}, Text gets 2. If a name is
        // listed twice, the first position wins.
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i] == name) {
                return static_cast<DispId>(i + 1);
            }
        }
        return std::nullopt;
    }

    InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept override
    {
        // Id 0 must be stopped here, since the lookup below subtracts 1 and would index before the
        // first member.
        if (id < 1 || static_cast<std::size_t>(id) > members_.size()) {
            return InvokeResult::failure(Error(ErrorNumber::MemberNotFound));
        }
        const std::u16string& name = members_[static_cast<std::size_t>(id - 1)];
        // Refusal comes before logging, so a refused call leaves no entry.
        if (name == refuses) {
            return InvokeResult::failure(380, u"Invalid property value");
        }
        std::string entry = toUtf8(name);
        if (kind == InvokeKind::Put) {
            entry += "=" + (args.empty() ? std::string("?") : toUtf8(toText(args.back())));
            // A mismatch is only marked in the entry, and the put still succeeds: text "2" put to
            // Cols logs "Cols=2 (wrong type)".
            if (!args.empty() && args.back().type() != expectedPutType(name)) {
                entry += " (wrong type)";
            }
        } else {
            // Every kind but Put lands here and logs its argument count, not the values: no
            // arguments gives "(0)".
            entry += "(" + std::to_string(args.size()) + ")";
        }
        log.push_back(std::move(entry));
        return InvokeResult::success({});
    }

    std::vector<std::string> log;
    std::u16string refuses;

  private:
    static Variant::Type expectedPutType(const std::u16string& name)
    {
        return name == u"Text" ? Variant::Type::Text : Variant::Type::Integer;
    }

    std::vector<std::u16string> members_;
};

} // namespace kardovia::testing
