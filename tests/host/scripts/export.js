// The export makes plain property assignments on the object it is given.
const k = host.create();
k.NewDB(1);
k.AddEntries("only");

const writes = [];
const recorder = {};
for (const name of ["Cols", "Rows", "col", "row", "Text"]) {
    Object.defineProperty(recorder, name, { set(v) { writes.push(name + "=" + JSON.stringify(v)); } });
}
const puts = [];
k.on("PropertyChanged", (name) => puts.push(name));
let moves = 0;
k.on("ChangePosition", () => moves++);
k.OperationWithFlexGrid(recorder);
print(writes.join(" "));
print("puts:", puts.length, "events:", moves, "position:", k.CurrentPosition, "caption:", k.Caption);

// A grid that stores cells, with captions in row 0 the export leaves alone.
function makeGrid() {
    const g = { cells: { "0,1": "Имя", "0,2": "Город" }, cur: [0, 0] };
    Object.defineProperty(g, "Cols", { set(v) { g.cols = v; } });
    Object.defineProperty(g, "Rows", { set(v) { g.rows = v; } });
    Object.defineProperty(g, "row", { set(v) { g.cur[0] = v; } });
    Object.defineProperty(g, "col", { set(v) { g.cur[1] = v; } });
    Object.defineProperty(g, "Text", { set(v) { g.cells[g.cur.join()] = v; } });
    return g;
}
k.NewDB(2);
k.AddEntries("Анна", "Тверь");
k.AddEntries("Борис", "Омск");
k.AddEntries("Вера", "Тула");
k.CurrentPosition = 2;
const grid = makeGrid();
k.OperationWithFlexGrid(grid);
print("size:", grid.cols, grid.rows, "current:", grid.cur.join());
for (let r = 0; r <= 3; r++) {
    print([0, 1, 2].map((c) => JSON.stringify(grid.cells[r + "," + c])).join(" "));
}

// A plain object simply gains the five properties.
const plain = {};
k.OperationWithFlexGrid(plain);
print("plain:", JSON.stringify(plain));

// No object: 424, after the first put of the position.
k.CurrentPosition = 3;
try {
    k.OperationWithFlexGrid(null);
} catch (e) {
    print("null:", e.number, e.description, "position:", k.CurrentPosition);
}

// A sealed object without one of the members: 438; what was written stays.
k.CurrentPosition = 3;
const sealed = Object.seal({ Cols: 0, Rows: 0 });
try {
    k.OperationWithFlexGrid(sealed);
} catch (e) {
    print("sealed:", e.number, e.description, JSON.stringify(sealed), "position:", k.CurrentPosition);
}

// An exception out of a setter reaches the caller unchanged.
try {
    k.OperationWithFlexGrid({ set Rows(v) { throw new RangeError("rows " + v); } });
} catch (e) {
    print("setter:", e instanceof RangeError, e.message);
}

// Another control is an object, but not a grid.
try {
    k.OperationWithFlexGrid(host.create());
} catch (e) {
    print("control:", e.number);
}

// A value that is no object is refused before anything happens.
k.CurrentPosition = 3;
try {
    k.OperationWithFlexGrid("grid");
} catch (e) {
    print("text:", e.number, "position:", k.CurrentPosition);
}
