#include "TimedFile.h"

#include "Errors.h"
#include "PlayerSubtitles.h"
#include "TextEncoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>

namespace framequill {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kArrow = "-->";

// One line of the file's text: where it starts, and its content without the line's end.
struct TextLine {
    std::size_t at = 0;
    std::string_view content;
    std::size_t number = 0;
};

// LF ends a line, and a CR before it belongs to the end, so that CR LF files keep their ends.
std::vector<TextLine> LinesOf(std::string_view text) {
    std::vector<TextLine> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view content = text.substr(at, end - at);
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        lines.push_back({at, content, lines.size() + 1});
        at = newline == std::string_view::npos ? text.size() : newline + 1;
    }
    return lines;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool Blank(const TextLine& line) {
    return Trimmed(line.content).empty();
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

Error LineError(std::size_t number, const std::string& what) {
    return Error("Line " + std::to_string(number) + ": " + what);
}

// A clock time: hours (when the format has them or they are given), minutes and seconds of two digits
// each after the first field, and a fraction of a second. Milliseconds; none for anything else.
std::optional<std::int64_t> ParseClock(std::string_view text, bool hoursRequired) {
    std::array<std::string_view, 3> fields;
    std::size_t count = 0;
    for (;;) {
        const auto colon = text.find(':');
        if (count == fields.size())
            return std::nullopt;
        fields[count++] = text.substr(0, colon);
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    if (count < 2 || (hoursRequired && count < 3))
        return std::nullopt;
    std::string_view seconds = fields[count - 1];
    std::string_view fraction;
    if (const auto mark = seconds.find_first_of(",."); mark != std::string_view::npos) {
        fraction = seconds.substr(mark + 1);
        seconds = seconds.substr(0, mark);
        if (!AllDigits(fraction))
            return std::nullopt;
    }
    std::int64_t whole = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view field = i + 1 == count ? seconds : fields[i];
        if (!AllDigits(field) || field.size() > 9 || (i > 0 && field.size() != 2))
            return std::nullopt;
        std::int64_t value = 0;
        for (const char digit : field)
            value = value * 10 + (digit - '0');
        if (i > 0 && value >= 60)
            return std::nullopt;
        whole = whole * 60 + value;
    }
    std::int64_t milliseconds = 0;
    for (std::size_t i = 0; i < 3; ++i)
        milliseconds = milliseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    return whole * 1000 + milliseconds;
}

std::int64_t ClockOrError(std::string_view time, bool hoursRequired, std::size_t lineNumber) {
    if (const auto milliseconds = ParseClock(time, hoursRequired))
        return *milliseconds;
    throw LineError(lineNumber, "the time " + std::string(time.empty() ? "(none)" : time) + " is not a time");
}

// A cue whose start and end are the given texts, parts of a line of the file.
TimedCue CueAt(const TextLine& line, std::string_view start, std::string_view end, bool hoursRequired) {
    TimedCue cue;
    cue.lineNumber = line.number;
    cue.start = ClockOrError(start, hoursRequired, line.number);
    cue.end = ClockOrError(end, hoursRequired, line.number);
    cue.startAt = line.at + static_cast<std::size_t>(start.data() - line.content.data());
    cue.startLength = start.size();
    cue.endAt = line.at + static_cast<std::size_t>(end.data() - line.content.data());
    cue.endLength = end.size();
    return cue;
}

// A line "start --> end[ settings]" of SubRip or WebVTT made the times of a cue.
TimedCue ReadTimes(const TextLine& line, bool hoursRequired) {
    const std::string_view content = line.content;
    const auto arrow = content.find(kArrow);
    if (arrow == std::string_view::npos)
        throw LineError(line.number, "no \"-->\" between the start and the end");
    const std::string_view before = content.substr(0, arrow);
    const std::string_view start = Trimmed(before);
    std::string_view after = content.substr(arrow + kArrow.size());
    const std::size_t endFrom = after.find_first_not_of(" \t");
    after = endFrom == std::string_view::npos ? std::string_view() : after.substr(endFrom);
    return CueAt(line, start, after.substr(0, after.find_first_of(" \t")), hoursRequired);
}

void RequireOrder(const TimedCue& cue, std::string_view text) {
    if (cue.end < cue.start)
        throw LineError(cue.lineNumber, "the end " + std::string(text.substr(cue.endAt, cue.endLength)) +
                                            " is before the start " +
                                            std::string(text.substr(cue.startAt, cue.startLength)));
}

// SubRip and WebVTT: blocks between blank lines, each an optional identifier, the times and the rows of
// text. WebVTT's header and its NOTE, STYLE and REGION blocks are no cues.
std::vector<TimedCue> ReadBlocks(std::string_view text, TimedFormat format) {
    const bool vtt = format == TimedFormat::WebVtt;
    const std::vector<TextLine> lines = LinesOf(text);
    std::vector<TimedCue> cues;
    std::size_t i = 0;
    if (vtt) {
        if (lines.empty() || !lines[0].content.starts_with("WEBVTT"))
            throw LineError(1, "a WebVTT file starts with \"WEBVTT\"");
        while (i < lines.size() && !Blank(lines[i]))
            ++i;
    }
    while (i < lines.size()) {
        if (Blank(lines[i])) {
            ++i;
            continue;
        }
        const std::string_view first = Trimmed(lines[i].content);
        if (vtt && (first.starts_with("NOTE") || first.starts_with("STYLE") || first.starts_with("REGION")) &&
            first.find(kArrow) == std::string_view::npos) {
            while (i < lines.size() && !Blank(lines[i]))
                ++i;
            continue;
        }
        std::size_t timing = i;
        if (first.find(kArrow) == std::string_view::npos) {
            // An identifier: in SubRip the cue's number.
            if (!vtt && !AllDigits(first))
                throw LineError(lines[i].number, "\"" + std::string(first.substr(0, 40)) +
                                                     "\" is neither a cue's number nor its times");
            if (i + 1 >= lines.size() || Blank(lines[i + 1]))
                throw LineError(lines[i].number,
                                "the cue " + std::string(first.substr(0, 40)) + " has no times");
            timing = i + 1;
        }
        TimedCue cue = ReadTimes(lines[timing], !vtt);
        RequireOrder(cue, text);
        std::size_t row = timing + 1;
        for (; row < lines.size() && !Blank(lines[row]); ++row) {
            if (row > timing + 1)
                cue.text += '|';
            cue.text += lines[row].content;
        }
        cues.push_back(std::move(cue));
        i = row;
    }
    return cues;
}

// ASS and SSA: the Dialogue lines of [Events], their fields named by its Format line; the Text field is
// the last and takes the rest of the line, commas and all.
std::vector<TimedCue> ReadEvents(std::string_view text) {
    const std::vector<TextLine> lines = LinesOf(text);
    std::vector<TimedCue> cues;
    bool inEvents = false, sawEvents = false;
    // Where the Format line puts the times, and how many fields a Dialogue line has.
    struct Fields {
        std::size_t start, end, count;
    };
    std::optional<Fields> fields;
    for (const TextLine& line : lines) {
        const std::string_view content = Trimmed(line.content);
        if (content.starts_with('[')) {
            inEvents = StartsWithNoCase(content, "[Events]");
            sawEvents |= inEvents;
            continue;
        }
        if (!inEvents)
            continue;
        if (StartsWithNoCase(content, "Format:")) {
            std::string_view names = content.substr(7);
            std::optional<std::size_t> start, end;
            std::size_t index = 0;
            for (;; ++index) {
                const auto comma = names.find(',');
                const std::string_view name = Trimmed(names.substr(0, comma));
                if (StartsWithNoCase(name, "Start") && name.size() == 5)
                    start = index;
                if (StartsWithNoCase(name, "End") && name.size() == 3)
                    end = index;
                if (comma == std::string_view::npos)
                    break;
                names.remove_prefix(comma + 1);
            }
            if (!start || !end)
                throw LineError(line.number, "the Format line names no Start or no End field");
            fields = Fields{*start, *end, index + 1};
            continue;
        }
        if (!StartsWithNoCase(content, "Dialogue:"))
            continue;
        if (!fields)
            throw LineError(line.number, "a Dialogue line comes before the Format line of [Events]");
        std::string_view rest = content.substr(9);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        std::vector<std::string_view> values;
        for (std::size_t field = 0; field + 1 < fields->count; ++field) {
            const auto comma = rest.find(',');
            if (comma == std::string_view::npos)
                throw LineError(line.number, "the Dialogue line has fewer fields than the Format line names");
            values.push_back(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
        values.push_back(rest);
        TimedCue cue = CueAt(line, Trimmed(values[fields->start]), Trimmed(values[fields->end]), true);
        cue.text = values.back();
        RequireOrder(cue, text);
        cues.push_back(std::move(cue));
    }
    if (!sawEvents)
        throw LineError(lines.size(), "the file ends without an [Events] section");
    if (!fields)
        throw LineError(lines.size(), "the [Events] section has no Format line");
    return cues;
}

void AppendUtf16(std::string& out, char32_t c, bool bigEndian) {
    const auto unit = [&](char16_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    if (c >= 0x10000) {
        c -= 0x10000;
        unit(static_cast<char16_t>(0xD800 + (c >> 10)));
        unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        unit(static_cast<char16_t>(c));
    }
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0)
        throw Error("The file starts as UTF-16 text but ends in half a character");
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto byte = [&](std::size_t at) {
            return static_cast<unsigned char>(bytes[at]);
        };
        const auto unitAt = [&](std::size_t at) {
            return static_cast<char32_t>(bigEndian ? byte(at) << 8 | byte(at + 1)
                                                   : byte(at + 1) << 8 | byte(at));
        };
        char32_t c = unitAt(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, c);
    }
    return out;
}

// The next character of UTF-8 text, moving past it.
char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
        c = c << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += length;
    return c;
}

struct Decoded {
    TextStorage storage;
    bool utf8Mark;
    std::string text;
};

// A mark of UTF-8 followed by what is no UTF-8 is kept as it is, the rest read as Windows-1252.
Decoded Decode(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return {TextStorage::Utf16LittleEndian, false, FromUtf16(bytes.substr(2), false)};
    if (bytes.starts_with("\xFE\xFF"))
        return {TextStorage::Utf16BigEndian, false, FromUtf16(bytes.substr(2), true)};
    const bool mark = bytes.starts_with(kUtf8Mark);
    const std::string_view rest = mark ? bytes.substr(kUtf8Mark.size()) : bytes;
    std::string text = AsUtf8(rest);
    return {text == rest ? TextStorage::Utf8 : TextStorage::Windows1252, mark, std::move(text)};
}

std::string Encode(const std::string& text, TextStorage storage) {
    switch (storage) {
    case TextStorage::Utf8:
        return text;
    case TextStorage::Utf16LittleEndian:
    case TextStorage::Utf16BigEndian: {
        const bool bigEndian = storage == TextStorage::Utf16BigEndian;
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (std::size_t at = 0; at < text.size();)
            AppendUtf16(out, NextCharacter(text, at), bigEndian);
        return out;
    }
    case TextStorage::Windows1252: {
        // Every character of text read as Windows-1252 has its byte: the reading's own table, reversed.
        static const std::map<char32_t, char> bytes = [] {
            std::map<char32_t, char> table;
            for (int byte = 0x80; byte <= 0xFF; ++byte) {
                const std::string utf8 = AsUtf8(std::string(1, static_cast<char>(byte)));
                std::size_t at = 0;
                table[NextCharacter(utf8, at)] = static_cast<char>(byte);
            }
            return table;
        }();
        std::string out;
        out.reserve(text.size());
        for (std::size_t at = 0; at < text.size();) {
            const char32_t c = NextCharacter(text, at);
            const auto found = bytes.find(c);
            out += c < 0x80 ? static_cast<char>(c) : found != bytes.end() ? found->second : '?';
        }
        return out;
    }
    }
    return text;
}

} // namespace

std::optional<TimedFormat> TimedFormatOf(std::string_view bytes, std::string_view fileName) {
    std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 1 << 16));
    // Half a character of UTF-16 at the cut (or at the end, which reading the file will say) still
    // leaves the kind to be told.
    if ((head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) && head.size() % 2 != 0)
        head.remove_suffix(1);
    const std::string text = Decode(head).text;
    const std::vector<TextLine> lines = LinesOf(text);
    std::size_t first = 0;
    while (first < lines.size() && Blank(lines[first]))
        ++first;
    if (first < lines.size()) {
        const std::string_view content = Trimmed(lines[first].content);
        if (content.starts_with("WEBVTT"))
            return TimedFormat::WebVtt;
        if (content.starts_with('{'))
            return std::nullopt;
        for (std::size_t i = first; i < lines.size() && i < first + 50; ++i)
            if (StartsWithNoCase(Trimmed(lines[i].content), "[Script Info]") ||
                StartsWithNoCase(Trimmed(lines[i].content), "[Events]"))
                return TimedFormat::Ass;
        const bool timesFirst = content.find(kArrow) != std::string_view::npos;
        const bool numberOverTimes = AllDigits(content) && first + 1 < lines.size() &&
                                     lines[first + 1].content.find(kArrow) != std::string_view::npos;
        if (timesFirst || numberOverTimes)
            return TimedFormat::SubRip;
    }
    std::string extension = std::filesystem::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".srt")
        return TimedFormat::SubRip;
    if (extension == ".vtt")
        return TimedFormat::WebVtt;
    if (extension == ".ass" || extension == ".ssa")
        return TimedFormat::Ass;
    return std::nullopt;
}

