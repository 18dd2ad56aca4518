// Saving must never leave a damaged file: not when the process dies, the disk fills up or
// the user may not write.
#include "store/TableFile.h"

#include "TableFileSupport.h"

#include <gtest/gtest.h>

#include "platform/DurableFile.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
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
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two versions in turn until it is killed.
            for (unsigned k = 0;; ++k) {
                writeTableFile(pathText(path), k % 2 == 0 ? newTable : oldTable);
            }
        }
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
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

} // namespace
} // namespace kardovia::testing
