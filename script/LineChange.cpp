#include "LineChange.h"

#include "Errors.h"

#include <algorithm>

namespace framequill {

LineChange LineChange::Reversed() const {
    LineChange reversed{{}, selectedAfter, selectedBefore};
    // Backwards, so that a line edited twice comes back to its first text.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        reversed.edits.push_back({edit->line, edit->after, edit->before});
    return reversed;
}

LineChange ChangeByCommand(Script& lines, Selection selected, std::int32_t frame, LineCommand command) {
    LineChange change{{}, selected, selected};
    if (!selected || *selected >= lines.size())
        return change;
    const std::size_t first = *selected, end = std::min(first + 2, lines.size());
    const Script before(lines.begin() + static_cast<std::ptrdiff_t>(first),
                        lines.begin() + static_cast<std::ptrdiff_t>(end));
    change.selectedAfter = command(lines, selected, frame);
    for (std::size_t line = first; line < end; ++line)
        if (lines[line] != before[line - first])
            change.edits.push_back({line, before[line - first], lines[line]});
    return change;
}

void ApplyChange(Script& lines, const LineChange& change) {
    if (std::any_of(change.edits.begin(), change.edits.end(),
                    [&](const LineEdit& edit) { return edit.line >= lines.size(); }))
        throw Error("The change names a line the script does not have");
    for (const LineEdit& edit : change.edits)
        lines[edit.line] = edit.after;
}

} // namespace framequill
