// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kardovia::platform {

// Who may read, write and run a file: the three classes of its mode and, where it has an
// access control list, the users and groups named in it and the mask that bounds them.
// Permissions are read 4, write 2, run 1.
struct AccessList {
    struct Entry {
        unsigned id;
        unsigned permissions;
        bool operator==(const Entry&) const = default;
    };

    unsigned owner = 0;
    unsigned owningGroup = 0;
    unsigned other = 0;
    std::optional<unsigned> mask; // only with named entries
    std::vector<Entry> users;
    std::vector<Entry> groups;

    bool operator==(const AccessList&) const = default;

    // The list a file without one has: its mode's classes alone.
    [[nodiscard]] static AccessList ofMode(mode_t mode);
    // The list as the system stores it in a file's extended attribute; empty for bytes that
    // are not such a list.
    [[nodiscard]] static std::optional<AccessList> fromAttribute(std::string_view bytes);
    [[nodiscard]] std::string attribute() const;

    // The permission bits of a mode that gives no one more than the list does: the named
    // entries, which a mode cannot hold, get nothing.
    [[nodiscard]] mode_t narrowestMode() const;

    // The list for a copy of the file that changed hands: owned by newOwner, who had
    // ownerAccess to the old file, and by newGroup. Everyone keeps what they had where the
    // list can say it (the old owner and group become named entries) and no one gains.
    [[nodiscard]] AccessList handedOver(uid_t oldOwner, gid_t oldGroup, uid_t newOwner, gid_t newGroup,
                                        unsigned ownerAccess) const;
};

} // namespace kardovia::platform
