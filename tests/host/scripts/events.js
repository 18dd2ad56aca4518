// ChangePosition to every handler in connection order; PropertyChanged with the name.
const k = host.create();
k.NewDB(1);
const log = [];
const first = k.on("ChangePosition", () => log.push("first " + k.CurrentPosition));
k.on("changeposition", () => log.push("second " + k.CurrentPosition));
k.on("PropertyChanged", (name) => log.push("changed " + name));

k.AddEntries("a");
k.AddEntries("b");
k.MoveLast();
k.CurrentPosition = 1;
k.Caption = "x";
print(log.join(" | "));

log.length = 0;
k.off(first);
k.MoveNext();
print(log.join(" | "));

// A handler may use the control it hears from.
log.length = 0;
const c = host.create();
c.NewDB(1);
c.on("ChangePosition", () => {
    if (c.CurrentPosition < c.Count) {
        c.MoveNext();
    }
    log.push(c.CurrentPosition);
});
c.AddEntries("x");
c.AddEntries("y");
c.AddEntries("z");
c.MoveFirst();
print(log.join(" "));
