// kardovia-script contacts.js: the README's script, two records and a handler of the
// control's ChangePosition event.
//! [script]
const k = host.create();
k.NewDB(2);
k.AddEntries("Анна", "Тверь");
k.AddEntries("Борис", "Омск");
k.on("ChangePosition", () => print("now at", k.CurrentPosition));
print(k.MoveTo(40)); // now at 2, then 2
//! [script]
