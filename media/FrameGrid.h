#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace framequill {

// Frame numbers as players read them. Players show a line "{n}{m}text" from the time n / R to m / R on
// the time line they play the file in, R being the video's rate as they read it: a line starting at n
// shows on the first picture whose time is at or after n / R. So frame n names that picture, and the
// picture on screen is named by the smallest number that shows it.
//
// Times are compared in whole milliseconds, as players compare them: a picture counts as at or after n / R
// when it is at most 0.75 ms before it (containers round to the millisecond).
//   25 fps from 0: picture i at i / 25, so number n = picture n, as always.
//   25 fps from 0.4 s (a video that starts after its sound): numbers 0 to 10 all show picture 0, whose
//   number is 0; picture 1 (0.44 s) is number 11.
//   A picture closer than 1 / R to the one before may be shown by no number; it gets the number nearest
//   to it in time, the later one on a tie, so that a line stamped on it never starts before it.
class FrameGrid {
public:
    FrameGrid() = default;
    // pictureSeconds: every picture's time on the player's time line, in presentation order; rate: the
    // players' rate, above 0.
    FrameGrid(std::vector<double> pictureSeconds, double rate);

    std::size_t PictureCount() const { return seconds_.size(); }
    // The players' rate, pictures a second.
    double Rate() const { return rate_; }
    double Seconds(std::size_t picture) const { return seconds_[picture]; }
    // Every picture's time, in order; valid while the grid is.
    std::span<const double> Times() const { return seconds_; }
    // The last picture whose time is at most the given one; the first when there is none.
    std::size_t LastPictureBy(double seconds) const;
    // The numbers up to the last picture: the last picture's number plus one.
    std::int32_t Length() const;
    std::int32_t NumberOf(std::size_t picture) const;
    // The picture a number shows; numbers from Length() on show the last picture.
    std::size_t PictureOf(std::int32_t number) const;
    // The picture a number shows, as a place among the pictures where a line starts or ends: a number
    // from Length() on lies past the last picture, at PictureCount().
    std::size_t PictureOrEnd(std::int32_t number) const {
        return number >= Length() ? PictureCount() : PictureOf(number);
    }
    // The number of a place among the pictures where a line starts or ends, the other way: past the last
    // picture, Length().
    std::int32_t NumberOrEnd(std::size_t picture) const {
        return picture >= PictureCount() ? Length() : NumberOf(picture);
    }
    // The number of the picture `pictures` pictures after the one a number shows (before it, when
    // negative), counting only pictures that a number shows; it stops at the first and the last picture.
    //   25 fps from 0: 7 and +1 -> 8.   25 fps from 0.4 s: 5 (picture 0) and +1 -> 11 (picture 1).
    std::int32_t NumberSteppedBy(std::int32_t number, int pictures) const;
    // The number of the picture nearest in time to `seconds` after the picture a number shows (before it,
    // when negative), the farther of two equally near; it stops at the first and the last picture. A move
    // there and back returns to the same picture.
    //   25 fps from 0: 30 and +1 s -> 55, 30 and -1 s -> 5, 10 and -1 s -> 0, 30 and -0.5 s -> 17 (0.68 s
    //   and 0.72 s lie equally near 0.7 s).
    //   29.97 fps: 101 and +1 s -> 131 (1.001 s on), and back -> 101.
    std::int32_t NumberShiftedBy(std::int32_t number, double seconds) const;
    // Re-timing and reading a timed file go on past the last picture, as a frame-numbered file's numbers
    // do: there the grid goes on at the video's rate, each number a place of its own a picture's time
    // after the one before (Length() the first, a picture's time after the last picture).
    // The place of a number: the picture it shows; from Length() on, PictureCount() + (number - Length()).
    std::size_t PlaceOf(std::int32_t number) const;
    // The number of a place, the other way.
    std::int32_t NumberOfPlace(std::size_t place) const;
    // The number of the place `pictures` places after the one a number shows (before it, when negative),
    // counting only pictures that a number shows and going on past the last picture; none when the move
    // would go before the first picture.
    //   25 fps, 100 pictures: 99 and +1 -> 100, 150 and -1 -> 149, 100 and -1 -> 99, 3 and -4 -> none.
    std::optional<std::int32_t> NumberMovedBy(std::int32_t number, int pictures) const;
    // Where a subtitle that starts (or ends) at a time in whole milliseconds begins to show: the number of
    // the first picture whose time, rounded to the millisecond as mpv rounds it, is at or after that
    // time; after the last picture, the first place past it whose time is (Length() at the latest).
    // `split` says that players which truncate the picture's time instead (FFmpeg's) begin a picture
    // later.
    //   25 fps from 0: 40 ms -> 1, 41 ms -> 2, 0 ms -> 0.   Pictures at 0.0416 s: 42 ms -> 1, split.
    //   25 fps, 100 pictures: 4000 ms -> 100, 6000 ms -> 150.
    struct TimeOnPictures {
        std::int32_t number = 0;
        bool split = false;
    };
    TimeOnPictures NumberFromTime(std::int64_t milliseconds) const;
    // The time of the picture a number shows and of the picture before it (none for the first); a number
    // from Length() on lies at its place past the last picture, with the place before it as `previous`.
    struct Span {
        std::optional<double> previous;
        double own = 0;
    };
    Span SpanOf(std::int32_t number) const;

private:
    // The next picture a number shows, from a picture, in a direction (-1 or 1); none at the ends.
    std::optional<std::size_t> NextShown(std::size_t from, int direction) const;
    // The time of a place past the last picture.
    double SecondsPast(std::size_t place) const;

    std::vector<double> seconds_;
    double rate_ = 1;
};

} // namespace framequill
