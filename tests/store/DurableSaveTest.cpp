// Saving must never leave a damaged file: not when the process dies, the disk fills up or
// the user may not write.
#include "store/TableFile_p.h"

#include "SaveSupport.h"

#include <gtest/gtest.h>

#include "platform/DurableFile_p.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <random>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kardovia::testing {
namespace {

// A table whose file is about `bytes` long, every cell telling which version it is.
RecordTable tableOfVersion(char16_t version, int bytes)
{
    const Integer records = static_cast<Integer>(bytes / 64);
    std::vector<std::u16string> texts(static_cast<std::size_t>(records) * 2,
                                      std::u16string(28, version) + u" \"Ромашка\" и К, версия");
    return makeTable(2, records, texts);
}

bool isTemporaryName(const std::string& name)
{
    return name.starts_with(".kardovia-") && name.ends_with(".tmp");
}

bool makesUnnamedFiles(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

using DurableSave = TemporaryFolderTest;

TEST_F(DurableSave, aProcessKilledWhileSavingLeavesTheOldOrTheNewFile)
{
    const auto path = folder / "t.txt";
    const RecordTable oldTable = tableOfVersion(u'о', 1 << 20);
    const RecordTable newTable = tableOfVersion(u'н', 1 << 20);
    const std::string oldBytes = formatTableFile(oldTable);
    const std::string newBytes = formatTableFile(newTable);
    writeTableFile(pathText(path), oldTable);

    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);
    int sawOld = 0;
    int sawNew = 0;
    for (int round = 0; round < 60; ++round) {
        const int status =
            killWhileSaving(path, newTable, oldTable, std::chrono::microseconds(delayMicroseconds(random)));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended on its own";

        const std::string bytes = readBytes(path);
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes)
            << "round " << round << ": the file holds " << bytes.size() << " bytes of neither version";
        (bytes == oldBytes ? sawOld : sawNew)++;
    }
    std::cout << "killed 60 saves: old file " << sawOld << " times, new file " << sawNew << " times\n";
    // A killed process cannot remove a new file that has a name. Where the file system makes
    // unnamed files, it is named only for the instant before the rename, so few kills find one.
    int leftovers = 0;
    for (const auto& name : namesInFolder()) {
        EXPECT_TRUE(name == "t.txt" || isTemporaryName(name)) << name;
        leftovers += isTemporaryName(name) ? 1 : 0;
    }
    std::cout << leftovers << " of the killed saves left a temporary file\n";
    if (makesUnnamedFiles(folder)) {
        EXPECT_LE(leftovers, 6);
    }
}

// Runs action where the user may not write or read what root could: in a child process that
// has given up root, or directly for an ordinary user. Returns the error number raised, or 0.
template <class Action> int errorWithoutRoot(Action action)
{
    auto errorOf = [&] {
        try {
            action();
            return 0;
        } catch (const Error& error) {
            return error.number();
        }
    };
    if (::geteuid() != 0) {
        return errorOf();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t nobodyGroup = 65534;
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0) {
            ::_exit(255);
        }
        ::_exit(errorOf());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DurableSave, noAccessIsError70AndChangesNothing)
{
    const auto readOnlyFolder = folder / "ro";
    const auto writableFolder = folder / "rw";
    std::filesystem::create_directories(readOnlyFolder);
    std::filesystem::create_directories(writableFolder);
    const auto locked = readOnlyFolder / "locked.txt";
    const auto readOnlyFile = writableFolder / "read-only.txt";
    writeBytes(locked, "1\r\n1\r\n\"a\"\r\n");
    writeBytes(readOnlyFile, "old bytes");
    ::chmod(locked.c_str(), 0);
    ::chmod(readOnlyFile.c_str(), 0444);
    ::chmod(readOnlyFolder.c_str(), 0555);
    ::chmod(writableFolder.c_str(), 0777);
    ::chmod(folder.c_str(), 0755);
    const RecordTable table = makeTable(1, 1, {u"x"});

    EXPECT_EQ(errorWithoutRoot([&] { (void)readTableFile(pathText(locked)); }), 70);
    EXPECT_EQ(errorWithoutRoot([&] { writeTableFile(pathText(readOnlyFolder / "new.txt"), table); }), 70);
    EXPECT_EQ(errorWithoutRoot([&] { writeTableFile(pathText(readOnlyFile), table); }), 70);

    ::chmod(readOnlyFolder.c_str(), 0755);
    ::chmod(locked.c_str(), 0644);
    EXPECT_EQ(readBytes(readOnlyFile), "old bytes");
    EXPECT_EQ(readBytes(locked), "1\r\n1\r\n\"a\"\r\n");
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"ro", "rw"}));
    EXPECT_FALSE(std::filesystem::exists(readOnlyFolder / "new.txt"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(writableFolder), {}), 1);
}

