#include "platform/DurableFile.h"

#include <new>
#include <stdexcept>

#include "ground/Error.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kardovia::platform {

namespace {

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

void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            raiseErrno(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The new file sits next to the target, hidden, under a name no other writer picks.
std::string temporaryName(const std::string& folder, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    return folder + "/.kardovia-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt) + ".tmp";
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string resolvedTarget(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

} // namespace

std::string readFile(const std::string& path)
{
    if (path.empty()) {
        raise(ErrorNumber::BadFileName);
    }
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        raiseOpenError(path, errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        raiseErrno(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        raise(ErrorNumber::PathFileAccessError);
    }
    std::string bytes;
    std::size_t filled = 0;
    // A file larger than memory is a numbered error, like every other failure to read.
    const auto reserve = [&bytes](std::size_t size) {
        try {
            bytes.resize(size);
        } catch (const std::bad_alloc&) {
            raise(ErrorNumber::OutOfMemory);
        } catch (const std::length_error&) {
            raise(ErrorNumber::OutOfMemory);
        }
    };
    // One byte more than the file, so that the read which finds the end needs no growth.
    reserve(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
    for (;;) {
        if (filled == bytes.size()) {
            reserve(bytes.size() * 2);
        }
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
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
    bytes.resize(filled);
    return bytes;
}

void replaceFile(const std::string& path, std::string_view bytes)
{
    if (path.empty()) {
        raise(ErrorNumber::BadFileName);
    }
    const std::string target = resolvedTarget(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        raise(ErrorNumber::PathFileAccessError);
    }
    if (!exists && errno != ENOENT) {
        raiseErrno(errno);
    }
    // A file the user may not write stays as it is, even where the folder would allow a rename.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        raiseErrno(errno);
    }

    const std::string folder = folderOf(target);
    const mode_t mode = exists ? (old.st_mode & 07777) : 0666;
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temporary = temporaryName(folder, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || attempt > 100)) {
            raiseOpenError(target, errno);
        }
    }
    Descriptor file(fd);
    try {
        if (exists) {
            // The umask may have narrowed the mode; the replacement keeps the old file's.
            (void)::fchmod(file.get(), mode);
        }
        writeAll(file.get(), bytes);
        if (::fsync(file.get()) != 0 || file.close() != 0) {
            raiseErrno(errno);
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            raiseErrno(errno);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename itself reaches the disk with the folder; a failure here loses nothing.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        (void)::fsync(directory.get());
    }
}

} // namespace kardovia::platform
