/*
 * Tests the export of frame-numbered script lines as SubRip, WebVTT and ASS text. A PictureSpanOf
 * callback gives, for a frame number, the time of that picture and of the one before it.
 * PictureBoundary turns such a span into a count of time units and says whether that count is
 * reachable. ExportTimed uses those boundaries for each cue's start and end, counts the lines it
 * leaves out, and turns style codes into each format's tags.
 */
#include "script/TimedExport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace framequill {
namespace {

// Pictures at a steady rate from a start time; numbers past the last picture lie after it.
PictureSpanOf Steady(double rate, double start = 0, int count = 1000) {
    // The frame is clamped into 0..count, so frames past the end repeat the last picture's span
    // and negative frames repeat picture 0's span. At 25 fps, frame 25 gives {0.96, 1.0}.
    return [=](std::int32_t frame) {
        const int picture = std::clamp(frame, 0, count);
        PictureSpan span{std::nullopt, start + picture / rate};
        // Picture 0 has no picture before it, so its span keeps an empty first member.
        if (picture > 0)
            span.previous = start + (picture - 1) / rate;
        return span;
    };
}

// For 25 fps picture 25 the span runs from 0.96 to 1.0 s, and halfway is 0.98 s: 980 ms, or 98 cs.
// A first picture with no previous one gives its own time instead, so 0.4005 s yields 400.
TEST(TimedExport, BoundariesLieHalfwayBetweenAPictureAndTheOneBefore) {
    const struct {
        const char* name;
        PictureSpan span;
        double unit;
        std::int64_t units;
        bool reachable;
    } cases[] = {
        {"the first picture at 0", {std::nullopt, 0}, 0.001, 0, true},
        {"the first picture of a late video", {std::nullopt, 0.4005}, 0.001, 400, true},
        {"23.976, picture 24 (1.001 s)", {23 * 1.001 / 24, 1.001}, 0.001, 980, true},
        {"25, picture 25", {0.96, 1.0}, 0.001, 980, true},
        {"25 in centiseconds", {0.96, 1.0}, 0.01, 98, true},
        {"whole milliseconds from the container", {0.959, 1.001}, 0.001, 980, true},
        // At 119.88 two pictures 8.3 ms apart can share a centisecond: no value lies between them.
        {"119.88 in centiseconds, unreachable",
         {1001.0 * 1 / 120000 * 120, 1001.0 * 121 / 120000},
         0.01,
         101,
         false},
    };
    for (const auto& c : cases) {
        // In the 119.88 row the span runs from 1.001 s to about 1.00934 s. The boundary still
        // reports 101 centiseconds, but 1.01 s lies past both pictures, so reachable comes back
        // false.
        const Boundary boundary = PictureBoundary(c.span, c.unit);
        EXPECT_EQ(boundary.units, c.units) << c.name;
        EXPECT_EQ(boundary.reachable, c.reachable) << c.name;
    }
}

// The rule holds for every picture of long videos at the usual rates, in milliseconds, and in
// centiseconds up to 59.94; at 119.88 some pictures no centisecond reaches.
TEST(TimedExport, EveryPictureIsReachableAtUsualRates) {
    const struct {
        double rate;
        double unit;
        bool all;
    } cases[] = {{24000.0 / 1001, 0.001, true},
                 {25, 0.001, true},
                 {30000.0 / 1001, 0.001, true},
                 {60000.0 / 1001, 0.001, true},
                 {120000.0 / 1001, 0.001, true},
                 {24000.0 / 1001, 0.01, true},
                 {25, 0.01, true},
                 {30000.0 / 1001, 0.01, true},
                 {60000.0 / 1001, 0.01, true},
                 {120000.0 / 1001, 0.01, false}};
    for (const auto& c : cases) {
        const PictureSpanOf spans = Steady(c.rate, 0, 20000);
        int unreachable = 0;
        // Picture 0 is skipped because it has no previous picture. With 20000 pictures given to
        // Steady, no frame in this loop reaches the clamp.
        for (int picture = 1; picture < 20000; ++picture)
            unreachable += PictureBoundary(spans(picture), c.unit).reachable ? 0 : 1;
        EXPECT_EQ(unreachable == 0, c.all) << c.rate << " fps in units of " << c.unit << ": " << unreachable;
    }
}

TEST(TimedExport, WritesEachFormatWithTheTimedLinesOnly) {
    // Only the first and last lines carry two plain frame numbers. The empty line, the line with
    // no end and the $-prefixed line are the three that leftOut counts.
    const Script lines = {"{25}{50}Hello|there", "{}{}not timed", "{60}{}no end", "{$10}{70}hexadecimal",
                          "{75}{100}last"};
    const PictureSpanOf spans = Steady(25);
    const struct {
        TimedFormat format;
        std::string bytes;
    } cases[] = {
        {TimedFormat::SubRip, "1\n00:00:00,980 --> 00:00:01,980\nHello\nthere\n\n"
                              "2\n00:00:02,980 --> 00:00:03,980\nlast\n\n"},
        {TimedFormat::WebVtt, "WEBVTT\n\n00:00:00.980 --> 00:00:01.980\nHello\nthere\n\n"
                              "00:00:02.980 --> 00:00:03.980\nlast\n\n"},
    };
    for (const auto& c : cases) {
        // At 25 fps, frame 25 starts at 0.98 s (halfway from 0.96 to 1.0) and frame 50 ends at
        // 1.98 s. SubRip numbers the written cues 1 and 2, skipping the left-out lines, and each |
        // becomes a line break.
        const TimedText text = ExportTimed(lines, c.format, spans);
        EXPECT_EQ(text.bytes, c.bytes);
        EXPECT_EQ(text.cues, 2u);
        EXPECT_EQ(text.leftOut, 3u);
        EXPECT_EQ(text.unreachable, 0u);
    }
    const TimedText ass = ExportTimed(lines, TimedFormat::Ass, spans);
    // ASS output is checked only for its events: times in hundredths with a one-digit hour, the
    // Default style, and \N for each |.
    EXPECT_NE(ass.bytes.find("[Events]\n"), std::string::npos);
    EXPECT_NE(ass.bytes.find("\nDialogue: 0,0:00:00.98,0:00:01.98,Default,,0,0,0,,Hello\\Nthere\n"),
              std::string::npos);
    EXPECT_NE(ass.bytes.find("\nDialogue: 0,0:00:02.98,0:00:03.98,Default,,0,0,0,,last\n"),
              std::string::npos);
}

TEST(TimedExport, StyleCodesBecomeTheFormatsTagsAndTextKeepsItsBytes) {
    const struct {
        std::string text;
        std::string srt, vtt, ass;
    } cases[] = {
        {"{y:i}one|two", "<i>one</i>\ntwo", "<i>one</i>\ntwo", "{\\i1}one\\Ntwo"},
        {"{Y:b}one|two", "<b>one</b>\n<b>two</b>", "<b>one</b>\n<b>two</b>", "{\\b1}one\\N{\\b1}two"},
        {"{y:us}x", "<u><s>x</s></u>", "<u>x</u>", "{\\u1}{\\s1}x"},
        {"{c:$0000FF}red", "<font color=\"#FF0000\">red</font>", "red", "{\\c&H0000FF&}red"},
        {"{f:Arial}{s:20}plain", "plain", "plain", "plain"},
        {"a {y:i} b", "a {y:i} b", "a {y:i} b", "a \\{y:i\\} b"}, // codes count only at a line's start
        {"1 < 2 & 3", "1 < 2 & 3", "1 &lt; 2 &amp; 3", "1 < 2 & 3"},
        // 8-bit text of any code page leaves as it came: Hungarian (1250), Arabic (1256).
        {"Kaer Morhenb\xf5l", "Kaer Morhenb\xf5l", "Kaer Morhenb\xf5l", "Kaer Morhenb\xf5l"},
        {"{y:i}\xe3\xc7\xd1\xcd\xc8\xc7", "<i>\xe3\xc7\xd1\xcd\xc8\xc7</i>",
         "<i>\xe3\xc7\xd1\xcd\xc8\xc7</i>", "{\\i1}\xe3\xc7\xd1\xcd\xc8\xc7"},
        {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
    };
    const PictureSpanOf spans = Steady(25);
    // Exports one line spanning frames 0 to 25 and cuts out just its text. For ASS that is
    // everything after ",,0,0,0,," (nine characters) minus the final newline. For the other
    // formats the text starts on the line after the times and drops the two newlines that close
    // the cue.
    const auto cue = [&](TimedFormat format, const std::string& text) {
        const std::string bytes = ExportTimed({"{0}{25}" + text}, format, spans).bytes;
        if (format == TimedFormat::Ass) {
            const auto at = bytes.find(",,0,0,0,,");
            return bytes.substr(at + 9, bytes.size() - at - 10);
        }
        const auto at = bytes.find('\n', bytes.find("-->")) + 1;
        return bytes.substr(at, bytes.size() - at - 2);
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cue(TimedFormat::SubRip, c.text), c.srt) << c.text;
        EXPECT_EQ(cue(TimedFormat::WebVtt, c.text), c.vtt) << c.text;
        EXPECT_EQ(cue(TimedFormat::Ass, c.text), c.ass) << c.text;
    }
}

} // namespace
} // namespace framequill
