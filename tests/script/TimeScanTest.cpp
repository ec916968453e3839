/*
 * Checks the three time scanners against a table of texts, each scanned from a given offset. A
 * scan gives either nothing or a time in milliseconds, together with the offsets where the time's
 * text begins and ends. Those offsets are positions in the whole text, not relative to the start
 * offset, so each row fixes both the value and the span a caller would replace.
 */
#include "script/TimeScan.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

namespace framequill {
namespace {

using Scan = std::function<std::optional<ScannedTime>(std::string_view, std::size_t)>;

// Each format's times as FFmpeg's readers scan them: whole numbers with scanf's "%d" in each part, the
// text a time takes from its first part's sign or digits to its last digit.
TEST(TimeScan, TimesAreScannedAsPlayersScanThem) {
    // Rows that expect no time give only three fields, so begin and end fall back to 0 and are
    // never compared. In the white-space row the scan starts at 3, on the space, and the time's
    // text begins at 4.
    const struct {
        const char* what;
        Scan scan;
        std::string_view text;
        std::size_t at;
        std::optional<std::int64_t> milliseconds;
        std::size_t begin = 0, end = 0;
    } cases[] = {
        {"SubRip", ScanSubRipTime, "00:00:01,500", 0, 1500, 0, 12},
        {"SubRip, a point for the comma", ScanSubRipTime, "00:00:01.500", 0, 1500, 0, 12},
        {"SubRip, two digits are milliseconds", ScanSubRipTime, "00:00:01,97", 0, 1097, 0, 11},
        {"SubRip, four digits too", ScanSubRipTime, "00:00:01,9999", 0, 10999, 0, 13},
        {"SubRip, minutes past 59", ScanSubRipTime, "00:61:00,000", 0, 3660000, 0, 12},
        {"SubRip, one digit of seconds", ScanSubRipTime, "00:00:0,000", 0, 0, 0, 11},
        {"SubRip, a minus sign on zero hours", ScanSubRipTime, "-00:00:06,843", 0, 6843, 0, 13},
        {"SubRip, after white space", ScanSubRipTime, "--> 00:00:02,000", 3, 2000, 4, 16},
        {"SubRip, a letter for a digit", ScanSubRipTime, "00:01:xx,500", 0, std::nullopt},
        {"SubRip, no milliseconds", ScanSubRipTime, "00:00:01", 0, std::nullopt},
        {"SubRip, a number past nine digits", ScanSubRipTime, "1234567890:00:00,000", 0, std::nullopt},
        {"WebVTT with hours", ScanWebVttTime, "01:00:00.250", 0, 3600250, 0, 12},
        {"WebVTT without hours", ScanWebVttTime, "01:02.5", 0, 62005, 0, 7},
        {"WebVTT, a comma is no point", ScanWebVttTime, "00:01,000", 0, std::nullopt},
        {"ASS, hundredths", ScanAssTime, "0:00:01.50", 0, 1500, 0, 10},
        {"ASS, one digit of hundredths", ScanAssTime, "0:00:01.5", 0, 1050, 0, 9},
        {"ASS, any character before the hundredths", ScanAssTime, "0:00:01;50", 0, 1500, 0, 10},
    };
    for (const auto& c : cases) {
        const auto time = c.scan(c.text, c.at);
        // ASSERT ends the whole test at the first row whose presence differs, so later rows stay
        // unchecked until that row passes.
        ASSERT_EQ(time.has_value(), c.milliseconds.has_value()) << c.what;
        if (!time)
            continue;
        // Parts are whole numbers, so "97" after the comma is 97 ms (1000 + 97 = 1097), and ASS's
        // lone "5" is five hundredths (1000 + 50 = 1050).
        EXPECT_EQ(time->milliseconds, *c.milliseconds) << c.what;
        EXPECT_EQ(time->begin, c.begin) << c.what;
        EXPECT_EQ(time->end, c.end) << c.what;
    }
}

} // namespace
} // namespace framequill
