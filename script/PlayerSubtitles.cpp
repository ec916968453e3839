#include "PlayerSubtitles.h"

#include "IntegerConversion.h"
#include "TimingLine.h"

#include <algorithm>
#include <optional>

namespace framequill {
namespace {

// Players read frame numbers in decimal only.
std::optional<std::int32_t> DecimalNumber(std::string_view text) {
    const bool hexadecimal =
        std::any_of(text.begin(), text.end(), [](char c) { return c == '$' || c == 'x' || c == 'X'; });
    return hexadecimal ? std::nullopt : TryStrToInt(text);
}

} // namespace

Script SubtitlesForPlayers(const Script& lines) {
    Script subtitles(3, FormatTimingLine({"0", "0", " "}));
    for (const std::string& line : lines) {
        TimingLine timing = ParseTimingLine(line);
        const auto start = DecimalNumber(timing.Beginning);
        if (!start)
            continue;
        const auto end = DecimalNumber(timing.End);
        timing.Beginning = std::to_string(*start);
        timing.End = end ? std::to_string(*end) : "";
        subtitles.push_back(FormatTimingLine(timing));
    }
    return subtitles;
}

} // namespace framequill
