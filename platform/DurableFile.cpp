#include "platform/DurableFile_p.h"

#include "platform/FileAccess_p.h"
#include "platform/LargePages_p.h"
#include "platform/Temporaries_p.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ground/Error.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace kardovia::platform {

namespace {

// As many symbolic links as the system itself follows in one path.
constexpr int kMostLinks = 40;

[[noreturn]] void raise(ErrorNumber number)
{
    throw Error(number);
}

[[noreturn]] void raiseErrno(int error)
{
    switch (error) {
    case ENOENT: raise(ErrorNumber::FileNotFound);
    case ENOTDIR:
    case ELOOP: raise(ErrorNumber::PathNotFound);
    case EISDIR: raise(ErrorNumber::PathFileAccessError);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: raise(ErrorNumber::PermissionDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: raise(ErrorNumber::DiskFull);
    case ENAMETOOLONG: raise(ErrorNumber::BadFileName);
    default: raise(ErrorNumber::DeviceIOError);
    }
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file in a folder that exists is 53; a missing folder on the way is 76.
[[noreturn]] void raiseOpenError(const std::string& path, int error)
{
    if (error == ENOENT && !isFolder(folderOf(path))) {
        raise(ErrorNumber::PathNotFound);
    }
    raiseErrno(error);
}

// In a folder that is sticky and writable by everyone, a link is followed only when it belongs
// to the follower or to the folder's owner, so that no one can point another user's save at a
// file of that user's. The system applies this rule to the paths it follows itself; a save
// follows its links itself, and so applies it here.
bool mayFollow(const struct stat& link, const std::string& folder)
{
    if (link.st_uid == ::geteuid()) {
        return true;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return false;
    }
    const bool shared = (info.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || link.st_uid == info.st_uid;
}

// The path of the file that path names once every symbolic link on its end is followed, the
// last one included when the file it names does not exist yet.
std::string followLinks(const std::string& path)
{
    std::string target = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return target;
        }
        if (hops == kMostLinks) {
            raiseErrno(ELOOP);
        }
        if (!mayFollow(info, folderOf(target))) {
            raiseErrno(EACCES);
        }
        // A link's size is the length of what it holds, except on file systems that report none.
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
            if (length < 0) {
                raiseErrno(errno);
            }
            if (static_cast<std::size_t>(length) < link.size()) {
                link.resize(static_cast<std::size_t>(length));
                break;
            }
            link.resize(link.size() * 2);
        }
        target = !link.empty() && link.front() == '/' ? link : folderOf(target) + "/" + link;
    }
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const noexcept { return fd_; }
    // Closing reports late write errors on some file systems, so the writer checks it.
    int close() noexcept
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// The pieces of a write, no more than the system takes in one call.
class Gathered {
  public:
    explicit Gathered(std::size_t pieces) { parts_.reserve(std::min(pieces, kMostParts)); }

    [[nodiscard]] bool full() const noexcept { return parts_.size() == kMostParts; }
    void add(std::string_view bytes)
    {
        if (!bytes.empty()) {
            parts_.push_back({const_cast<char*>(bytes.data()), bytes.size()});
        }
    }

    // Writes and forgets every piece added.
    void writeTo(int fd)
    {
        std::size_t first = 0;
        while (first < parts_.size()) {
            const ssize_t written =
                ::writev(fd, parts_.data() + first, static_cast<int>(std::min(parts_.size() - first, kMostParts)));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                raiseErrno(errno);
            }
            for (auto left = static_cast<std::size_t>(written); left > 0;) {
                iovec& part = parts_[first];
                const std::size_t taken = std::min(left, part.iov_len);
                part.iov_base = static_cast<char*>(part.iov_base) + taken;
                part.iov_len -= taken;
                left -= taken;
                first += part.iov_len == 0 ? 1 : 0;
            }
        }
        parts_.clear();
    }

  private:
#ifdef IOV_MAX
    static constexpr std::size_t kMostParts = IOV_MAX;
#else
    static constexpr std::size_t kMostParts = 16;
#endif
    std::vector<iovec> parts_;
};

// Tries names until `make` finds one free; returns 0, or the error that was not a taken name.
template <class Make> int onFreeName(const std::string& folder, Make make)
{
    for (int attempt = 0;; ++attempt) {
        const int error = make(temporaryName(folder));
        if (error != EEXIST || attempt == 1000) {
            return error;
        }
    }
}

// What the bytes are written into before they take the target's place.
struct Replacement {
    const std::string& target;
    const std::string& folder;
    const struct stat* old; // null for a new file
    ByteSource& bytes;

    // Until it has its owner, group and mode, a replacement is private to whoever saves.
    [[nodiscard]] mode_t creationMode() const noexcept { return old != nullptr ? 0600 : 0666; }

