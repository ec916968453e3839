/*
 * Checks the retiming operations on a 25 frames-per-second video that starts at frame 0. They are
 * moving frames by a function, shifting with a clamp at the first picture, syncing from two
 * restamped lines, and closing short gaps. Each operation returns a LineChange, and Applied
 * applies it to a copy so the result can be compared whole.
 */
#include "script/Retiming.h"
#include "script/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace framequill {
namespace {

// A 25 fps video from 0: frame n is picture n at n / 25 s.
double SecondsAt25(std::int32_t frame) {
    return frame / 25.0;
}
std::int32_t FrameAt25(double seconds) {
    // Rounds up to the first frame shown at or after the given time; the 1e-9 absorbs floating
    // error, so a product a hair above a whole number still gives that number.
    return static_cast<std::int32_t>(std::ceil(seconds * 25 - 1e-9));
}
// Picture n of the video is frame n, shown at n / 25 seconds.
const PictureAtFrame kAt25 = [](std::int32_t frame) {
    return PictureAt{static_cast<std::size_t>(frame), frame / 25.0};
};

Script Applied(Script lines, const LineChange& change) {
    ApplyChange(lines, change);
    return lines;
}

TEST(Retiming, MovingFramesMovesStartsAndEndsOfTheLinesGiven) {
    const Script lines{"{10}{20}a", "{30}{}b", "{}{}c", "{x}{40}d", "{ 50}{60}e"};
    const LineChange change = MoveFrames(
        lines, 1, lines.size(), [](std::int32_t frame) { return frame + 3; }, 2);
    EXPECT_EQ(Applied(lines, change), (Script{"{10}{20}a", "{33}{}b", "{}{}c", "{x}{43}d", "{53}{63}e"}));
    EXPECT_EQ(change.selectedBefore, Selection(2));
    EXPECT_EQ(change.selectedAfter, Selection(2));
    EXPECT_EQ(change.edits.size(), std::size_t(3));
}

// A shift that would take lines before the video's first picture starts them there with their lengths
// kept, and counts them; an end alone that would leave goes to the first picture.
TEST(Retiming, LinesShiftedBeforeTheStartKeepTheirLengths) {
    const FrameShift back100 = [](std::int32_t frame) {
        return frame >= 100 ? std::optional(frame - 100) : std::nullopt;
    };
    const Script lines{"{30}{60}a", "{90}{130}b", "{}{50}c", "{200}{260}d", "{150}{}e"};
    // Line a would start 70 frames before 0, so it starts at 0 and keeps its 30-frame length. Line
    // b would start at -10, so it also starts at 0 and keeps its 40 frames. Line c has only an
    // end, which goes to 0 and is not counted. Lines d and e simply move back 100, so leftTheStart
    // is 2.
    const ShiftedLines shifted = ShiftFrames(lines, 0, lines.size(), back100, 0, 0);
    EXPECT_EQ(Applied(lines, shifted.change),
              (Script{"{0}{30}a", "{0}{40}b", "{}{0}c", "{100}{160}d", "{50}{}e"}));
    EXPECT_EQ(shifted.leftTheStart, std::size_t(2));
}

TEST(Retiming, TwoStampedLinesSyncTheRest) {
    const struct {
        const char* name;
        Script read;
        Script now;
        Script synced;
    } cases[] = {
        {"another cut: 0.4 s later",
         {"{100}{150}a", "{1000}{1100}b", "{2000}{2050}c"},
         {"{110}{150}a", "{1000}{1100}b", "{2010}{2050}c"},
         {"{110}{160}a", "{1010}{1110}b", "{2010}{2060}c"}},
        {"another rate: 0.1% slower",
         {"{1000}{1050}a", "{5000}{5050}b", "{10000}{10050}c", "{}{}d"},
         {"{1001}{1050}a", "{5000}{5050}b", "{10010}{10050}c", "{}{}d"},
         {"{1001}{1052}a", "{5005}{5056}b", "{10010}{10061}c", "{}{}d"}},
        {"the late line first",
         {"{2000}{2050}c", "{1000}{1100}b", "{100}{150}a"},
         {"{2010}{2050}c", "{1000}{1100}b", "{110}{150}a"},
         {"{2010}{2060}c", "{1010}{1110}b", "{110}{160}a"}},
    };
    // Lines whose start differs between read and now are the stamped ones. The earliest and latest
    // of them fix a straight-line map from old times to new, which is applied to every start and
    // end. In the rate case, 1000 becomes 1001 and 10000 becomes 10010, so times scale by 1.001:
    // 5000 becomes 5005, and the end 1050 becomes 1051.05, which rounds up to 1052. Untimed lines
    // stay as they are, and the order of the lines does not matter.
    for (const auto& c : cases)
        EXPECT_EQ(Applied(c.now, SyncFromTwoLines(c.read, c.now, SecondsAt25, FrameAt25, 1)), c.synced)
            << c.name;
}

TEST(Retiming, SyncSaysWhatIsMissing) {
    const Script read{"{100}{150}a", "{1000}{1100}b", "{2000}{2050}c"};
    const struct {
        Script now;
        const char* message;
    } cases[] = {
        {{"{110}{150}a", "{1000}{1100}b", "{2000}{2050}c"},
         "Sync needs two lines whose start was stamped anew since the file was read, one early and one late; "
         "1 "
         "line has a new start"},
        {{"{110}{150}a", "{1010}{1100}b", "{2010}{2050}c"},
         "Sync needs two lines whose start was stamped anew since the file was read, one early and one late; "
         "3 "
         "lines have a new start"},
    };
    for (const auto& c : cases) {
        try {
            // Exactly two stamped lines are needed; with one or with three, the message states the
            // count, and its wording follows the count.
            SyncFromTwoLines(read, c.now, SecondsAt25, FrameAt25, 0);
            ADD_FAILURE() << c.message;
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Both stamped lines were read with the same start, 100, so there is no early and late pair to
    // derive a map from, and this too is refused.
    EXPECT_THROW(SyncFromTwoLines({"{100}{150}a", "{100}{200}b"}, {"{110}{150}a", "{120}{200}b"}, SecondsAt25,
                                  FrameAt25, 0),
                 Error);
}

TEST(Retiming, ShortGapsCloseByEndingTheEarlierLineSooner) {
    // The rules are the set named two pictures; the picture-to-frame function passed below is the
    // identity, since picture n is frame n here.
    const TimingRules rules{"two pictures", 2, 0, 1000, 1000, 1000};
    const struct {
        const char* name;
        Script lines;
        Script closed;
    } cases[] = {
        {"a gap of one picture", {"{0}{50}a", "{51}{100}b"}, {"{0}{49}a", "{51}{100}b"}},
        {"no gap, the next line without an end", {"{0}{50}a", "{50}{}b"}, {"{0}{48}a", "{50}{}b"}},
        {"a gap long enough", {"{0}{48}a", "{50}{100}b"}, {"{0}{48}a", "{50}{100}b"}},
        {"an overlap is the user's to mend", {"{0}{60}a", "{50}{100}b"}, {"{0}{60}a", "{50}{100}b"}},
        {"a line that would end before it starts", {"{0}{1}a", "{2}{10}b"}, {"{0}{1}a", "{2}{10}b"}},
        {"out of order: the next line to start", {"{51}{100}b", "{0}{50}a"}, {"{51}{100}b", "{0}{49}a"}},
    };
    // A gap shorter than two pictures is widened by ending the earlier line sooner. An end at 50
    // before a start at 51 becomes 49, and before a start at 50 it becomes 48. Overlaps are left
    // alone, as is a line too short to end sooner, such as {0}{1}. The earlier line is found by
    // start order, not by position in the script.
    for (const auto& c : cases)
        EXPECT_EQ(
            Applied(c.lines, CloseShortGaps(
                                 c.lines, rules, kAt25,
                                 [](std::size_t picture) { return static_cast<std::int32_t>(picture); }, 0)),
            c.closed)
            << c.name;
}

} // namespace
} // namespace framequill
