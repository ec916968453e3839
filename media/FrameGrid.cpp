/*
 * Maps players' frame numbers onto the pictures of a video whose times need not be evenly spaced.
 * PictureOf finds a number's picture by binary search with a 0.75 ms allowance, and NumberOf goes
 * back to the smallest number that reaches it, so every search needs seconds_ in ascending order.
 * The stepping and shifting calls walk only pictures that some number shows. Places extend the
 * grid past the last picture at the players' rate, and NumberFromTime maps a time in milliseconds
 * onto that extended grid.
 */
#include "media/FrameGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace framequill {
namespace {

constexpr double kSameMillisecond = 0.00075;

} // namespace

FrameGrid::FrameGrid(std::vector<double> pictureSeconds, double rate)
    : seconds_(std::move(pictureSeconds)), rate_(rate) {}

std::size_t FrameGrid::LastPictureBy(double seconds) const {
    const auto after = std::upper_bound(seconds_.begin(), seconds_.end(), seconds);
    // upper_bound finds the first picture after the time, so the one before it is the last at or
    // before it; with none at or before, picture 0.
    return after == seconds_.begin() ? 0 : static_cast<std::size_t>(after - seconds_.begin()) - 1;
}

std::int32_t FrameGrid::Length() const {
    return seconds_.empty() ? 0 : NumberOf(seconds_.size() - 1) + 1;
}

std::size_t FrameGrid::PictureOf(std::int32_t number) const {
    if (seconds_.empty())
        return 0;
    // Negative numbers count as 0. Example, 25 fps from 0.4 s: number 10 aims at 0.39925 s and
    // finds picture 0 at 0.4 s; number 11 aims at 0.43925 s and finds picture 1 at 0.44 s.
    const double at = std::max<std::int32_t>(number, 0) / rate_ - kSameMillisecond;
    const auto shown = std::lower_bound(seconds_.begin(), seconds_.end(), at);
    // A number past every picture's time shows the last picture.
    return std::min<std::size_t>(static_cast<std::size_t>(shown - seconds_.begin()), seconds_.size() - 1);
}

std::int32_t FrameGrid::NumberOf(std::size_t picture) const {
    if (picture == 0)
        return 0;
    // The first number past the picture before, which shows this picture or a later one.
    const auto first =
        static_cast<std::int32_t>(std::floor((seconds_[picture - 1] + kSameMillisecond) * rate_)) + 1;
    if (PictureOf(first) == picture)
        return first;
    // No number shows it: the nearest in time, the later on a tie.
    const double before = seconds_[picture] - (first - 1) / rate_;
    const double after = first / rate_ - seconds_[picture];
    // The strict test hands a tie to the later number, so a line stamped there never starts before
    // the picture.
    return before < after ? first - 1 : first;
}

std::optional<std::size_t> FrameGrid::NextShown(std::size_t from, int direction) const {
    for (std::size_t next = from;;) {
        if ((direction < 0 && next == 0) || (direction > 0 && next + 1 >= PictureCount()))
            return std::nullopt;
        next = direction < 0 ? next - 1 : next + 1;
        // A picture that no number shows maps back to some other picture, so it is skipped.
        if (PictureOf(NumberOf(next)) == next)
            return next;
    }
}

std::int32_t FrameGrid::NumberSteppedBy(std::int32_t number, int pictures) const {
    if (seconds_.empty())
        return 0;
    std::size_t picture = PictureOf(number);
    for (int left = std::abs(pictures); left > 0; --left) {
        const auto next = NextShown(picture, pictures < 0 ? -1 : 1);
        if (!next)
            break;
        picture = *next;
    }
    return NumberOf(picture);
}

std::int32_t FrameGrid::NumberShiftedBy(std::int32_t number, double seconds) const {
    if (seconds_.empty())
        return 0;
    // The picture nearest the time aimed at, so that a move there and back returns to the same picture;
    // between two equally near, the farther from where the move starts.
    const double aim = seconds_[PictureOf(number)] + seconds;
    const std::size_t below = LastPictureBy(aim);
    // Either there is no later picture, or the aim lies at or before the first picture
    // (LastPictureBy gives 0 there).
    if (below + 1 == seconds_.size() || aim <= seconds_[below])
        return NumberOf(below);
    // Containers round times to the millisecond: two pictures that near the same are equally near.
    const double toBelow = aim - seconds_[below], toAbove = seconds_[below + 1] - aim;
    if (std::abs(toBelow - toAbove) < kSameMillisecond)
        return NumberOf(seconds < 0 ? below : below + 1);
    return NumberOf(toBelow < toAbove ? below : below + 1);
}

