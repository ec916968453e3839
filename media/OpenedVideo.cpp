/*
 * Records what a video file was when opened and tells later whether its path still names that
 * file. Of accepts only a readable regular file and hashes its two ends. Unchanged compares a
 * fresh stat's device, inode, size and modification time with those kept, without reading the
 * content again.
 */
#include "media/OpenedVideo.h"

#include "script/ContentHash.h"
#include "script/StoreFile.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace framequill {

std::optional<FileIdentity> FileIdentity::Of(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(path.c_str(), R_OK) != 0)
        return std::nullopt;
    return FileIdentity(path, status, DigestOf(path, status.st_size));
}

std::uint64_t FileIdentity::DigestOf(const std::string& path, off_t size) {
    // The first and last mebibyte, as FFMS2 keys its indexes: a copy of another video with the same
    // size and time differs there, and reading them costs a few milliseconds.
    constexpr off_t kEnd = 1 << 20;
    const StoreOpening opening = OpenStore(path, O_RDONLY);
    // A file that stat accepted but that cannot be opened gets a digest of 0, not an empty
    // identity.
    if (!opening.file)
        return 0;
    std::string bytes(static_cast<std::size_t>(std::min(size, 2 * kEnd)), '\0');
    const auto read = [&](std::size_t into, std::size_t count, off_t at) {
        const ssize_t got = ::pread(opening.file.Get(), bytes.data() + into, count, at);
        // A failed read counts as nothing read, and the buffer is cut to what was read.
        return got < 0 ? 0 : static_cast<std::size_t>(got);
    };
    std::size_t got = read(0, static_cast<std::size_t>(std::min(size, kEnd)), 0);
    if (size > kEnd) {
        // A 1.5 MiB file: the head is its first MiB and the tail the other half MiB, read from 1
        // MiB on, so a file under 2 MiB is read whole and once.
        const off_t tail = std::min(size - kEnd, kEnd);
        got += read(got, static_cast<std::size_t>(tail), size - tail);
    }
    bytes.resize(got);
    return ContentHash(bytes);
}

bool FileIdentity::Unchanged() const {
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0)
        return false;
    return now.st_dev == status_.st_dev && now.st_ino == status_.st_ino && now.st_size == status_.st_size &&
           now.st_mtim.tv_sec == status_.st_mtim.tv_sec && now.st_mtim.tv_nsec == status_.st_mtim.tv_nsec;
}

} // namespace framequill
