#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct mpv_handle;
struct mpv_event;

namespace framequill {

// One libmpv instance, locked down and drawing into a native window, and the pump of its events: mpv's
// wakeup only queues a drain on the UI thread, and the drain turns mpv's events into this object's
// signals. Owns the handle; every mpv call's return code is checked and a failure thrown as Error with
// mpv's own description.
class MpvSession : public QObject {
    Q_OBJECT
public:
    // The events a caller can wait for.
    enum class Awaited { PlaybackRestart, EndFile };
    // What a wait saw: whether the event came, and the failure of a file that could not be played.
    struct Waited {
        bool arrived = false;
        std::optional<std::string> failure;
    };

    // windowId: the native window mpv draws into. Sets the C numeric locale, which mpv needs.
    explicit MpvSession(std::int64_t windowId);
    ~MpvSession() override;

    void Command(const std::vector<std::string>& arguments);
    // Queues a command that mpv runs after those before it, without waiting for it: for work of mpv's
    // own (reading a file again) that the program need not wait for. Throws when it cannot be queued.
    void CommandInBackground(const std::vector<std::string>& arguments);
    void SetOption(const std::string& name, const std::string& value);
    void SetFlag(const std::string& name, bool value);
    bool Flag(const std::string& name) const;
    std::optional<double> Number(const std::string& name) const;
    std::optional<std::int64_t> Integer(const std::string& name) const;

    // A time in seconds as mpv's commands and options take it; never negative, which mpv would count
    // from the end.
    static std::string SecondsText(double seconds);

    // Hands on every event mpv has queued.
    void Drain();
    // Waits on this thread for the event, handing on every other event it sees; a file that failed to
    // play ends the wait with its failure.
    Waited WaitFor(Awaited event, std::chrono::milliseconds timeout);

signals:
    // mpv's clock (time-pos) moved; `at` is when mpv said so, not when the event was drained.
    void ClockMoved(double seconds, std::chrono::steady_clock::time_point at);
    // A play ran to the end of the file.
    void EndReached();
    // A seek that no wait took has ended: the picture sought is on its way to the screen.
    void SeekEnded();

private:
    void Handle(const mpv_event& event);

    mpv_handle* handle_ = nullptr;
    // When mpv last said it had events; set on mpv's threads.
    std::atomic<std::chrono::steady_clock::rep> lastWakeup_{0};
};

} // namespace framequill
