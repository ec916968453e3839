#include "ScriptFile.h"

#include "Errors.h"
#include "FileWriting.h"
#include "StoreFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace framequill {

EFileTooLarge::EFileTooLarge(const std::string& path)
    : Error("The file " + path + " is too large to load: " + [&] {
          struct stat info {};
          return ::stat(path.c_str(), &info) == 0 ? std::to_string(info.st_size) + " bytes"
                                                  : std::string("its size is unknown");
      }() + ", more than the memory holds") {}

namespace {

// A symbolic link stays a link: the save replaces the file it points to.
std::filesystem::path ResolveTarget(const std::string& path) {
    std::error_code error;
    std::filesystem::path target(path);
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, error); ++hops) {
        const auto next = std::filesystem::read_symlink(target, error);
        if (error)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// A new file gets what the user's umask allows.
mode_t ModeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A name beside the target short enough for any folder, whatever the target's own name's length.
std::string ShortNameIn(const std::filesystem::path& folder) {
    static std::mt19937 random(std::random_device{}());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".fq";
    for (int i = 0; i < 8; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return (folder / name).string();
}

// A file for the new text beside the target. Where the file system allows it, the file has no name until
// it is complete, so that a program killed in the middle of a save leaves nothing behind.
struct Temporary {
    FileDescriptor file;
    std::string name; // empty while the file has none
};

// The temporary's name beside the target: hidden and named after it, so that what a save killed halfway
// left behind is the next save's own name, which it takes over; none when that name would be too long for
// the folder.
std::optional<std::string> NameAfter(const std::filesystem::path& target) {
    const std::string name = "." + target.filename().string() + ".fq-saving";
    if (name.size() > NAME_MAX)
        return std::nullopt;
    return (target.parent_path().empty() ? std::filesystem::path(".") / name : target.parent_path() / name)
        .string();
}

// Removes a regular file under the temporary's name: only a save of this target made such a file.
void RemoveLeftover(const std::string& name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(name.c_str());
}

// Makes something under the name after the target with `make`, or under a short name while that is too
// long, trying other short names while the one tried is taken; gives the name it made, or nothing when
// `make` failed for another reason.
template <typename Make>
std::optional<std::string> UnderFreeName(const std::filesystem::path& target, Make make) {
    if (const auto after = NameAfter(target)) {
        RemoveLeftover(*after);
        if (make(*after))
            return after;
        if (errno != EEXIST)
            return std::nullopt;
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ShortNameIn(folder);
        if (make(name))
            return name;
        if (errno != EEXIST)
            break;
    }
    return std::nullopt;
}

Temporary CreateTemporary(const std::filesystem::path& target, mode_t mode) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0)
        return {FileDescriptor(unnamed), {}};
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return {FileDescriptor(-1), {}};
    int named = -1;
    auto name = UnderFreeName(target, [&](const std::string& tried) {
        named = ::open(tried.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        return named >= 0;
    });
    return {FileDescriptor(named), name ? std::move(*name) : std::string()};
}

// Gives an unnamed temporary file a name beside the target; false when it cannot. The link through
// /proc works for every user; naming the descriptor itself needs a privilege, so it is the fallback.
bool NameTemporary(Temporary& temporary, const std::filesystem::path& target) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(temporary.file.Get());
    auto name = UnderFreeName(target, [&](const std::string& tried) {
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, tried.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        return errno != EEXIST &&
               ::linkat(temporary.file.Get(), "", AT_FDCWD, tried.c_str(), AT_EMPTY_PATH) == 0;
    });
    if (!name)
        return false;
    temporary.name = std::move(*name);
    return true;
}

bool WriteAt(int fd, std::string_view bytes) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes) &&
           ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

