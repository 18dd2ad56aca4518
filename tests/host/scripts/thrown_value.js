print("start");
throw "stop";
