// A script whose last value is an Error it caught has still ended normally.
const k = host.create();
let last;
try {
    k.Fields(9);
} catch (e) {
    last = e;
}
print("caught:", last.number);
last;
