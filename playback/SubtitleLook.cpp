/*
 * Holds the one shared subtitle look and turns it into mpv option strings, so that mpv draws
 * subtitles with this look and not with its own defaults.
 */
#include "playback/SubtitleLook.h"

#include <cstdio>

namespace framequill {
namespace {

// mpv writes a colour "#AARRGGBB".
std::string MpvColor(unsigned rgba) {
    char text[10];
    // Moves the alpha byte to the front: 0x000000ffu becomes "#FF000000", an opaque black.
    std::snprintf(text, sizeof text, "#%02X%06X", rgba & 0xffu, rgba >> 8);
    return text;
}

std::string Number(double value) {
    char text[32];
    // %g drops trailing zeros, so 55 is written as "55".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

const SubtitleLook& LinesLook() {
    // Built once, on the first call, from the struct's default values.
    static const SubtitleLook look;
    return look;
}

std::vector<std::pair<std::string, std::string>> MpvOptionsFor(const SubtitleLook& look) {
    return {
        {"sub-font", look.font},
        {"sub-font-size", Number(look.fontSize)},
        {"sub-border-size", Number(look.border)},
        {"sub-margin-x", std::to_string(look.marginX)},
        {"sub-margin-y", std::to_string(look.marginY)},
        {"sub-color", MpvColor(look.color)},
        {"sub-border-color", MpvColor(look.borderColor)},
        {"sub-shadow-color", MpvColor(look.shadowColor)},
        {"sub-shadow-offset", "0"},
        {"sub-spacing", "0"},
        {"sub-blur", "0"},
        {"sub-bold", "no"},
        {"sub-italic", "no"},
        {"sub-align-x", "center"},
        {"sub-align-y", "bottom"},
    };
}

} // namespace framequill
