/*
 * Wraps one libmpv handle that draws into a given native window. The constructor sets the window
 * and fixed options, initializes mpv and watches two properties. mpv's wakeup callback queues
 * Drain on the UI thread, and Drain turns the events into the SeekEnded, ClockMoved and EndReached
 * signals. Commands and property writes throw Error on a negative status, while property reads
 * report failure as false or none.
 */
#include "playback/MpvSession.h"

#include "script/Errors.h"

#include <QElapsedTimer>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string_view>

namespace framequill {
namespace {

// Only name and value reach mpv; why documents the choice.
struct Option {
    const char* name;
    const char* value;
    const char* why;
};

// Everything mpv is told before it starts. Nothing of the user's mpv set-up may change how frames are
// shown or counted, and a chosen file may make mpv open nothing but itself.
const Option kOptions[] = {
    {"vo", "gpu,xv,x11", "a list, so that mpv falls back from GPU output on a software renderer to x11"},
    {"gpu-api", "opengl", "probing Vulkan on a machine without a GPU hangs or breaks the X connection"},
    {"input-cursor", "no", "mouse clicks over the picture go to the window, not to mpv"},
    {"input-vo-keyboard", "no", "keys go to the window, not to mpv"},
    {"osd-level", "0", "nothing drawn over the picture"},
    {"osc", "no", "no on-screen controller"},
    {"sid", "no", "no subtitles of the file's own over the picture"},
    {"audio-display", "no", "cover art of a sound file is not shown as a picture"},
    {"audio-fallback-to-null", "yes", "without a sound output a file still plays, silently"},
    {"keepaspect", "yes", "the picture keeps its shape"},
    {"video-unscaled", "no", "the picture fills the window it is given, which has its shape"},
    {"video-align-x", "-1", "from the display's left edge"},
    {"video-align-y", "-1", "from the display's top edge"},
    {"idle", "yes", "mpv waits with nothing open instead of ending"},
    {"keep-open", "yes", "the last picture stays at the end of the file"},
    {"pause", "yes", "a file opens paused"},
    {"hr-seek", "yes", "every seek lands on the requested picture"},
    {"vd-lavc-threads", "4", "a fixed count: each automatic decoder thread delays every seek by a frame"},
    {"config", "no", "no configuration files"},
    {"load-scripts", "no", "no user scripts"},
    {"ytdl", "no", "no web video fetcher"},
    {"load-stats-overlay", "no", "no built-in scripts"},
    {"load-osd-console", "no", "no built-in scripts"},
    {"load-auto-profiles", "no", "no built-in scripts"},
    {"input-default-bindings", "no", "no key bindings"},
    {"input-builtin-bindings", "no", "no key bindings"},
    {"access-references", "no", "a playlist may not name other files or addresses"},
    {"load-unsafe-playlists", "no", "a playlist may not name other files or addresses"},
    {"demuxer-lavf-o", "protocol_whitelist=file", "the demuxer reads local files only"},
    {"autoload-files", "no", "no files beside the chosen one"},
    {"resume-playback", "no", "no remembered positions"},
    {"use-filedir-conf", "no", "no configuration beside the file"},
};

// libmpv reports failures as negative status codes; zero and positive values pass.
void Check(int status) {
    if (status < 0)
        throw Error(mpv_error_string(status));
}

} // namespace

MpvSession::MpvSession(std::int64_t windowId) {
    // mpv reads and writes numbers with the C library, and refuses to start under a locale whose decimal
    // point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_create();
    if (!handle_)
        throw Error("The media system could not be started");
    try {
        // Set before mpv_initialize, like every option here, so that mpv draws into the given
        // window rather than opening its own.
        Check(mpv_set_option_string(handle_, "wid", std::to_string(windowId).c_str()));
        for (const auto& option : kOptions)
            Check(mpv_set_option_string(handle_, option.name, option.value));
        Check(mpv_initialize(handle_));
        // Changes to these properties arrive as property-change events, with reply id 0, which
        // Handle turns into signals.
        Check(mpv_observe_property(handle_, 0, "eof-reached", MPV_FORMAT_FLAG));
        Check(mpv_observe_property(handle_, 0, "time-pos", MPV_FORMAT_DOUBLE));
    } catch (...) {
        // A throwing constructor never runs the destructor, so the handle is released here before
        // rethrowing.
        mpv_terminate_destroy(handle_);
        throw;
    }
    // Called on any of mpv's threads: it only notes the time and queues a drain on the UI thread.
    mpv_set_wakeup_callback(
        handle_,
        [](void* context) {
            auto* self = static_cast<MpvSession*>(context);
            // When the events came, not when the UI thread gets to them: the clock's moves are timed by it.
            self->lastWakeup_.store(std::chrono::steady_clock::now().time_since_epoch().count());
            // Queued, so Drain runs on the session object's own thread, not on the mpv thread that
            // raised the wakeup.
            QMetaObject::invokeMethod(self, &MpvSession::Drain, Qt::QueuedConnection);
        },
        this);
}

MpvSession::~MpvSession() {
    // The callback must not fire into a half-destroyed owner.
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    mpv_terminate_destroy(handle_);
}

void MpvSession::Command(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    // mpv expects a null-terminated argument array; the pointers borrow from arguments, which
    // outlive the call.
    argv.push_back(nullptr);
    Check(mpv_command(handle_, argv.data()));
}

void MpvSession::CommandInBackground(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    // The command's completion arrives as a reply event, which Handle ignores, so only its start
    // can fail here.
    Check(mpv_command_async(handle_, 0, argv.data()));
}

void MpvSession::SetOption(const std::string& name, const std::string& value) {
    Check(mpv_set_property_string(handle_, name.c_str(), value.c_str()));
}

void MpvSession::SetFlag(const std::string& name, bool value) {
    int flag = value ? 1 : 0;
    Check(mpv_set_property(handle_, name.c_str(), MPV_FORMAT_FLAG, &flag));
}

bool MpvSession::Flag(const std::string& name) const {
    int flag = 0;
    // A property that cannot be read counts as false, the same as a cleared flag.
    return mpv_get_property(handle_, name.c_str(), MPV_FORMAT_FLAG, &flag) >= 0 && flag != 0;
}

std::optional<double> MpvSession::Number(const std::string& name) const {
    double value = 0;
    // None when mpv cannot give the property as a number.
    if (mpv_get_property(handle_, name.c_str(), MPV_FORMAT_DOUBLE, &value) < 0)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> MpvSession::Integer(const std::string& name) const {
    std::int64_t value = 0;
    if (mpv_get_property(handle_, name.c_str(), MPV_FORMAT_INT64, &value) < 0)
        return std::nullopt;
    return value;
}

std::string MpvSession::SecondsText(double seconds) {
    char text[64];
    // Negative times clamp to zero and the text is fixed-point with six decimals, e.g. -0.5 gives
    // 0.000000 and 12.3456789 gives 12.345679; the C numeric locale set at construction keeps "."
    // as the decimal point.
    std::snprintf(text, sizeof text, "%.6f", std::max(0.0, seconds));
    return text;
}

void MpvSession::Drain() {
    for (;;) {
        // A zero timeout makes mpv_wait_event return at once, with NONE once the queue is empty;
        // one wakeup may cover several events, so the loop empties the queue.
        const mpv_event& event = *mpv_wait_event(handle_, 0);
        if (event.event_id == MPV_EVENT_NONE)
            return;
        Handle(event);
    }
}

// Blocks the caller, reading mpv's events itself, until the awaited event (true), a file ending in
// error (false with mpv's message) or the timeout (the default result). Other events still go
// through Handle, but the awaited PlaybackRestart is consumed without emitting SeekEnded.
MpvSession::Waited MpvSession::WaitFor(Awaited awaited, std::chrono::milliseconds timeout) {
    const mpv_event_id id =
        awaited == Awaited::PlaybackRestart ? MPV_EVENT_PLAYBACK_RESTART : MPV_EVENT_END_FILE;
    QElapsedTimer clock;
    clock.start();
    // The wait left is recomputed from the elapsed time on each pass; e.g. with a 500 ms timeout
    // and 120 ms gone, mpv is waited on for up to 0.38 s.
    for (qint64 left = timeout.count(); left > 0; left = timeout.count() - clock.elapsed()) {
        const mpv_event& event = *mpv_wait_event(handle_, static_cast<double>(left) / 1000.0);
        if (event.event_id == id)
            return {true, std::nullopt};
        // Reached only while awaiting PlaybackRestart, since an awaited end of file has already
        // returned.
        if (event.event_id == MPV_EVENT_END_FILE) {
            const auto* ended = static_cast<const mpv_event_end_file*>(event.data);
            if (ended->reason == MPV_END_FILE_REASON_ERROR)
                return {false, ended->error < 0 ? mpv_error_string(ended->error) : "Unknown error code"};
        }
        Handle(event);
    }
    return {};
}

void MpvSession::Handle(const mpv_event& event) {
    if (event.event_id == MPV_EVENT_PLAYBACK_RESTART)
        emit SeekEnded();
    if (event.event_id != MPV_EVENT_PROPERTY_CHANGE)
        return;
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    const std::string_view name = property->name;
    // The format is checked because a property that has no value arrives without a number.
    if (name == "time-pos" && property->format == MPV_FORMAT_DOUBLE)
        emit ClockMoved(
            *static_cast<const double*>(property->data),
            std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastWakeup_.load())));
    else if (name == "eof-reached" && property->format == MPV_FORMAT_FLAG &&
             *static_cast<const int*>(property->data))
        emit EndReached();
}

} // namespace framequill
