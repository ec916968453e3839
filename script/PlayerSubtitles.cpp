#include "PlayerSubtitles.h"

#include "IntegerConversion.h"
#include "TimingLine.h"

#include <algorithm>
#include <optional>

namespace framequill {
namespace {

std::optional<std::int32_t> PlayersFrameNumber(std::string_view text) {
    const bool hexadecimal =
        std::any_of(text.begin(), text.end(), [](char c) { return c == '$' || c == 'x' || c == 'X'; });
    return hexadecimal ? std::nullopt : TryStrToInt(text);
}

} // namespace

PlayersFrames FramesPlayersRead(std::string_view line) {
    const TimingLine timing = ParseTimingLine(std::string(line));
    return {PlayersFrameNumber(timing.Beginning), PlayersFrameNumber(timing.End)};
}

Script SubtitlesForPlayers(const Script& lines) {
    Script subtitles(3, FormatTimingLine({"0", "0", " "}));
    for (const std::string& line : lines) {
        const auto [start, end] = FramesPlayersRead(line);
        if (!start)
            continue;
        TimingLine timing = ParseTimingLine(line);
        timing.Beginning = std::to_string(*start);
        timing.End = end ? std::to_string(*end) : "";
        subtitles.push_back(FormatTimingLine(timing));
    }
    return subtitles;
}

} // namespace framequill
