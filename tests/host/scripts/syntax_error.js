// A script that does not parse.
print("never";
