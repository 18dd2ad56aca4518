// A script that makes a control on every turn and drops it runs to its end.
var k = host.create();
for (var i = 0; i < 20000; i++) {
    host.create();
    k.Caption = "x" + i;
}
print(k.Caption);

// A control still reaches dispatch as itself when passed as an argument, and only the control:
// an object that merely inherits from one is an object of the script's.
const other = host.create();
other.NewDB(1);
other.AddEntries(k);
print(other.Fields(1), host.save(k).Caption);
try {
    host.save(Object.create(k));
} catch (e) {
    print("inherited:", e.number);
}
