#pragma once

#include <string>
#include <utility>
#include <vector>

namespace framequill {

// How the timed lines look over the picture, in mpv's units of a picture 720 high: what mpv is told to
// draw them with, and what the program's own drawing of them over a kept picture reads, so that the two
// cannot differ whatever mpv's own defaults are (they were these in mpv 0.35, and changed later). A plain
// text style: white letters with a black border, no shadow, centred at the bottom.
struct SubtitleLook {
    std::string font = "sans-serif";
    double fontSize = 55;
    double border = 3;
    int marginX = 25;
    int marginY = 22;
    // 0xRRGGBBAA, AA the opacity.
    unsigned color = 0xffffffffu;
    unsigned borderColor = 0x000000ffu;
    // The shadow's colour, as mpv keeps it for a shadow the look does not draw.
    unsigned shadowColor = 0xf0f0f080u;
};

// The look the program draws the lines with.
const SubtitleLook& LinesLook();

// mpv's options that draw the lines with the look, as name and value.
std::vector<std::pair<std::string, std::string>> MpvOptionsFor(const SubtitleLook& look);

} // namespace framequill
