// Message boxes are recorded and answered from the queue, or by default.
const k = host.create();
k.NewDB(2);
k.AddEntries("a", "b");
k.AddEntries("c", "d");
k.AddEntries("only one");
k.NewDB(0);
k.DeleteEntries();
print("after default answers:", k.Count);
host.answer(6);
k.DeleteEntries();
print("after Yes:", k.Count, k.Fields(1));
host.answer(7, 6);
k.DeleteEntries();
print("after No:", k.Count);
for (const m of host.messages) {
    print(JSON.stringify(m));
}
