print("before");
host.exit(3);
print("after");
