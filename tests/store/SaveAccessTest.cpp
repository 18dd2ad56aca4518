// A save gives no one access they did not have to the file it replaces, and takes none away:
// not from a file with an access control list, not when the saver is someone other than the
// owner, not when the process saving is killed. Each person's access is asked of the system
// itself, in a child process that has become that person.
#include "platform/DurableFile_p.h"
#include "store/TableFile_p.h"

#include "SaveSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <optional>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kardovia::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOldBytes = "1\r\n1\r\n\"old\"\r\n";
const std::string kNewBytes = "1\r\n1\r\n\"new\"\r\n";

struct Person {
    const char* who;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;

    [[nodiscard]] Identity identity() const { return {uid, gid, groups}; }
};

constexpr gid_t kStaff = 50;
constexpr gid_t kUsers = 100;
constexpr gid_t kNoGroup = 65534;

const Person kOwner{"owner", 4242, 4242, {}};
const Person kSaver{"saver in the group", 4243, kUsers, {kStaff}};
const Person kStaffMember{"member of the group", 4244, 4244, {kStaff}};
const Person kUsersMember{"member of the saver's group", 4245, kUsers, {}};
const Person kOther{"anyone else", 4246, 4246, {}};
const Person kNamedUser{"named user", 12345, 12345, {}};
const Person kNoGroupMember{"member of nogroup", 4247, 4247, {kNoGroup}};
const Person kNamedGroupMember{"member of a named group", 4248, 4248, {51}};

// Runs body in a child process that has become person; returns its exit status, or -1.
template <class Body> int asPerson(const Person& person, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!become(person.identity())) {
            ::_exit(250);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "rw", "r", "" ... as the system answers for person.
std::string accessOf(const fs::path& path, const Person& person)
{
    const int bits = asPerson(person, [&] {
        return (::access(path.c_str(), R_OK) == 0 ? 4 : 0) | (::access(path.c_str(), W_OK) == 0 ? 2 : 0);
    });
    if (bits < 0 || bits > 6) {
        return "could not ask (" + std::to_string(bits) + ")";
    }
    return std::string(bits & 4 ? "r" : "") + (bits & 2 ? "w" : "");
}

std::map<std::string, std::string> accessOfEach(const fs::path& path, const std::vector<Person>& people)
{
    std::map<std::string, std::string> access;
    for (const Person& person : people) {
        access[person.who] = accessOf(path, person);
    }
    return access;
}

std::optional<std::string> attributeOf(const fs::path& path, const char* name)
{
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) {
        return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(size));
    return value;
}

void save(const fs::path& path)
{
    writeTableFile(pathText(path), makeTable(1, 1, {u"new"}));
}

// Saves as person, or as the test's own user; returns the error number raised, or 0.
int saveAs(const std::optional<Person>& person, const fs::path& path)
{
    auto saved = [&] {
        try {
            save(path);
            return 0;
        } catch (const Error& error) {
            return error.number();
        }
    };
    return person ? asPerson(*person, saved) : saved();
}

bool runs(const std::string& command)
{
    return std::system((command + " 2>&1").c_str()) == 0;
}

struct AccessCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* list; // entries as setfacl takes them, or none
    std::optional<Person> saver;
    std::vector<Person> people;
    const char* folderDefault = nullptr; // the folder's default list, which new files take
};

void PrintTo(const AccessCase& c, std::ostream* os)
{
    *os << c.name;
}

const AccessCase kAccessCases[] = {
    // A file only root and one named user may use: the group has nothing, whatever the mask.
    {"rootSavesAFileWithAList",
     0,
     kNoGroup,
     0600,
     "u:12345:rw,g::-,m::rw",
     std::nullopt,
     {kNamedUser, kNoGroupMember, kOther}},
    {"rootSavesAFileOfAnotherUserWithAList",
     kOwner.uid,
     kStaff,
     0640,
     "u:12345:r,g:51:rw,m::rw",
     std::nullopt,
     {kOwner, kNamedUser, kStaffMember, kNamedGroupMember, kOther}},
    // Someone else's file, saved by a member of its group: the replacement is the saver's.
    {"groupMemberSavesAnothersFile",
     kOwner.uid,
     kStaff,
     0664,
     nullptr,
     kSaver,
     {kOwner, kSaver, kStaffMember, kUsersMember, kOther}},
    {"groupMemberSavesAnothersFileWithAList",
     kOwner.uid,
     kStaff,
     0640,
     "u:12345:rw,g::rw,g:51:r,m::rw",
     kSaver,
     {kOwner, kSaver, kStaffMember, kNamedUser, kNamedGroupMember, kUsersMember, kOther}},
    // A named user outside the group: neither the owner nor the group can be kept.
    {"namedUserSavesAFileWithAList",
     kOwner.uid,
     kStaff,
     0644,
     "u:4243:rw,g:51:r,m::rw",
     Person{"named saver", 4243, kUsers, {}},
     {kOwner, Person{"named saver", 4243, kUsers, {}}, kStaffMember, kNamedGroupMember, kUsersMember, kOther}},
    {"ownerOutsideTheGroupSavesTheFile",
     kOwner.uid,
     kStaff,
     0664,
     nullptr,
     Person{"owner", kOwner.uid, kUsers, {}},
     {Person{"owner", kOwner.uid, kUsers, {}}, kStaffMember, kUsersMember, kOther}},
    // A file without a list in a folder whose new files take one: the saved file takes none.
    {"fileWithoutAListInAFolderWithADefault",
     0,
     0,
     0640,
     nullptr,
     std::nullopt,
     {kOther, kNamedUser},
     "u:12345:rw,u:4246:rw"},
};

