#include "playback/ScreenClock.h"

#include <algorithm>

namespace framequill {
namespace {

constexpr double kNamedWithin = 0.0005;
constexpr double kLongestLead = 0.050;
// The sound reaches a picture's time a moment before the picture is drawn: 1.5 ms at the most measured.
constexpr double kSoundToPicture = 0.002;

} // namespace

std::size_t ScreenClock::PictureNamedBy(const FrameGrid& grid, double seconds) {
    return grid.LastPictureBy(seconds + kNamedWithin);
}

double ScreenClock::LeadOf(const FrameGrid& grid, std::size_t picture) {
    return picture == 0 ? kLongestLead
                        : std::min(kLongestLead, grid.Seconds(picture) - grid.Seconds(picture - 1));
}

std::size_t ScreenClock::PictureOnScreen(const FrameGrid& grid, double reported, std::optional<double> heard,
                                         bool playing, Time now) const {
    const std::size_t named = PictureNamedBy(grid, reported);
    if (!playing || named == 0)
        return named;
    if (heard)
        return std::min(named, PictureNamedBy(grid, *heard - kSoundToPicture));
    if (!lastMove_)
        return named;
    // Pictures go on screen at their own pace from the last move told: the move's picture one lead after
    // the move, each later one its time after that. A clock read now can be ahead of the last move told,
    // when mpv has moved again and not yet said so.
    const std::size_t moved = PictureNamedBy(grid, *lastMove_);
    if (moved > named)
        return named;
    const double due = LeadOf(grid, moved) + grid.Seconds(named) - grid.Seconds(moved);
    const std::chrono::duration<double> since = now - movedAt_;
    return since.count() < due ? named - 1 : named;
}

} // namespace framequill
