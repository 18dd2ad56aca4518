#include "platform/FileAccess_p.h"

#include "platform/AccessList_p.h"

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kardovia::platform {

namespace {

constexpr const char* kAccessListName = "system.posix_acl_access";

// What a call of the extended attribute family answers, asked first for its size; empty when
// it fails, with errno telling why.
template <class Call> std::optional<std::string> sizedAnswer(Call call)
{
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != ERANGE) { // otherwise it grew meanwhile and is asked for again
            return std::nullopt;
        }
    }
}

std::optional<std::string> attributeOf(const std::string& path, const char* name)
{
    return sizedAnswer([&](char* into, std::size_t size) { return ::lgetxattr(path.c_str(), name, into, size); });
}

// The old file's list: its attribute, or its mode where it has none or the file system keeps
// none. A list that cannot be read leaves the owner alone with access, so that a failure
// gives no one more.
AccessList accessListOf(const std::string& path, const struct stat& old)
{
    if (const auto stored = attributeOf(path, kAccessListName)) {
        if (auto list = AccessList::fromAttribute(*stored)) {
            return *list;
        }
    } else if (errno == ENODATA || errno == ENOTSUP) {
        return AccessList::ofMode(old.st_mode);
    }
    AccessList ownerAlone;
    ownerAlone.owner = (old.st_mode >> 6) & 7;
    return ownerAlone;
}

// What the saver itself may do with the file at path, as the system decides it.
unsigned saverAccess(const std::string& path)
{
    unsigned access = 0;
    for (const auto& [asked, bit] : {std::pair{R_OK, 4u}, {W_OK, 2u}, {X_OK, 1u}}) {
        if (::faccessat(AT_FDCWD, path.c_str(), asked, AT_EACCESS) == 0) {
            access |= bit;
        }
    }
    return access;
}

// The old file's other extended attributes, as far as the file system and the saver's rights
// allow. A file that changed hands takes only the user's own, which say nothing about access.
void copyAttributes(const std::string& path, int fd, bool keptHands)
{
    const auto names =
        sizedAnswer([&](char* into, std::size_t size) { return ::llistxattr(path.c_str(), into, size); });
    if (!names) {
        return;
    }
    for (std::size_t at = 0; at < names->size();) {
        const std::string name = names->c_str() + at;
        at += name.size() + 1;
        if (name == kAccessListName || (!keptHands && !name.starts_with("user."))) {
            continue;
        }
        if (const auto value = attributeOf(path, name.c_str())) {
            (void)::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0);
        }
    }
}

// Writes the list over whatever the file took from its folder's default list. Where the file
// system keeps no lists, the mode already says all it can.
int setAccessList(int fd, const AccessList& list)
{
    const std::string bytes = list.attribute();
    if (::fsetxattr(fd, kAccessListName, bytes.data(), bytes.size(), 0) == 0 || errno == ENOTSUP) {
        return 0;
    }
    // A list taken from the folder would outlast the failure.
    if (::fremovexattr(fd, kAccessListName) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return errno;
    }
    return 0;
}

} // namespace

int keepAccess(int fd, const std::string& oldPath, const struct stat& old)
{
    const AccessList oldList = accessListOf(oldPath, old);
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid); // a member of the group may keep it
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return errno;
    }
    const bool keptHands = now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    const AccessList list =
        keptHands ? oldList : oldList.handedOver(old.st_uid, old.st_gid, now.st_uid, now.st_gid, saverAccess(oldPath));
    copyAttributes(oldPath, fd, keptHands);
    // The mode comes after the owner, since a change of owner clears the set-user and set-group
    // bits; a file that changed hands keeps neither. It gives no one more than the list, which
    // then gives back to the named entries what the mode could not.
    const mode_t special = old.st_mode & (keptHands ? 07000 : S_ISVTX);
    if (::fchmod(fd, special | list.narrowestMode()) != 0) {
        return errno;
    }
    return setAccessList(fd, list);
}

} // namespace kardovia::platform
