/*
 * Converts a file's permissions between mode bits, the stored attribute bytes and an AccessList,
 * and works out the list for a copy that changes owner or group. fromAttribute() and attribute()
 * go through one byte layout in opposite directions. handedOver() first folds the mask into the
 * entries with effective(), so that its later steps combine permissions that really apply, and
 * builds a new mask last. Everything works on values passed in; no file is touched and no state is
 * kept.
 */
#include "platform/AccessList_p.h"

#include <algorithm>
#include <cstdint>

namespace kardovia::platform {

namespace {

// The stored form: a version, then entries of a tag, permissions and an id, in the order of
// their tags and, among named ones, of their ids; every number little-endian.
constexpr std::uint32_t kVersion = 2;
// Fills the id field of entries that name nobody; fromAttribute() ignores the id there.
constexpr std::uint32_t kNoId = 0xffffffff;
enum Tag : std::uint16_t {
    kOwner = 0x01,
    kUser = 0x02,
    kOwningGroup = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOther = 0x20,
};
// With 2 + 2 + 4 bytes an entry, a list of three entries takes 4 + 3 * 8 = 28 bytes.
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8;

// Goes from the highest byte down. The cast keeps a byte of 0x80 or more from being sign-extended
// over the others. Bounds are the caller's duty.
std::uint32_t numberAt(std::string_view bytes, std::size_t at, int size)
{
    std::uint32_t number = 0;
    for (int k = size - 1; k >= 0; --k) {
        number = number << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    }
    return number;
}

void appendNumber(std::string& bytes, std::uint32_t number, int size)
{
    for (int k = 0; k < size; ++k) {
        bytes.push_back(static_cast<char>(number >> (8 * k) & 0xff));
    }
}

void appendEntry(std::string& bytes, Tag tag, unsigned permissions, std::uint32_t id)
{
    appendNumber(bytes, tag, 2);
    appendNumber(bytes, permissions, 2);
    appendNumber(bytes, id, 4);
}

// Takes its entries by value, so sorting leaves the caller's list in its own order.
void appendNamed(std::string& bytes, Tag tag, std::vector<AccessList::Entry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    for (const auto& entry : entries) {
        appendEntry(bytes, tag, entry.permissions, entry.id);
    }
}

// An empty result means not named, which differs from being named with permissions 0.
std::optional<unsigned> permissionsOf(const std::vector<AccessList::Entry>& entries, unsigned id)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e.id == id; });
    return found == entries.end() ? std::nullopt : std::optional<unsigned>(found->permissions);
}

void put(std::vector<AccessList::Entry>& entries, unsigned id, unsigned permissions)
{
    std::erase_if(entries, [id](const auto& e) { return e.id == id; });
    entries.push_back({id, permissions});
}

// The list with the mask applied to everything it bounds, and no mask.
AccessList effective(AccessList list)
{
    // Without a mask, 7 leaves every permission as it is. The owner and others are not bounded by
    // it.
    const unsigned mask = list.mask.value_or(7);
    list.owningGroup &= mask;
    for (auto* entries : {&list.users, &list.groups}) {
        for (auto& entry : *entries) {
            entry.permissions &= mask;
        }
    }
    list.mask.reset();
    return list;
}

// What a process in any of the list's groups is sure to have, whichever others it is in.
unsigned leastOfGroups(const AccessList& list)
{
    // Only bits common to all groups survive: 6 and 5 leave 4.
    unsigned least = list.owningGroup;
    for (const auto& entry : list.groups) {
        least &= entry.permissions;
    }
    return least;
}

} // namespace

AccessList AccessList::ofMode(mode_t mode)
{
    AccessList list;
    list.owner = (mode >> 6) & 7;
    list.owningGroup = (mode >> 3) & 7;
    list.other = mode & 7;
    return list;
}

std::optional<AccessList> AccessList::fromAttribute(std::string_view bytes)
{
    // The size is checked first, so numberAt() never reads past a short header.
    if (bytes.size() < kHeaderSize || (bytes.size() - kHeaderSize) % kEntrySize != 0 ||
        numberAt(bytes, 0, 4) != kVersion) {
        return std::nullopt;
    }
    AccessList list;
    for (std::size_t at = kHeaderSize; at < bytes.size(); at += kEntrySize) {
        const unsigned permissions = numberAt(bytes, at + 2, 2) & 7;
        const unsigned id = numberAt(bytes, at + 4, 4);
        switch (numberAt(bytes, at, 2)) {
        case kOwner: list.owner = permissions; break;
        case kUser: list.users.push_back({id, permissions}); break;
        case kOwningGroup: list.owningGroup = permissions; break;
        case kGroup: list.groups.push_back({id, permissions}); break;
        case kMask: list.mask = permissions; break;
        case kOther: list.other = permissions; break;
        // One unknown tag rejects the whole list instead of dropping an entry.
        default: return std::nullopt;
        }
    }
    return list;
}

std::string AccessList::attribute() const
{
    std::string bytes;
    appendNumber(bytes, kVersion, 4);
    appendEntry(bytes, kOwner, owner, kNoId);
    appendNamed(bytes, kUser, users);
    appendEntry(bytes, kOwningGroup, owningGroup, kNoId);
    appendNamed(bytes, kGroup, groups);
    if (mask) {
        appendEntry(bytes, kMask, *mask, kNoId);
    }
    appendEntry(bytes, kOther, other, kNoId);
    return bytes;
}

mode_t AccessList::narrowestMode() const
{
    // An owning group of 6 under a mask of 4 yields 4.
    return static_cast<mode_t>(owner << 6 | (owningGroup & mask.value_or(7)) << 3 | other);
}

AccessList AccessList::handedOver(uid_t oldOwner, gid_t oldGroup, uid_t newOwner, gid_t newGroup,
                                  unsigned ownerAccess) const
{
    const AccessList old = effective(*this);
    AccessList list = old;
    list.owner = ownerAccess;
    if (oldOwner != newOwner) {
        put(list.users, oldOwner, old.owner);
    }
    // A new group already named keeps its permissions, even 0. Otherwise, with others at 5, the
    // owning group at 6 and a named group at 4, it gets 5 & 6 & 4 = 4.
    if (oldGroup != newGroup) {
        // Members of the new group who are named nowhere used the old file as others; the
        // group may give them no more than that, nor more than any other group they may be in.
        list.owningGroup = permissionsOf(old.groups, newGroup).value_or(old.other & leastOfGroups(old));
        // The old group may have a named entry too, so both are joined: 4 and 2 become 6 in a
        // single entry.
        put(list.groups, oldGroup, old.owningGroup | permissionsOf(old.groups, oldGroup).value_or(0));
    }
    // The union of everything the mask bounds takes nothing away from any entry. Without named
    // entries the mask stays empty, as effective() left it.
    if (!list.users.empty() || !list.groups.empty()) {
        unsigned mask = list.owningGroup;
        for (const auto* entries : {&list.users, &list.groups}) {
            for (const auto& entry : *entries) {
                mask |= entry.permissions;
            }
        }
        list.mask = mask;
    }
    return list;
}

} // namespace kardovia::platform
