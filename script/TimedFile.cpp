#include "TimedFile.h"

#include "Errors.h"
#include "PlayerSubtitles.h"
#include "TextEncoding.h"
#include "TimeScan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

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

// A cue of the file's line with the times scanned from its content.
TimedCue CueAt(const TextLine& line, const ScannedTime& start, const ScannedTime& end) {
    TimedCue cue;
    cue.lineNumber = line.number;
    cue.start = start.milliseconds;
    cue.end = end.milliseconds;
    cue.startAt = line.at + start.begin;
    cue.startLength = start.end - start.begin;
    cue.endAt = line.at + end.begin;
    cue.endLength = end.end - end.begin;
    return cue;
}

// A SubRip line "start --> end" as players read it, with anything after the end (positions) ignored.
std::optional<TimedCue> SubRipTimes(const TextLine& line) {
    const std::string_view content = line.content;
    const auto start = ScanSubRipTime(content, 0);
    if (!start)
        return std::nullopt;
    std::size_t at = start->end;
    while (at < content.size() && std::isspace(static_cast<unsigned char>(content[at])))
        ++at;
    if (content.substr(at, kArrow.size()) != kArrow)
        return std::nullopt;
    const auto end = ScanSubRipTime(content, at + kArrow.size());
    if (!end)
        return std::nullopt;
    return CueAt(line, *start, *end);
}

// A WebVTT line "start --> end[ settings]".
std::optional<TimedCue> WebVttTimes(const TextLine& line) {
    const std::string_view content = line.content;
    const auto start = ScanWebVttTime(content, 0);
    const auto arrow = content.find(kArrow);
    if (!start || arrow == std::string_view::npos)
        return std::nullopt;
    std::size_t at = arrow + kArrow.size();
    while (at < content.size() && (content[at] == ' ' || content[at] == '\t'))
        ++at;
    const auto end = ScanWebVttTime(content, at);
    if (!end)
        return std::nullopt;
    return CueAt(line, *start, *end);
}

// A number line as players' SubRip reader takes one before a cue's times: text that starts with a whole
// number not below zero.
bool StartsWithNumber(std::string_view text) {
    const auto number = ScanNumber(text, 0);
    return number && number->value >= 0;
}

void AppendRow(TimedCue& cue, std::string_view row) {
    if (!cue.text.empty())
        cue.text += '|';
    cue.text += row;
}

