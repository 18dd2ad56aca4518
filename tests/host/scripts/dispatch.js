// Early binding: ids from host.dispid, calls through host.invoke.
const k = host.create();
const ids = ["Caption", "CurrentPosition", "Count", "CountFields", "Fields", "NewDB", "OpenDB", "SaveDB",
    "AddEntries", "EditEntries", "DeleteEntries", "MoveFirst", "MoveLast", "MoveNext", "MovePrev", "MoveTo",
    "OperationWithFlexGrid"].map((name) => name + "=" + host.dispid(k, name));
print(ids.join(" "));
print("any case:", host.dispid(k, "movelast") === host.dispid(k, "MoveLast"));

host.invoke(k, host.dispid(k, "NewDB"), "method", 2);
host.invoke(k, host.dispid(k, "AddEntries"), "method", "a1", "a2");
host.invoke(k, host.dispid(k, "AddEntries"), "method", "b1", "b2");
print("count:", host.invoke(k, host.dispid(k, "Count"), "get"), k.Count);
print("MoveTo:", host.invoke(k, host.dispid(k, "MoveTo"), "method", 40), k.CurrentPosition);
print("Fields:", host.invoke(k, host.dispid(k, "Fields"), "get", 2), k.Fields(2));
host.invoke(k, 0, "put", "Итого");
print("default member:", host.invoke(k, 0, "get"), k.Caption);
host.invoke(k, host.dispid(k, "CurrentPosition"), "put", 1);
print("position:", k.CurrentPosition);
try {
    host.invoke(k, 2, "fetch");
} catch (e) {
    print("kind:", e.number, e.description);
}
