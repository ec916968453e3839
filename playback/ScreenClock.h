#pragma once

#include "media/FrameGrid.h"

#include <chrono>
#include <cstddef>
#include <optional>

namespace framequill {

// Which picture is on screen, from mpv's clocks. mpv's clock (`time-pos`) names a picture before the
// picture is drawn, so while the video plays the picture it names is not yet the one a viewer sees.
// Measured with raw libmpv 0.35 (x11 output, Xvfb, 2 cores), grabbing the window every half millisecond
// during playback:
//   - Without sound, a picture reached the screen one picture's time after the clock moved to it, and at
//     most 50 ms after: 29.97 fps median 33.4 ms (32.4 to 50.1), 25 fps 40.1 ms (38.9 to 41.0), 10 fps
//     49.6 ms (49.0 to 50.5). So the picture before stays on screen for the lead min(50 ms, the time
//     between the two pictures) after the clock's move.
//   - With sound, a picture reached the screen when the sound's clock (`audio-pts`) passed its time:
//     from 0.2 ms before to 1.5 ms after (median 0.6 ms). A picture counts as on screen 1.5 ms after the
//     sound reaches it.
//   - The clock's move is told by an event, and a clock read directly can be ahead of the last event seen:
//     the move to the next picture has then only just happened, and that picture is not on screen yet.
// A picture counts as named by a clock that is within half a millisecond of its time, as an exact seek to
// the picture's time leaves it.
//   25 fps, playing without sound, the clock moved to 0.4 s 10 ms ago: picture 9 (picture 10 in 30 ms).
//   25 fps, playing with sound heard at 0.4013 s: picture 9; at 0.4016 s: picture 10.
class ScreenClock {
public:
    using Time = std::chrono::steady_clock::time_point;

    // The last picture whose time the given time on mpv's clock has reached.
    static std::size_t PictureNamedBy(const FrameGrid& grid, double seconds);

    // How long after the clock's move to a picture the picture reaches the screen, without sound.
    static double LeadOf(const FrameGrid& grid, std::size_t picture);

    // mpv said at `at` that its clock had moved to `seconds`.
    void Moved(double seconds, Time at) {
        lastMove_ = seconds;
        movedAt_ = at;
    }
    // A new file: no move seen yet.
    void Forget() { lastMove_.reset(); }

    // The picture on screen at `now`, from mpv's clock read now and, while sound plays, the sound's clock.
    std::size_t PictureOnScreen(const FrameGrid& grid, double reported, std::optional<double> heard,
                                bool playing, Time now) const;

private:
    std::optional<double> lastMove_;
    Time movedAt_{};
};

} // namespace framequill
