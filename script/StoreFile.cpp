#include "StoreFile.h"

#include "ContentHash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framequill {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

std::string KindProblem(mode_t mode) {
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a pipe";
    return "it is not a regular file";
}

} // namespace

StoreOpening OpenStore(const std::filesystem::path& path, int flags) {
    StoreOpening opening;
    // The kind is checked before the open, so that no device is opened at all, and again after it, as
    // the name may have changed between; the open cannot wait, so that a pipe or a device put there
    // meanwhile cannot hold the program in open(2).
    if (struct stat before{}; ::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        opening.problem = KindProblem(before.st_mode);
        return opening;
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        // A file where a folder of the path should be: nothing can stand under the name either.
        if (errno == ENOENT || errno == ENOTDIR)
            opening.missing = true;
        else if (errno == EISDIR)
            opening.problem = KindProblem(S_IFDIR);
        else
            opening.problem = std::strerror(errno);
        return opening;
    }
    FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        opening.problem = std::strerror(errno);
        return opening;
    }
    if (!S_ISREG(status.st_mode)) {
        opening.problem = KindProblem(status.st_mode);
        return opening;
    }
    // Reads and writes of a regular file wait on the disk as they always do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opening.file = std::move(file);
    return opening;
}

std::optional<std::string> ReadWhole(int fd) {
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
        at += count;
    }
}

bool SyncFolder(const std::filesystem::path& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::fsync(fd.Get()) == 0;
}

std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback) {
    if (const char* folder = std::getenv(variable); folder && *folder == '/')
        return std::filesystem::path(folder) / "framequill";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / fallback / "framequill";
}

std::filesystem::path HashedStoreName(const std::string& fileName, const std::string& key,
                                      const std::string& extension) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(ContentHash(key)));
    return fileName + "." + hash + extension;
}

} // namespace framequill
