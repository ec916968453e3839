#include "playback/ScreenClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace framequill {
namespace {

using namespace std::chrono_literals;
using Time = ScreenClock::Time;

FrameGrid Grid(int count, double rate) {
    std::vector<double> seconds;
    for (int i = 0; i < count; ++i)
        seconds.push_back(i / rate);
    return FrameGrid(std::move(seconds), rate);
}

// 25 fps for a second, then 50 fps.
FrameGrid VariableGrid() {
    std::vector<double> seconds;
    for (int i = 0; i < 25; ++i)
        seconds.push_back(i / 25.0);
    for (int i = 0; i < 50; ++i)
        seconds.push_back(1 + i / 50.0);
    return FrameGrid(std::move(seconds), 25);
}

const Time kNow = Time(100s);

struct Case {
    const char* name;
    FrameGrid grid;
    double reported;
    std::optional<double> heard;
    bool playing;
    // The last move mpv told of, and how long before now; none when no move was told since the open.
    std::optional<double> lastMove;
    std::chrono::microseconds sinceMove;
    std::size_t expected;
};

TEST(ScreenClock, NamesThePictureAViewerSees) {
    const FrameGrid at25 = Grid(100, 25), at2997 = Grid(100, 30000.0 / 1001),
                    at23976 = Grid(100, 24000.0 / 1001), at120 = Grid(400, 120), at10 = Grid(40, 10),
                    variable = VariableGrid();
    const Case cases[] = {
        // Not playing: the clock names the picture on screen, however recent its move.
        {"paused", at25, 0.4, std::nullopt, false, 0.4, 0us, 10},
        {"paused, clock a hair short of the picture", at25, 0.3996, std::nullopt, false, 0.3996, 0us, 10},
        {"paused, clock short by a millisecond", at25, 0.399, std::nullopt, false, 0.399, 0us, 9},
        {"paused with sound behind", at25, 0.4, 0.2, false, 0.4, 0us, 10},
        // The first picture has no picture before it to still show.
        {"first picture, just moved to", at25, 0.0, std::nullopt, true, 0.0, 0us, 0},
        {"first picture, with sound not yet there", at25, 0.0, 0.0, true, 0.0, 0us, 0},
        // With sound: the sound's clock decides, never ahead of mpv's clock.
        {"sound reached the picture", at25, 0.4, 0.4016, true, 0.4, 0us, 10},
        {"sound a moment short of the picture", at25, 0.4, 0.4013, true, 0.4, 40ms, 9},
        {"sound ahead of the clock", at25, 0.4, 0.47, true, 0.4, 0us, 10},
        {"sound, 120 fps", at120, 50 / 120.0, 50 / 120.0 + 0.0017, true, 50 / 120.0, 0us, 50},
        // Without sound: the picture before stays for the lead after the clock's move.
        {"25 fps, moved 10 ms ago", at25, 0.4, std::nullopt, true, 0.4, 10ms, 9},
        {"25 fps, moved 39 ms ago", at25, 0.4, std::nullopt, true, 0.4, 39ms, 9},
        {"25 fps, moved 41 ms ago", at25, 0.4, std::nullopt, true, 0.4, 41ms, 10},
        {"29.97 fps, moved 33 ms ago", at2997, 30 * 1.001 / 30, std::nullopt, true, 30 * 1.001 / 30, 33ms,
         29},
        {"29.97 fps, moved 34 ms ago", at2997, 30 * 1.001 / 30, std::nullopt, true, 30 * 1.001 / 30, 34ms,
         30},
        {"23.976 fps, moved 41 ms ago", at23976, 24 * 1.001 / 24, std::nullopt, true, 24 * 1.001 / 24, 41ms,
         23},
        {"23.976 fps, moved 42 ms ago", at23976, 24 * 1.001 / 24, std::nullopt, true, 24 * 1.001 / 24, 42ms,
         24},
        {"120 fps, moved 8 ms ago", at120, 0.5, std::nullopt, true, 0.5, 8ms, 59},
        {"120 fps, moved 9 ms ago", at120, 0.5, std::nullopt, true, 0.5, 9ms, 60},
        {"10 fps: at most 50 ms, moved 49 ms ago", at10, 2.0, std::nullopt, true, 2.0, 49ms, 19},
        {"10 fps: at most 50 ms, moved 51 ms ago", at10, 2.0, std::nullopt, true, 2.0, 51ms, 20},
        {"a clock standing still on a picture", at25, 0.4, std::nullopt, true, 0.4, 2s, 10},
        {"last picture, held", at25, 3.96, std::nullopt, true, 3.96, 1s, 99},
        {"clock past the last picture", at25, 4.5, std::nullopt, true, 3.96, 1s, 99},
        // Variable rate: the lead is the time between the picture and the one before.
        {"variable, 50 fps part, moved 19 ms ago", variable, 1.1, std::nullopt, true, 1.1, 19ms, 29},
        {"variable, 50 fps part, moved 21 ms ago", variable, 1.1, std::nullopt, true, 1.1, 21ms, 30},
        {"variable, first 50 fps picture, moved 39 ms ago", variable, 1.0, std::nullopt, true, 1.0, 39ms, 24},
        {"variable, first 50 fps picture, moved 41 ms ago", variable, 1.0, std::nullopt, true, 1.0, 41ms, 25},
        // The clock read now is ahead of the last move told: the pictures since go on screen at their pace
        // from that move on.
        {"next move not yet told, picture not yet due", at25, 0.4, std::nullopt, true, 0.36, 79ms, 9},
        {"next move not yet told, picture due", at25, 0.4, std::nullopt, true, 0.36, 81ms, 10},
        {"two moves not yet told", at25, 0.4, std::nullopt, true, 0.32, 119ms, 9},
        {"a move told long ago, before a play", at25, 2.0, std::nullopt, true, 0.4, 10s, 50},
        {"a jump back not yet told", at25, 0.4, std::nullopt, true, 2.0, 1s, 10},
        {"no move told since the open", at25, 0.4, std::nullopt, true, std::nullopt, 0us, 10},
    };
    for (const auto& c : cases) {
        ScreenClock clock;
        if (c.lastMove)
            clock.Moved(*c.lastMove, kNow - c.sinceMove);
        EXPECT_EQ(clock.PictureOnScreen(c.grid, c.reported, c.heard, c.playing, kNow), c.expected) << c.name;
    }
}

TEST(ScreenClock, AnOpenForgetsTheLastMove) {
    const FrameGrid grid = Grid(100, 25);
    ScreenClock clock;
    clock.Moved(0.36, kNow - 50ms);
    EXPECT_EQ(clock.PictureOnScreen(grid, 0.4, std::nullopt, true, kNow), 9u);
    clock.Forget();
    EXPECT_EQ(clock.PictureOnScreen(grid, 0.4, std::nullopt, true, kNow), 10u);
}

} // namespace
} // namespace framequill
