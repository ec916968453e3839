#pragma once

#include "Script.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace framequill {

// A line's start and end as players read them: decimal numbers only ("$1F" and "0x1F" are no numbers to
// them), spaces before the number and a sign allowed, within 32 bits. Whatever shows the lines as
// players will (the preview, the exports, the sound strip, the line played by F5) reads them so.
//   "{ 12}{+30}a" -> 12, 30;   "{$1F}{40}a" -> none, 40;   "{7}{abc}a" -> 7, none;   "{}{}a" -> none, none
struct PlayersFrames {
    std::optional<std::int32_t> start;
    std::optional<std::int32_t> end;
};
PlayersFrames FramesPlayersRead(std::string_view line);

// Every line's frames as players read them, in the lines' order: read once when lines change, so that
// whatever shows them need not read them again.
using LinesFrames = std::vector<PlayersFrames>;
LinesFrames FramesOfLines(const Script& lines);

// The subtitle file that players read the script as, for showing the timed lines over the video: every
// line whose start is a decimal number, in script order, its numbers written plainly ("{ 12}{}a" becomes
// "{12}{}a"; an end that is not a number is left empty, which players read as "until the next line").
// Players take a file for frame-numbered subtitles only when its first three lines are timed, so three
// lines that never show ("{0}{0} ") come first: the timed lines show even while the script's first
// lines are untimed.
//   {}{}a, {5}{9}b, {x1}{}c, {7}{abc}d  ->  {0}{0} , {0}{0} , {0}{0} , {5}{9}b, {7}{}d
// From the lines' frames as read already (`frames`, one for each line), or as read here.
Script SubtitlesForPlayers(const Script& lines, const LinesFrames& frames);
Script SubtitlesForPlayers(const Script& lines);

} // namespace framequill
