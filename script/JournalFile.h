#pragma once

#include "Errors.h"
#include "Journal.h"
#include "StoreFile.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace framequill {

// Where journals are kept: $XDG_STATE_HOME/framequill/, ~/.local/state/framequill/ without it.
std::filesystem::path JournalFolder();

// The journal of a text file, in the folder: named after the file and a hash of its path with every link
// resolved, so that two files of one name in different folders keep apart and one file reached through a
// linked folder is one journal.
std::filesystem::path JournalPathFor(const std::filesystem::path& folder, const std::string& textPath);

// The names a text file's journals may have: its journal, then the second names that other runs of the
// program timing the same file at the same time write to (as an editor's second swap file), in order.
std::vector<std::filesystem::path> JournalPathsFor(const std::filesystem::path& folder,
                                                   const std::string& textPath);

// The header of a journal that begins now, for the file as it is on disk; none when it cannot be read.
std::optional<JournalHeader> HeaderForFile(const std::string& textPath);

// Another run of the program holds the journal.
class JournalBusy : public Error {
public:
    JournalBusy() : Error("another run holds it") {}
};

// A journal file that this run alone holds, as one writer of a Vim swap file does: an exclusive lock
// (flock) taken when it is opened, which the kernel lets go however the run ends. A second run that
// meets the lock keeps its hands off the file: it neither reads, appends to nor deletes it.
class HeldJournal {
public:
    // Opens the journal without blocking and locks it. Creates an empty one when `create` and missing;
    // none when missing otherwise. Throws JournalBusy when another run holds it, Error with the reason
    // when it is no regular file or cannot be opened.
    static std::optional<HeldJournal> Open(const std::filesystem::path& path, bool create);

    const std::filesystem::path& Path() const { return path_; }
    int Descriptor() const { return file_.Get(); }
    // Its bytes. Throws Error with the reason.
    std::string Bytes() const;
    // Deletes it; nobody holds it any more.
    void Remove();
    // Puts a journal of these bytes in its place, written whole beside it, flushed and renamed over it
    // (held before the rename, so that no other run ever finds it unheld). Throws Error with the reason;
    // the journal is then as it was.
    void Replace(const std::string& bytes);

private:
    HeldJournal(std::filesystem::path path, FileDescriptor file)
        : path_(std::move(path)), file_(std::move(file)) {}

    std::filesystem::path path_;
    FileDescriptor file_;
};

// Appends records to one held journal. Append never waits on the disk: a thread of its own writes what
// was appended and flushes it to disk (fdatasync), within a second of the append and usually at once.
// When a write fails, that thread calls `failed` once with the reason, and nothing is written after.
// Destroying the writer writes what is pending first.
class JournalWriter {
public:
    using Failed = std::function<void(const std::string& reason)>;

    // An empty journal gets the header, flushed, and its folder is flushed so that the journal itself
    // survives a power cut; one with records is appended to. Throws Error with the reason.
    JournalWriter(HeldJournal journal, const JournalHeader& header, Failed failed = {});
    // The same for the journal under `path`, created when missing. Throws JournalBusy or Error.
    JournalWriter(const std::filesystem::path& path, const JournalHeader& header, Failed failed = {});
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void Append(const JournalRecord& record);
    // Waits until everything appended is on disk, or writing failed.
    void Flush() const;
    // How many records are on disk.
    std::uint64_t Durable() const { return durable_; }
    // Why writing failed, once it has.
    std::optional<std::string> Failure() const;
    // Stops writing and deletes the journal: what it kept is not needed any more.
    void Remove();
    const std::filesystem::path& Path() const { return journal_.Path(); }

private:
    void Write(const std::stop_token& stop);
    void Stop();

    HeldJournal journal_;
    Failed failed_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    std::string pending_;
    std::uint64_t appended_ = 0;
    std::atomic<std::uint64_t> durable_{0};
    std::optional<std::string> failure_;
    // Last, so that it stops before anything it uses goes.
    std::jthread thread_;
};

} // namespace framequill
