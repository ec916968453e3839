#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace framequill {

// An open file descriptor, closed on every way out.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes it now: closing can report a late write failure (on network file systems), which a save
    // checks. False when it did.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_ = -1;
};

// The program's own files kept between runs (the recovery journals, the cuts' cache) live under names that
// anything may stand under: a pipe, a folder, a device, a file the user cannot read. Opening one never
// blocks and never hands on library text: a store is a regular file, or it is missing, or it cannot be
// used for a reason said in the program's words.
struct StoreOpening {
    // Open when the store is a regular file that could be opened.
    FileDescriptor file;
    // Nothing stands under the name.
    bool missing = false;
    // Otherwise, why it cannot be used ("it is a folder", "Permission denied").
    std::string problem;
};

// Opens a store with open(2)'s flags (O_NONBLOCK and O_CLOEXEC are added); any regular file the
// program reads by a name the user or another program chose is opened so.
StoreOpening OpenStore(const std::filesystem::path& path, int flags);

// Every byte of an open file from its start; none when reading fails, errno saying why.
std::optional<std::string> ReadWhole(int fd);

// Flushes a folder's entries to disk, so that a file just made or renamed in it survives a power cut.
bool SyncFolder(const std::filesystem::path& folder);

// The folder of the program's stores of one kind: $VARIABLE/framequill when the variable holds an absolute
// path, else ~/FALLBACK/framequill.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback);

// A store's name in its folder: the name of the file it belongs to and a hash of `key`, so that two files
// of one name in different folders keep apart.
std::filesystem::path HashedStoreName(const std::string& fileName, const std::string& key,
                                      const std::string& extension);

} // namespace framequill
