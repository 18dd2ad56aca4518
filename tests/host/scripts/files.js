// Fills a table, saves it to the file named by the first argument and opens it again
// through another control, as a batch conversion would.
const path = host.args[0];
const writer = host.create();
writer.NewDB(3);
writer.AddEntries('ООО "Ромашка"', "Москва, центр", 1);
writer.AddEntries("", "  пробелы  ", true);
writer.SaveDB(path, true);
print("message:", host.messages[0].style, host.messages[0].title, host.messages[0].text === "База данных сохранена в текстовом файле:\r\n" + path);

const reader = host.create();
let events = 0;
reader.on("ChangePosition", () => events++);
reader.OpenDB(path);
print("opened:", reader.Count, reader.CountFields, "events", events);
reader.MoveLast();
print("record 2:", JSON.stringify([reader.Fields(1), reader.Fields(2), reader.Fields(3)]));
reader.MoveFirst();
print("record 1:", JSON.stringify([reader.Fields(1), reader.Fields(2), reader.Fields(3)]));

for (const [what, run] of [
    ["missing file", () => reader.OpenDB(path + ".missing")],
    ["missing folder", () => reader.OpenDB(path + ".missing/table.txt")],
    ["unstorable cell", () => { reader.EditEntries('a", b', "", ""); reader.SaveDB(path, false); }],
]) {
    try {
        run();
        print(what, "did not fail");
    } catch (e) {
        print(what + ":", e.number);
    }
}
print("still:", reader.Count, reader.Fields(1));