// Where no new file can be made beside the target (a folder the user may not write to), the target
// itself is rewritten; its old bytes are kept in memory and put back if the new ones do not fit.
void RewriteInPlace(const std::string& path, const std::filesystem::path& target, const std::string& text) {
    FileDescriptor file(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFCreateError(path);
    const auto old = ReadWhole(file.Get());
    if (!old)
        throw EFCreateError(path);
    if (!WriteAt(file.Get(), text)) {
        WriteAt(file.Get(), *old);
        throw EWriteError();
    }
    if (!file.Close())
        throw EWriteError();
}

} // namespace

Script SplitScriptText(std::string_view content) {
    Script lines;
    const std::size_t end = std::min(content.find('\0'), content.size());
    std::size_t at = 0;
    while (at < end) {
        std::size_t stop = at;
        while (stop < end && content[stop] != '\r' && content[stop] != '\n')
            ++stop;
        // Room for the "{}{}" that normalising may put in front, so that it never reallocates.
        auto& line = lines.emplace_back();
        line.reserve(stop - at + 4);
        line.assign(content.substr(at, stop - at));
        at = stop;
        if (at < end && content[at] == '\r')
            ++at;
        if (at < end && content[at] == '\n')
            ++at;
    }
    return lines;
}

std::string JoinScriptText(const Script& lines) {
    std::size_t total = 0;
    for (const auto& line : lines)
        total += line.size() + 2;
    std::string text;
    text.reserve(total);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string LoadScriptBytes(const std::string& path) {
    // Only a regular file is read: a FIFO or a device would block the program or never end.
    const StoreOpening opening = OpenStore(path, O_RDONLY);
    if (!opening.file)
        throw EFOpenError(path);
    try {
        auto content = ReadWhole(opening.file.Get());
        if (!content)
            throw EFOpenError(path);
        return std::move(*content);
    } catch (const std::bad_alloc&) {
        throw EFileTooLarge(path);
    }
}

Script LoadScriptFile(const std::string& path) {
    const std::string content = LoadScriptBytes(path);
    try {
        return SplitScriptText(content);
    } catch (const std::bad_alloc&) {
        throw EFileTooLarge(path);
    }
}

void NormaliseScript(Script& lines) {
    for (auto& line : lines) {
        if (line.empty() || line.front() != '{')
            line.insert(0, "{}{}");
    }
}

std::string ProposeSaveName(std::string_view loadedPath) {
    std::string proposal(loadedPath);
    if (!loadedPath.ends_with(".sub"))
        proposal += ".sub";
    return proposal;
}

void SaveScriptFile(const std::string& path, const Script& lines) {
    SaveFileSafely(path, JoinScriptText(lines));
}

void SaveFileSafely(const std::string& path, const std::string& text) {
    if (path.empty())
        throw EFCreateError(path);
    const std::filesystem::path target = ResolveTarget(path);
    // Only a regular file is ever replaced, and never one that is write-protected, even for root: a
    // FIFO, a device or a folder under the chosen name stays what it is.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists &&
        (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        throw EFCreateError(path);

    const mode_t mode = exists ? existing.st_mode & 07777 : ModeForNewFile();
    Temporary temporary = CreateTemporary(target, mode);
    if (temporary.file.Get() < 0) {
        if (exists && (errno == EACCES || errno == EPERM)) {
            RewriteInPlace(path, target, text);
            return;
        }
        throw EFCreateError(path);
    }
    const auto removeTemporary = [&] {
        if (!temporary.name.empty())
            ::unlink(temporary.name.c_str());
    };
    if (!(::fchmod(temporary.file.Get(), mode) == 0 && WriteAll(temporary.file.Get(), text) &&
          ::fsync(temporary.file.Get()) == 0)) {
        removeTemporary();
        throw EWriteError();
    }
    if (temporary.name.empty() && !NameTemporary(temporary, target))
        throw EFCreateError(path);
    if (!temporary.file.Close()) {
        removeTemporary();
        throw EWriteError();
    }
    if (::rename(temporary.name.c_str(), target.c_str()) != 0) {
        removeTemporary();
        throw EFCreateError(path);
    }
}

} // namespace framequill
