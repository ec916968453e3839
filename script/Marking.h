#pragma once

#include "LineChange.h"
#include "Script.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace framequill {

// The three marking commands. Each parses the selected line, writes the frame as plain decimal text into
// one field, formats the line back in place and returns the new selection. With no selection they change
// nothing and return none. No line is ever inserted, removed or moved.

// Sets the start frame; the selection stays.
Selection MarkBeginning(Script& lines, Selection selected, std::int32_t frame);

// Sets the end frame; the selection moves to the following line when there is one.
Selection MarkEnd(Script& lines, Selection selected, std::int32_t frame);

// Sets the end frame and, when there is a following line, moves there and sets its start to the same
// frame, so that one subtitle ends on the frame where the next begins.
Selection MarkNext(Script& lines, Selection selected, std::int32_t frame);

// The change that writes a line's start and end as Begin and End write them; a frame not given leaves its
// field as it is, and the selection stays on the line. Nothing changes for a line the script does not
// have, or one that already has those frames.
//   {10}{20}a, start 12 -> {12}{20}a;   {}{}a, start 5, end 9 -> {5}{9}a
LineChange ChangeLineFrames(const Script& lines, std::size_t line, std::optional<std::int32_t> start,
                            std::optional<std::int32_t> end);

} // namespace framequill
