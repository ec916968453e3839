/*
 * Checks a timed script against one set of delivery rules and lists what breaks them. CheckTiming
 * first looks at each line alone: a missing end, an end before its start, time on screen, row
 * length and reading speed. It maps every frame through the caller's PictureAtFrame and compares
 * picture times, not frame counts. Then it orders the lines that have a start by picture and
 * checks each against the next one to start, for overlaps and short gaps. A final stable sort by
 * line keeps each line's own problems ahead of its gap problem.
 */
#include "TimingChecks.h"

#include "PlayerSubtitles.h"
#include "TimedExport.h"
#include "TimingLine.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace framequill {
namespace {

// Times that differ by less than this are the same: containers round to the millisecond.
constexpr double kSameTime = 0.0005;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string shown = text;
    while (shown.back() == '0')
        shown.pop_back();
    if (shown.back() == '.')
        shown.pop_back();
    return shown;
}

std::string Pictures(long long count) {
    // Both 1 and -1 take the singular.
    return std::to_string(count) + (count == 1 || count == -1 ? " picture" : " pictures");
}

// Characters as a reader sees them: UTF-8 sequences counted once.
std::size_t Characters(const std::string& utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts
    // once.
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

struct Timed {
    std::size_t line;
    PictureAt start;
    std::optional<PictureAt> end;
};

} // namespace

// The fields run: gap pictures, least seconds, most seconds, characters a second, row characters.
// The two Netflix sets keep the default cut zones and chaining, while Relaxed turns both off.
const std::vector<TimingRules>& RuleSets() {
    static const std::vector<TimingRules> sets = {
        {"Netflix (English)", 2, 5.0 / 6, 7, 20, 42},
        {"Netflix (other languages)", 2, 5.0 / 6, 7, 17, 42},
        {"Relaxed", 1, 1, 8, 25, 43, std::nullopt, std::nullopt},
    };
    return sets;
}

std::vector<TimingProblem> CheckTiming(const Script& lines, const TimingRules& rules,
                                       const PictureAtFrame& at) {
    // Reads every line's frames as players read them, then checks with those.
    return CheckTiming(lines, FramesOfLines(lines), rules, at);
}

std::vector<TimingProblem> CheckTiming(const Script& lines, const LinesFrames& frames,
                                       const TimingRules& rules, const PictureAtFrame& at) {
    std::vector<TimingProblem> problems;
    std::vector<Timed> timed;
    // Checks only as many lines as there are both lines and frames.
    for (std::size_t line = 0; line < lines.size() && line < frames.size(); ++line) {
        const auto [start, end] = frames[line];
        // A line with no start takes no part in any check, gap checks included.
        if (!start)
            continue;
        Timed entry{line, at(*start), end ? std::optional(at(*end)) : std::nullopt};
        // The line is kept before its end is checked, so a line with no end still counts as the
        // next line to start for the line before it.
        timed.push_back(entry);
        if (!end) {
            problems.push_back({line, TimingProblemKind::NoEnd, "No end"});
            continue;
        }
        if (*end < *start) {
            problems.push_back({line, TimingProblemKind::EndBeforeStart,
                                "Ends at frame " + std::to_string(*end) + ", before its start at " +
                                    std::to_string(*start)});
            // The remaining checks need a valid span, so this line gets no others.
            continue;
        }
        const double seconds = entry.end->seconds - entry.start.seconds;
        // Uses kSameTime as a tolerance: with a least of 5/6 s, a time rounded to 0.833 s still
        // passes.
        if (seconds < rules.minimumSeconds - kSameTime)
            problems.push_back(
                {line, TimingProblemKind::TooShort,
                 "On screen " + Number(seconds) + " s (at least " + Number(rules.minimumSeconds) + " s)"});
        if (seconds > rules.maximumSeconds + kSameTime)
            problems.push_back(
                {line, TimingProblemKind::TooLong,
                 "On screen " + Number(seconds) + " s (at most " + Number(rules.maximumSeconds) + " s)"});
        const auto rows = VisibleRows(ParseTimingLine(lines[line]).Text);
        std::size_t characters = 0;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const std::size_t length = Characters(rows[row]);
            characters += length;
            if (length > static_cast<std::size_t>(rules.maximumRowCharacters))
                problems.push_back({line, TimingProblemKind::LongRow,
                                    "Row " + std::to_string(row + 1) + ": " + std::to_string(length) +
                                        " characters (at most " + std::to_string(rules.maximumRowCharacters) +
                                        ")"});
        }
        // A line of zero length gets no speed check, which also keeps the division below from
        // dividing by zero.
        if (seconds > kSameTime) {
            // For example, 42 characters over 2 s is 21 a second, which is above a limit of 20.
            const double speed = static_cast<double>(characters) / seconds;
            if (speed > rules.maximumCharactersPerSecond + 1e-9)
                problems.push_back({line, TimingProblemKind::TooFast,
                                    "Reading speed " + Number(speed) + " characters a second (at most " +
                                        Number(rules.maximumCharactersPerSecond) + ")"});
        }
    }
    // Each line against the next one to start.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Timed& a, const Timed& b) { return a.start.picture < b.start.picture; });
    for (std::size_t i = 0; i + 1 < timed.size(); ++i) {
        const Timed& line = timed[i];
        const Timed& next = timed[i + 1];
        // A line with no end, or one ending before its start, is already reported and is not
        // compared.
        if (!line.end || line.end->picture < line.start.picture)
            continue;
        // Signed, so an end after the next start comes out negative. An end at 20 with the next
        // start at 21 gives 1, a short gap. An end at 20 with the next start at 20 gives 0, also a
        // short gap rather than an overlap.
        const auto gap =
            static_cast<long long>(next.start.picture) - static_cast<long long>(line.end->picture);
        if (gap < 0)
            problems.push_back({line.line, TimingProblemKind::Overlap,
                                "Overlaps the next line by " + Pictures(-gap), next.line});
        else if (gap < rules.minimumGapPictures)
            problems.push_back({line.line, TimingProblemKind::ShortGap,
                                "Gap to the next line: " + Pictures(gap) + " (at least " +
                                    std::to_string(rules.minimumGapPictures) + ")",
                                next.line});
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const TimingProblem& a, const TimingProblem& b) { return a.line < b.line; });
    return problems;
}

} // namespace framequill