std::size_t FrameGrid::PlaceOf(std::int32_t number) const {
    const std::int32_t length = Length();
    // Example, 100 pictures whose Length() is 100: number 150 is place 150 and number 40 is the
    // picture it shows.
    return number >= length ? PictureCount() + static_cast<std::size_t>(number - length) : PictureOf(number);
}

std::int32_t FrameGrid::NumberOfPlace(std::size_t place) const {
    if (place < PictureCount())
        return NumberOf(place);
    // Clamped so that Length() plus the distance past the end stays within int32.
    const auto past = std::min<std::size_t>(place - PictureCount(), INT32_MAX - Length());
    return Length() + static_cast<std::int32_t>(past);
}

double FrameGrid::SecondsPast(std::size_t place) const {
    // Needs a place at or past PictureCount() and a non-empty grid: place PictureCount() lies one
    // picture's time after the last picture.
    return seconds_.back() + static_cast<double>(place - PictureCount() + 1) / rate_;
}

std::optional<std::int32_t> FrameGrid::NumberMovedBy(std::int32_t number, int pictures) const {
    if (seconds_.empty())
        return std::nullopt;
    std::size_t place = PlaceOf(number);
    for (int left = std::abs(pictures); left > 0; --left) {
        if (pictures > 0) {
            // From the last picture or beyond, a forward step adds one place; otherwise it goes to
            // the next shown picture, or to the end place when none is left.
            place = place + 1 >= PictureCount() ? place + 1 : NextShown(place, 1).value_or(PictureCount());
        } else if (place > PictureCount()) {
            // Past the end place the grid is even, so a backward step is one place.
            --place;
        } else {
            const auto previous = NextShown(place, -1);
            if (!previous)
                return std::nullopt;
            place = *previous;
        }
    }
    return NumberOfPlace(place);
}

FrameGrid::Span FrameGrid::SpanOf(std::int32_t number) const {
    if (seconds_.empty())
        return {};
    if (number >= Length()) {
        const std::size_t place = PlaceOf(number);
        // At the end place the previous time is the last picture's own time.
        return {place == PictureCount() ? seconds_.back() : SecondsPast(place - 1), SecondsPast(place)};
    }
    const std::size_t picture = PictureOf(number);
    Span span{std::nullopt, seconds_[picture]};
    if (picture > 0)
        span.previous = seconds_[picture - 1];
    return span;
}

FrameGrid::TimeOnPictures FrameGrid::NumberFromTime(std::int64_t milliseconds) const {
    const auto firstReaching = [&](bool rounding) {
        return static_cast<std::size_t>(
            std::partition_point(seconds_.begin(), seconds_.end(),
                                 [&](double seconds) {
                                     // The 1e-6 ms nudge keeps a time such as 0.04 s, held as
                                     // slightly below it, from rounding or truncating to 39 ms.
                                     const double whole = rounding ? std::round(seconds * 1000 + 1e-6)
                                                                   : std::floor(seconds * 1000 + 1e-6);
                                     return static_cast<std::int64_t>(whole) < milliseconds;
                                 }) -
            seconds_.begin());
    };
    // The truncated index is never below the rounded one. For a picture at 41.6 ms and a 42 ms
    // time, rounding reaches it but truncation reaches only the next picture, which is a split.
    const std::size_t rounded = firstReaching(true), truncated = firstReaching(false);
    if (rounded >= PictureCount() && !seconds_.empty()) {
        // Past the last picture: the first place whose time, to the millisecond, is at or after it.
        const double after = (static_cast<double>(milliseconds) / 1000 - seconds_.back()) * rate_;
        std::size_t place = PictureCount() + static_cast<std::size_t>(
                                                 std::clamp(std::ceil(after) - 1, 0.0, double(INT32_MAX)));
        const auto reaches = [&](std::size_t at) {
            return static_cast<std::int64_t>(std::round(SecondsPast(at) * 1000 + 1e-6)) >= milliseconds;
        };
        // Go back while the place before also reaches the time, so the first such place is
        // returned.
        while (place > PictureCount() && reaches(place - 1))
            --place;
        // Go forward until the time is reached, stopping where numbers would pass INT32_MAX.
        while (!reaches(place) && NumberOfPlace(place) < INT32_MAX)
            ++place;
        return {NumberOfPlace(place), false};
    }
    return {NumberOrEnd(rounded), NumberOrEnd(truncated) != NumberOrEnd(rounded)};
}

} // namespace framequill
