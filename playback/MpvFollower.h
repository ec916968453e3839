#pragma once

#include <cstddef>
#include <optional>

namespace framequill {

// Where mpv goes while the pictures the user moves to are shown at once over its window: it is sent one
// exact seek at a time, and once a seek ends, on to the latest picture shown since, if another. Each
// answer says what to send mpv to now.
//   shown 5 -> send 5; shown 6, shown 7 (5 still running) -> nothing; ended -> send 7; ended -> reached 7.
class MpvFollower {
public:
    // A picture was shown at once: the picture to send mpv to now; none while a seek runs (mpv goes to
    // the latest picture shown when it ends).
    std::optional<std::size_t> Shown(std::size_t picture);

    struct AfterSeek {
        // Where to send mpv on to now.
        std::optional<std::size_t> sendTo;
        // The picture mpv rests on, when it is the latest shown.
        std::optional<std::size_t> reached;
    };
    // The seek mpv was sent on ended.
    AfterSeek SeekEnded();
    // The picture mpv is going to; none when it is not moving for the pictures shown.
    std::optional<std::size_t> Heading() const { return heading_; }
    void Forget();

private:
    std::optional<std::size_t> heading_;
    std::optional<std::size_t> next_;
};

} // namespace framequill
