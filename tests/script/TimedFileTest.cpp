/*
 * Tests reading SubRip, WebVTT and ASS files into cues with millisecond times, turning those cues
 * into frame-numbered script lines, and writing the files back. ReadTimedFile gives a TimedFile
 * whose cues, unread line numbers and text storage the other calls work from. TimedLines maps
 * times to frames through a callback, UntimedLines drops the times, and PlainCueText strips format
 * tags. RetimedFile compares the lines first made with the edited ones and rewrites only the times
 * that changed. A file with no readable cue raises Error with a message that names the line.
 */
#include "script/TimedFile.h"
#include "script/Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace framequill {
namespace {

// Times as a 25 fps video with its first picture at 0 has them: frame n at n * 40 ms.
std::int32_t At25(std::int64_t milliseconds) {
    // Rounds up to the first frame whose time is at or after the given milliseconds. So 2500 ms
    // gives 2539 / 40 = 63 (2520 ms), and 3040 ms gives 76.
    return static_cast<std::int32_t>((milliseconds + 39) / 40);
}
PictureSpan SpanAt25(std::int32_t frame) {
    // Frame 74 spans 2.92 to 2.96 s, so its halfway boundary is 2.94 s.
    return {frame > 0 ? std::optional(0.04 * (frame - 1)) : std::nullopt, 0.04 * frame};
}

// CRLF line ends, a cue with position fields after its times, and a last cue whose start equals
// its end and which has no text; 3500 ms becomes frame 88 at both ends.
const std::string kSubRip = "1\r\n"
                            "00:00:01,000 --> 00:00:02,500\r\n"
                            "Hello\r\n"
                            "there\r\n"
                            "\r\n"
                            "2\r\n"
                            "00:00:03,000 --> 00:00:04,000 X1:10 X2:20\r\n"
                            "<i>Second</i>\r\n"
                            "\r\n"
                            "3\r\n"
                            "00:00:03,500 --> 00:00:03,500\r\n"
                            "\r\n";

// A header with a title and a following line, NOTE and STYLE blocks to pass over, a cue with an
// identifier and settings, and an hour-long time: 3600040 ms becomes frame 90001.
const std::string kWebVtt = "WEBVTT - a film\n"
                            "Kind: captions\n"
                            "\n"
                            "NOTE made by hand\n"
                            "on two lines\n"
                            "\n"
                            "STYLE\n"
                            "::cue { color: yellow }\n"
                            "\n"
                            "intro\n"
                            "00:01.000 --> 00:02.000 align:start line:0\n"
                            "One\n"
                            "\n"
                            "01:00:00.040 --> 01:00:01.000\n"
                            "Two & <b>three</b>\n";

// A Comment line that yields no cue, a Dialogue with a Name field, override tags and \N in text,
// and a section after [Events].
const std::string kAss = "[Script Info]\n"
                         "ScriptType: v4.00+\n"
                         "\n"
                         "[V4+ Styles]\n"
                         "Format: Name, Fontname, Fontsize\n"
                         "Style: Default,Arial,20\n"
                         "\n"
                         "[Events]\n"
                         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                         "Comment: 0,0:00:00.00,0:00:05.00,Default,,0,0,0,,a note\n"
                         "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\i1}Hello{\\i0}, you\\Nthere\n"
                         "Dialogue: 1,0:00:03.04,0:00:04.00,Default,Bob,0,0,0,,Second\n"
                         "\n"
                         "[Fonts]\n"
                         "fontname: a.ttf\n";

// Content outranks the name: WebVTT named .srt is read as WebVTT, and {1}{2} lines under .srt give
// no kind. The name decides only when content says nothing. Its extension is matched without
// regard to case and only in the last path part, so folder.srt/a gets no kind.
TEST(TimedFile, TheKindIsToldByContentAndTheNameBreaksTies) {
    const struct {
        std::string bytes;
        const char* name;
        std::optional<TimedFormat> kind;
    } cases[] = {
        {kSubRip, "a.txt", TimedFormat::SubRip},
        {kWebVtt, "a.srt", TimedFormat::WebVtt},
        {kAss, "a.txt", TimedFormat::Ass},
        {"\xEF\xBB\xBF" + kSubRip, "a", TimedFormat::SubRip},
        {"\n\n00:00:01,000 --> 00:00:02,000\nno number\n", "a", TimedFormat::SubRip},
        {"{1}{2}MicroDVD\n", "a.srt", std::nullopt},
        {"plain text\nof a script\n", "a.txt", std::nullopt},
        {"plain text\n", "a.SRT", TimedFormat::SubRip},
        {std::string("\x00\x01\x02\xff", 4), "film.srt", TimedFormat::SubRip},
        {"", "a.ssa", TimedFormat::Ass},
        {"", "a.vtt", TimedFormat::WebVtt},
        {"", "folder.srt/a", std::nullopt},
        // UTF-16 ending in half a character: told, not thrown.
        {std::string("\xFE\xFF\xBB\xBF\x09", 5), "a.txt", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimedFormatOf(c.bytes, c.name), c.kind) << c.name << ": " << c.bytes.substr(0, 20);
}

TEST(TimedFile, CuesAreReadWithTheirTimesAndTextAsTheListShowsIt) {
    const struct {
        const char* name;
        std::string bytes;
        TimedFormat format;
        Script lines;
    } cases[] = {
        {"SubRip",
         kSubRip,
         TimedFormat::SubRip,
         {"{25}{63}Hello|there", "{75}{100}<i>Second</i>", "{88}{88}"}},
        {"WebVTT", kWebVtt, TimedFormat::WebVtt, {"{25}{50}One", "{90001}{90025}Two & <b>three</b>"}},
        {"ASS", kAss, TimedFormat::Ass, {"{25}{63}{\\i1}Hello{\\i0}, you\\Nthere", "{76}{100}Second"}},
    };
    for (const auto& c : cases) {
        // Frames follow from the times through At25. For example, an end of 2500 ms gives frame
        // 63, and ASS's 0:00:03.04 gives 76.
        const TimedFile file = ReadTimedFile(c.bytes, c.format);
        EXPECT_EQ(TimedLines(file, At25), c.lines) << c.name;
        Script untimed;
        for (const std::string& line : c.lines)
            untimed.push_back("{}{}" + line.substr(line.find('}', line.find('}') + 1) + 1));
        EXPECT_EQ(UntimedLines(file), untimed) << c.name;
    }
}

// Times and blocks as FFmpeg's readers (and so mpv) take them, from real files' slips.
TEST(TimedFile, FilesAreReadAsPlayersReadThem) {
    struct Cue {
        std::int64_t start, end;
        std::string text;
        // The defaulted == lets whole cue vectors be compared in one EXPECT.
        bool operator==(const Cue&) const = default;
    };
    const struct {
        const char* name;
        TimedFormat format;
        // Time parts are read as whole numbers, so "0100" after the point is 100 ms and 0:0:3.0100
        // is 3100 ms. A five-field ASS Format keeps the commas after its Style field inside the
        // text, as in "A, b".
        std::string bytes;
        std::vector<Cue> cues;
        std::vector<std::size_t> unread;
    } cases[] = {
        {"a fraction's digits are milliseconds",
         TimedFormat::SubRip,
         "1\n00:11:01,97 --> 00:11:01,831\nA\n\n2\n0:0:2.5 --> 0:0:3.0100\nB\n",
         {{661097, 661831, "A"}, {2005, 3100, "B"}},
         {}},
        {"a negative hour, a one-digit second, minutes past 59",
         TimedFormat::SubRip,
         "1\n-00:00:06,843 --> 00:00:0,000\nA\n\n2\n00:61:01,000 --> 01:01:01,000\nB\n",
         {{6843, 0, "A"}, {3661000, 3661000, "B"}},
         {}},
        {"any text numbers a cue",
         TimedFormat::SubRip,
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\ndix\n00:00:03,000 --> 00:00:04,000 X1:1 X2:2 Y1:3 Y2:4\nB\n",
         {{1000, 2000, "A"}, {3000, 4000, "B"}},
         {}},
        {"a block without times is kept",
         TimedFormat::SubRip,
         "Made by hand\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n\n412\n00:00:03,000 - > 00:00:04,000\nB\n\n"
         "3\n00:00:05,000 --> 00:00:06,000\nC\n",
         {{1000, 2000, "A"}, {5000, 6000, "C"}},
         {1, 7}},
        {"text after a blank line",
         TimedFormat::SubRip,
         "1\n00:00:01,000 --> 00:00:02,000\n\nA\nB\n\n2\n00:00:03,000 --> 00:00:04,000\nC\n",
         {{1000, 2000, "A|B"}, {3000, 4000, "C"}},
         {}},
        {"cues without blank lines between",
         TimedFormat::SubRip,
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\nbut\n"
         "00:00:05,000 --> 00:00:06,000\nC\n",
         {{1000, 2000, "A"}, {3000, 4000, "B|but"}, {5000, 6000, "C"}},
         {}},
        {"an end before the start is read as it is",
         TimedFormat::SubRip,
         "1\n00:00:06,194 --> 00:00:01,073\nA\n",
         {{6194, 1073, "A"}},
         {}},
        {"WebVTT text after a blank line, a cue without times",
         TimedFormat::WebVtt,
         "WEBVTT\n\n00:01.000 --> 00:02.5\n\nOne\n\nbad\n00:03.000 -> 00:04.000\nTwo\n\n00:05.000 --> "
         "00:06.000\n"
         "Three\n",
         {{1000, 2005, "One"}, {5000, 6000, "Three"}},
         {7}},
        {"ASS hundredths, a Dialogue line players skip",
         TimedFormat::Ass,
         "[Events]\nFormat: Layer, Start, End, Style, Text\nDialogue: 0,0:00:01.5,0:00:02.00,Default,A, b\n"
         "Dialogue: 0,0:00:0x.00,0:00:04.00,Default,B\nDialogue: 0,0:00:05.00,0:00:06.00,Default,C\n",
         {{1050, 2000, "A, b"}, {5000, 6000, "C"}},
         {4}},
        {"ASS without a Format line",
         TimedFormat::Ass,
         "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi, you\n",
         {{1000, 2000, "Hi, you"}},
         {}},
    };
    for (const auto& c : cases) {
        const TimedFile file = ReadTimedFile(c.bytes, c.format);
        std::vector<Cue> cues;
        for (const TimedCue& cue : file.cues)
            cues.push_back({cue.start, cue.end, cue.text});
        EXPECT_EQ(cues, c.cues) << c.name;
        EXPECT_EQ(file.unreadLines, c.unread) << c.name;
        // Whatever was read, nothing is lost: the file comes back as it was.
        const Script made = TimedLines(file, At25);
        // Passing the same lines as both the made and the edited ones means nothing was re-timed,
        // so unread blocks and odd times must also come back unchanged.
        EXPECT_EQ(RetimedFile(file, made, made, SpanAt25), c.bytes) << c.name;
    }
}

TEST(TimedFile, FilesPlayersReadNoCueFromSayWhichLineAndWhat) {
    const struct {
        // The message gives the 1-based file line that stopped the read. A byte outside ASCII
        // reaches the message converted, so the expected message holds two bytes where the file
        // has one.
        TimedFormat format;
        std::string bytes;
        const char* message;
    } cases[] = {
        {TimedFormat::SubRip, "<!DOCTYPE html>\n<html>\n\n<body>1\n00:00:01,000 - 00:00:02,000\n",
         "Line 1: \"<!DOCTYPE html>\" is neither a cue's number nor its times"},
        {TimedFormat::SubRip, std::string("\n\x01\x02\xff\n", 5),
         "Line 2: \"\x01\x02\xC3\xBF\" is neither a cue's number nor its times"},
        {TimedFormat::SubRip, "7\n\n", "Line 1: \"7\" is neither a cue's number nor its times"},
        {TimedFormat::WebVtt, "00:01.000 --> 00:02.000\nA\n", "Line 1: a WebVTT file starts with \"WEBVTT\""},
        {TimedFormat::WebVtt, "WEBVTT\n\nNOTE x\n\nintro\n00:01.000 --> 00:xx.000\nA\n",
         "Line 6: \"00:01.000 --> 00:xx.000\" holds no times players read"},
        {TimedFormat::SubRip, "1\n00:00:01,000 --> 00:01:xx,500\nText\n",
         "Line 2: \"00:00:01,000 --> 00:01:xx,500\" holds no times players read"},
        {TimedFormat::Ass, "[Script Info]\nTitle: x\n", "Line 2: the file ends without an [Events] section"},
        {TimedFormat::Ass, "[Events]\nFormat: Layer, Begin, End, Text\n",
         "Line 2: the Format line names no Start or no End field"},
    };
    for (const auto& c : cases) {
        // Only Error is caught, so any other exception escapes and fails the test. A read that
        // returns instead counts as a failure through ADD_FAILURE.
        try {
            ReadTimedFile(c.bytes, c.format);
            ADD_FAILURE() << "read: " << c.message;
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// What the user did not re-time comes back byte for byte, in every storage; a re-timed cue gets the
// times the export writes for its frames, and nothing else changes.
TEST(TimedFile, OnlyWhatWasReTimedChanges) {
    // Widens ASCII text into UTF-16 with a byte-order mark, putting one zero byte beside each
    // character. The substr(2) calls below drop the mark from a fragment.
    const auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : ascii)
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    const struct {
        const char* name;
        std::string bytes;
        TimedFormat format;
        // A fragment the rewritten bytes must contain: the second cue's new start, with what
        // follows it left as it was, such as SubRip's X1:10 or an unchanged end.
        std::string retimed;
    } cases[] = {
        {"SubRip", kSubRip, TimedFormat::SubRip, "00:00:02,940 --> 00:00:04,000 X1:10"},
        {"WebVTT", kWebVtt, TimedFormat::WebVtt, "00:00:02.940 --> 01:00:01.000"},
        {"ASS", kAss, TimedFormat::Ass, "Dialogue: 1,0:00:02.94,0:00:04.00,Default,Bob"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + kSubRip, TimedFormat::SubRip, "00:00:02,940 -->"},
        {"a mark of UTF-8, then 8-bit text",
         "\xEF\xBB\xBF" + kSubRip + "4\n00:00:09,000 --> 00:00:10,000\ncaf\xe9\n", TimedFormat::SubRip,
         "00:00:02,940 -->"},
        {"8-bit text",
         "1\n00:00:01,000 --> 00:00:02,000\ncaf\xe9\n\n2\n00:00:03,000 --> 00:00:04,000\n\x80\n",
         TimedFormat::SubRip, "00:00:02,940 --> 00:00:04,000\n\x80"},
        {"UTF-16 little-endian", utf16(kSubRip, false), TimedFormat::SubRip,
         utf16("00:00:02,940", false).substr(2)},
        {"UTF-16 big-endian", utf16(kSubRip, true), TimedFormat::SubRip,
         utf16("00:00:02,940", true).substr(2)},
    };
    for (const auto& c : cases) {
        const TimedFile file = ReadTimedFile(c.bytes, c.format);
        const Script made = TimedLines(file, At25);
        EXPECT_EQ(RetimedFile(file, made, made, SpanAt25), c.bytes) << c.name;
        Script lines = made;
        // Begin on frame 74 for the second line: its boundary lies at 2.94 s.
        lines[1] = "{74}" + lines[1].substr(lines[1].find('}') + 1);
        const std::string written = RetimedFile(file, made, lines, SpanAt25);
        EXPECT_NE(written.find(c.retimed), std::string::npos) << c.name << ": " << written;
        // The new start has the same width as the old one (02,940 for 03,000), so the file keeps
        // its size.
        EXPECT_EQ(written.size(), c.bytes.size()) << c.name;
        const TimedFile again = ReadTimedFile(written, c.format);
        // Reading the written file again must give the edited lines, so the new time has to map
        // back to frame 74: (2940 + 39) / 40 = 74.
        EXPECT_EQ(TimedLines(again, At25), lines) << c.name;
    }
}

// 8-bit text of any code page becomes lines of the same bytes, as a frame-numbered file's are; only
// UTF-16 is converted.
TEST(TimedFile, EightBitTextStaysItsBytes) {
    const struct {
        const char* name;
        TimedFormat format;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"Windows-1250", TimedFormat::SubRip, "1\n00:00:01,000 --> 00:00:02,000\nKaer Morhenb\xf5l\n",
         "Kaer Morhenb\xf5l"},
        {"Windows-1256", TimedFormat::SubRip, "1\n00:00:01,000 --> 00:00:02,000\n\xe3\xc7\xd1\xcd\xc8\xc7\n",
         "\xe3\xc7\xd1\xcd\xc8\xc7"},
        {"Windows-1252 SSA", TimedFormat::Ass,
         "[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
         "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Gr\xfc\xdf Gott\n",
         "Gr\xfc\xdf Gott"},
    };
    for (const auto& c : cases) {
        const TimedFile file = ReadTimedFile(c.bytes, c.format);
        // Bytes outside ASCII with no UTF-16 mark leave the file stored as EightBit, and the text
        // reaches lines and PlainCueText unchanged.
        EXPECT_EQ(file.storage, TextStorage::EightBit) << c.name;
        EXPECT_EQ(TimedLines(file, At25), Script{"{25}{50}" + c.text}) << c.name;
        EXPECT_EQ(UntimedLines(file), Script{"{}{}" + c.text}) << c.name;
        EXPECT_EQ(PlainCueText(file, file.cues[0].text), c.text) << c.name;
    }
}

TEST(TimedFile, AssTextLosesItsTagsForAnotherFormat) {
    const TimedFile ass = ReadTimedFile(kAss, TimedFormat::Ass);
    // ASS override blocks in braces are dropped, and \N becomes |.
    EXPECT_EQ(PlainCueText(ass, ass.cues[0].text), "Hello, you|there");
    // \h gives a space, \n gives a |, and a { with no closing brace stays as text.
    EXPECT_EQ(PlainCueText(ass, "a\\hb\\nc{unclosed"), "a b|c{unclosed");
    const TimedFile srt = ReadTimedFile(kSubRip, TimedFormat::SubRip);
    // A SubRip file's text is not treated as ASS, so the same braces are kept.
    EXPECT_EQ(PlainCueText(srt, "{\\i1}kept"), "{\\i1}kept");
}

} // namespace
} // namespace framequill