    void fill(int fd) const
    {
        if (old != nullptr) {
            if (const int error = keepAccess(fd, target, *old); error != 0) {
                raiseErrno(error);
            }
        }
        // Each write takes the next piece, waited for, and every one after it that is ready:
        // fewer and larger writes, which the page cache takes in larger blocks.
        const std::size_t pieces = bytes.pieces();
        Gathered gathered(pieces);
        for (std::size_t k = 0; k < pieces;) {
            gathered.add(bytes.piece(k++));
            while (k < pieces && !gathered.full() && bytes.ready(k)) {
                gathered.add(bytes.piece(k++));
            }
            gathered.writeTo(fd);
        }
        if (::fsync(fd) != 0) {
            raiseErrno(errno);
        }
    }
};

// A file without a name, so that nothing is left behind whenever the save stops before its
// last step; empty where the file system cannot make one.
std::optional<int> openUnnamed(const Replacement& replacement)
{
    const int fd = ::open(replacement.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, replacement.creationMode());
    if (fd >= 0) {
        return fd;
    }
    // Without support the system answers that it cannot, or (where it predates unnamed files)
    // opens the folder itself, which cannot be written.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        return std::nullopt;
    }
    raiseOpenError(replacement.target, errno);
}

// Gives the unnamed file a hidden name and renames it over the target. False when the system
// cannot name it (there is no process file system to reach it through), with nothing done.
bool nameAndRename(int fd, const Replacement& replacement)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string named;
    const int error = onFreeName(replacement.folder, [&](const std::string& name) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            return errno;
        }
        named = name;
        return 0;
    });
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        return false;
    }
    if (error != 0) {
        raiseErrno(error);
    }
    if (::rename(named.c_str(), replacement.target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(named.c_str());
        raiseErrno(renameError);
    }
    return true;
}

bool replaceThroughUnnamed(const Replacement& replacement)
{
    const std::optional<int> fd = openUnnamed(replacement);
    if (!fd) {
        return false;
    }
    Descriptor file(*fd);
    holdTemporary(file.get());
    replacement.fill(file.get());
    return nameAndRename(file.get(), replacement);
}

void replaceThroughNamed(const Replacement& replacement)
{
    std::string temporary;
    int fd = -1;
    const int error = onFreeName(replacement.folder, [&](const std::string& name) {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacement.creationMode());
        if (fd < 0) {
            return errno;
        }
        temporary = name;
        return 0;
    });
    if (error != 0) {
        raiseOpenError(replacement.target, error);
    }
    Descriptor file(fd);
    // Held past the close that reports late write errors, until the rename is over.
    const Descriptor held(::dup(fd));
    holdTemporary(held.get());
    try {
        replacement.fill(file.get());
        if (file.close() != 0) {
            raiseErrno(errno);
        }
        if (::rename(temporary.c_str(), replacement.target.c_str()) != 0) {
            raiseErrno(errno);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

} // namespace

InputFile::InputFile(const std::string& path)
{
    if (path.empty()) {
        raise(ErrorNumber::BadFileName);
    }
    // Looked at before it is opened: opening a device may already do something (rewind a
    // tape, wait for a line), and opening a FIFO waits for a writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        raise(ErrorNumber::PathFileAccessError);
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        const int error = errno;
        raiseOpenError(followLinks(path), error);
    }
    // The name may have been given to something else between the look and the opening.
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        raiseErrno(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        raise(ErrorNumber::PathFileAccessError);
    }
    size_ = static_cast<std::size_t>(info.st_size);
}

InputFile::~InputFile()
{
    ::close(fd_);
}

std::string InputFile::readAll()
{
    std::string bytes;
    // A file larger than memory is a numbered error, like every other failure to read.
    try {
        bytes.reserve(size_);
        preferLargePages(bytes.data(), size_);
        bytes.resize(size_);
    } catch (const std::bad_alloc&) {
        raise(ErrorNumber::OutOfMemory);
    } catch (const std::length_error&) {
        raise(ErrorNumber::OutOfMemory);
    }
    bytes.resize(readAt(0, bytes.data(), size_)); // fewer where it has shrunk since it was opened
    return bytes;
}

std::size_t InputFile::readAt(std::size_t offset, char* into, std::size_t size) const
{
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::pread(fd_, into + filled, size - filled, static_cast<off_t>(offset + filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            raiseErrno(errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

std::string readFile(const std::string& path)
{
    return InputFile(path).readAll();
}

void replaceFile(const std::string& path, std::string_view bytes, Temporary temporary)
{
    struct OnePiece : ByteSource {
        std::string_view bytes;
        [[nodiscard]] std::size_t pieces() const override { return 1; }
        [[nodiscard]] std::string_view piece(std::size_t) override { return bytes; }
    } whole;
    whole.bytes = bytes;
    replaceFile(path, whole, temporary);
}

void replaceFile(const std::string& path, ByteSource& bytes, Temporary temporary)
{
    if (path.empty()) {
        raise(ErrorNumber::BadFileName);
    }
    const std::string target = followLinks(path);
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        raiseErrno(errno);
    }
    // Only a regular file is replaced: a FIFO, a device or a folder stays as it is.
    if (exists && !S_ISREG(old.st_mode)) {
        raise(ErrorNumber::PathFileAccessError);
    }
    // A file the user may not write stays as it is, even where the folder would allow a rename.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        raiseErrno(errno);
    }

    const std::string folder = folderOf(target);
    removeLeftovers(folder);
    const Replacement replacement{target, folder, exists ? &old : nullptr, bytes};
    if (temporary != Temporary::Unnamed || !replaceThroughUnnamed(replacement)) {
        replaceThroughNamed(replacement);
    }
    // The rename itself reaches the disk with the folder; a failure here loses nothing.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        (void)::fsync(directory.get());
    }
}

} // namespace kardovia::platform
