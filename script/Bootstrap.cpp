#include "script/Bootstrap.h"

namespace kardovia::script {

QString bootstrapSource()
{
    return QStringLiteral(R"js(
(function (native, args, global) {
    "use strict";
    // proxy -> native control, so that a control passed as an argument reaches dispatch as itself
    const tokens = new WeakMap();
    const toNative = (value) => (tokens.has(value) ? tokens.get(value) : value);

    // A member the control lacks. Reading it cannot throw here (the engine loses an exception
    // thrown while a method call looks its callee up), so it reads as a value on which every
    // use (a call, a conversion, a property) raises the error.
    function missing(error) {
        const fail = () => {
            throw error;
        };
        return new Proxy(function () {}, {
            apply: fail, construct: fail, get: fail, set: fail, has: fail, ownKeys: fail,
            getOwnPropertyDescriptor: fail, defineProperty: fail, deleteProperty: fail,
        });
    }

    function wrap(token) {
        const proxy = new Proxy(Object.create(null), {
            get(target, name) {
                if (typeof name === "symbol") {
                    // The default member: a control used where a value is expected is its caption.
                    return name === Symbol.toPrimitive ? () => token.invokeId(0, "get", []) : undefined;
                }
                if (name === "on") {
                    return (event, handler) => token.on(event, handler);
                }
                if (name === "off") {
                    return (cookie) => token.off(cookie);
                }
                const shape = token.shape(name);
                if (shape === "missing") {
                    return missing(native.error(438));
                }
                if (shape === "value") {
                    return token.call(name, "get", []);
                }
                return (...values) => token.call(name, "method", values.map(toNative));
            },
            set(target, name, value) {
                if (typeof name === "symbol") {
                    return false;
                }
                token.call(name, "put", [toNative(value)]);
                return true;
            },
        });
        tokens.set(proxy, token);
        return proxy;
    }

    global.host = Object.freeze({
        args: Object.freeze(args),
        messages: native.messages(),
        create: () => wrap(native.create()),
        load: (bag) => wrap(native.load(bag)),
        save: (control) => native.save(toNative(control)),
        invoke: (control, dispid, kind, ...values) =>
            native.invoke(toNative(control), dispid, kind, values.map(toNative)),
        dispid: (control, name) => native.dispid(toNative(control), name),
        typeinfo: () => native.typeinfo(),
        answer: (...answers) => native.answer(answers),
        exit: (code) => native.exit(code === undefined ? 0 : code),
    });
    global.print = (...values) => native.print(values.map(String).join(" "));

    return {
        assign(object, name, value) {
            try {
                object[name] = value;
                return undefined;
            } catch (e) {
                return { thrown: e };
            }
        },
        isExtensible: (object) => Object.isExtensible(object),
        callHandler(handler, values) {
            try {
                handler(...values);
                return undefined;
            } catch (e) {
                return { thrown: e };
            }
        },
    };
})
)js");
}

} // namespace kardovia::script
