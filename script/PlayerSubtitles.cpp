/*
 * Turns script lines into what players show. FramesPlayersRead parses a line's two fields and
 * reads each as a decimal integer. FramesOfLines does this once for every line.
 * SubtitlesForPlayers writes the player file from those frames, copying lines that already read
 * plainly without parsing them again.
 */
#include "PlayerSubtitles.h"

#include "IntegerConversion.h"
#include "TimingLine.h"

#include <algorithm>
#include <optional>

namespace framequill {
namespace {

std::optional<std::int32_t> PlayersFrameNumber(std::string_view text) {
    // A field holding '$', 'x' or 'X' anywhere gives none whatever TryStrToInt would make of it,
    // so "0x1F" and "$1F" never count as frames.
    const bool hexadecimal =
        std::any_of(text.begin(), text.end(), [](char c) { return c == '$' || c == 'x' || c == 'X'; });
    return hexadecimal ? std::nullopt : TryStrToInt(text);
}

} // namespace

PlayersFrames FramesPlayersRead(std::string_view line) {
    const TimingLine timing = ParseTimingLine(std::string(line));
    return {PlayersFrameNumber(timing.Beginning), PlayersFrameNumber(timing.End)};
}

LinesFrames FramesOfLines(const Script& lines) {
    LinesFrames frames;
    frames.reserve(lines.size());
    for (const std::string& line : lines)
        frames.push_back(FramesPlayersRead(line));
    return frames;
}

Script SubtitlesForPlayers(const Script& lines, const LinesFrames& frames) {
    Script subtitles(3, FormatTimingLine({"0", "0", " "}));
    subtitles.reserve(lines.size() + 3);
    // Stops at the shorter of the lines and the frames, so frames read before lines were added
    // leave the newer lines out.
    for (std::size_t i = 0; i < lines.size() && i < frames.size(); ++i) {
        const auto [start, end] = frames[i];
        if (!start)
            continue;
        const std::string& line = lines[i];
        // A line written with its frames as players read them goes as it is, unread again: nearly every
        // line of a long script.
        std::string fields = "{";
        fields.append(std::to_string(*start))
            .append("}{")
            .append(end ? std::to_string(*end) : "")
            .append("}");
        // E.g. start 5 and no end build "{5}{}", which "{5}{}b" starts with, so it is copied; "{
        // 5}{}b" is not and is rewritten.
        if (line.starts_with(fields)) {
            subtitles.push_back(line);
            continue;
        }
        // Both fields are replaced by plain numbers, and an end that did not read as a number is
        // written empty.
        TimingLine timing = ParseTimingLine(line);
        timing.Beginning = std::to_string(*start);
        timing.End = end ? std::to_string(*end) : "";
        subtitles.push_back(FormatTimingLine(timing));
    }
    return subtitles;
}

Script SubtitlesForPlayers(const Script& lines) {
    return SubtitlesForPlayers(lines, FramesOfLines(lines));
}

} // namespace framequill
