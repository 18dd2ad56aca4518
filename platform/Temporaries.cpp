/*
 * Names the files that saves write before they take their target's place, and clears away those
 * left by processes that ended early. A name carries its process's number and random digits, and
 * the sweep takes this form apart again, so the two must change together. A file goes only if its
 * name fits, its process is gone and its lock is free. That lock is the one holdTemporary takes,
 * and it lasts while the descriptor or a duplicate stays open.
 */
#include "platform/Temporaries_p.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kardovia::platform {

namespace {

constexpr std::string_view kPrefix = ".kardovia-";
constexpr std::string_view kSuffix = ".tmp";
// A 64-bit number in hexadecimal. temporaryName's format pads to this same width, and a name with
// more or fewer digits is not taken for a temporary.
constexpr std::size_t kDrawnDigits = 16;

bool isHex(std::string_view digits)
{
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The number of the process that named a temporary, for a name of that form only.
std::optional<pid_t> processOfTemporary(std::string_view name)
{
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    // The prefix ends in a dash and the suffix starts with a dot, so they cannot overlap and the
    // length cannot wrap. From ".kardovia-4711-00000000000000ff.tmp" this leaves
    // "4711-00000000000000ff", with the dash at 4 and 16 digits after it.
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || name.size() - dash - 1 != kDrawnDigits || !isHex(name.substr(dash + 1))) {
        return std::nullopt;
    }
    pid_t process = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, process);
    // The number must fill everything before the dash, so "12x" is refused. Zero is refused too,
    // since kill would take it for the caller's whole process group.
    if (error != std::errc() || end != name.data() + dash || process <= 0) {
        return std::nullopt;
    }
    return process;
}

bool isRunning(pid_t process)
{
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means that it does,
    // but belongs to someone else.
    return ::kill(process, 0) == 0 || errno == EPERM;
}

// A regular file of this user's that no live process holds. A process number says nothing
// across process namespaces or once it is reused, the hold does: it ends with its holder.
bool isAbandoned(int folder, const char* name)
{
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid()) {
        return false;
    }
    // Without O_NONBLOCK, opening a pipe that took the name since the check above could wait for a
    // writer.
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat opened {};
    // Device and inode show that the opened file is the one checked above. The lock comes last and
    // does not wait: if a saver holds it, the file is in use. Closing fd gives up a lock gained
    // here.
    const bool abandoned = ::fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino &&
                           opened.st_dev == named.st_dev && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return abandoned;
}

} // namespace

std::string temporaryName(const std::string& folder)
{
    // One generator per thread needs no locking. A forked child inherits a copy of its state and
    // may draw the same digits, but its process number keeps the names apart.
    thread_local std::mt19937_64 random{std::random_device{}() ^ (std::uint64_t(::getpid()) << 32)};
    char drawn[kDrawnDigits + 1];
    // Zeros on the left keep the width fixed: 255 becomes 00000000000000ff. The array's extra
    // place is for the terminating null.
    std::snprintf(drawn, sizeof drawn, "%016llx", static_cast<unsigned long long>(random()));
    return folder + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-" + drawn + std::string(kSuffix);
}

void holdTemporary(int fd) noexcept
{
    (void)::flock(fd, LOCK_EX | LOCK_NB);
}

void removeLeftovers(const std::string& folder) noexcept
{
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const auto process = processOfTemporary(entry->d_name);
        // The checks run from cheapest to dearest, and a file is opened only once its name and
        // process number both point to a leftover. This process's own temporaries drop out at
        // isRunning.
        if (process && !isRunning(*process) && isAbandoned(::dirfd(entries), entry->d_name)) {
            (void)::unlinkat(::dirfd(entries), entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

} // namespace kardovia::platform
