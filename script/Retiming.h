#pragma once

#include "LineChange.h"
#include "Script.h"
#include "TimingChecks.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace framequill {

// Commands that re-time many lines at once, each one change (one step to undo). A line's start and end
// are its frames as players read them; a field players cannot read is left as it is.

// Where a frame moves to.
using FrameMove = std::function<std::int32_t(std::int32_t frame)>;

// Every start and end of the lines [first, end) moved as `move` says; the selection stays.
LineChange MoveFrames(const Script& lines, std::size_t first, std::size_t end, const FrameMove& move,
                      Selection selected);

// Where a frame is shifted to; none when the shift would take it before the video's first picture.
using FrameShift = std::function<std::optional<std::int32_t>(std::int32_t frame)>;

// The lines [first, end) shifted as `shift` says, start and end alike. A line whose start would leave the
// video before its first picture starts on that picture's frame, `firstFrame`, and keeps its length in
// frames (an end alone that would leave goes there too): nothing piles up there unseen. leftTheStart
// counts those lines.
//   shift -100, first frame 0: {30}{60}a -> {0}{30}a, and one line left the start.
struct ShiftedLines {
    LineChange change;
    std::size_t leftTheStart = 0;
};
ShiftedLines ShiftFrames(const Script& lines, std::size_t first, std::size_t end, const FrameShift& shift,
                         std::int32_t firstFrame, Selection selected);

// The time of the picture a frame shows, and the frame of the first picture shown at or after a time.
using SecondsOfFrame = std::function<double(std::int32_t frame)>;
using FrameAtSeconds = std::function<std::int32_t(double seconds)>;

// Two lines whose starts were stamped anew since the lines were read (`read`) give a straight line from
// the old times to the new (another cut or another rate): every other start and end, and those two
// lines' ends, move along it in time onto the pictures. Throws Error with what is missing when not
// exactly two lines' starts changed, or when they started at the same time.
//   25 fps, read {100}{150}a {1000}{1100}b {2000}{2050}c, now {110}{150}a {1000}{1100}b {2010}{2050}c:
//   {110}{160}a {1010}{1110}b {2010}{2060}c.
LineChange SyncFromTwoLines(const Script& read, const Script& lines, const SecondsOfFrame& secondsOf,
                            const FrameAtSeconds& frameAt, Selection selected);

// The frame of a picture, by its place among the pictures.
using FrameOfPicture = std::function<std::int32_t(std::size_t picture)>;

// Every line whose gap to the next line to start is under the rules' minimum ends that many pictures
// before the next line's start, when it then still ends after its own start.
LineChange CloseShortGaps(const Script& lines, const TimingRules& rules, const PictureAtFrame& at,
                          const FrameOfPicture& frameOf, Selection selected);

} // namespace framequill
