#pragma once

#include "Script.h"
#include "TimedExport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framequill {

// How a file's text is stored, so that it is written back in the same bytes. 8-bit text of any code page
// is held as its bytes, as a frame-numbered file's lines are.
enum class TextStorage { Utf8, Utf16LittleEndian, Utf16BigEndian, EightBit };

// One cue of a SubRip, WebVTT or ASS file: its times in milliseconds, its text as the list shows it, and
// where its time texts lie in the file's text, so that new times replace exactly them.
struct TimedCue {
    std::int64_t start = 0;
    std::int64_t end = 0;
    // SubRip's and WebVTT's rows joined with "|", as frame-numbered lines write them; ASS's Text field as
    // typed, override tags included.
    std::string text;
    // The file's line that holds the times, counted from 1.
    std::size_t lineNumber = 0;
    std::size_t startAt = 0, startLength = 0;
    std::size_t endAt = 0, endLength = 0;
};

// A subtitle file with times, read so that it can be written back: its text (UTF-16 made UTF-8, anything
// else as its bytes), how it was stored, and its cues in file order. Everything but the cues' times is
// kept as it was read, the blocks players read no cue from included.
struct TimedFile {
    TimedFormat format = TimedFormat::SubRip;
    TextStorage storage = TextStorage::Utf8;
    // The file starts with UTF-8's byte order mark (whatever follows it).
    bool utf8Mark = false;
    std::string text;
    std::vector<TimedCue> cues;
    // The first line (from 1) of each block or Dialogue line that players read no cue from.
    std::vector<std::size_t> unreadLines;
};

// Which kind of timed file the bytes are, told by their content: "WEBVTT" first is WebVTT, a section in
// brackets ("[Script Info]", "[Events]") is ASS or SSA, a cue number over a line with "-->" (or such a line
// first) is SubRip. A file whose content says none of these is of the kind its name's extension says
// (.srt, .vtt, .ass, .ssa), so that reading it says what is wrong; else it is no timed file (none).
std::optional<TimedFormat> TimedFormatOf(std::string_view bytes, std::string_view fileName);

// Reads a timed file as FFmpeg's readers (and so the players) read it: the same cues at the same times,
// each part of a time a whole number ("00:00:01,97" is 1.097 s in SubRip, "0:00:01.5" 1.05 s in ASS), a
// SubRip cue's number line any text. A block that holds no times players read is kept unread (its first
// line in unreadLines), or is the text of the cue before when that has none (text after a blank line).
// Cues that end before they start, overlap or come out of order are read as they are. Throws Error with
// the line and what is wrong when players would read no cue at all from the file ("Line 1: "<html>" is
// neither a cue's number nor its times"), for a WebVTT file without its "WEBVTT", for ASS without
// [Events] and for a Format line without Start or End.
TimedFile ReadTimedFile(std::string_view bytes, TimedFormat format);

// The frame number of the first picture players show a cue on that starts (or ends) at a time in
// milliseconds.
using FrameFromTime = std::function<std::int32_t(std::int64_t milliseconds)>;

// The cues as frame-numbered lines, "{start}{end}text".
Script TimedLines(const TimedFile& file, const FrameFromTime& frameFrom);
// The cues' lines before there are pictures to put their times on: "{}{}text".
Script UntimedLines(const TimedFile& file);

// The file's bytes with the cues of changed lines given the times the export writes for their new frames:
// `made` are the lines as they were made from the cues, `lines` the lines now, one for each cue. A cue
// whose start (or end) frame is as it was made, or is none now, keeps its time text byte for byte; every
// byte but the times is written as it was read, stored as it was.
std::string RetimedFile(const TimedFile& file, const Script& made, const Script& lines,
                        const PictureSpanOf& spanOf);

// A line's text as another format writes it: ASS's override tags ("{\i1}") taken off and its breaks ("\N")
// made rows; any other text as it is.
std::string PlainCueText(const TimedFile& file, std::string_view text);

} // namespace framequill
