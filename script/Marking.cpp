/*
 * Implements the marking commands and ChangeLineFrames on the timing-line parser. Each field write
 * goes through SetField, which parses the whole line, replaces one field with the frame's decimal
 * text and formats the line back. The commands change the script in place; ChangeLineFrames only
 * describes the change.
 */
#include "Marking.h"

#include "TimingLine.h"

#include <string>

namespace framequill {
namespace {

enum class Field { Beginning, End };

void SetField(std::string& line, Field field, std::int32_t frame) {
    TimingLine record = ParseTimingLine(line);
    (field == Field::Beginning ? record.Beginning : record.End) = std::to_string(frame);
    line = FormatTimingLine(record);
}

// Rejects a selection past the last line as well as no selection, so the commands never index out
// of range.
bool IsValid(const Script& lines, Selection selected) {
    return selected && *selected < lines.size();
}

} // namespace

LineChange ChangeLineFrames(const Script& lines, std::size_t line, std::optional<std::int32_t> start,
                            std::optional<std::int32_t> end) {
    LineChange change{{}, line, line};
    if (line >= lines.size())
        return change;
    // Works on a copy, so the script itself is left as it is and only the returned change carries
    // the new text.
    std::string after = lines[line];
    if (start)
        SetField(after, Field::Beginning, *start);
    if (end)
        SetField(after, Field::End, *end);
    // The edit is kept only when the formatted text differs from the line, so `{12}{20}a` given
    // start 12 yields an empty change.
    if (after != lines[line])
        change.edits.push_back({line, lines[line], after});
    return change;
}

Selection MarkBeginning(Script& lines, Selection selected, std::int32_t frame) {
    if (!IsValid(lines, selected))
        return std::nullopt;
    SetField(lines[*selected], Field::Beginning, frame);
    return selected;
}

Selection MarkEnd(Script& lines, Selection selected, std::int32_t frame) {
    if (!IsValid(lines, selected))
        return std::nullopt;
    SetField(lines[*selected], Field::End, frame);
    // On the last line the selection stays put rather than moving past the end.
    return *selected + 1 < lines.size() ? *selected + 1 : *selected;
}

Selection MarkNext(Script& lines, Selection selected, std::int32_t frame) {
    if (!IsValid(lines, selected))
        return std::nullopt;
    SetField(lines[*selected], Field::End, frame);
    // On the last line only the end is set and the selection stays, so MarkNext then acts as
    // MarkEnd.
    if (*selected + 1 >= lines.size())
        return selected;
    SetField(lines[*selected + 1], Field::Beginning, frame);
    return *selected + 1;
}

} // namespace framequill
