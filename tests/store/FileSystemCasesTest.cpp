// Opening and saving where the path names something other than a plain file of the user's own:
// a FIFO, a device, a folder, links to nothing, files of another owner or group, a file that
// grows while it is read. Each case runs in a child process of its own, so that one that
// blocks or reads without end fails within a bound instead of hanging the suite, and so that
// it can save as another user.
#include "platform/DurableFile_p.h"
#include "store/TableFile_p.h"

#include "SaveSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kardovia::testing {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kSecondsPerCase = 10;
const std::string kOldBytes = "1\r\n1\r\n\"old\"\r\n";
const std::string kNewBytes = "1\r\n1\r\n\"new\"\r\n";

constexpr uid_t kNobody = 65534;
constexpr gid_t kStaff = 50;
constexpr gid_t kUsers = 100;

struct FileCase {
    const char* name;
    // Lays the case out in the folder and says what the operation is given ("t.txt" in it).
    std::function<void(const fs::path& folder)> prepare;
    std::function<void(const fs::path& path)> operation;
    int error; // 0: the operation succeeds
    // What must hold afterwards.
    std::function<void(const fs::path& folder)> check;
    std::optional<Identity> as = std::nullopt;
    bool needsRoot = false;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

void open(const fs::path& path)
{
    (void)readTableFile(pathText(path));
}

void save(const fs::path& path)
{
    writeTableFile(pathText(path), makeTable(1, 1, {u"new"}));
}

// Opens the file, lets it grow by a few megabytes, then reads it: what was there at opening
// is read, nothing after it.
void openWhileItGrows(const fs::path& path)
{
    platform::InputFile file(path.string());
    {
        std::ofstream more(path, std::ios::binary | std::ios::app);
        more << std::string(4 << 20, 'x');
    }
    const std::string bytes = file.readAll();
    if (bytes != kOldBytes) {
        std::fprintf(stderr, "read %zu bytes, not the %zu the file had when it was opened\n", bytes.size(),
                     kOldBytes.size());
        throw std::runtime_error("read past the size at opening");
    }
    (void)parseTableFile(bytes);
}

// Which of a table file's kinds the path is, without following a link.
std::string kindOf(const fs::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return "missing";
    }
    if (S_ISFIFO(info.st_mode)) {
        return "fifo";
    }
    if (S_ISCHR(info.st_mode)) {
        return "device " + std::to_string(major(info.st_rdev)) + "," + std::to_string(minor(info.st_rdev));
    }
    if (S_ISLNK(info.st_mode)) {
        return "link to " + fs::read_symlink(path).string();
    }
    if (S_ISDIR(info.st_mode)) {
        return "folder";
    }
    return "file";
}

void makeFifo(const fs::path& folder)
{
    ASSERT_EQ(::mkfifo((folder / "t.txt").c_str(), 0666), 0) << std::strerror(errno);
}

// A device node of its own in the folder: the system's own are never written to.
std::function<void(const fs::path&)> makeDevice(unsigned deviceMajor, unsigned deviceMinor)
{
    return [=](const fs::path& folder) {
        if (::mknod((folder / "t.txt").c_str(), S_IFCHR | 0666, makedev(deviceMajor, deviceMinor)) != 0) {
            GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
        }
    };
}

std::function<void(const fs::path&)> makeLink(std::string target)
{
    return [target = std::move(target)](const fs::path& folder) { fs::create_symlink(target, folder / "t.txt"); };
}

void expectNames(const fs::path& folder, std::vector<std::string> names)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);
}

std::function<void(const fs::path&)> expectKind(std::string kind)
{
    return [kind = std::move(kind)](const fs::path& folder) {
        EXPECT_EQ(kindOf(folder / "t.txt"), kind);
        expectNames(folder, {"t.txt"});
    };
}

// The link stays where it was and the file it names now holds the saved table.
std::function<void(const fs::path&)> expectWrittenThrough(std::string link, fs::path written,
                                                          std::vector<std::string> names)
{
    return [=](const fs::path& folder) {
        EXPECT_EQ(kindOf(folder / "t.txt"), "link to " + link);
        EXPECT_EQ(readBytes(folder / written), kNewBytes);
        expectNames(folder, names);
    };
}

// A table file of the given owner, group and mode.
std::function<void(const fs::path&)> makeOwnedFile(uid_t uid, gid_t gid, mode_t mode)
{
    return [=](const fs::path& folder) {
        const fs::path path = folder / "t.txt";
        writeBytes(path, kOldBytes);
        ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ::chmod(folder.c_str(), 0777); // whoever saves may make a file beside it
    };
}

