/*
 * Turns frame-numbered script lines into SubRip, WebVTT or ASS text. ExportTimed takes each line's
 * frames as FramesPlayersRead gives them, maps each frame's PictureSpan to a Boundary through
 * PictureBoundary, and formats it with TimeText in the unit UnitSeconds chooses. Cue text goes
 * through CueText: StyledRows splits it at "|" and TakeCode strips leading codes into a Style,
 * then Escaped and Styled give each row the format's escapes and tags. The counts of written,
 * left-out and unreachable cues come back with the bytes in TimedText.
 */
#include "TimedExport.h"

#include "PlayerSubtitles.h"
#include "TextEncoding.h"
#include "TimingLine.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace framequill {
namespace {

// The styles of one line of a subtitle, from its codes.
struct Style {
    bool italic = false, bold = false, underline = false, strikeout = false;
    std::string colour; // "RRGGBB"
};

// A code "{X:value}" at the start of a line: y/Y styles (i, b, u, s), c/C colour ($BBGGRR); f/F font,
// s/S size, o/O position, P and H are understood by players but have no counterpart here and are dropped.
// Lowercase codes hold for their line, uppercase ones for the rest of the subtitle.
bool TakeCode(std::string_view& line, Style& lineStyle, Style& subtitleStyle) {
    // The shortest code is four characters, such as "{y:}". Returning false leaves the line
    // untouched, which ends the code loop in StyledRows.
    if (line.size() < 4 || line[0] != '{' || line[2] != ':')
        return false;
    const auto close = line.find('}');
    if (close == std::string_view::npos)
        return false;
    const char code = line[1];
    const std::string_view value = line.substr(3, close - 3);
    // Codes outside this list stay in the row as text. Listed codes other than y/Y and c/C are
    // taken off but change no style, so they vanish.
    if (std::string_view("yYcCfFsSoOPH").find(code) == std::string_view::npos)
        return false;
    // A lowercase code (code >= 'a') changes only the row's style. An uppercase one also changes
    // subtitleStyle, which later rows start from.
    for (Style* style : {&lineStyle, &subtitleStyle}) {
        if (style == &subtitleStyle && code >= 'a')
            continue;
        if (code == 'y' || code == 'Y')
            for (const char flag : value) {
                style->italic |= flag == 'i' || flag == 'I';
                style->bold |= flag == 'b' || flag == 'B';
                style->underline |= flag == 'u' || flag == 'U';
                style->strikeout |= flag == 's' || flag == 'S';
            }
        // The value is reversed from $BBGGRR to RRGGBB: "$0000FF" becomes "FF0000". A colour value
        // of any other length is ignored.
        if ((code == 'c' || code == 'C') && value.size() == 7 && value[0] == '$')
            style->colour = std::string(value.substr(5, 2)) + std::string(value.substr(3, 2)) +
                            std::string(value.substr(1, 2));
    }
    line.remove_prefix(close + 1);
    return true;
}

std::string Styled(TimedFormat format, const Style& style, const std::string& text) {
    std::string open, close;
    // ASS override tags need no closing tag. HTML-like tags prepend their closing tag, so closes
    // nest in reverse: italic and bold give "<i><b>text</b></i>".
    const auto tag = [&](bool on, const char* name) {
        if (!on)
            return;
        if (format == TimedFormat::Ass) {
            open += std::string("{\\") + name + "1}";
        } else {
            open += std::string("<") + name + ">";
            close = std::string("</") + name + ">" + close;
        }
    };
    tag(style.italic, "i");
    tag(style.bold, "b");
    tag(style.underline, "u");
    // WebVTT gets no <s> tag.
    if (format != TimedFormat::WebVtt)
        tag(style.strikeout, "s");
    // ASS writes the colour back as &HBBGGRR. SubRip's font tag wraps all other tags. WebVTT drops
    // the colour.
    if (!style.colour.empty()) {
        if (format == TimedFormat::Ass) {
            open += "{\\c&H" + style.colour.substr(4, 2) + style.colour.substr(2, 2) +
                    style.colour.substr(0, 2) + "&}";
        } else if (format == TimedFormat::SubRip) {
            open = "<font color=\"#" + style.colour + "\">" + open;
            close += "</font>";
        }
    }
    return open + text + close;
}

// Rows are escaped before Styled adds tags, so the added tags stay markup. ASS braces are
// backslash-escaped so the text is not read as an override block.
std::string Escaped(TimedFormat format, std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (format == TimedFormat::WebVtt && (c == '<' || c == '>' || c == '&'))
            out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&amp;";
        else if (format == TimedFormat::Ass && (c == '{' || c == '}'))
            out += c == '{' ? "\\{" : "\\}";
        else
            out += c;
    }
    return out;
}

// A line's rows as players show them, each with the style its codes give it.
std::vector<std::pair<std::string, Style>> StyledRows(std::string_view text) {
    std::vector<std::pair<std::string, Style>> rows;
    Style subtitleStyle;
    std::string_view rest = text;
    for (;;) {
        const auto bar = rest.find('|');
        std::string_view row = rest.substr(0, bar);
        // Each row starts from subtitleStyle as it stands, so uppercase codes from earlier rows
        // carry forward. The loop below takes any number of leading codes.
        Style rowStyle = subtitleStyle;
        while (TakeCode(row, rowStyle, subtitleStyle)) {
        }
        rows.emplace_back(std::string(row), rowStyle);
        // Text with no "|" gives exactly one row; empty text gives one empty row.
        if (bar == std::string_view::npos)
            return rows;
        rest.remove_prefix(bar + 1);
    }
}