class AsOtherUsers : public TemporaryFolderTest {
  protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to give files to other users and to become them";
        }
        if (!runs("setfacl --version >/dev/null")) {
            GTEST_FAIL() << "setfacl is missing: install the acl package";
        }
        ::chmod(folder.c_str(), 0777); // whoever saves may make a file beside the old one
    }

    // The old file as the case describes it.
    void prepare(const AccessCase& c, const fs::path& path)
    {
        writeBytes(path, kOldBytes);
        if (c.folderDefault != nullptr) {
            ASSERT_TRUE(runs("setfacl -d -m " + std::string(c.folderDefault) + " " + folder.string()));
        }
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.list != nullptr) {
            ASSERT_TRUE(runs("setfacl -m " + std::string(c.list) + " " + path.string()));
        }
        ASSERT_EQ(::setxattr(path.c_str(), "user.note", "kept", 4, 0), 0) << std::strerror(errno);
    }
};

class SaveAccess : public AsOtherUsers, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(SaveAccess, everyoneKeepsTheAccessTheyHad)
{
    const AccessCase& c = GetParam();
    const fs::path path = folder / "t.txt";
    prepare(c, path);
    ASSERT_FALSE(HasFatalFailure());
    const auto before = accessOfEach(path, c.people);
    const auto listBefore = attributeOf(path, "system.posix_acl_access");

    ASSERT_EQ(saveAs(c.saver, path), 0);

    EXPECT_EQ(readBytes(path), kNewBytes);
    EXPECT_EQ(accessOfEach(path, c.people), before);
    EXPECT_EQ(attributeOf(path, "user.note"), "kept");
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"t.txt"});
    if (!c.saver) { // root keeps owner and group, and so the very list
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(attributeOf(path, "system.posix_acl_access"), listBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveAccess, ::testing::ValuesIn(kAccessCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A table whose file is about a megabyte long, every cell telling which version it is.
RecordTable tableOfVersion(char16_t version)
{
    std::vector<std::u16string> texts(2 * 16384, std::u16string(28, version) + u" версия");
    return makeTable(2, 16384, texts);
}

TEST_F(AsOtherUsers, aGroupMemberKilledWhileSavingLeavesTheOldOrTheNewFileWithItsAccess)
{
    const fs::path path = folder / "t.txt";
    const RecordTable oldTable = tableOfVersion(u'о');
    const RecordTable newTable = tableOfVersion(u'н');
    const std::string oldBytes = formatTableFile(oldTable);
    const std::string newBytes = formatTableFile(newTable);
    writeTableFile(pathText(path), oldTable);
    ASSERT_EQ(::chown(path.c_str(), kOwner.uid, kStaff), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const std::vector<Person> people{kOwner, kStaffMember, kOther};
    const auto before = accessOfEach(path, people);

    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    for (int round = 0; round < 20; ++round) {
        const int status = killWhileSaving(path, newTable, oldTable,
                                           std::chrono::microseconds(delayMicroseconds(random)), kSaver.identity());
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended on its own: " << WEXITSTATUS(status);

        const std::string bytes = readBytes(path);
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes)
            << "round " << round << ": the file holds " << bytes.size() << " bytes of neither version";
        ASSERT_EQ(accessOfEach(path, people), before) << "round " << round;
    }
}

// Without lists on the file system the mode alone cannot keep the old owner's access; the save
// still succeeds, and gives no one more than before.
TEST_F(AsOtherUsers, withoutListsAGroupMembersSaveGivesNoOneMore)
{
    if (::mount("ramfs", folder.c_str(), "ramfs", 0, nullptr) != 0) {
        GTEST_SKIP() << "cannot mount a file system without lists here: " << std::strerror(errno);
    }
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{folder};
    ::chmod(folder.c_str(), 0777);
    const fs::path path = folder / "t.txt";
    writeBytes(path, kOldBytes);
    ASSERT_EQ(::chown(path.c_str(), kOwner.uid, kStaff), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const std::string list = "u:12345:rw";
    ASSERT_FALSE(runs("setfacl -m " + list + " " + path.string() + " >/dev/null")) << "the file system keeps lists";

    ASSERT_EQ(saveAs(kSaver, path), 0);

    EXPECT_EQ(readBytes(path), kNewBytes);
    EXPECT_EQ(accessOf(path, kSaver), "rw");
    EXPECT_EQ(accessOf(path, kStaffMember), "rw");
    EXPECT_EQ(accessOf(path, kOther), "r");
    EXPECT_EQ(accessOf(path, kUsersMember), "r");
    EXPECT_EQ(accessOf(path, kOwner), "r") << "the owner, now one of the others, may only read";
}

} // namespace
} // namespace kardovia::testing
