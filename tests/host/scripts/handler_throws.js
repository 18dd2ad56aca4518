const k = host.create();
k.NewDB(1);
k.on("ChangePosition", () => {
    throw new Error("from the handler");
});
try {
    k.AddEntries("a");
} catch (e) {
    print("caught by the script:", e);
}
print("after");
