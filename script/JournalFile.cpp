#include "JournalFile.h"

#include "Errors.h"
#include "FileWriting.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace framequill {
namespace {

std::string Reason() {
    return std::strerror(errno);
}

} // namespace

std::filesystem::path JournalFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::filesystem::path(state) / "framequill";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".local" / "state" / "framequill";
}

std::filesystem::path JournalPathFor(const std::filesystem::path& folder, const std::string& textPath) {
    const std::string absolute = std::filesystem::absolute(textPath).lexically_normal().string();
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(ContentHash(absolute)));
    return folder / (std::filesystem::path(absolute).filename().string() + "." + hash + ".journal");
}

std::optional<JournalHeader> HeaderForFile(const std::string& textPath) {
    struct stat status {};
    std::ifstream in(textPath, std::ios::binary);
    if (!in || ::stat(textPath.c_str(), &status) != 0)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return JournalHeader{std::filesystem::absolute(textPath).lexically_normal().string(),
                         static_cast<std::uint64_t>(status.st_size),
                         static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                             status.st_mtim.tv_nsec,
                         ContentHash(bytes)};
}

JournalWriter::JournalWriter(const std::filesystem::path& path, const JournalHeader& header) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        throw Error(error.message());
    file_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file_ < 0)
        throw Error(Reason());
    struct stat status {};
    if (::fstat(file_, &status) != 0 ||
        (status.st_size == 0 && !WriteAll(file_, EncodeJournalHeader(header)))) {
        const std::string reason = Reason();
        ::close(file_);
        throw Error(reason);
    }
    thread_ = std::jthread([this](const std::stop_token& stop) { Write(stop); });
}

JournalWriter::~JournalWriter() {
    thread_.request_stop();
    changed_.notify_all();
    thread_.join();
    ::close(file_);
}

void JournalWriter::Append(const JournalRecord& record) {
    std::string bytes = EncodeJournalRecord(record);
    {
        const std::lock_guard lock(mutex_);
        if (failure_)
            return;
        pending_ += bytes;
        ++appended_;
    }
    changed_.notify_all();
}

void JournalWriter::Flush() {
    std::unique_lock lock(mutex_);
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
        if (pending_.empty())
            return;
        const std::string bytes = std::move(pending_);
        pending_.clear();
        const std::uint64_t count = appended_;
        lock.unlock();
        const bool written = WriteAll(file_, bytes) && ::fdatasync(file_) == 0;
        const std::string reason = written ? std::string() : Reason();
        lock.lock();
        if (!written) {
            failure_ = reason;
            changed_.notify_all();
            return;
        }
        durable_ = count;
        changed_.notify_all();
    }
}

} // namespace framequill
