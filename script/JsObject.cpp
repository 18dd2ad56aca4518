#include "script/JsObject.h"

#include "script/ScriptHost.h"
#include "script/ScriptValues.h"

namespace kardovia::script {

namespace {
// What a script exception looks like from dispatch: its number and description when it
// carries them, the generic automation error otherwise.
InvokeResult failureOf(const QJSValue& exception)
{
    const QJSValue number = exception.property(QStringLiteral("number"));
    const QJSValue description = exception.property(QStringLiteral("description"));
    constexpr int kAutomationError = static_cast<int>(ErrorNumber::AutomationError);
    const int code = number.isNumber() ? number.toInt() : kAutomationError;
    const QString text = description.isString() ? description.toString() : exception.toString();
    return InvokeResult::failure(code == 0 ? kAutomationError : code, text.toStdU16String());
}
} // namespace

std::optional<DispId> JsObject::idOfName(std::u16string_view name) const noexcept
{
    const QString key = toQString(name);
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == key) {
            return static_cast<DispId>(i);
        }
    }
    if (!object_.hasProperty(key) && !host_.isExtensible(object_)) {
        return std::nullopt;
    }
    names_.push_back(key);
    return static_cast<DispId>(names_.size() - 1);
}

InvokeResult JsObject::invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept
{
    if (id < 0 || static_cast<std::size_t>(id) >= names_.size() || host_.stopping()) {
        return InvokeResult::failure(Error(ErrorNumber::MemberNotFound));
    }
    const QString& name = names_[static_cast<std::size_t>(id)];
    switch (kind) {
    case InvokeKind::Put: {
        if (args.empty()) {
            return InvokeResult::failure(ErrorNumber::WrongArgumentCount);
        }
        const QJSValue thrown = host_.assign(object_, name, toScript(args.back()));
        if (!thrown.isUndefined()) {
            host_.keepException(thrown);
            return failureOf(thrown);
        }
        return InvokeResult::success({});
    }
    case InvokeKind::Get:
    case InvokeKind::Method: break;
    }
    // Only puts are ever made on a host object here; reading it back is not part of the contract.
    return InvokeResult::failure(Error(ErrorNumber::MemberNotFound));
}

} // namespace kardovia::script
