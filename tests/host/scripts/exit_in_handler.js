// host.exit from inside a handler ends the script even around a try.
const k = host.create();
k.NewDB(1);
k.AddEntries("a");
k.on("ChangePosition", () => host.exit(5));
print("before");
try {
    k.MoveFirst();
} catch (e) {
    print("caught", e);
}
print("after");
