#pragma once

#include "PlayerSubtitles.h"
#include "Script.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace framequill {

// The delivery rules a timed script is checked against, counted in pictures and in the pictures' own
// times, so that "2 pictures" means 2 pictures at every rate.
struct TimingRules {
    std::string name;
    // Pictures between one line's last picture and the next line's first, at the least.
    int minimumGapPictures = 2;
    // Seconds on screen, from the start picture's time to the end picture's.
    double minimumSeconds = 5.0 / 6;
    double maximumSeconds = 7;
    // Characters a second, spaces and punctuation counted; the row break "|" and style codes not.
    double maximumCharactersPerSecond = 20;
    int maximumRowCharacters = 42;

    // Where Fix Timing puts a start or an end near a cut, in pictures from the cut. Half a second counts
    // at the video's rate (12 pictures at 24 and 25 a second, 15 at 29.97); the gap an end leaves before
    // a cut is the minimum gap.
    struct CutZones {
        // A start up to this many pictures before a cut, or up to startAfter after it, goes onto the cut.
        int startBefore = 7;
        int startAfter = 9;
        // An end from endAfter pictures after a cut down to endBefore before it leaves the minimum gap.
        int endAfter = 1;
        int endBefore = 7;
        // Further before the cut, up to half a second, a start or an end goes half a second before it.
        double farSeconds = 0.5;
    };
    // None: the rules have no cut zones.
    std::optional<CutZones> cutZones = CutZones{};
    // A line whose gap to the next line is shorter than this ends the minimum gap before it; none: gaps
    // are not chained.
    std::optional<double> chainSeconds = 0.5;
};

// "Netflix (English)", "Netflix (other languages)" and "Relaxed", in that order.
const std::vector<TimingRules>& RuleSets();

enum class TimingProblemKind {
    Overlap,
    ShortGap,
    TooShort,
    TooLong,
    TooFast,
    LongRow,
    NoEnd,
    EndBeforeStart
};

struct TimingProblem {
    std::size_t line = 0;
    TimingProblemKind kind = TimingProblemKind::NoEnd;
    // What is wrong, in words and numbers: "Gap to the next line: 1 picture (at least 2)".
    std::string text;
    // For a gap or an overlap: the next line to start, with or without an end.
    std::optional<std::size_t> next{};
};

// Where a frame number lies: the picture it shows (its place among the pictures) and that picture's time.
struct PictureAt {
    std::size_t picture = 0;
    double seconds = 0;
};
using PictureAtFrame = std::function<PictureAt(std::int32_t frame)>;

// Every problem of the lines that players show (a start players read), in the order of the lines; a
// line's start and end as players read them. Gaps and overlaps are between each timed line and the next
// one to start.
//   23.976 fps, {0}{20}a and {21}{40}b: "Gap to the next line: 1 picture (at least 2)" on the first.
std::vector<TimingProblem> CheckTiming(const Script& lines, const TimingRules& rules,
                                       const PictureAtFrame& at);
// The same with the lines' frames as players read them, read already (one for each line).
std::vector<TimingProblem> CheckTiming(const Script& lines, const LinesFrames& frames,
                                       const TimingRules& rules, const PictureAtFrame& at);

} // namespace framequill
