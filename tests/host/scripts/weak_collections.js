// WeakMap and WeakSet as the language defines them: objects only as keys, each entry found by
// its key's identity, construction from an iterable and only with `new`.
const outcome = (run) => {
    try {
        const value = run();
        return typeof value === "object" && value !== null ? Object.prototype.toString.call(value) : String(value);
    } catch (e) {
        return e.constructor.name;
    }
};
const a = {};
const b = function () {};
const control = host.create();
const frozen = Object.freeze({});
const map = new WeakMap([[a, 1], [control, "control"]]);
const set = new WeakSet([a, control]);

for (const [what, run] of [
    ["get of a key given to the constructor", () => map.get(a)],
    ["get of a control", () => map.get(control)],
    ["get of a key never set", () => map.get(b)],
    ["get of a look-alike", () => map.get({})],
    ["set returns the map", () => map.set(b, 2) === map],
    ["get after set", () => map.get(b)],
    ["set again replaces", () => map.set(b, 3).get(b)],
    ["has", () => map.has(b)],
    ["delete", () => map.delete(b)],
    ["delete again", () => map.delete(b)],
    ["has after delete", () => map.has(b)],
    ["get after delete", () => map.get(b)],
    ["set after delete", () => map.set(b, 4).get(b)],
    ["a frozen key", () => map.set(frozen, "cold").get(frozen)],
    ["a key frozen after it went in", () => { const k = {}; map.set(k, 1); Object.freeze(k); map.set(k, 2); return [map.get(k), map.delete(k), map.has(k)].join(); }],
    ["one key in two maps", () => { const other = new WeakMap(); other.set(a, "other"); return [map.get(a), other.get(a)].join(); }],
    ["a key leaves no visible trace", () => Object.keys(a).length + JSON.stringify(a)],
    ["set of a number", () => map.set(1, 1)],
    ["set of a string", () => map.set("a", 1)],
    ["set of null", () => map.set(null, 1)],
    ["set of a symbol", () => map.set(Symbol("s"), 1)],
    ["get of a number", () => map.get(1)],
    ["has of a string", () => map.has("a")],
    ["delete of undefined", () => map.delete(undefined)],
    ["constructor from a non-entry", () => new WeakMap([1])],
    ["constructor from a non-iterable", () => new WeakMap(5)],
    ["constructor from undefined", () => new WeakMap(undefined)],
    ["constructor from null", () => new WeakMap(null)],
    ["constructor without new", () => WeakMap()],
    ["a method on another object", () => WeakMap.prototype.get.call({}, a)],
    ["a map method on a set", () => WeakMap.prototype.has.call(set, a)],
    ["instanceof", () => map instanceof WeakMap],
    ["toString tag", () => Object.prototype.toString.call(map)],
    ["constructor's name and length", () => WeakMap.name + " " + WeakMap.length],
    ["prototype's constructor", () => WeakMap.prototype.constructor === WeakMap],
    ["a subclass", () => { class Tagged extends WeakMap {} const t = new Tagged([[a, "sub"]]); return [t.get(a), t instanceof WeakMap].join(); }],
    ["the global names are not enumerable", () => Object.keys(this).filter((name) => name.startsWith("Weak")).length],
    ["set: has a key given to the constructor", () => set.has(a)],
    ["set: has a control", () => set.has(control)],
    ["set: has a look-alike", () => set.has({})],
    ["set: add returns the set", () => set.add(b) === set],
    ["set: delete", () => set.delete(b)],
    ["set: delete again", () => set.delete(b)],
    ["set: has after delete", () => set.has(b)],
    ["set: add of a number", () => set.add(1)],
    ["set: has of a number", () => set.has(1)],
    ["set: constructor without new", () => WeakSet()],
    ["set: constructor from a non-iterable", () => new WeakSet(5)],
    ["set: a method on a map", () => WeakSet.prototype.has.call(map, a)],
    ["set: instanceof", () => set instanceof WeakSet],
    ["set: toString tag", () => Object.prototype.toString.call(set)],
    ["set: constructor's name and length", () => WeakSet.name + " " + WeakSet.length],
]) {
    print(what + ":", outcome(run));
}
