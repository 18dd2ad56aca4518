#pragma once

#include "store/TableFile_p.h"

#include "TableFileSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kardovia::testing {

// Who a child process runs as, when not the test's own user.
struct Identity {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// Makes the calling process `identity`: false where the system refuses.
inline bool become(const Identity& identity)
{
    return ::setgroups(identity.groups.size(), identity.groups.data()) == 0 && ::setgid(identity.gid) == 0 &&
           ::setuid(identity.uid) == 0;
}

// Starts a child that saves `newTable` and `oldTable` at `path` in turn, as `identity` where
// one is given, kills it after `delay`, and returns its wait status: signalled, unless the
// child could not become `identity` (exit status 250) or could not be made (exit status 251).
inline int killWhileSaving(const std::filesystem::path& path, const RecordTable& newTable, const RecordTable& oldTable,
                           std::chrono::microseconds delay, const std::optional<Identity>& identity = std::nullopt)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return 251 << 8;
    }
    if (child == 0) {
        if (identity && !become(*identity)) {
            ::_exit(250);
        }
        for (unsigned k = 0;; ++k) {
            writeTableFile(pathText(path), k % 2 == 0 ? newTable : oldTable);
        }
    }
    ::usleep(static_cast<useconds_t>(delay.count()));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace kardovia::testing
