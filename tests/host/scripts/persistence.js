// Saved and loaded properties, with their defaults.
const fresh = host.create();
print("new saves:", JSON.stringify(host.save(fresh)));

const loaded = host.load({ CurrentPosition: 9 });
print("loaded:", loaded.CurrentPosition, loaded.Caption, JSON.stringify(host.save(loaded)));

const both = host.load({ CurrentPosition: 4, Caption: "Клиенты" });
print("both:", JSON.stringify(host.save(both)));

const defaults = host.load({});
print("defaults:", defaults.CurrentPosition, defaults.Caption, JSON.stringify(host.save(defaults)));

// The table holds 2 records; the loaded position stays 9, unclamped, and no table is open.
fresh.NewDB(1);
fresh.AddEntries("a");
fresh.AddEntries("b");
const late = host.load({ CurrentPosition: 9 });
late.MoveLast();
print("unclamped:", late.CurrentPosition, late.Count);

// A position back at its default and a caption at its default are not stored.
both.Caption = "Запись № 1";
both.CurrentPosition = 1;
print("back to defaults:", JSON.stringify(host.save(both)));

try {
    host.load({ CurrentPosition: "nine" });
} catch (e) {
    print("bad bag:", e.number, e.description);
}
