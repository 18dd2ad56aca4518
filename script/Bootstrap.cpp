/*
 * Supplies the JavaScript that stands between scripts and the native controls. Each control's
 * token is wrapped in a proxy, which turns reading, writing and calling a member into the token's
 * get, put and call with a dispatch id. Names are resolved through the token once and then kept in
 * a table shared by all the proxies. Event handlers live on the token, where the native side
 * fetches them through the returned helpers. Those helpers hand a script's exception back as a
 * value, while a failing member use throws into the script.
 */
#include "script/Bootstrap.h"

namespace kardovia::script {

// The text is a single parenthesised function expression: evaluating it installs nothing and
// yields a function, which the caller must then call with its four arguments. The fourth,
// callGathers, must match how the token's call reads its arguments: when true it gets the id, the
// count and one array of values, otherwise the id followed by the values themselves. The helpers
// that run script code return an object with `thrown` when it throws, so even a thrown undefined
// can be told from a normal return.
QString bootstrapSource()
{
    // A member's code packs id and use into one number: if memberOf answers 7, the id is 3 and the
    // low bit means called, so the code is 3 * 4 + 1 = 13, and `use` gets 3 back from 13 >> 2 and
    // 1 from 13 & 3. `on` and `off` are entered beforehand, so they win over control members
    // spelled the same and cannot be assigned. Each connect or disconnect tells the token whether
    // its event still has handlers: with two connected, the first `off` still reports true, the
    // second false. The raw literal ends at the first )js", which the script must not contain.
    return QStringLiteral(R"js(
(function (native, args, global, callGathers) {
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

    // What each spelling of a name reaches, learned from a control once (every control has
    // the same members), as its dispatch id times four plus how it is used. Names the control
    // lacks are not kept, so a script that makes up names leaves nothing behind.
    //
    // This is the path of every member use, so it keeps to what the engine does quickly:
    // numbers rather than objects, `void 0` rather than the name `undefined` (looked up on the
    // global object at every use), and no call in a returned expression, which strict code
    // makes a tail call through the engine's slow path.
    const VALUE = 0; // a property read without arguments
    const CALLED = 1; // a method, or a property read with an index
    const ON = 2;
    const OFF = 3;
    const members = Object.create(null);
    members.on = ON;
    members.off = OFF;
    const learn = (token, name) => {
        const found = token.memberOf(name);
        if (found < 0) {
            return void 0;
        }
        const code = (found >> 1) * 4 + (found & 1 ? CALLED : VALUE);
        members[name] = code;
        return code;
    };

    function wrap(token) {
        const handlers = [];
        let nextCookie = 1;
        token[handlersKey] = handlers;
        // The control's own calls into dispatch, taken once: each use of a member is one of them.
        const getOf = token.get;
        const putOf = token.put;
        const callOf = token.call;
        const listen = token.listen;
        // Per dispatch id, the member called on this control, made on its first use.
        const methods = [];
        const listenFor = (name) => listen(name, handlers.some((h) => h.name === name));
        const on = (event, handler) => {
            if (typeof handler !== "function") {
                throw native.error(13);
            }
            const name = eventNamed(event);
            if (name === void 0) {
                throw native.error(438);
            }
            const cookie = nextCookie++;
            handlers.push({ cookie, name, handler });
            listenFor(name);
            return cookie;
        };
        const off = (cookie) => {
            const wanted = cookie | 0;
            const at = handlers.findIndex((h) => h.cookie === wanted);
            if (at >= 0) {
                const name = handlers[at].name;
                handlers.splice(at, 1);
                listenFor(name);
            }
        };
        const use = (code) => {
            const id = code >> 2;
            switch (code & 3) {
            case VALUE: {
                const value = getOf(id);
                return value;
            }
            case CALLED: {
                const known = methods[id];
                if (known !== void 0) {
                    return known;
                }
                // The control's call takes the arguments as they are, or gathered into one
                // array where the engine calls it with a fixed number of them.
                const method = callGathers
                    ? (...values) => {
                        const value = callOf(id, values.length, values);
                        return value;
                    }
                    : callOf.bind(void 0, id);
                methods[id] = method;
                return method;
            }
            case ON: return on;
            default: return off;
            }
        };
        const proxy = new Proxy(Object.create(null), {
            get(target, name, receiver) {
                // A property read or a method taken, as a known name most often is, without a
                // further call; the rest goes through `use`.
                const code = members[name];
                if (code >= 0) {
                    const id = code >> 2;
                    const how = code & 3;
                    if (how === VALUE) {
                        const value = getOf(id);
                        return value;
                    }
                    if (how === CALLED) {
                        const known = methods[id];
                        if (known !== void 0) {
                            return known;
                        }
                    }
                    const value = use(code);
                    return value;
                }
                if (typeof name === "symbol") {
                    if (name === tokenKey) {
                        return receiver === proxy ? token : void 0;
                    }
                    // The default member: a control used where a value is expected is its caption.
                    // Any other symbol is the control's own property, as a weak collection's
                    // entry is.
                    return name === Symbol.toPrimitive ? () => getOf(0) : target[name];
                }
                const learned = learn(token, name);
                if (learned === void 0) {
                    return missing(native.error(438));
                }
                const value = use(learned);
                return value;
            },
            set(target, name, value) {
                const known = members[name];
                if (known >= 0 && (known & 3) < ON) {
                    putOf(known >> 2, value);
                    return true;
                }
                if (typeof name === "symbol") {
                    return false;
                }
                const code = known === void 0 ? learn(token, name) : known;
                if (code === void 0 || (code & 3) >= ON) {
                    throw native.error(438);
                }
                putOf(code >> 2, value);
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
        toNative(value) {
            try {
                return { value: toNative(value) };
            } catch (e) {
                return { thrown: e };
            }
        },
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
