// A control raises its events only to handlers connected now: once every handler has gone it
// raises nothing, and handlers connected again hear it again.
const k = host.create();
k.NewDB(1);
k.AddEntries("a");
k.AddEntries("b");
const log = [];
const first = k.on("ChangePosition", () => log.push("first"));
const named = k.on("PropertyChanged", (name) => log.push("named " + name));
k.MoveFirst();
k.Caption = "x";
k.off(first);
k.off(named);
k.MoveLast();
k.Caption = "y";
k.on("ChangePosition", () => log.push("again " + k.CurrentPosition));
k.on("PropertyChanged", (name) => log.push("named again " + name));
k.MoveFirst();
k.CurrentPosition = 2;
print(log.join(" | "));

// A handler that disconnects itself, the last one, and connects another: this raising still
// reaches it alone, the next reaches only the new one.
log.length = 0;
const c = host.create();
c.NewDB(1);
c.AddEntries("z");
const once = c.on("ChangePosition", () => {
    log.push("once");
    c.off(once);
    c.on("ChangePosition", () => log.push("next"));
});
c.MoveFirst();
c.MoveLast();
print(log.join(" | "));

// An argument whose every property read throws: the exception reaches the caller unchanged,
// and nothing is added.
const trap = new Proxy({}, {
    get() {
        throw new TypeError("trapped");
    },
});
try {
    c.AddEntries(trap);
} catch (e) {
    print("trapped:", e instanceof TypeError, e.message, c.Count);
}
