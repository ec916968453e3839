#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace framequill {

// The times of subtitle files as FFmpeg's readers (and so the players) scan them: each part a number as
// C's scanf reads "%d" (white space, a sign, digits), so that "-00" is 0, "5" after the seconds' comma is
// 5 ms and "61" minutes are as many. Each scans from `at` in a line's text; none where the text there is
// no such time.

// A number as "%d" reads it, and where its text begins (after the white space) and ends; none past nine
// digits, which no time has.
struct ScannedNumber {
    std::int64_t value = 0;
    std::size_t begin = 0, end = 0;
};
std::optional<ScannedNumber> ScanNumber(std::string_view text, std::size_t at);

// A time in milliseconds and where its text lies (from the first part's digits or sign).
struct ScannedTime {
    std::int64_t milliseconds = 0;
    std::size_t begin = 0, end = 0;
};

// SubRip's "h:m:s,ms" (or "." for ",").   "00:00:01,97" -> 1097 ms.
std::optional<ScannedTime> ScanSubRipTime(std::string_view text, std::size_t at);
// WebVTT's "h:m:s.ms" or "m:s.ms".   "01:02.5" -> 62005 ms.
std::optional<ScannedTime> ScanWebVttTime(std::string_view text, std::size_t at);
// ASS's "h:m:s.cs": hundredths after any one character.   "0:00:01.5" -> 1050 ms.
std::optional<ScannedTime> ScanAssTime(std::string_view text, std::size_t at);

} // namespace framequill