std::string CueText(TimedFormat format, std::string_view text) {
    const auto rows = StyledRows(text);
    std::string joined;
    for (std::size_t i = 0; i < rows.size(); ++i)
        joined += (i ? (format == TimedFormat::Ass ? "\\N" : "\n") : "") +
                  Styled(format, rows[i].second, Escaped(format, rows[i].first));
    return joined;
}

const char* const kAssHeader =
    "[Script Info]\n"
    "ScriptType: v4.00+\n"
    "WrapStyle: 0\n"
    "ScaledBorderAndShadow: yes\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,sans-serif,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,"
    "100,100,0,0,1,1,0,2,10,10,10,1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

} // namespace

double UnitSeconds(TimedFormat format) {
    return format == TimedFormat::Ass ? 0.01 : 0.001;
}

std::string TimeText(TimedFormat format, std::int64_t units) {
    char text[32];
    if (format == TimedFormat::Ass) {
        // ASS hours are unpadded and the last part is centiseconds: 372345 gives "1:02:03.45".
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", static_cast<long long>(units / 360000),
                      static_cast<long long>(units / 6000 % 60), static_cast<long long>(units / 100 % 60),
                      static_cast<long long>(units % 100));
    } else {
        // Millisecond formats: 3723456 gives "01:02:03,456". Hours above 99 widen the field.
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%03lld",
                      static_cast<long long>(units / 3600000), static_cast<long long>(units / 60000 % 60),
                      static_cast<long long>(units / 1000 % 60), format == TimedFormat::SubRip ? ',' : '.',
                      static_cast<long long>(units % 1000));
    }
    return text;
}

std::vector<std::string> VisibleRows(std::string_view text) {
    std::vector<std::string> rows;
    for (auto& [row, style] : StyledRows(text))
        rows.push_back(AsUtf8(row));
    return rows;
}

Boundary PictureBoundary(const PictureSpan& span, double unitSeconds) {
    if (!span.previous)
        return {static_cast<std::int64_t>(std::floor(span.own / unitSeconds + 1e-9)), true};
    // The boundary is the midpoint of the two pictures' times, rounded to the nearest unit:
    // previous 1.0 s and own 1.04 s give 1020 ms.
    const auto units = static_cast<std::int64_t>(std::llround((*span.previous + span.own) / 2 / unitSeconds));
    // Players compare whole milliseconds: mpv rounds the time on screen to the nearest, FFmpeg truncates.
    const double at = static_cast<double>(units) * unitSeconds * 1000;
    bool reachable = true;
    // The boundary is reachable only if, under both rounding and truncation to whole milliseconds,
    // the previous picture falls before it and the picture itself falls at or after it. Example:
    // 1000 < 1020 <= 1040 holds for both, so it is reachable.
    for (const auto whole :
         {static_cast<double (*)(double)>(std::round), static_cast<double (*)(double)>(std::floor)})
        reachable &=
            whole(*span.previous * 1000 + 1e-6) < at - 1e-6 && at <= whole(span.own * 1000 + 1e-6) + 1e-6;
    return {units, reachable};
}

TimedText ExportTimed(const Script& lines, TimedFormat format, const PictureSpanOf& spanOf) {
    TimedText out;
    // SubRip gets no header.
    if (format == TimedFormat::WebVtt)
        out.bytes = "WEBVTT\n\n";
    if (format == TimedFormat::Ass)
        out.bytes = kAssHeader;
    const double unit = UnitSeconds(format);
    for (const std::string& line : lines) {
        const auto [start, end] = FramesPlayersRead(line);
        // A line without both a start and an end frame is counted in leftOut and not written.
        if (!start || !end) {
            ++out.leftOut;
            continue;
        }
        const Boundary from = PictureBoundary(spanOf(*start), unit);
        const Boundary to = PictureBoundary(spanOf(*end), unit);
        // A cue counts once as unreachable when either its start or its end boundary is
        // unreachable.
        out.unreachable += from.reachable && to.reachable ? 0 : 1;
        // cues is raised before writing, so SubRip cue numbers start at 1.
        ++out.cues;
        const std::string text = CueText(format, ParseTimingLine(line).Text);
        switch (format) {
        case TimedFormat::SubRip:
            out.bytes += std::to_string(out.cues) + "\n" + TimeText(format, from.units) + " --> " +
                         TimeText(format, to.units) + "\n" + text + "\n\n";
            break;
        case TimedFormat::WebVtt:
            out.bytes +=
                TimeText(format, from.units) + " --> " + TimeText(format, to.units) + "\n" + text + "\n\n";
            break;
        case TimedFormat::Ass:
            // Every ASS cue uses layer 0, the Default style from kAssHeader, no name, zero margins
            // and no effect.
            out.bytes += "Dialogue: 0," + TimeText(format, from.units) + "," + TimeText(format, to.units) +
                         ",Default,,0,0,0,," + text + "\n";
            break;
        }
    }
    return out;
}

} // namespace framequill
