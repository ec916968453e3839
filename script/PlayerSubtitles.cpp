#include "PlayerSubtitles.h"

#include "IntegerConversion.h"
#include "TimingLine.h"

#include <algorithm>
#include <optional>

namespace framequill {
std::optional<std::int32_t> PlayersFrameNumber(std::string_view text) {
    const bool hexadecimal =
        std::any_of(text.begin(), text.end(), [](char c) { return c == '$' || c == 'x' || c == 'X'; });
    return hexadecimal ? std::nullopt : TryStrToInt(text);
}

Script SubtitlesForPlayers(const Script& lines) {
    Script subtitles(3, FormatTimingLine({"0", "0", " "}));
    for (const std::string& line : lines) {
        TimingLine timing = ParseTimingLine(line);
        const auto start = PlayersFrameNumber(timing.Beginning);
        if (!start)
            continue;
        const auto end = PlayersFrameNumber(timing.End);
        timing.Beginning = std::to_string(*start);
        timing.End = end ? std::to_string(*end) : "";
        subtitles.push_back(FormatTimingLine(timing));
    }
    return subtitles;
}

} // namespace framequill
