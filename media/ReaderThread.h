#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

class QObject;

namespace framequill {

class ReadingOrder;

// The thread a reader of a file works in, in the background, and the way what it reads reaches the
// thread that made it: through that thread's event loop, nothing else crossing. Destroying it stops the
// reading at once, and what was not handed on yet is dropped.
class ReaderThread {
public:
    using Read = std::function<void(ReaderThread& thread, const std::stop_token& stop)>;
    // The reading stopped for good, for the reason given.
    using Failed = std::function<void(const std::string& reason)>;

    // Starts `read` in the thread, to read around the given picture first; an exception that ends it
    // hands its message to `failed`, on the thread that made this one.
    ReaderThread(std::size_t centre, Read read, Failed failed);
    ~ReaderThread();

    // From any thread: the reading goes on around this picture after the run it is on.
    void CentreOn(std::size_t picture) { centre_ = picture; }
    std::size_t Centre() const { return centre_; }
    // From the reading thread: the next run of pictures [first, end) to read, the order moved to the
    // picture on screen first when it moved; none once everything is read or the reading is to stop.
    std::optional<std::pair<std::size_t, std::size_t>> NextRun(ReadingOrder& order,
                                                               const std::stop_token& stop);
    // From the reading thread: runs `handOn` on the thread that made this one.
    void HandOn(std::function<void()> handOn);

private:
    std::unique_ptr<QObject> receiver_;
    std::atomic<std::size_t> centre_;
    Failed failed_;
    // Last, so that it stops before anything it uses goes.
    std::jthread thread_;
};

} // namespace framequill