// The blocks between blank lines, each as the lines it spans.
std::vector<std::pair<std::size_t, std::size_t>> BlocksOf(const std::vector<TextLine>& lines,
                                                          std::size_t from) {
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
    for (std::size_t i = from; i < lines.size();) {
        if (Blank(lines[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < lines.size() && !Blank(lines[end]))
            ++end;
        blocks.emplace_back(i, end);
        i = end;
    }
    return blocks;
}

// A block with no times: the text of the cue before when that cue has none yet (its text came after a
// blank line, which players read past), else kept as it is.
void TextOrUnread(TimedFile& file, const std::vector<TextLine>& lines, std::size_t from, std::size_t to) {
    if (!file.cues.empty() && file.cues.back().text.empty()) {
        for (std::size_t row = from; row < to; ++row)
            AppendRow(file.cues.back(), lines[row].content);
        return;
    }
    file.unreadLines.push_back(lines[from].number);
}

// SubRip: every line players read as "start --> end" begins a cue, whatever stands before it in its
// block (a number, "dix"); the rows after it are its text up to the block's end, or up to the next cue's
// times, less a number line just before them.
void ReadSubRip(TimedFile& file) {
    const std::vector<TextLine> lines = LinesOf(file.text);
    for (const auto& [from, to] : BlocksOf(lines, 0)) {
        std::vector<std::pair<std::size_t, TimedCue>> timed;
        for (std::size_t i = from; i < to; ++i)
            if (auto cue = SubRipTimes(lines[i]))
                timed.emplace_back(i, std::move(*cue));
        if (timed.empty()) {
            TextOrUnread(file, lines, from, to);
            continue;
        }
        for (std::size_t k = 0; k < timed.size(); ++k) {
            TimedCue& cue = timed[k].second;
            std::size_t rowsEnd = k + 1 < timed.size() ? timed[k + 1].first : to;
            if (k + 1 < timed.size() && rowsEnd > timed[k].first + 1 &&
                StartsWithNumber(lines[rowsEnd - 1].content))
                --rowsEnd;
            for (std::size_t row = timed[k].first + 1; row < rowsEnd; ++row)
                AppendRow(cue, lines[row].content);
            file.cues.push_back(std::move(cue));
        }
    }
}

// WebVTT: blocks of an optional identifier, the times and the rows of text; the header and the NOTE,
// STYLE and REGION blocks are no cues.
void ReadWebVtt(TimedFile& file) {
    const std::vector<TextLine> lines = LinesOf(file.text);
    if (lines.empty() || !lines[0].content.starts_with("WEBVTT"))
        throw LineError(1, "a WebVTT file starts with \"WEBVTT\"");
    std::size_t header = 0;
    while (header < lines.size() && !Blank(lines[header]))
        ++header;
    for (const auto& [from, to] : BlocksOf(lines, header)) {
        const std::string_view first = lines[from].content;
        if (first.starts_with("NOTE") || first.starts_with("STYLE") || first.starts_with("REGION"))
            continue;
        const std::size_t timing = first.find(kArrow) == std::string_view::npos ? from + 1 : from;
        auto cue = timing < to ? WebVttTimes(lines[timing]) : std::nullopt;
        if (!cue) {
            TextOrUnread(file, lines, from, to);
            continue;
        }
        for (std::size_t row = timing + 1; row < to; ++row)
            AppendRow(*cue, lines[row].content);
        file.cues.push_back(std::move(*cue));
    }
}

// ASS and SSA: the Dialogue lines, their fields named by the Format line of [Events] (Layer, Start, End
// and seven more without one); the Text field is the last and takes the rest of the line, commas and all.
// A Dialogue line whose times players do not read is kept as it is.
void ReadAss(TimedFile& file) {
    const std::vector<TextLine> lines = LinesOf(file.text);
    bool sawEvents = false;
    struct Fields {
        std::size_t start, end, count;
    };
    Fields fields{1, 2, 10};
    for (const TextLine& line : lines) {
        const std::string_view content = Trimmed(line.content);
        if (content.starts_with('[')) {
            sawEvents |= StartsWithNoCase(content, "[Events]");
            continue;
        }
        if (StartsWithNoCase(content, "Format:") && sawEvents) {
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
        std::string_view rest = content.substr(9);
        std::vector<std::string_view> values;
        for (std::size_t field = 0; field + 1 < fields.count; ++field) {
            const auto comma = rest.find(',');
            if (comma == std::string_view::npos)
                break;
            values.push_back(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
        values.push_back(rest);
        // A time is the whole of its field, as players read it.
        const auto timeIn = [&](std::size_t field) -> std::optional<ScannedTime> {
            if (field + 1 >= values.size())
                return std::nullopt;
            const std::string_view value = Trimmed(values[field]);
            const std::size_t at = static_cast<std::size_t>(value.data() - line.content.data());
            auto time = ScanAssTime(line.content, at);
            if (!time || time->end != at + value.size())
                return std::nullopt;
            return time;
        };
        const auto start = timeIn(fields.start), end = timeIn(fields.end);
        if (!start || !end) {
            file.unreadLines.push_back(line.number);
            continue;
        }
        TimedCue cue = CueAt(line, *start, *end);
        cue.text = values.back();
        file.cues.push_back(std::move(cue));
    }
    if (!sawEvents && file.cues.empty())
        throw LineError(lines.size(), "the file ends without an [Events] section");
}

struct Decoded {
    TextStorage storage;
    bool utf8Mark;
    std::string text;
};

// UTF-16 becomes UTF-8; any other text is kept as its bytes, which only the list's display decodes.
Decoded Decode(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return {TextStorage::Utf16LittleEndian, false, Utf16AsUtf8(bytes.substr(2), false)};
    if (bytes.starts_with("\xFE\xFF"))
        return {TextStorage::Utf16BigEndian, false, Utf16AsUtf8(bytes.substr(2), true)};
    const bool mark = bytes.starts_with(kUtf8Mark);
    const std::string_view rest = mark ? bytes.substr(kUtf8Mark.size()) : bytes;
    return {IsUtf8(rest) ? TextStorage::Utf8 : TextStorage::EightBit, mark, std::string(rest)};
}

std::string Encode(const std::string& text, TextStorage storage) {
    if (storage != TextStorage::Utf16LittleEndian && storage != TextStorage::Utf16BigEndian)
        return text;
    const bool bigEndian = storage == TextStorage::Utf16BigEndian;
    return (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + Utf8AsUtf16(text, bigEndian);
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
    TimedFile file{format, decoded.storage, decoded.utf8Mark, std::move(decoded.text), {}, {}};
    if (format == TimedFormat::Ass)
        ReadAss(file);
    else if (format == TimedFormat::WebVtt)
        ReadWebVtt(file);
    else
        ReadSubRip(file);
    // A file of which players read nothing is no timed file at all (a saved web page): said at its first
    // block.
    if (file.cues.empty() && !file.unreadLines.empty()) {
        const std::vector<TextLine> lines = LinesOf(file.text);
        const auto quoted = [](std::string_view text) {
            return "\"" + AsUtf8(Trimmed(text).substr(0, 60)) + "\"";
        };
        for (std::size_t i = file.unreadLines.front() - 1; i < lines.size() && !Blank(lines[i]); ++i)
            if (lines[i].content.find(kArrow) != std::string_view::npos)
                throw LineError(lines[i].number, quoted(lines[i].content) + " holds no times players read");
        throw LineError(file.unreadLines.front(), quoted(lines[file.unreadLines.front() - 1].content) +
                                                      " is neither a cue's number nor its times");
    }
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
