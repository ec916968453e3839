#include "media/FrameGrid.h"
#include "script/TimedExport.h"
#include "script/TimedFile.h"

#include "PictureTimes.h"

#include <gtest/gtest.h>

#include <string>

namespace framequill {
namespace {

using testing::Milliseconds;
using testing::Pictures;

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
    const FrameGrid late(Pictures(100, 25, 0.4), 25);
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
        for (std::size_t picture = 1; picture + 1 < grid.PictureCount(); ++picture)
            lines.push_back("{" + std::to_string(grid.NumberOf(picture)) + "}{" +
                            std::to_string(grid.NumberOf(picture + 1)) + "}line");
        for (const auto& [format, formatName] : formats) {
            const TimedText exported =
                ExportTimed(lines, format, [&grid](std::int32_t frame) { return grid.SpanOf(frame); });
            const TimedFile read = ReadTimedFile(exported.bytes, format);
            const Script back = TimedLines(read, [&grid](std::int64_t milliseconds) {
                return grid.NumberFromTime(milliseconds).number;
            });
            ASSERT_EQ(back.size(), lines.size()) << name << ", " << formatName;
            for (std::size_t i = 0; i < lines.size(); ++i)
                ASSERT_EQ(back[i], lines[i])
                    << name << ", " << formatName << " (" << exported.unreachable << " unreachable)";
        }
    }
}

} // namespace
} // namespace framequill
