/*
 * Lets mpv run only one exact seek at a time for the pictures shown at once, keeping only the
 * latest picture shown meanwhile to send it on to.
 */
#include "playback/MpvFollower.h"

#include <utility>

namespace framequill {

std::optional<std::size_t> MpvFollower::Shown(std::size_t picture) {
    if (heading_) {
        next_ = picture;
        return std::nullopt;
    }
    heading_ = picture;
    next_.reset();
    return picture;
}

MpvFollower::AfterSeek MpvFollower::SeekEnded() {
    if (!heading_)
        return {};
    const std::size_t reached = *heading_;
    heading_.reset();
    const auto next = std::exchange(next_, std::nullopt);
    // A latest picture equal to the one reached needs no further seek.
    if (next && *next != reached) {
        heading_ = next;
        return {next, std::nullopt};
    }
    return {std::nullopt, reached};
}

void MpvFollower::Forget() {
    heading_.reset();
    next_.reset();
}

} // namespace framequill
