#pragma once

#include "Journal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace framequill {

// Where journals are kept: $XDG_STATE_HOME/framequill/, ~/.local/state/framequill/ without it.
std::filesystem::path JournalFolder();

// The journal of a text file, in the folder: named after the file and a hash of its absolute path, so
// that two files of one name in different folders keep apart.
std::filesystem::path JournalPathFor(const std::filesystem::path& folder, const std::string& textPath);

// The header of a journal that begins now, for the file as it is on disk; none when it cannot be read.
std::optional<JournalHeader> HeaderForFile(const std::string& textPath);

// Appends records to one journal file. Append never waits on the disk: a thread of its own writes what
// was appended and flushes it to disk (fdatasync), within a second of the append and usually at once.
// Destroying the writer writes what is pending first.
class JournalWriter {
public:
    // Creates the folder and opens the journal: a new one gets the header, an existing one (recovered
    // lines the user goes on with) is appended to. Throws Error with the reason when it cannot.
    JournalWriter(const std::filesystem::path& path, const JournalHeader& header);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void Append(const JournalRecord& record);
    // Waits until everything appended is on disk.
    void Flush();
    // How many records are on disk.
    std::uint64_t Durable() const { return durable_; }
    // Why writing failed, once it has; nothing is written after a failure.
    std::optional<std::string> Failure() const;

private:
    void Write(const std::stop_token& stop);

    int file_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::string pending_;
    std::uint64_t appended_ = 0;
    std::atomic<std::uint64_t> durable_{0};
    std::optional<std::string> failure_;
    // Last, so that it stops before anything it uses goes.
    std::jthread thread_;
};

} // namespace framequill
