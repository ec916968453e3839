/*
 * Places each text file's journals in a per-user state folder, opens them under an exclusive lock
 * and appends records to them durably. HeldJournal::Open returns a locked descriptor that it has
 * checked is still the file under the name. Replace swaps in new contents through a locked
 * temporary file renamed over the name. JournalWriter takes a HeldJournal and writes the header
 * into an empty file, or seeks to the end of a used one, and then appends on its own thread.
 * Append queues encoded bytes under the mutex, the thread writes and syncs them in batches, and
 * Flush waits until all appended records are on disk or writing has failed.
 */
#include "JournalFile.h"

#include "FileWriting.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framequill {
namespace {

std::string Reason() {
    return std::strerror(errno);
}

// The file's path with every link resolved, as far as it exists.
std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    // weakly_canonical resolves links in the part of the path that exists. When it fails, the
    // absolute path with "." and ".." folded in stands instead, its links unresolved.
    return error ? std::filesystem::absolute(path).lexically_normal().string() : resolved.string();
}

bool SameFile(int fd, const std::filesystem::path& path) {
    struct stat opened {
    }, named{};
    // Same device and same inode mean the descriptor and the name refer to one file.
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

std::filesystem::path JournalFolder() {
    return XdgFolder("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

std::filesystem::path JournalPathFor(const std::filesystem::path& folder, const std::string& textPath) {
    // Links are resolved so that two paths to one file give the same journal name.
    const std::string resolved = ResolvedPath(textPath);
    return folder /
           HashedStoreName(std::filesystem::path(resolved).filename().string(), resolved, ".journal");
}

std::vector<std::filesystem::path> JournalPathsFor(const std::filesystem::path& folder,
                                                   const std::string& textPath) {
    // Enough for every window a user times one file in at once.
    constexpr int kNames = 8;
    const std::filesystem::path first = JournalPathFor(folder, textPath);
    std::vector<std::filesystem::path> paths{first};
    // The first name, then the same name with ".2" up to ".8": eight names in all.
    for (int second = 2; second <= kNames; ++second)
        paths.push_back(first.string() + "." + std::to_string(second));
    return paths;
}

std::optional<JournalHeader> HeaderForFile(const std::string& textPath) {
    StoreOpening opening = OpenStore(textPath, O_RDONLY);
    struct stat status {};
    if (!opening.file || ::fstat(opening.file.Get(), &status) != 0)
        return std::nullopt;
    const auto bytes = ReadWhole(opening.file.Get());
    if (!bytes)
        return std::nullopt;
    // The path here is made absolute but keeps its links, unlike the journal's name. The modified
    // time is in nanoseconds: 2 s and 5 ns give 2000000005.
    return JournalHeader{std::filesystem::absolute(textPath).lexically_normal().string(),
                         static_cast<std::uint64_t>(status.st_size),
                         static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                             status.st_mtim.tv_nsec,
                         ContentHash(*bytes)};
}

std::optional<HeldJournal> HeldJournal::Open(const std::filesystem::path& path, bool create) {
    if (create) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            throw Error(error.message());
    }
    // A run that deletes or replaces the journal does so while holding it: the file locked here must
    // still be the one under the name, or the lock guards nothing.
    for (int attempt = 0; attempt < 8; ++attempt) {
        StoreOpening opening = OpenStore(path, O_RDWR | (create ? O_CREAT : 0));
        // A missing file, when not creating, means there is no journal to hold.
        if (opening.missing)
            return std::nullopt;
        if (!opening.file)
            throw Error(opening.problem);
        const int fd = opening.file.Get();
        // The lock does not block: a journal another process holds fails at once with JournalBusy
        // rather than waiting.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw JournalBusy();
            throw Error(Reason());
        }
        // If another run replaced or deleted the file between the open and the lock, the lock sits
        // on a file no longer under the name. The loop then opens again, up to eight times.
        if (SameFile(fd, path))
            return HeldJournal(path, std::move(opening.file));
    }
    throw Error("it keeps changing under its name");
}

std::string HeldJournal::Bytes() const {
    auto bytes = ReadWhole(file_.Get());
    if (!bytes)
        throw Error(Reason());
    return std::move(*bytes);
}

void HeldJournal::Remove() {
    ::unlink(path_.c_str());
    file_ = FileDescriptor();
}

void HeldJournal::Replace(const std::string& bytes) {
    // The process id keeps the temporary names of two runs apart.
    const std::filesystem::path temporary = path_.string() + "." + std::to_string(::getpid()) + ".new";
    FileDescriptor file(::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // The new file is locked before the rename, so another run's lock fails from the moment the
    // file is under the name. Its data is synced before the rename, so the name never points at
    // unsynced bytes. A failure at any step removes the temporary file and leaves the old journal
    // under the name.
    const bool written = file && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && WriteAll(file.Get(), bytes) &&
                         ::fdatasync(file.Get()) == 0 && ::rename(temporary.c_str(), path_.c_str()) == 0;
    if (!written) {
        const std::string reason = Reason();
        ::unlink(temporary.c_str());
        throw Error(reason);
    }
    // Syncing the folder makes the rename itself last through a crash.
    SyncFolder(path_.parent_path());
    // The held descriptor and its lock move to the new file, and the old descriptor is given up.
    file_ = std::move(file);
}

JournalWriter::JournalWriter(HeldJournal journal, const JournalHeader& header, Failed failed)
    : journal_(std::move(journal)), failed_(std::move(failed)) {
    const int fd = journal_.Descriptor();
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw Error(Reason());
    // An empty file is new: it gets the header, synced along with its folder, before any record. A
    // file with content keeps its header and records, and writing goes on after them.
    if (status.st_size == 0) {
        if (!WriteAll(fd, EncodeJournalHeader(header)) || ::fdatasync(fd) != 0)
            throw Error(Reason());
        SyncFolder(journal_.Path().parent_path());
    } else if (::lseek(fd, 0, SEEK_END) < 0) {
        throw Error(Reason());
    }
    // The thread starts only once the file is ready, because it writes at the descriptor's current
    // position.
    thread_ = std::jthread([this](const std::stop_token& stop) { Write(stop); });
}

JournalWriter::JournalWriter(const std::filesystem::path& path, const JournalHeader& header, Failed failed)
    : JournalWriter(*HeldJournal::Open(path, true), header, std::move(failed)) {}

JournalWriter::~JournalWriter() {
    Stop();
}

void JournalWriter::Stop() {
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    // The notify wakes the thread from its wait so that it sees the stop request; it writes
    // whatever is still pending before it returns.
    changed_.notify_all();
    thread_.join();
}

void JournalWriter::Remove() {
    // The thread is stopped first so that no write reaches the descriptor that Remove gives up.
    Stop();
    journal_.Remove();
}

void JournalWriter::Append(const JournalRecord& record) {
    std::string bytes = EncodeJournalRecord(record);
    {
        const std::lock_guard lock(mutex_);
        // After a failure, records are dropped: the thread has ended and nothing would write them.
        if (failure_)
            return;
        pending_ += bytes;
        // appended_ counts records, not bytes, and Flush compares it with durable_.
        ++appended_;
    }
    changed_.notify_all();
}

void JournalWriter::Flush() const {
    std::unique_lock lock(mutex_);
    // Returns once every record appended before the call is synced, or once writing has failed.
    changed_.wait(lock, [this] { return durable_ == appended_ || failure_; });
}

std::optional<std::string> JournalWriter::Failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void JournalWriter::Write(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !pending_.empty() || stop.stop_requested(); });
        // When woken with nothing pending, only a stop can have woken it, and the thread ends.
        // With bytes pending it writes them first, even when stopping.
        if (pending_.empty())
            return;
        const std::string bytes = std::move(pending_);
        pending_.clear();
        // The count read under the lock marks which records this batch covers; records appended
        // during the write wait for the next batch.
        const std::uint64_t count = appended_;
        // The lock is released for the write and the sync, so Append never waits on the disk.
        lock.unlock();
        const int fd = journal_.Descriptor();
        const bool written = WriteAll(fd, bytes) && ::fdatasync(fd) == 0;
        const std::string reason = written ? std::string() : Reason();
        lock.lock();
        if (!written) {
            failure_ = reason;
            changed_.notify_all();
            lock.unlock();
            // The callback runs without the lock held, after the Flush waiters have been woken.
            if (failed_)
                failed_(reason);
            return;
        }
        durable_ = count;
        changed_.notify_all();
    }
}

} // namespace framequill