// A small file system of its own, so the disk really fills up.
class SmallDisk : public TemporaryFolderTest {
  protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0) {
            GTEST_SKIP() << "cannot mount a small file system here (needs root): " << std::strerror(errno);
        }
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_) {
            // Detached even while a file on it is still open, so no test leaves a mount behind.
            ::umount2(folder.c_str(), MNT_DETACH);
        }
        TemporaryFolderTest::TearDown();
    }

  private:
    bool mounted_ = false;
};

// Both ways of making the new file: unnamed, and named as where the file system has no
// unnamed files.
TEST_F(SmallDisk, aFullDiskIsError61AndKeepsTheOldFile)
{
    const auto path = folder / "t.txt";
    const RecordTable small = tableOfVersion(u'о', 16 << 10);
    writeTableFile(pathText(path), small);
    const std::string oldBytes = readBytes(path);
    const std::string newBytes = formatTableFile(tableOfVersion(u'н', 1 << 20));

    for (const auto temporary : {platform::Temporary::Unnamed, platform::Temporary::Named}) {
        SCOPED_TRACE(temporary == platform::Temporary::Unnamed ? "unnamed" : "named");
        expectError(61, [&] { platform::replaceFile(path.string(), newBytes, temporary); });
        EXPECT_EQ(readBytes(path), oldBytes);
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"t.txt"}) << "the new file was removed";
    }
}

// A named new file is renamed over the target and keeps what the target had.
TEST_F(DurableSave, aNamedTemporaryReplacesTheFileAndKeepsItsMode)
{
    const auto path = folder / "t.txt";
    writeBytes(path, "old");
    ::chmod(path.c_str(), 0604);
    platform::replaceFile(path.string(), "new", platform::Temporary::Named);
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0604));
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"t.txt"});
}

// Ends the calling process the moment it asks the system to rename a file, as a kill would
// at that instant.
void dieAtTheRename()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_rename
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 3, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        ::_exit(250);
    }
}

std::vector<std::string> temporariesIn(const std::vector<std::string>& names)
{
    std::vector<std::string> temporaries;
    std::copy_if(names.begin(), names.end(), std::back_inserter(temporaries), isTemporaryName);
    return temporaries;
}

// A save killed between naming its new file and renaming it over the old one leaves the new
// file behind; the next save into the folder removes it, and only what such a save could
// have left.
TEST_F(DurableSave, aSaveRemovesWhatASaveKilledAtTheRenameLeftBehind)
{
    const auto path = folder / "t.txt";
    for (const auto temporary : {platform::Temporary::Unnamed, platform::Temporary::Named}) {
        SCOPED_TRACE(temporary == platform::Temporary::Unnamed ? "unnamed" : "named");
        writeBytes(path, "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dieAtTheRename();
            platform::replaceFile(path.string(), "new", temporary);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not stopped at the rename: " << WEXITSTATUS(status);
        EXPECT_EQ(readBytes(path), "old");
        const std::vector<std::string> left = temporariesIn(namesInFolder());
        ASSERT_EQ(left.size(), 1u) << "the killed save left no new file behind";
        EXPECT_TRUE(left.front().starts_with(".kardovia-" + std::to_string(child) + "-"));
        EXPECT_EQ(readBytes(folder / left.front()), "new");

        // What must stay: a temporary of a process that runs, one a live process still holds
        // (its number may mean another process in another process namespace), and names that
        // only look alike.
        const std::string dead = std::to_string(child);
        const std::vector<std::string> kept{
            ".kardovia-" + std::to_string(::getpid()) + "-0123456789abcdef.tmp",
            ".kardovia-" + dead + "-00000000000000aa.tmp", ".kardovia-" + dead + "-0123456789abcdeg.tmp",
            ".kardovia-" + dead + "-0123456789abcdef.tmp.txt", "kardovia-" + dead + "-0123456789abcdef.tmp"};
        for (const auto& name : kept) {
            writeBytes(folder / name, "another's");
        }
        const int held = ::open((folder / kept[1]).c_str(), O_RDONLY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        std::vector<std::string> othersNames;
        if (::geteuid() == 0) { // a leftover of the same kind, but another user's
            othersNames.push_back(".kardovia-" + dead + "-00000000000000bb.tmp");
            writeBytes(folder / othersNames.back(), "another user's");
            ASSERT_EQ(::chown((folder / othersNames.back()).c_str(), 65534, 65534), 0);
        }

        platform::replaceFile(path.string(), "newer", temporary);
        ::close(held);
        EXPECT_EQ(readBytes(path), "newer");
        std::vector<std::string> expected = kept;
        expected.insert(expected.end(), othersNames.begin(), othersNames.end());
        expected.push_back("t.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesInFolder(), expected);
        for (const auto& name : expected) {
            if (name != "t.txt") {
                std::filesystem::remove(folder / name);
            }
        }
    }
}

} // namespace
} // namespace kardovia::testing
