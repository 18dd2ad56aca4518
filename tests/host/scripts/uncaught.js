const k = host.create();
k.NewDB(1);
print("before");
k.Fields(5);
print("after");
