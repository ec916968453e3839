#include "script/TimingFix.h"
#include "media/FrameGrid.h"
#include "media/GridTimes.h"
#include "script/LineChange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace framequill {
namespace {

// A video of steady pictures from 0, so that frame n is picture n, with its cuts.
struct Clip {
    double rate;
    FrameGrid grid;
    std::vector<std::size_t> cuts;

    Clip(double rate, std::vector<std::size_t> cuts)
        : rate(rate), grid(Steady(rate)), cuts(std::move(cuts)) {}

    static FrameGrid Steady(double rate) {
        std::vector<double> seconds;
        for (int i = 0; i < 6000; ++i)
            seconds.push_back(i / rate);
        return FrameGrid(std::move(seconds), rate);
    }

    Script Fixed(Script lines, const TimingRules& rules, std::size_t first = 0,
                 std::size_t end = std::size_t(-1)) const {
        const FixedTiming fixed = FixTiming(lines, first, end, rules, cuts, rate, PicturesForChecks(grid),
                                            NumbersOfPlaces(grid), std::nullopt);
        ApplyChange(lines, fixed.change);
        return lines;
    }
};

const TimingRules& English() {
    return RuleSets()[0];
}

std::string Line(long long start, long long end) {
    return "{" + std::to_string(start) + "}{" + std::to_string(end) + "}a";
}

// Starts and ends at each distance from a cut, both sides, at the usual rates: the zones where they move
// and where they stay. Half a second is 12 pictures at 23.976 and 25, 15 at 29.97. Every result fixed
// again stays as it is.
TEST(FixTiming, StartsAndEndsNearACutGoWhereTheRulesPutThem) {
    constexpr long long kCut = 600;
    for (const double rate : {24000.0 / 1001, 25.0, 30000.0 / 1001}) {
        const long long half = std::lround(std::ceil(rate / 2 - 0.5));
        EXPECT_EQ(half, PicturesIn(0.5, rate));
        const Clip clip(rate, {static_cast<std::size_t>(kCut), 3000});
        const struct {
            const char* what;
            long long from, to;   // the line as timed
            long long start, end; // as fixed
        } cases[] = {
            {"a start 1 before", kCut - 1, kCut + 60, kCut, kCut + 60},
            {"a start 7 before", kCut - 7, kCut + 60, kCut, kCut + 60},
            {"a start 8 before", kCut - 8, kCut + 60, kCut - half, kCut + 60},
            {"a start just inside half a second before", kCut - half + 1, kCut + 60, kCut - half, kCut + 60},
            {"a start half a second before", kCut - half, kCut + 60, kCut - half, kCut + 60},
            {"a start further before", kCut - half - 1, kCut + 60, kCut - half - 1, kCut + 60},
            {"a start on the cut", kCut, kCut + 60, kCut, kCut + 60},
            {"a start 1 after", kCut + 1, kCut + 60, kCut, kCut + 60},
            {"a start 9 after", kCut + 9, kCut + 60, kCut, kCut + 60},
            {"a start 10 after", kCut + 10, kCut + 60, kCut + 10, kCut + 60},
            {"an end 1 after", kCut - 60, kCut + 1, kCut - 60, kCut - 2},
            {"an end on the cut", kCut - 60, kCut, kCut - 60, kCut},
            {"an end 1 before", kCut - 60, kCut - 1, kCut - 60, kCut - 2},
            {"an end 2 before", kCut - 60, kCut - 2, kCut - 60, kCut - 2},
            {"an end 3 before", kCut - 60, kCut - 3, kCut - 60, kCut - 2},
            {"an end 7 before", kCut - 60, kCut - 7, kCut - 60, kCut - 2},
            {"an end 8 before", kCut - 60, kCut - 8, kCut - 60, kCut - half},
            {"an end just inside half a second before", kCut - 60, kCut - half + 1, kCut - 60, kCut - half},
            {"an end half a second before", kCut - 60, kCut - half, kCut - 60, kCut - half},
            {"an end 2 after", kCut - 60, kCut + 2, kCut - 60, kCut + 2},
        };
        for (const auto& c : cases) {
            const Script fixed = clip.Fixed({Line(c.from, c.to)}, English());
            EXPECT_EQ(fixed, Script{Line(c.start, c.end)}) << c.what << " at " << rate;
            EXPECT_EQ(clip.Fixed(fixed, English()), fixed) << c.what << " at " << rate << ", fixed again";
        }
    }
}

// Gaps, lengths and neighbours, away from cuts, at 25 pictures a second (half a second: 12 pictures;
// at least 5/6 s: 21 pictures; at most 7 s: 175).
TEST(FixTiming, GapsChainAndLengthsComeWithinTheRules) {
    const Clip clip(25, {3000});
    const struct {
        const char* what;
        Script lines;
        Script fixed;
    } cases[] = {
        {"a gap under half a second closes to 2",
         {Line(100, 180), Line(185, 260)},
         {Line(100, 183), Line(185, 260)}},
        {"a gap of 1 opens to 2", {Line(100, 184), Line(185, 260)}, {Line(100, 183), Line(185, 260)}},
        {"an overlap ends 2 before", {Line(100, 190), Line(185, 260)}, {Line(100, 183), Line(185, 260)}},
        {"a gap of 2 stays", {Line(100, 183), Line(185, 260)}, {Line(100, 183), Line(185, 260)}},
        {"half a second's gap stays", {Line(100, 173), Line(185, 260)}, {Line(100, 173), Line(185, 260)}},
        {"too short ends later", {Line(100, 110)}, {Line(100, 121)}},
        {"too short, as far as the next line allows",
         {Line(100, 110), Line(115, 200)},
         {Line(100, 113), Line(115, 200)}},
        {"too long ends at the most", {Line(100, 400)}, {Line(100, 275)}},
        {"no end", {"{100}{}a", Line(105, 200)}, {"{100}{}a", Line(105, 200)}},
        {"an end before the start", {Line(300, 200)}, {Line(300, 200)}},
        {"untimed lines", {"{}{}a", "plain text"}, {"{}{}a", "plain text"}},
        {"lines out of order", {Line(185, 260), Line(100, 180)}, {Line(185, 260), Line(100, 183)}},
    };
    for (const auto& c : cases) {
        const Script fixed = clip.Fixed(c.lines, English());
        EXPECT_EQ(fixed, c.fixed) << c.what;
        EXPECT_EQ(clip.Fixed(fixed, English()), fixed) << c.what << ", fixed again";
    }
}

// Cuts and gaps together, as a scene is timed: each line's start onto the cut near it, the line before
// chained to it.
TEST(FixTiming, AScenesLinesMeetTheirCutsAndEachOther) {
    const Clip clip(25, {200, 300, 420});
    const Script timed = {Line(195, 290), Line(303, 330), Line(331, 418), Line(425, 470)};
    const Script fixed = clip.Fixed(timed, English());
    // The first line ends 10 pictures before the cut: half a second before it, which leaves the next
    // line, on the cut, half a second's gap, not chained.
    EXPECT_EQ(fixed, (Script{Line(200, 288), Line(300, 329), Line(331, 418), Line(420, 470)}));
    // A file timed to the rules comes out as it is; so does a file under rules without cut zones or
    // chaining, where its lines keep their gaps.
    EXPECT_EQ(clip.Fixed(fixed, English()), fixed);
    const Script relaxed = {Line(195, 290), Line(292, 330)};
    EXPECT_EQ(clip.Fixed(relaxed, RuleSets()[2]), relaxed);
}

// Only the lines chosen move; the ones around them limit them all the same.
TEST(FixTiming, OnlyTheChosenLinesMove) {
    const Clip clip(25, {200});
    const Script timed = {Line(100, 110), Line(196, 250), Line(252, 260), Line(262, 264)};
    const Script fixed = clip.Fixed(timed, English(), 1, 3);
    EXPECT_EQ(fixed, (Script{Line(100, 110), Line(200, 250), Line(252, 260), Line(262, 264)}));
}

} // namespace
} // namespace framequill
