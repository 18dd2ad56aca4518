// The type description, in full.
print(JSON.stringify(host.typeinfo(), null, 1));
