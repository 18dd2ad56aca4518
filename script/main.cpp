#include "script/ArgumentText.h"
#include "script/ScriptHost.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

const char* const kUsage = "usage: kardovia-script [--timeout SECONDS] SCRIPT.js [ARG...]\n";
constexpr double kLongestTimeout = 2147483647.0; // seconds

// A time in seconds as given after --timeout: a number greater than 0, fractions allowed.
std::optional<std::chrono::milliseconds> timeLimitOf(const char* text)
{
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(seconds > 0) || seconds > kLongestTimeout) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
}

} // namespace

// kardovia-script [--timeout SECONDS] SCRIPT.js [ARG...]
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The arguments as they were given: the application's own list has already lost the bytes
    // that are not UTF-8.
    int next = 1;
    std::optional<std::chrono::milliseconds> timeLimit;
    if (next < argc && std::string_view(argv[next]) == "--timeout") {
        timeLimit = next + 1 < argc ? timeLimitOf(argv[next + 1]) : std::nullopt;
        if (!timeLimit) {
            std::fputs("kardovia-script: --timeout takes a number of seconds greater than 0\n", stderr);
            std::fputs(kUsage, stderr);
            return 2;
        }
        next += 2;
    }
    if (next >= argc) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* scriptName = argv[next];
    const QString path = kardovia::script::argumentText(scriptName);
    QFile file;
    std::FILE* stream = std::fopen(scriptName, "rb");
    if (stream == nullptr || !file.open(stream, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (stream != nullptr) {
            std::fclose(stream);
        }
        std::fprintf(stderr, "kardovia-script: cannot read %s\n", scriptName);
        return 2;
    }
    const QString source = QString::fromUtf8(file.readAll());
    QStringList args;
    for (int i = next + 1; i < argc; ++i) {
        args.append(kardovia::script::argumentText(argv[i]));
    }
    if (timeLimit) {
        // The engine's compiled code does not survive being interrupted: a function stopped
        // inside it may hand its caller a value that is no value, and the process ends.
        // Interpreted, every interruption unwinds as an exception. Read when the engine is made.
        qputenv("QV4_FORCE_INTERPRETER", "1");
    }
    kardovia::script::ScriptHost host(std::move(args));
    if (timeLimit) {
        host.setTimeLimit(*timeLimit);
    }
    return host.run(path, source);
}
