#include "JournalReplay.h"

#include "Errors.h"

#include <algorithm>
#include <optional>

namespace framequill {
namespace {

using Shift = std::ptrdiff_t;

std::optional<std::size_t> Moved(std::size_t line, Shift shift, std::size_t count) {
    const Shift at = static_cast<Shift>(line) + shift;
    if (at < 0 || at >= static_cast<Shift>(count))
        return std::nullopt;
    return static_cast<std::size_t>(at);
}

Selection MovedSelection(Selection selected, Shift shift, std::size_t count) {
    if (!selected || count == 0)
        return selected;
    const Shift at =
        std::clamp<Shift>(static_cast<Shift>(*selected) + shift, 0, static_cast<Shift>(count) - 1);
    return static_cast<std::size_t>(at);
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

// The shift that puts the change's first line on the one line that reads as it did, if only one does.
std::optional<Shift> ShiftToOnlyMatch(const Script& lines, const LineChange& change) {
    const LineEdit& first = change.edits.front();
    const auto found = std::find(lines.begin(), lines.end(), first.before);
    if (found == lines.end() || std::find(found + 1, lines.end(), first.before) != lines.end())
        return std::nullopt;
    return static_cast<Shift>(found - lines.begin()) - static_cast<Shift>(first.line);
}

} // namespace

JournalReplay ReplayJournal(Script lines, const std::vector<JournalRecord>& records) {
    JournalReplay replay{std::move(lines), {}, 0};
    Shift lastShift = 0;
    for (const JournalRecord& record : records) {
        std::vector<Shift> shifts{lastShift};
        if (lastShift != 0)
            shifts.push_back(0);
        if (!record.change.edits.empty())
            if (const auto only = ShiftToOnlyMatch(replay.lines, record.change))
                shifts.push_back(*only);
        std::optional<LineChange> made;
        for (const Shift shift : shifts) {
            if ((made = MadeAt(replay.lines, record.change, shift))) {
                lastShift = shift;
                break;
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
