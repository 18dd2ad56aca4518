// Members reached by name, in any case, through dispatch.
print("args:", JSON.stringify(host.args));

const k = host.create();
print("new:", k.CurrentPosition, k.Count, k.CountFields, k.Caption);

k.NewDB(3);
print("NewDB:", k.countfields, k.COUNT);
k.AddEntries("a", 2, true);
k.addentries("b", 2.5, false);
k.AddEntries("c", -1, null === null);
print("records:", k.Count, k.Fields(1), k.Fields(2), k.Fields(3));

print("MoveTo(40):", k.MoveTo(40), k.CurrentPosition, k.Caption);
print("MoveTo('2'):", k.moveto("2"), k.Fields(1));
k.MoveFirst();
k.MoveNext();
k.MoveNext();
k.MovePrev();
print("moves:", k.CurrentPosition, k.Caption);

k.Caption = "Итого";
print("caption:", k.Caption, String(k), `${k}`);
k.caption = "Запись № 1";
k.MoveLast();
print("counting again:", k.Caption);

k.CurrentPosition = "1";
print("put text:", k.currentPosition);
k.CurrentPosition = 2.5;
print("put 2.5:", k.CurrentPosition);

k.EditEntries("x", "y", "z");
print("edited:", k.Fields(1), k.Fields(2), k.Fields(3));

// Controls on one thread share one table; each keeps its own cursor.
const other = host.create();
print("other:", other.Count, other.CurrentPosition);
other.MoveLast();
print("other is not open:", other.CurrentPosition);

// Texts joined from parts, cut from others, spelling an index or empty reach the table as
// they read.
const part = "часть";
k.AddEntries(part + " " + other.Count, part.substring(1, 3), "12");
k.MoveLast();
print("joined:", JSON.stringify([k.Fields(1), k.Fields(2), k.Fields(3)]));
k.EditEntries("", part + part, String(40 + 2));
print("edited again:", JSON.stringify([k.Fields(1), k.Fields(2), k.Fields(3)]));
