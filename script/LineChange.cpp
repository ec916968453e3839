/*
 * Records, reverses and applies line changes. ChangeByCommand runs a marking command and compares
 * the selected line and the one after against a copy taken first. Reversed swaps each edit's
 * texts. ApplyChange checks every edit before writing any.
 */
#include "LineChange.h"

#include "Errors.h"

#include <algorithm>
#include <map>

namespace framequill {

LineChange LineChange::Reversed() const {
    // The selections swap as well, so undoing a change puts the selection back where it was before
    // the change.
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
    // Checked on what the earlier edits of the same change leave, then made all at once.
    std::map<std::size_t, const std::string*> after;
    for (const LineEdit& edit : change.edits) {
        if (edit.line >= lines.size())
            throw Error("The change names a line the script does not have");
        const auto made = after.find(edit.line);
        // A line edited earlier in this change is checked against that edit's after text, so
        // 3:"a"->"b" then 3:"b"->"c" passes.
        if ((made != after.end() ? *made->second : lines[edit.line]) != edit.before)
            throw Error("The change was made on a line that reads otherwise now");
        after[edit.line] = &edit.after;
    }
    // Nothing is written until every edit passed, so a throw leaves the lines untouched.
    for (const auto& [line, text] : after)
        lines[line] = *text;
}

} // namespace framequill
