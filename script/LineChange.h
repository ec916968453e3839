#pragma once

#include "Script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace framequill {

// One user action's change to the lines, kept as what it changed and nothing more: each changed line's
// text before and after, and the selection before and after. Undo, redo and the recovery journal all
// apply and reverse it; a thousand stamps on a long script cost a few hundred kilobytes, not a thousand
// copies of the script.
struct LineEdit {
    std::size_t line = 0;
    std::string before;
    std::string after;

    bool operator==(const LineEdit&) const = default;
};

struct LineChange {
    std::vector<LineEdit> edits;
    Selection selectedBefore;
    Selection selectedAfter;

    bool operator==(const LineChange&) const = default;
    bool Empty() const { return edits.empty(); }
    // The change that undoes this one.
    LineChange Reversed() const;
};

// A command that changes lines in place around the selection (a marking command and its frame).
using LineCommand = Selection (*)(Script& lines, Selection selected, std::int32_t frame);

// Runs a marking command and returns what it changed; it changes only the selected line and the one after.
LineChange ChangeByCommand(Script& lines, Selection selected, std::int32_t frame, LineCommand command);

// Sets each edited line to its text after the change. Throws Error when a line does not exist or does
// not read as the change found it, leaving the lines as they were: a change is never made on lines it
// was not made from.
void ApplyChange(Script& lines, const LineChange& change);

} // namespace framequill
