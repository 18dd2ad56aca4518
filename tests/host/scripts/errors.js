// Every failure arrives as an Error with the platform's number and description.
const k = host.create();
k.NewDB(2);
k.AddEntries("a", "b");

function attempt(what, action) {
    try {
        action();
        print(what + ": no error");
    } catch (e) {
        print(what + ":", e instanceof Error, e.number, e.description, e.message === e.description);
    }
}

// Reading a missing member gives a value on which every use raises the error.
attempt("unknown member used", () => String(k.Nope));
attempt("unknown member's property", () => k.Nope.length);
attempt("unknown member call", () => k.Nope());
attempt("unknown member put", () => { k.Nope = 1; });
attempt("read-only put", () => { k.Count = 5; });
attempt("put to the event connector", () => { k.on = 5; });
attempt("type mismatch", () => { k.CurrentPosition = "abc"; });
attempt("overflow", () => { k.CurrentPosition = 40000; });
attempt("overflow in a by-reference argument", () => k.MoveTo(-40000));
attempt("null", () => k.Fields(null));
attempt("out of range", () => k.Fields(3));
attempt("too few arguments", () => k.MoveTo());
attempt("too many arguments", () => k.MoveFirst(1));
attempt("indexed get without index", () => k.Fields());
attempt("unknown event", () => k.on("Click", () => {}));
attempt("host.dispid of an unknown name", () => host.dispid(k, "Cols"));
attempt("host.invoke of an unknown id", () => host.invoke(k, 99, "get"));
attempt("host.invoke of a wrong kind", () => host.invoke(k, host.dispid(k, "Count"), "put", 1));
attempt("host.invoke on no control", () => host.invoke({}, 2, "get"));
print("state kept:", k.Count, k.CurrentPosition, k.Fields(1));
