/*
 * Checks that subtitle times the program writes and reads land on the frame numbers players would
 * show. The first test calls FrameGrid::NumberFromTime on hand-picked times. The second exports a
 * line for each pair of neighbouring pictures of several grids in each format, reads the bytes
 * back with ReadTimedFile and maps the times back through NumberFromTime, expecting the script
 * unchanged. The third runs ffprobe on unusual files and expects ReadTimedFile to find the same
 * cues at the same milliseconds, so it needs ffprobe runnable from a shell.
 */
#include "media/FrameGrid.h"
#include "media/GridTimes.h"
#include "script/TimedExport.h"
#include "script/TimedFile.h"

#include "PictureTimes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace framequill {
namespace {

using testing::Milliseconds;
using testing::Pictures;

// Builds 240 picture times: 120 at 24000/1001 a second, then 120 at 60000/1001. The second run
// starts one 1001/24000 s step (about 41.7 ms) after the last time of the first, so the join has
// no jump and no overlap.
std::vector<double> VariableRate() {
    std::vector<double> seconds = Pictures(120, 24000.0 / 1001);
    for (const double t : Pictures(120, 60000.0 / 1001, seconds.back() + 1001.0 / 24000))
        seconds.push_back(t);
    return seconds;
}

TEST(TimedReadBack, ATimeShowsOnTheFirstPictureMpvReachesItOn) {
    const FrameGrid at25(Pictures(100, 25), 25);
    // Pictures at 0, 41.6, 83.3 ... ms: mpv rounds 41.6 to 42, FFmpeg truncates it to 41.
    const FrameGrid at24(Pictures(100, 24), 24);
    // Pictures from 0.4 s, every 40 ms; the cases expect numbers still counted from time zero at
    // 25 a second, so the picture at 440 ms is number 11, and 100 ms, before any picture, gives 0.
    const FrameGrid late(Pictures(100, 25, 0.4), 25);
    // Each case gives a time and the number expected back. Split is true only for 42 ms on the 24
    // a second grid, where the picture's 41.67 ms rounds to 42 for mpv but truncates to 41 for
    // FFmpeg. Traced on at25: 40 ms is picture 1 itself, 41 ms has passed it and first shows on
    // picture 2 at 80 ms, and 4000 ms, past the last picture at 3960, gives the count 100.
    const struct {
        const char* name;
        const FrameGrid& grid;
        std::int64_t milliseconds;
        std::int32_t number;
        bool split;
    } cases[] = {
        {"on a picture", at25, 40, 1, false},         {"just after it", at25, 41, 2, false},
        {"before the first", at25, 0, 0, false},      {"after the last", at25, 4000, 100, false},
        {"mpv rounds up", at24, 42, 1, true},         {"both agree", at24, 41, 1, false},
        {"before a late start", late, 100, 0, false}, {"after a late start", late, 401, 11, false},
    };
    for (const auto& c : cases) {
        const auto shown = c.grid.NumberFromTime(c.milliseconds);
        EXPECT_EQ(shown.number, c.number) << c.name;
        EXPECT_EQ(shown.split, c.split) << c.name;
    }
}

// Every picture of every grid: a line exported with its frames and read back has the same frames, for
// each format's unit.
TEST(TimedReadBack, ExportingAndReadingBackGivesTheSameFrames) {
    // The grids cover a late start, timestamps rounded to whole milliseconds by Milliseconds, and
    // a rate change, whose grid is given 24000/1001 as its nominal rate.
    const struct {
        const char* name;
        FrameGrid grid;
    } grids[] = {
        {"23.976 fps", FrameGrid(Pictures(300, 24000.0 / 1001), 24000.0 / 1001)},
        {"25 fps", FrameGrid(Pictures(300, 25), 25)},
        {"29.97 fps, 1.4 s late", FrameGrid(Pictures(300, 30000.0 / 1001, 1.4), 30000.0 / 1001)},
        {"59.94 fps, 1 ms timestamps",
         FrameGrid(Milliseconds(Pictures(600, 60000.0 / 1001)), 60000.0 / 1001)},
        {"23.976 then 59.94 fps", FrameGrid(VariableRate(), 24000.0 / 1001)},
    };
    const struct {
        TimedFormat format;
        const char* name;
    } formats[] = {
        {TimedFormat::SubRip, "SubRip"}, {TimedFormat::WebVtt, "WebVTT"}, {TimedFormat::Ass, "ASS"}};
    for (const auto& [name, grid] : grids) {
        Script lines;
        // Picture 0 is skipped and the last one has no next, so pictures 1 to count - 2 each give
        // a line from their number to the next one's; every boundary between them is both an end
        // and a start.
        for (std::size_t picture = 1; picture + 1 < grid.PictureCount(); ++picture)
            lines.push_back("{" + std::to_string(grid.NumberOf(picture)) + "}{" +
                            std::to_string(grid.NumberOf(picture + 1)) + "}line");
        for (const auto& [format, formatName] : formats) {
            // exported.unreachable is only printed in the failure message below.
            const TimedText exported = ExportTimed(lines, format, SpansOf(grid));
            const TimedFile read = ReadTimedFile(exported.bytes, format);
            // Maps each millisecond back to a frame number as the first test does, keeping the
            // number and dropping split.
            const Script back = TimedLines(read, [&grid](std::int64_t milliseconds) {
                return grid.NumberFromTime(milliseconds).number;
            });
            // ASSERT stops the whole test at the first grid and format that differs, so later ones
            // go unreported.
            ASSERT_EQ(back.size(), lines.size()) << name << ", " << formatName;
            for (std::size_t i = 0; i < lines.size(); ++i)
                ASSERT_EQ(back[i], lines[i])
                    << name << ", " << formatName << " (" << exported.unreachable << " unreachable)";
        }
    }
}

using Times = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The cues FFmpeg's reader takes from a file, as players read it: start and end in milliseconds, in time
// order.
Times CuesFfprobeReads(const std::string& bytes, const std::string& extension) {
    // The process id keeps separate runs from sharing a file, and the extension is what lets
    // ffprobe pick the matching subtitle reader.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("framequill-read-" + std::to_string(getpid()) + extension);
    std::ofstream(path, std::ios::binary) << bytes;
    // Prints each packet as pts_time,duration_time in seconds; the path is single-quoted for the
    // shell.
    const std::string command =
        "ffprobe -v error -show_entries packet=pts_time,duration_time -of csv=p=0 '" + path.string() + "'";
    FILE* probe = popen(command.c_str(), "r");
    Times times;
    // A packet's line is its two times; WebVTT's settings and identifiers follow on lines of their own.
    char line[4096];
    double start = 0, duration = 0;
    // Output lines that don't scan as two numbers are skipped, and seconds become rounded
    // milliseconds: a packet at 1.5 s lasting 0.5 s gives (1500, 2000). If popen fails, no times
    // are read.
    while (probe && std::fgets(line, sizeof line, probe))
        if (std::sscanf(line, "%lf,%lf", &start, &duration) == 2)
            times.emplace_back(std::llround(start * 1000), std::llround((start + duration) * 1000));
    if (probe)
        pclose(probe);
    // The temporary file is removed whether or not ffprobe ran.
    std::filesystem::remove(path);
    // Sorted by start, then end, so the order of ffprobe's packets does not matter.
    std::sort(times.begin(), times.end());
    return times;
}

// Real files' slips, each read with the cues and times FFmpeg's readers read from it.
TEST(TimedReadBack, CuesAndTimesAreFfmpegsOwn) {
    // Each file holds unusual input: fractions of varying length, cue numbers that are words or
    // out of sequence, a broken arrow, negative or out-of-range fields, an end before its start,
    // missing blank lines, WebVTT headers and notes, and ASS hundredths of one digit or with a
    // letter in a field. The expected cues are whatever ffprobe reads.
    const struct {
        const char* name;
        TimedFormat format;
        const char* extension;
        std::string bytes;
    } files[] = {
        {"fractions of one to four digits", TimedFormat::SubRip, ".srt",
         "1\n00:11:01,97 --> 00:11:01,831\nA\n\n2\n00:11:02,5 --> 00:11:03,0100\nB\n\n"
         "3\r\n00:11:04.250 --> 00:11:05,9999\r\nC\r\n"},
        {"a cue numbered in words, another with positions", TimedFormat::SubRip, ".srt",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\ndix\n00:00:03,000 --> 00:00:04,000 X1:10 X2:20 Y1:5 "
         "Y2:9\nB\n"},
        {"a block with a broken arrow", TimedFormat::SubRip, ".srt",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n412\n00:00:03,000 - > 00:00:04,000\nB\n\n"
         "413\n00:00:05,000 --> 00:00:06,000\nC\n"},
        {"negative, one-digit and large fields", TimedFormat::SubRip, ".srt",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n-00:00:06,843 --> 00:00:07,000\nB\n\n"
         "3\n00:00:0,000 --> 00:00:08,000\nC\n\n4\n00:61:01,000 --> 01:01:02,000\nD\n"},
        {"an end before its start, text after a blank line", TimedFormat::SubRip, ".srt",
         "1\n00:00:06,194 --> 00:00:01,073\nA\n\n2\n00:00:07,000 --> 00:00:08,000\n\nB\n"},
        {"cues without blank lines between", TimedFormat::SubRip, ".srt",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n"},
        {"WebVTT with identifiers, settings and short times", TimedFormat::WebVtt, ".vtt",
         "WEBVTT\nKind: captions\n\nNOTE a note\n\nintro\n00:01.000 --> 00:02.5 align:start\nOne\n\n"
         "01:00:00.040 --> 01:00:01.000\nTwo\n"},
        {"ASS with hundredths of one digit", TimedFormat::Ass, ".ass",
         "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, "
         "MarginR, MarginV, Effect, Text\nDialogue: 0,0:00:01.5,0:00:02.00,Default,,0,0,0,,A\n"
         "Dialogue: 0,0:00:0x.00,0:00:04.00,Default,,0,0,0,,B\nDialogue: "
         "0,1:00:05.00,1:00:06.07,Default,,0,0,0,,C\n"},
    };
    for (const auto& file : files) {
        const TimedFile read = ReadTimedFile(file.bytes, file.format);
        Times ours;
        for (const TimedCue& cue : read.cues)
            ours.emplace_back(cue.start, cue.end);
        // Sorted the same way as the ffprobe list, so the two compare pair by pair.
        std::sort(ours.begin(), ours.end());
        Times theirs = CuesFfprobeReads(file.bytes, file.extension);
        // A different count means one reader kept or dropped a cue the other did not.
        ASSERT_EQ(ours.size(), theirs.size()) << file.name;
        // FFmpeg ends a cue that ends before its start where the next one starts; the program keeps
        // such an end as the file has it, for the timing checks to mark.
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (ours[i].second < ours[i].first)
                theirs[i].second = ours[i].second;
        EXPECT_EQ(ours, theirs) << file.name;
    }
}

} // namespace
} // namespace framequill
