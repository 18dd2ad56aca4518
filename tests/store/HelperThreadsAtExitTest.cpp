// A host's exit() after loads and saves that used the helper threads: in the child of a fork,
// which has none of its parent's threads, and while other threads of the host are still
// loading and saving.
#include "store/TableFile_p.h"

#include "TableFileSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kardovia::testing {
namespace {

// A table large enough that its load and its save are both shared out among the helpers.
RecordTable sharedOutTable()
{
    std::vector<std::u16string> texts;
    for (int k = 0; k < 8 * 8000; ++k) {
        texts.push_back(u"ячейка " + decimal(k));
    }
    return makeTable(8, 8000, texts);
}

// What a child process left: how it ended and what it wrote.
struct Ending {
    int status = 0;
    std::string output;
};

Ending readAndWait(pid_t child, int fromChild)
{
    Ending ending;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fromChild, buffer, sizeof buffer)) > 0;) {
        ending.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fromChild);
    ::waitpid(child, &ending.status, 0);
    return ending;
}

std::string describe(int status)
{
    return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                               : "exit status " + std::to_string(WEXITSTATUS(status));
}

class HelperThreadsAtExit : public TemporaryFolderTest {};

// The child's exit handlers must not reach for its parent's helpers, and its buffered output
// must reach the pipe.
TEST_F(HelperThreadsAtExit, aForkedChildThatLoadsSavesAndExitsEndsWithItsOutput)
{
    const std::u16string path = pathText(folder / "t.txt");
    writeTableFile(path, sharedOutTable()); // the helpers run from here on
    (void)readTableFile(path);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(30); // a child that waits at exit for its parent's helpers waits for ever
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        const RecordTable loaded = readTableFile(path);
        writeTableFile(pathText(folder / "child.txt"), loaded);
        std::printf("child loaded %d records", static_cast<int>(loaded.records())); // left in the buffer
        std::exit(0);
    }
    ::close(pipeEnds[1]);
    const Ending ending = readAndWait(child, pipeEnds[0]);
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0) << describe(ending.status);
    EXPECT_EQ(ending.output, "child loaded 8000 records");
    EXPECT_EQ(readBytes(folder / "child.txt"), readBytes(folder / "t.txt"));
}

// Exit runs the library's exit handlers while the other threads are inside offers to the
// helpers; under the sanitizers a touch of freed memory ends the child with a report.
TEST_F(HelperThreadsAtExit, exitWhileThreeThreadsLoadAndSaveEndsCleanlyEveryTime)
{
    writeTableFile(pathText(folder / "table.txt"), sharedOutTable());
    const std::string program = KARDOVIA_EXIT_RACE_CHILD;
    const std::string folderName = folder.string();
    for (int round = 0; round < 50; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folderName.c_str()), nullptr};
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        ASSERT_EQ(spawned, 0) << program;
        const Ending ending = readAndWait(child, pipeEnds[0]);
        ASSERT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0)
            << "round " << round << ": " << describe(ending.status) << "\n"
            << ending.output;
        ASSERT_EQ(ending.output, "") << "round " << round;
    }
}

} // namespace
} // namespace kardovia::testing
