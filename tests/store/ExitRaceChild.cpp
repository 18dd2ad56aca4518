// A host that calls exit() while three of its threads load and save: given a folder holding
// "table.txt", each thread loads it and saves it to a file of its own, round after round, and
// the main thread exits a moment after every one of them has gone round once, the moment
// differing from run to run. It ends 0 unless exit itself goes wrong.
#include "ground/Error.h"
#include "ground/Text.h"
#include "store/TableFile_p.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Registered before the library's own, so run after them: a host's handler that takes a
    // moment, while the other threads go on past the library's exit.
    std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    const std::string folder = argv[1];
    std::atomic<int> started{0};
    for (int k = 0; k < 3; ++k) {
        std::thread([&folder, &started, k] {
            const std::string name = folder + "/saved-" + std::to_string(::getpid()) + "-" + std::to_string(k) + ".txt";
            const std::u16string source(kardovia::fromUtf8(folder + "/table.txt"));
            const std::u16string target(kardovia::fromUtf8(name));
            for (bool first = true;; first = false) {
                try {
                    kardovia::writeTableFile(target, kardovia::readTableFile(source));
                } catch (const kardovia::Error& error) {
                    std::fprintf(stderr, "error %d\n", error.number());
                    std::_Exit(3);
                }
                if (first) {
                    ++started;
                }
            }
        }).detach();
    }
    while (started < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(::getpid() % 5000));
    std::exit(0);
}
