/*
 * Supplies the JavaScript source of a function that installs its own WeakMap and WeakSet on the
 * global object it is given. Each collection carries a state with a symbol of its own, and an
 * entry is a box stored on the key under that symbol, so a look-up is a property read on the key
 * and the collection holds no reference to it. A key that is not extensible when it first goes in
 * is kept in the collection's own Map instead. The methods of both classes first fetch the state
 * through stateOf and then share entryOf, put and remove, so a change to the box affects both.
 */
#include "script/WeakCollections.h"

namespace kardovia::script {

// The text is one parenthesised function expression: evaluating it yields the function and
// installs nothing until that function is called with the global object. That call also captures
// Reflect.apply, Object.isExtensible and Map's get and set, so it has to come before any code that
// might replace them. In the constructors, start must run before fill, because fill adds items
// through the public set or add, and these need the state that start attaches. The constructors
// read arguments[0] rather than declare a parameter, which keeps their length at 0 like the
// built-in ones.
QString weakCollectionsSource()
{
    // Take m.set(k, 1) on a plain object k: entryOf finds nothing, so put defines a property on k
    // holding { key: k, present: true, value: 1 }. After Object.freeze(k), m.set(k, 2) still
    // works, as the freeze does not reach into the box. m.delete(k) only clears present and value,
    // because the property is not configurable and cannot be removed; a later set revives the same
    // box. Object.create(k) inherits the box, but its key is not the new object, so has returns
    // false. A set on that object uses defineProperty, since a plain assignment would throw on the
    // inherited read-only property.
    return QStringLiteral(R"js(
(function (global) {
    "use strict";
    const defineProperty = Object.defineProperty;
    // Taken now: a script may replace any of them later.
    const apply = Reflect.apply;
    const NativeMap = Map;
    const mapGet = Map.prototype.get;
    const mapSet = Map.prototype.set;
    const isExtensible = Object.isExtensible;
    const isObject = (value) => value !== null && (typeof value === "object" || typeof value === "function");

    // A collection's own state, on the collection under this key: the symbol its entries are
    // kept under, and for keys that take no new property (frozen, sealed) a table of its own,
    // which holds them strongly, as few as scripts make. A state the object inherits is
    // another collection's.
    const stateKey = Symbol("state");
    const hidden = (value) => ({ value, writable: false, enumerable: false, configurable: false });
    const stateOf = (collection, kind, method) => {
        const state = isObject(collection) ? collection[stateKey] : undefined;
        if (state === undefined || state.owner !== collection || state.kind !== kind) {
            throw new TypeError(kind + ".prototype." + method + " called on an object that is not a " + kind);
        }
        return state;
    };
    const start = (collection, kind) => {
        const state = { owner: collection, kind, entry: Symbol(kind + " entry"), unextensible: new NativeMap() };
        defineProperty(collection, stateKey, hidden(state));
    };
    // The entry of a key: a box { key, present, value } that stays on the key once made, so that
    // a key frozen after it went in can still be changed and deleted. A box is read as a
    // property (one look-up, nothing made), and one the key merely inherits is another key's.
    const entryOf = (state, key) => {
        const entry = key[state.entry];
        if (isObject(entry) && entry.key === key) {
            return entry;
        }
        return isExtensible(key) ? undefined : apply(mapGet, state.unextensible, [key]);
    };
    const put = (state, key, value) => {
        const entry = entryOf(state, key);
        if (entry !== undefined) {
            entry.present = true;
            entry.value = value;
        } else if (isExtensible(key)) {
            defineProperty(key, state.entry, hidden({ key, present: true, value }));
        } else {
            apply(mapSet, state.unextensible, [key, { key, present: true, value }]);
        }
    };
    const remove = (state, key) => {
        const entry = entryOf(state, key);
        if (entry === undefined || !entry.present) {
            return false;
        }
        entry.present = false;
        entry.value = undefined;
        return true;
    };
    const present = (state, key) => {
        const entry = entryOf(state, key);
        return entry !== undefined && entry.present;
    };
    const fill = (collection, iterable, adderName, add) => {
        if (iterable === undefined || iterable === null) {
            return;
        }
        const adder = collection[adderName];
        if (typeof adder !== "function") {
            throw new TypeError("'" + adderName + "' is not a function");
        }
        for (const item of iterable) {
            add(adder, item);
        }
    };
    const place = (name, constructor) => {
        defineProperty(constructor.prototype, Symbol.toStringTag, { value: name, configurable: true });
        defineProperty(global, name, { value: constructor, writable: true, enumerable: false, configurable: true });
    };

    class WeakMap {
        constructor() {
            start(this, "WeakMap");
            fill(this, arguments[0], "set", (set, entry) => {
                if (!isObject(entry)) {
                    throw new TypeError("Iterator value " + String(entry) + " is not an entry object");
                }
                set.call(this, entry[0], entry[1]);
            });
        }
        get(key) {
            const state = stateOf(this, "WeakMap", "get");
            if (!isObject(key)) {
                return undefined;
            }
            const entry = entryOf(state, key);
            return entry !== undefined && entry.present ? entry.value : undefined;
        }
        set(key, value) {
            const state = stateOf(this, "WeakMap", "set");
            if (!isObject(key)) {
                throw new TypeError("Invalid value used as weak map key");
            }
            put(state, key, value);
            return this;
        }
        has(key) {
            const state = stateOf(this, "WeakMap", "has");
            return isObject(key) && present(state, key);
        }
        delete(key) {
            const state = stateOf(this, "WeakMap", "delete");
            return isObject(key) && remove(state, key);
        }
    }

    class WeakSet {
        constructor() {
            start(this, "WeakSet");
            fill(this, arguments[0], "add", (add, value) => add.call(this, value));
        }
        add(value) {
            const state = stateOf(this, "WeakSet", "add");
            if (!isObject(value)) {
                throw new TypeError("Invalid value used in weak set");
            }
            put(state, value, true);
            return this;
        }
        has(value) {
            const state = stateOf(this, "WeakSet", "has");
            return isObject(value) && present(state, value);
        }
        delete(value) {
            const state = stateOf(this, "WeakSet", "delete");
            return isObject(value) && remove(state, value);
        }
    }

    place("WeakMap", WeakMap);
    place("WeakSet", WeakSet);
})
)js");
}

} // namespace kardovia::script
