#pragma once

#include "Script.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framequill {

enum class TimedFormat { SubRip, WebVtt, Ass };

// Where the picture a frame number shows lies on the time line players use for a subtitle file beside
// the video (seconds from the file's start): its own time and the time of the picture before it, none
// for the first picture. A number past the last picture has the last picture as `previous` and a time
// after it as `own`.
struct PictureSpan {
    std::optional<double> previous;
    double own = 0;
};
using PictureSpanOf = std::function<PictureSpan(std::int32_t frame)>;

struct TimedText {
    std::string bytes;    // the file, in the lines' own bytes
    std::size_t cues = 0; // lines written
    std::size_t leftOut = 0;
    // Cues whose start or end no value of the format's unit puts on its picture in every player.
    std::size_t unreachable = 0;
};

// Writes the lines whose start and end are frame numbers as players read them (decimal), in script order,
// as cues of a time-based format.
// Each start and end is the picture's boundary: the unit value (milliseconds; ASS: centiseconds) nearest
// to the midpoint between the previous picture's time and the picture's own, which players that round
// the time on screen to the nearest unit and players that truncate it both place on that picture
// (libass shows a cue while start <= now < end). The first picture's boundary is its own time, rounded
// down. Text as players show the frame-numbered line: "|" breaks the line, the style codes become the
// format's tags (see ConvertText); text is written as its bytes, so that 8-bit text of any code page
// leaves as it came.
TimedText ExportTimed(const Script& lines, TimedFormat format, const PictureSpanOf& spanOf);

// The format's unit of time in seconds: a millisecond; ASS: a centisecond.
double UnitSeconds(TimedFormat format);
// A time in the format's units as the format writes it: "01:02:03,456", "01:02:03.456", "1:02:03.45".
std::string TimeText(TimedFormat format, std::int64_t units);

// The unit value for a picture's boundary, and whether both roundings of the time on screen put it there.
struct Boundary {
    std::int64_t units = 0;
    bool reachable = true;
};
Boundary PictureBoundary(const PictureSpan& span, double unitSeconds);

// The rows players show of a line's text: split at "|", the style codes at a row's start taken off, as
// UTF-8.   "{y:i}Hello|{c:$0000FF}there" -> "Hello", "there"
std::vector<std::string> VisibleRows(std::string_view text);

} // namespace framequill
