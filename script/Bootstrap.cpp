#include "script/Bootstrap.h"

namespace kardovia::script {

QString bootstrapSource()
{
    return QStringLiteral(R"js(
(function (native, args, global) {
    "use strict";
    // Every control's proxy answers this key with the control's token, and nothing else
    // answers it: no script can name it. (The engine's weak collections crash when they
    // sweep keys that have died, so nothing here keeps a table from proxies to tokens.)
    const tokenKey = Symbol("token");
    // The handlers connected to a control, kept on its token so that they go with it.
    const handlersKey = Symbol("handlers");
    const isObject = (value) => value !== null && (typeof value === "object" || typeof value === "function");
    const toNative = (value) => {
        const token = isObject(value) ? value[tokenKey] : undefined;
        return token === undefined ? value : token;
    };
    const eventNamed = (event) => {
        const name = String(event).toLowerCase();
        return name === "changeposition" || name === "propertychanged" ? name : undefined;
    };

    // A member the control lacks. Reading it cannot throw here (the engine loses an exception
    // thrown while a method call looks its callee up), so it reads as a value on which every
    // use (a call, a conversion, a property) raises the error.
    function missing(error) {
        const fail = () => {
            throw error;
        };
        return new Proxy(function () {}, {
            apply: fail, construct: fail, get: (target, name) => (name === tokenKey ? undefined : fail()),
            set: fail, has: fail, ownKeys: fail,
            getOwnPropertyDescriptor: fail, defineProperty: fail, deleteProperty: fail,
        });
    }

    function wrap(token) {
        const handlers = [];
        let nextCookie = 1;
        token[handlersKey] = handlers;
        const on = (event, handler) => {
            if (typeof handler !== "function") {
                throw native.error(13);
            }
            const name = eventNamed(event);
            if (name === undefined) {
                throw native.error(438);
            }
            const cookie = nextCookie++;
            handlers.push({ cookie, name, handler });
            return cookie;
        };
        const off = (cookie) => {
            const wanted = cookie | 0;
            const at = handlers.findIndex((h) => h.cookie === wanted);
            if (at >= 0) {
                handlers.splice(at, 1);
            }
        };
        const proxy = new Proxy(Object.create(null), {
            get(target, name, receiver) {
                if (typeof name === "symbol") {
                    if (name === tokenKey) {
                        return receiver === proxy ? token : undefined;
                    }
                    // The default member: a control used where a value is expected is its caption.
                    return name === Symbol.toPrimitive ? () => token.invokeId(0, "get", []) : undefined;
                }
                if (name === "on") {
                    return on;
                }
                if (name === "off") {
                    return off;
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
        // The handlers of one event as they stand now: one connected or disconnected while
        // they run changes the next raising, not this one.
        handlersOf(token, event) {
            const name = eventNamed(event);
            return token[handlersKey].filter((h) => h.name === name).map((h) => h.handler);
        },
        stackExhausted: () => new RangeError("Maximum call stack size exceeded."),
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