std::function<void(const fs::path&)> expectOwned(uid_t uid, gid_t gid, mode_t mode)
{
    return [=](const fs::path& folder) {
        struct stat info {};
        ASSERT_EQ(::stat((folder / "t.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, uid);
        EXPECT_EQ(info.st_gid, gid);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << (info.st_mode & 07777);
        EXPECT_EQ(readBytes(folder / "t.txt"), kNewBytes);
        expectNames(folder, {"t.txt"});
    };
}

// A root-only file and, beside it in a folder of the given mode and owner, a link to it that
// linkOwner made.
std::function<void(const fs::path&)> makeSharedFolderLink(mode_t folderMode, uid_t folderOwner, uid_t linkOwner)
{
    return [=](const fs::path& folder) {
        writeBytes(folder / "real.txt", kOldBytes);
        ASSERT_EQ(::chmod((folder / "real.txt").c_str(), 0600), 0);
        fs::create_symlink("real.txt", folder / "t.txt");
        ASSERT_EQ(::lchown((folder / "t.txt").c_str(), linkOwner, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
        ASSERT_EQ(::chown(folder.c_str(), folderOwner, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
    };
}

void expectNotWrittenThrough(const fs::path& folder)
{
    EXPECT_EQ(kindOf(folder / "t.txt"), "link to real.txt");
    EXPECT_EQ(readBytes(folder / "real.txt"), kOldBytes);
    EXPECT_EQ(fs::status(folder / "real.txt").permissions(), fs::perms(0600));
    expectNames(folder, {"real.txt", "t.txt"});
}

const FileCase kCases[] = {
    {"openFifo", makeFifo, open, 75, expectKind("fifo")},
    {"openZeroDevice", makeDevice(1, 5), open, 75, expectKind("device 1,5")},
    {"openFolder", [](const fs::path& f) { fs::create_directory(f / "t.txt"); }, open, 75, expectKind("folder")},
    {"openLinkToNothing", makeLink("missing.txt"), open, 53, expectKind("link to missing.txt")},
    {"openLinkIntoMissingFolder", makeLink("nowhere/missing.txt"), open, 76, expectKind("link to nowhere/missing.txt")},
    {"openThroughLink",
     [](const fs::path& f) {
         writeBytes(f / "real.txt", kOldBytes);
         fs::create_symlink("real.txt", f / "t.txt");
     },
     open, 0, [](const fs::path& f) { EXPECT_EQ(readBytes(f / "real.txt"), kOldBytes); }},
    {"openWhileItGrows", [](const fs::path& f) { writeBytes(f / "t.txt", kOldBytes); }, openWhileItGrows, 0,
     [](const fs::path& f) { EXPECT_EQ(fs::file_size(f / "t.txt"), kOldBytes.size() + (4 << 20)); }},

    {"saveFifo", makeFifo, save, 75, expectKind("fifo")},
    {"saveNullDevice", makeDevice(1, 3), save, 75, expectKind("device 1,3")},
    {"saveFolder", [](const fs::path& f) { fs::create_directory(f / "t.txt"); }, save, 75, expectKind("folder")},
    {"saveLinkToNothing", makeLink("made.txt"), save, 0,
     expectWrittenThrough("made.txt", "made.txt", {"made.txt", "t.txt"})},
    {"saveLinkToNothingInAFolder",
     [](const fs::path& f) {
         fs::create_directory(f / "sub");
         fs::create_symlink(f / "sub" / "made.txt", f / "t.txt");
     },
     save, 0,
     [](const fs::path& f) {
         EXPECT_EQ(kindOf(f / "t.txt"), "link to " + (f / "sub" / "made.txt").string());
         EXPECT_EQ(readBytes(f / "sub" / "made.txt"), kNewBytes);
         expectNames(f / "sub", {"made.txt"});
     }},
    {"saveChainOfLinksToNothing",
     [](const fs::path& f) {
         fs::create_symlink("second", f / "t.txt");
         fs::create_symlink("made.txt", f / "second");
     },
     save, 0,
     [](const fs::path& f) {
         EXPECT_EQ(kindOf(f / "second"), "link to made.txt");
         expectWrittenThrough("second", "made.txt", {"made.txt", "second", "t.txt"})(f);
     }},
    {"saveLinkIntoMissingFolder", makeLink("nowhere/made.txt"), save, 76, expectKind("link to nowhere/made.txt")},
    {"saveLinkToFile",
     [](const fs::path& f) {
         writeBytes(f / "real.txt", kOldBytes);
         fs::create_symlink("real.txt", f / "t.txt");
     },
     save, 0, expectWrittenThrough("real.txt", "real.txt", {"real.txt", "t.txt"})},

    // As root every owner and group is kept; an ordinary user keeps the group where they are
    // in it. A file that changed hands keeps its mode, the old owner and group being given
    // their access by name (what each person may do is shown in SaveAccessTest).
    {"saveAsRoot", makeOwnedFile(kNobody, kStaff, 0640), save, 0, expectOwned(kNobody, kStaff, 0640), std::nullopt,
     true},
    {"saveAsOwnerInTheGroup", makeOwnedFile(kNobody, kStaff, 0640), save, 0, expectOwned(kNobody, kStaff, 0640),
     Identity{kNobody, kUsers, {kStaff}}, true},
    {"saveAsOwnerOutsideTheGroup", makeOwnedFile(kNobody, kStaff, 0664), save, 0, expectOwned(kNobody, kUsers, 0664),
     Identity{kNobody, kUsers, {}}, true},
    {"saveAsAnotherMemberOfTheGroup", makeOwnedFile(4242, kStaff, 0664), save, 0, expectOwned(kNobody, kStaff, 0664),
     Identity{kNobody, kUsers, {kStaff}}, true},

    // In a folder that is sticky and writable by everyone, a link is followed only where it
    // is the saver's own or the folder owner's, as the system itself follows links there.
    {"saveLinkPlantedInASharedFolder", makeSharedFolderLink(01777, 0, kNobody), save, 70, expectNotWrittenThrough,
     std::nullopt, true},
    {"saveOwnLinkInASharedFolder", makeSharedFolderLink(01777, 0, 0), save, 0,
     expectWrittenThrough("real.txt", "real.txt", {"real.txt", "t.txt"}), std::nullopt, true},
    {"saveLinkOfTheSharedFoldersOwner", makeSharedFolderLink(01777, 4242, 4242), save, 0,
     expectWrittenThrough("real.txt", "real.txt", {"real.txt", "t.txt"}), std::nullopt, true},
    {"saveAnothersLinkInAFolderNotSticky", makeSharedFolderLink(0777, 0, kNobody), save, 0,
     expectWrittenThrough("real.txt", "real.txt", {"real.txt", "t.txt"}), std::nullopt, true},
    {"saveAnothersLinkInAStickyFolderOnlyItsOwnerWrites", makeSharedFolderLink(01755, 0, kNobody), save, 0,
     expectWrittenThrough("real.txt", "real.txt", {"real.txt", "t.txt"}), std::nullopt, true},
};

// The operation's outcome in a child process: the error number it raised, 0, or a note of
// what else ended it.
struct Outcome {
    int error = -1;
    std::string note;
};

Outcome runInChild(const FileCase& c, const fs::path& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(kSecondsPerCase);
#if !defined(__SANITIZE_ADDRESS__)
        // A read without end runs out of memory here rather than taking the machine's.
        const rlimit memory{rlim_t(4) << 30, rlim_t(4) << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        if (c.as && !become(*c.as)) {
            ::_exit(250);
        }
        try {
            c.operation(path);
            ::_exit(0);
        } catch (const Error& error) {
            ::_exit(error.number() < 250 ? error.number() : 249);
        } catch (...) {
            ::_exit(251);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        return {-1, WTERMSIG(status) == SIGALRM ? "it did not end within " + std::to_string(kSecondsPerCase) + " s"
                                                : std::string("killed by signal ") + strsignal(WTERMSIG(status))};
    }
    switch (const int code = WEXITSTATUS(status)) {
    case 249: return {code, "an error numbered 250 or more"};
    case 250: return {code, "could not take on the identity"};
    case 251: return {code, "something other than an error was thrown"};
    default: return {code, ""};
    }
}

class FileSystemCases : public TemporaryFolderTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileSystemCases, refusesOrWritesThroughAndTouchesNothingElse)
{
    const FileCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to other users";
    }
    c.prepare(folder);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const Outcome outcome = runInChild(c, folder / "t.txt");
    EXPECT_EQ(outcome.error, c.error) << outcome.note;
    c.check(folder);
}

INSTANTIATE_TEST_SUITE_P(Paths, FileSystemCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kardovia::testing
