#include "JournalReplay.h"

#include "Errors.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace framequill {
namespace {

using Shift = std::ptrdiff_t;

// A line moved by a shift, when it lands among `count` lines. A journal read from disk may name any line,
// so the sum is never formed where it would not fit.
std::optional<std::size_t> Moved(std::size_t line, Shift shift, std::size_t count) {
    if (shift >= 0) {
        const auto by = static_cast<std::size_t>(shift);
        if (line >= count || by >= count - line)
            return std::nullopt;
        return line + by;
    }
    // -(shift + 1) + 1: the lowest shift has no negative.
    const std::size_t by = static_cast<std::size_t>(-(shift + 1)) + 1;
    if (line < by || line - by >= count)
        return std::nullopt;
    return line - by;
}

Selection MovedSelection(Selection selected, Shift shift, std::size_t count) {
    if (!selected || count == 0)
        return selected;
    if (const auto at = Moved(*selected, shift, count))
        return at;
    // Moved before the first line, or past the last.
    const bool before = shift < 0 && *selected < static_cast<std::size_t>(-(shift + 1)) + 1;
    return before ? 0 : count - 1;
}

// The change made on the lines at `shift`, when every line it edits is there and reads as before.
std::optional<LineChange> MadeAt(Script& lines, const LineChange& change, Shift shift) {
    LineChange moved = change;
    for (LineEdit& edit : moved.edits) {
        const auto line = Moved(edit.line, shift, lines.size());
        if (!line)
            return std::nullopt;
        edit.line = *line;
    }
    moved.selectedBefore = MovedSelection(change.selectedBefore, shift, lines.size());
    moved.selectedAfter = MovedSelection(change.selectedAfter, shift, lines.size());
    try {
        ApplyChange(lines, moved);
    } catch (const Error&) {
        return std::nullopt;
    }
    return moved;
}

// The part of the change whose lines read as they did at `shift`; none of it is made yet.
LineChange FittingPart(const Script& lines, const LineChange& change, Shift shift) {
    LineChange part{{},
                    MovedSelection(change.selectedBefore, shift, lines.size()),
                    MovedSelection(change.selectedAfter, shift, lines.size())};
    for (const LineEdit& edit : change.edits)
        if (const auto line = Moved(edit.line, shift, lines.size()); line && lines[*line] == edit.before)
            part.edits.push_back({*line, edit.before, edit.after});
    return part;
}

// The shift that puts an edit's line on the one line that reads as it did, if only one does.
std::optional<Shift> ShiftToOnlyMatch(const Script& lines, const LineEdit& edit) {
    const auto found = std::find(lines.begin(), lines.end(), edit.before);
    // A line past any script's length (a damaged record) has no shift that could be formed.
    if (found == lines.end() || std::find(found + 1, lines.end(), edit.before) != lines.end() ||
        edit.line > static_cast<std::size_t>(std::numeric_limits<Shift>::max() / 2))
        return std::nullopt;
    return static_cast<Shift>(found - lines.begin()) - static_cast<Shift>(edit.line);
}

} // namespace

JournalReplay ReplayJournal(Script lines, const std::vector<JournalRecord>& records) {
    JournalReplay replay{std::move(lines), {}, 0, 0};
    Shift lastShift = 0;
    for (const JournalRecord& record : records) {
        std::vector<Shift> shifts{lastShift};
        if (lastShift != 0)
            shifts.push_back(0);
        for (const LineEdit& edit : record.change.edits)
            if (const auto only = ShiftToOnlyMatch(replay.lines, edit);
                only && std::find(shifts.begin(), shifts.end(), *only) == shifts.end())
                shifts.push_back(*only);
        std::optional<LineChange> made;
        for (const Shift shift : shifts) {
            if ((made = MadeAt(replay.lines, record.change, shift))) {
                lastShift = shift;
                break;
            }
        }
        // No place where all of it fits: the part that fits best, each of its lines still reading as it
        // did (the first line of a Next keeps its end when the second was corrected).
        if (!made) {
            LineChange best;
            for (const Shift shift : shifts)
                if (LineChange part = FittingPart(replay.lines, record.change, shift);
                    part.edits.size() > best.edits.size()) {
                    best = std::move(part);
                    lastShift = shift;
                }
            if (!best.edits.empty()) {
                ApplyChange(replay.lines, best);
                replay.refusedLines += record.change.edits.size() - best.edits.size();
                made = std::move(best);
            }
        }
        if (!made) {
            ++replay.refused;
            continue;
        }
        replay.made.push_back({record.madeAt, std::move(*made), record.name});
    }
    return replay;
}

} // namespace framequill
