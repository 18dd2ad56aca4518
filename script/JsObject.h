#pragma once

#include <kardovia/AutomationObject.h>

#include <QJSValue>
#include <QString>

#include <vector>

namespace kardovia::script {

class ScriptHost;

// A JavaScript object seen from dispatch. A name resolves when the object has that property,
// its own or inherited (a setter counts), or when it is still extensible; a sealed or frozen
// object without it lacks the member. A put is a plain assignment, so setters see every write.
class JsObject : public AutomationObject {
  public:
    JsObject(ScriptHost& host, QJSValue object) : host_(host), object_(std::move(object)) {}

    [[nodiscard]] std::optional<DispId> idOfName(std::u16string_view name) const noexcept override;
    InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept override;

    [[nodiscard]] const QJSValue& value() const noexcept { return object_; }

  private:
    ScriptHost& host_;
    QJSValue object_;
    mutable std::vector<QString> names_; // index = dispatch id
};

} // namespace kardovia::script