TimedFile ReadTimedFile(std::string_view bytes, TimedFormat format) {
    Decoded decoded = Decode(bytes);
    TimedFile file{format, decoded.storage, decoded.utf8Mark, std::move(decoded.text), {}};
    file.cues = format == TimedFormat::Ass ? ReadEvents(file.text) : ReadBlocks(file.text, format);
    return file;
}

Script TimedLines(const TimedFile& file, const FrameFromTime& frameFrom) {
    Script lines;
    lines.reserve(file.cues.size());
    for (const TimedCue& cue : file.cues) {
        std::string line = "{";
        line.append(std::to_string(frameFrom(cue.start))).append("}{");
        line.append(std::to_string(frameFrom(cue.end))).append("}").append(cue.text);
        lines.push_back(std::move(line));
    }
    return lines;
}

Script UntimedLines(const TimedFile& file) {
    Script lines;
    lines.reserve(file.cues.size());
    for (const TimedCue& cue : file.cues)
        lines.push_back("{}{}" + cue.text);
    return lines;
}

std::string RetimedFile(const TimedFile& file, const Script& made, const Script& lines,
                        const PictureSpanOf& spanOf) {
    const double unit = UnitSeconds(file.format);
    std::string out;
    out.reserve(file.text.size());
    std::size_t copied = 0;
    const auto replace = [&](std::size_t at, std::size_t length, std::optional<std::int32_t> was,
                             std::optional<std::int32_t> now) {
        if (!now || now == was)
            return;
        out.append(file.text, copied, at - copied);
        out += TimeText(file.format, PictureBoundary(spanOf(*now), unit).units);
        copied = at + length;
    };
    for (std::size_t i = 0; i < file.cues.size() && i < made.size() && i < lines.size(); ++i) {
        const TimedCue& cue = file.cues[i];
        const PlayersFrames before = FramesPlayersRead(made[i]), after = FramesPlayersRead(lines[i]);
        replace(cue.startAt, cue.startLength, before.start, after.start);
        replace(cue.endAt, cue.endLength, before.end, after.end);
    }
    out.append(file.text, copied);
    return (file.utf8Mark ? std::string(kUtf8Mark) : std::string()) + Encode(out, file.storage);
}

std::string PlainCueText(const TimedFile& file, std::string_view text) {
    if (file.format != TimedFormat::Ass)
        return std::string(text);
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            const auto close = text.find('}', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        if (text[i] == '\\' && i + 1 < text.size() &&
            (text[i + 1] == 'N' || text[i + 1] == 'n' || text[i + 1] == 'h')) {
            plain += text[i + 1] == 'h' ? ' ' : '|';
            ++i;
            continue;
        }
        plain += text[i];
    }
    return plain;
}

} // namespace framequill
