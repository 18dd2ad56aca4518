// A handler that moves the cursor raises the event again inside itself: a walk that stops
// runs to its end, one that never stops ends the script with the error it ran into.
const k = host.create();
k.NewDB(1);
for (let i = 1; i <= 150; i++) {
    k.AddEntries("r" + i);
}
const walk = k.on("ChangePosition", () => {
    if (k.CurrentPosition < k.Count) {
        k.MoveNext();
    }
});
k.MoveFirst();
print("walked to", k.CurrentPosition);
k.off(walk);

k.on("ChangePosition", () => {
    k.MoveNext();
});
k.MoveFirst();
print("not reached");
