#include "media/FrameGrid.h"

#include "PictureTimes.h"

#include <gtest/gtest.h>

namespace framequill {
namespace {

using testing::Milliseconds;
using testing::Pictures;

// Every picture a number reaches: its number shows it, and the number before shows an earlier one.
void ExpectSmallestNumbers(const FrameGrid& grid) {
    for (std::size_t p = 0; p < grid.PictureCount(); ++p) {
        const std::int32_t n = grid.NumberOf(p);
        if (grid.PictureOf(n) != p)
            continue;
        if (n > 0) {
            ASSERT_LT(grid.PictureOf(n - 1), p) << "picture " << p;
        }
    }
}

TEST(FrameGrid, OneRateFromTheStartNumbersEveryPictureByItsPlace) {
    const struct {
        const char* name;
        std::vector<double> seconds;
        double rate;
    } cases[] = {
        {"25 fps", Pictures(3000, 25), 25},
        {"23.976 fps, 1 ms timestamps", Milliseconds(Pictures(3000, 24000.0 / 1001)), 24000.0 / 1001},
        {"29.97 fps, 1 ms timestamps", Milliseconds(Pictures(3000, 30000.0 / 1001)), 30000.0 / 1001},
        {"29.97 fps, 90 kHz", Pictures(3000, 30000.0 / 1001), 30000.0 / 1001},
        {"59.94 fps, 1 ms timestamps", Milliseconds(Pictures(3000, 60000.0 / 1001)), 60000.0 / 1001},
    };
    for (const auto& c : cases) {
        const FrameGrid grid(c.seconds, c.rate);
        EXPECT_EQ(grid.Length(), 3000) << c.name;
        for (std::int32_t n = 0; n < 3000; ++n) {
            ASSERT_EQ(grid.NumberOf(static_cast<std::size_t>(n)), n) << c.name;
            ASSERT_EQ(grid.PictureOf(n), static_cast<std::size_t>(n)) << c.name;
        }
    }
}

TEST(FrameGrid, AVideoStartingAfterTheFileCountsFromTheFilesStart) {
    const FrameGrid grid(Pictures(100, 25, 0.4), 25);
    const std::pair<std::int32_t, std::size_t> shows[] = {{0, 0},    {10, 0},   {11, 1},  {12, 2},
                                                          {108, 98}, {109, 99}, {500, 99}};
    for (const auto& [number, picture] : shows)
        EXPECT_EQ(grid.PictureOf(number), picture) << number;
    EXPECT_EQ(grid.NumberOf(0), 0);
    EXPECT_EQ(grid.NumberOf(1), 11);
    EXPECT_EQ(grid.NumberOf(99), 109);
    EXPECT_EQ(grid.Length(), 110);
}

// Read at 25: a stretch at 10 fps gives each picture two or three numbers, one at 30 fps leaves some
// pictures to no number.
TEST(FrameGrid, ARateChangeFollowsTheTimes) {
    std::vector<double> seconds = Pictures(30, 25); // 0 .. 1.16
    for (const double s : Pictures(15, 10, 1.2))    // 1.2 .. 2.6
        seconds.push_back(s);
    for (const double s : Pictures(36, 30, 2.7)) // 2.7 .. 3.8667
        seconds.push_back(s);
    const FrameGrid grid(Milliseconds(seconds), 25);
    EXPECT_EQ(grid.NumberOf(29), 29);
    EXPECT_EQ(grid.NumberOf(30), 30); // 1.2 s
    EXPECT_EQ(grid.NumberOf(31), 31); // 1.3 s: shown from 31 / 25 = 1.24 s on
    EXPECT_EQ(grid.PictureOf(32), std::size_t(31));
    EXPECT_EQ(grid.PictureOf(33), std::size_t(32));
    ExpectSmallestNumbers(grid);
    int unreached = 0;
    for (std::size_t p = 0; p < grid.PictureCount(); ++p)
        unreached += grid.PictureOf(grid.NumberOf(p)) != p ? 1 : 0;
    EXPECT_EQ(unreached, 6); // a sixth of the 30 fps pictures
    EXPECT_EQ(grid.PictureOf(grid.Length() - 1), grid.PictureCount() - 1);
}

TEST(FrameGrid, APictureNoNumberReachesGetsTheNearestLaterOnATie) {
    // At 4 a second, numbers fall at 0, 0.25, 0.5 ...
    const struct {
        std::vector<double> seconds;
        std::size_t picture;
        std::int32_t number;
    } cases[] = {
        {{0, 0.05, 0.25}, 1, 0},  // nearer to 0
        {{0, 0.2, 0.25}, 1, 1},   // nearer to 0.25
        {{0, 0.125, 0.25}, 1, 1}, // halfway: the later
    };
    for (const auto& c : cases) {
        const FrameGrid grid(c.seconds, 4);
        EXPECT_EQ(grid.NumberOf(c.picture), c.number) << c.seconds[1];
        EXPECT_EQ(grid.NumberOf(2), 1);
    }
}

// Stepping and shifting move the picture on screen, never the number alone: from a number in a gap, one
// step forward is the next picture; pictures no number shows are stepped over; the ends hold.
TEST(FrameGrid, StepsAndShiftsMoveByPicturesAndTimeWithinTheVideo) {
    std::vector<double> variable = Pictures(10, 25); // 0 .. 0.36
    for (const double s : Pictures(10, 40, 0.4))     // 0.4 .. 0.625: closer than 1 / 25
        variable.push_back(s);
    const FrameGrid oneRate(Pictures(100, 25), 25);
    // Picture 18 stamped 0.2 ms early, as a container's rounding may leave it.
    std::vector<double> roundedTimes = Pictures(100, 25);
    roundedTimes[18] -= 0.0002;
    const FrameGrid aHairLate(roundedTimes, 25);
    const FrameGrid lateStart(Pictures(100, 25, 0.4), 25); // picture p is number p + 10, but picture 0 is 0
    const FrameGrid closer(Milliseconds(variable), 25);
    const struct {
        const char* name;
        const FrameGrid& grid;
        std::int32_t number;
        int pictures;
        std::int32_t stepped;
    } steps[] = {
        {"one rate, forward", oneRate, 7, 1, 8},
        {"one rate, back", oneRate, 7, -1, 6},
        {"one rate, several", oneRate, 7, 5, 12},
        {"one rate, before the first", oneRate, 0, -1, 0},
        {"one rate, past the last", oneRate, 99, 1, 99},
        {"one rate, from the end", oneRate, 100, -1, 98},
        {"late start, from the gap", lateStart, 5, 1, 11},
        {"late start, back to the first", lateStart, 11, -1, 0},
        {"late start, forward", lateStart, 11, 1, 12},
        {"closer pictures, over the unreached", closer, 10, 1, 11},
        {"closer pictures, back over the unreached", closer, 11, -1, 10},
    };
    for (const auto& c : steps) {
        EXPECT_EQ(c.grid.NumberSteppedBy(c.number, c.pictures), c.stepped) << c.name;
        const std::size_t to = c.grid.PictureOf(c.stepped);
        EXPECT_EQ(c.grid.PictureOf(c.grid.NumberOf(to)), to) << c.name << ": a picture a number shows";
    }
    const struct {
        const char* name;
        const FrameGrid& grid;
        std::int32_t number;
        double seconds;
        std::int32_t shifted;
    } shifts[] = {
        {"one rate, a second on", oneRate, 30, 1, 55},
        {"one rate, a second back", oneRate, 30, -1, 5},
        {"one rate, half a second back", oneRate, 30, -0.5, 17}, // 1.2 - 0.5 = 0.7 s: picture 17 at 0.68 s
        {"rounded times, half a second back", aHairLate, 30, -0.5, 17},
        {"rounded times, half a second on", aHairLate, 17, 0.5, 30},
        {"one rate, before the first", oneRate, 10, -1, 0},
        {"one rate, past the last", oneRate, 90, 1, 99},
        {"late start, a second on", lateStart, 11, 1, 36},
        {"late start, a second back", lateStart, 40, -1, 15},
    };
    for (const auto& c : shifts)
        EXPECT_EQ(c.grid.NumberShiftedBy(c.number, c.seconds), c.shifted) << c.name;
}

// Re-timing goes on past the last picture at the video's rate, as a frame-numbered file's numbers do:
// nothing piles onto the last picture, and a time past it and its number read each other back.
TEST(FrameGrid, PastTheLastPictureTheGridGoesOnAtTheRate) {
    const FrameGrid oneRate(Pictures(100, 25), 25);        // 0 .. 3.96 s, Length() 100
    const FrameGrid lateStart(Pictures(100, 25, 0.4), 25); // pictures to 4.36 s, Length() 110
    const struct {
        const char* name;
        const FrameGrid& grid;
        std::int32_t number;
        int pictures;
        std::optional<std::int32_t> moved;
    } moves[] = {
        {"onto the end", oneRate, 99, 1, 100},
        {"past it", oneRate, 99, 5, 104},
        {"far past it, back", oneRate, 150000, -1, 149999},
        {"far past it, on", oneRate, 150000, 100, 150100},
        {"from the end back onto the last picture", oneRate, 100, -1, 99},
        {"from past the end back into the video", oneRate, 103, -10, 93},
        {"within the video", oneRate, 7, 1, 8},
        {"before the first picture", oneRate, 3, -4, std::nullopt},
        {"onto the first picture", oneRate, 3, -3, 0},
        {"late start, from the gap", lateStart, 5, 1, 11},
        {"late start, past the end", lateStart, 109, 2, 111},
    };
    for (const auto& c : moves)
        EXPECT_EQ(c.grid.NumberMovedBy(c.number, c.pictures), c.moved) << c.name;

    const struct {
        const char* name;
        const FrameGrid& grid;
        std::int64_t milliseconds;
        std::int32_t number;
    } times[] = {
        {"the last picture", oneRate, 3960, 99},    {"just after it", oneRate, 3961, 100},
        {"a picture after it", oneRate, 4000, 100}, {"two pictures after it", oneRate, 4001, 101},
        {"a minute on", oneRate, 63960, 1599},      {"late start, past the end", lateStart, 5000, 125},
    };
    for (const auto& c : times) {
        EXPECT_EQ(c.grid.NumberFromTime(c.milliseconds).number, c.number) << c.name;
        // The time a number past the end stands for reads back as that number.
        const double own = c.grid.SpanOf(c.number).own;
        EXPECT_EQ(c.grid.NumberFromTime(std::llround(own * 1000)).number, c.number) << c.name;
    }
    EXPECT_EQ(oneRate.PlaceOf(150000), std::size_t(100 + 149900));
    EXPECT_EQ(oneRate.NumberOfPlace(oneRate.PlaceOf(150000)), 150000);
    EXPECT_NEAR(oneRate.SpanOf(150000).own - oneRate.SpanOf(149999).own, 0.04, 1e-9);
    EXPECT_DOUBLE_EQ(*oneRate.SpanOf(101).previous, oneRate.SpanOf(100).own);
}

// A second on and a second back return to the picture the moves started from, wherever it lies.
TEST(FrameGrid, ASecondOnAndBackReturnsToTheSamePicture) {
    const struct {
        const char* name;
        FrameGrid grid;
    } grids[] = {
        {"25 fps", FrameGrid(Pictures(300, 25), 25)},
        {"29.97 fps, 90 kHz, 1.4 s late", FrameGrid(Pictures(300, 30000.0 / 1001, 1.4), 30000.0 / 1001)},
        {"23.976 fps, 1 ms timestamps",
         FrameGrid(Milliseconds(Pictures(300, 24000.0 / 1001)), 24000.0 / 1001)},
        {"59.94 fps, 1 ms timestamps",
         FrameGrid(Milliseconds(Pictures(600, 60000.0 / 1001)), 60000.0 / 1001)},
    };
    for (const auto& [name, grid] : grids) {
        for (std::size_t picture = 0; picture < grid.PictureCount(); ++picture) {
            const std::int32_t from = grid.NumberOf(picture);
            const std::int32_t on = grid.NumberShiftedBy(from, 1);
            if (grid.PictureOf(on) + 1 == grid.PictureCount())
                break;
            ASSERT_EQ(grid.NumberShiftedBy(on, -1), from) << name << ", picture " << picture;
            ASSERT_NEAR(grid.Seconds(grid.PictureOf(on)) - grid.Seconds(picture), 1, 0.5 / 23.976) << name;
        }
    }
    const FrameGrid ts(Pictures(300, 30000.0 / 1001, 1.4), 30000.0 / 1001);
    const std::size_t p101 = 101;
    EXPECT_EQ(ts.PictureOf(ts.NumberShiftedBy(ts.NumberOf(p101), 1)), 131u);
}

} // namespace
} // namespace framequill
