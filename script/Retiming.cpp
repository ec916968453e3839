/*
 * Builds retiming changes without touching the script. Each function reads frames as players read
 * them and works out new ones. It collects a ChangeLineFrames per line, and Joined merges them
 * into one LineChange for the caller to apply and undo. A frame that does not read as a number
 * keeps its field.
 */
#include "Retiming.h"

#include "Errors.h"
#include "Marking.h"
#include "PlayerSubtitles.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace framequill {
namespace {

// The edits of one-line changes made into one change.
LineChange Joined(const std::vector<LineChange>& changes, Selection selected) {
    // Selection is the same before and after, since retiming edits text and never moves lines.
    LineChange joined{{}, selected, selected};
    for (const LineChange& change : changes)
        joined.edits.insert(joined.edits.end(), change.edits.begin(), change.edits.end());
    return joined;
}

} // namespace

LineChange MoveFrames(const Script& lines, std::size_t first, std::size_t end, const FrameMove& move,
                      Selection selected) {
    std::vector<LineChange> changes;
    // The range is clamped to the script, and first at or past end gives an empty change.
    for (std::size_t line = first; line < end && line < lines.size(); ++line) {
        const PlayersFrames frames = FramesPlayersRead(lines[line]);
        const auto moved = [&move](std::optional<std::int32_t> frame) {
            return frame ? std::optional(move(*frame)) : std::nullopt;
        };
        changes.push_back(ChangeLineFrames(lines, line, moved(frames.start), moved(frames.end)));
    }
    return Joined(changes, selected);
}

ShiftedLines ShiftFrames(const Script& lines, std::size_t first, std::size_t end, const FrameShift& shift,
                         std::int32_t firstFrame, Selection selected) {
    std::vector<LineChange> changes;
    std::size_t leftTheStart = 0;
    for (std::size_t line = first; line < end && line < lines.size(); ++line) {
        const PlayersFrames frames = FramesPlayersRead(lines[line]);
        // A start for which the shift gives none goes to firstFrame and is counted. Its end keeps
        // the line's length, e.g. start 3, end 10 and firstFrame 0 give 0 and 7. A negative length
        // becomes 0.
        const auto start = frames.start ? shift(*frames.start) : std::nullopt;
        auto end = frames.end ? shift(*frames.end) : std::nullopt;
        if (frames.start && !start) {
            ++leftTheStart;
            if (frames.end)
                end = firstFrame + std::max(0, *frames.end - *frames.start);
        } else if (frames.end && !end) {
            end = firstFrame;
        }
        // A line with no readable start passes none, leaving its start field as written.
        changes.push_back(
            ChangeLineFrames(lines, line, frames.start ? start.value_or(firstFrame) : start, end));
    }
    return {Joined(changes, selected), leftTheStart};
}

LineChange SyncFromTwoLines(const Script& read, const Script& lines, const SecondsOfFrame& secondsOf,
                            const FrameAtSeconds& frameAt, Selection selected) {
    std::vector<std::size_t> stamped;
    // Compares the lines as read from the file with the lines now, line by line, as far as the
    // shorter goes.
    for (std::size_t line = 0; line < lines.size() && line < read.size(); ++line) {
        const auto before = FramesPlayersRead(read[line]).start, after = FramesPlayersRead(lines[line]).start;
        if (before && after && before != after)
            stamped.push_back(line);
    }
    // Exactly two are needed, e.g. three restamped lines throw with "3 lines have a new start".
    if (stamped.size() != 2)
        throw Error("Sync needs two lines whose start was stamped anew since the file was read, one early "
                    "and one late; " +
                    std::to_string(stamped.size()) + (stamped.size() == 1 ? " line has" : " lines have") +
                    " a new start");
    const auto oldSeconds = [&](std::size_t line) {
        return secondsOf(*FramesPlayersRead(read[line]).start);
    };
    const auto newSeconds = [&](std::size_t line) {
        return secondsOf(*FramesPlayersRead(lines[line]).start);
    };
    const double from1 = oldSeconds(stamped[0]), from2 = oldSeconds(stamped[1]);
    // Equal old times would make the scale below divide by zero.
    if (std::abs(from2 - from1) < 1e-6)
        throw Error("Sync needs two lines that started at different times");
    // Maps times linearly through the two restamped lines. Old starts at 10 s and 20 s, restamped
    // at 11 s and 23 s, give scale 1.2, so a frame at 15 s goes to 11 + 5 × 1.2 = 17 s.
    const double scale = (newSeconds(stamped[1]) - newSeconds(stamped[0])) / (from2 - from1);
    const double to1 = newSeconds(stamped[0]);
    // Captures locals by reference, so it is only used within this call.
    const FrameMove move = [&](std::int32_t frame) {
        return frameAt(to1 + (secondsOf(frame) - from1) * scale);
    };
    std::vector<LineChange> changes;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (line != stamped[0] && line != stamped[1]) {
            changes.push_back(MoveFrames(lines, line, line + 1, move, selected));
            continue;
        }
        // The two lines' new starts are the user's; their ends move with the rest.
        if (const auto end = FramesPlayersRead(lines[line]).end)
            changes.push_back(ChangeLineFrames(lines, line, std::nullopt, move(*end)));
    }
    return Joined(changes, selected);
}

LineChange CloseShortGaps(const Script& lines, const TimingRules& rules, const PictureAtFrame& at,
                          const FrameOfPicture& frameOf, Selection selected) {
    std::vector<LineChange> changes;
    // Only short gaps that have a following line are closed; other problems are left for the user.
    for (const TimingProblem& problem : CheckTiming(lines, rules, at)) {
        if (problem.kind != TimingProblemKind::ShortGap || !problem.next)
            continue;
        const PlayersFrames frames = FramesPlayersRead(lines[problem.line]);
        const std::size_t nextStart = at(*FramesPlayersRead(lines[*problem.next]).start).picture;
        const auto gap = static_cast<std::size_t>(rules.minimumGapPictures);
        // Works in picture numbers. The end goes `gap` pictures before the next start, but only
        // when that lies after the line's own start, e.g. gap 2, next start 10, own start 8 is
        // left alone.
        if (nextStart < gap || nextStart - gap <= at(*frames.start).picture)
            continue;
        changes.push_back(ChangeLineFrames(lines, problem.line, std::nullopt, frameOf(nextStart - gap)));
    }
    return Joined(changes, selected);
}

} // namespace framequill
