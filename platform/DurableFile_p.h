// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kardovia::platform {

// A regular file opened for reading, with the size it had when it was opened. Opening never
// waits (a FIFO or a device is refused, not waited on) and never reads on past that size,
// however the file grows meanwhile. Raises the file error numbers: 53 missing file,
// 76 missing folder, 75 a folder or anything else that is not a regular file, 70 no access,
// 57 device error.
class InputFile {
  public:
    explicit InputFile(const std::string& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    // The bytes up to the size at opening, fewer if the file has shrunk since (7 when they do
    // not fit in memory).
    [[nodiscard]] std::string readAll();
    // Up to `size` bytes from `offset` on into `into`, fewer only where the file ends first
    // (0 past its end). Threads may read different places of one file at once.
    [[nodiscard]] std::size_t readAt(std::size_t offset, char* into, std::size_t size) const;

  private:
    int fd_ = -1;
    std::size_t size_ = 0;
};

// The whole content of the file at path (UTF-8), as InputFile reads it.
[[nodiscard]] std::string readFile(const std::string& path);

// How the new file of a replacement comes to lie beside the target.
enum class Temporary {
    // Unnamed until the last step where the file system allows it, named otherwise.
    Unnamed,
    // Named from the start, as on a file system without unnamed files.
    Named,
};

// The bytes of a replacement in pieces, asked for in order, so that writing can start while
// later pieces are still being made: a piece is asked for once those before it are written,
// or together with them where it is ready already. A piece stays valid until the replacement
// is over; it may be asked for again. Whatever asking for a piece throws ends the replacement
// as a failure would.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    [[nodiscard]] virtual std::size_t pieces() const = 0;
    [[nodiscard]] virtual std::string_view piece(std::size_t k) = 0;
    // Whether piece k can be had without waiting for it, so that it may go out in one write
    // with those before it.
    [[nodiscard]] virtual bool ready(std::size_t k) const
    {
        (void)k;
        return false;
    }
};

// Replaces the file at path by bytes so that the file is at every moment either the complete
// old content or the complete new one: the bytes go into a new file in the same folder, reach
// the disk, and the new file is renamed over the old one. The new file takes the old one's
// owner, group, mode, access control list and extended attributes; where the owner or the
// group cannot be kept, it gives everyone the access they had as far as the file system's
// lists can say so, and no one more. A symbolic link is written through, into the file it
// names, even when that file does not exist yet, except a link in a folder that is sticky and
// writable by everyone that belongs neither to the saver nor to the folder's owner (70). New
// files that earlier saves into the folder left behind when their process ended are removed.
// On failure the new file is removed, the old one is left as it was, and the file error is
// raised (61 for a full disk, 75 for a target that exists and is not a regular file, 76 for a
// missing folder).
void replaceFile(const std::string& path, std::string_view bytes, Temporary temporary = Temporary::Unnamed);
// The same with the bytes in pieces, written one after another.
void replaceFile(const std::string& path, ByteSource& bytes, Temporary temporary = Temporary::Unnamed);

} // namespace kardovia::platform
