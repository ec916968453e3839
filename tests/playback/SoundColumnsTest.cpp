/*
 * Checks how sound samples become per-picture extents. A ColumnRun takes decoded blocks for its
 * own range of pictures, assigns each sample to a picture by time, mixes channels by their mean
 * and splits each picture into kSoundSteps extents. SoundColumns stores these by picture index and
 * merges them on request. Unread pictures answer with nothing rather than silence, storage for a
 * two-hour film stays under 16 MiB, and VoiceLevels measures the voice band per step in decibels.
 */
#include "sound/SoundColumns.h"

#include "PictureTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <span>

namespace framequill {
namespace {

using testing::Pictures;

// The pictures' columns from a run's steps.
std::vector<SoundExtent> Columns(const ColumnRun& run) {
    // Sized to the run's end so indices First to End-1 fit; Put writes the run's steps from its
    // first picture on, and Column merges one picture's steps into one extent.
    SoundColumns columns(run.End());
    const std::vector<SoundExtent> steps = run.Steps();
    columns.Put(run.First(), steps);
    std::vector<SoundExtent> result;
    for (std::size_t p = run.First(); p < run.End(); ++p)
        result.push_back(columns.Column(p));
    return result;
}

std::int16_t FullScaleOf(std::size_t rampSample) {
    // The int16 value the ramp in the split-steps test has at a sample: for 38880, 38880 / 96000 *
    // 32767 rounds to 13271.
    return static_cast<std::int16_t>(std::lround(static_cast<float>(rampSample) / 96000.0f * 32767.0f));
}

// One sample of `value` in every channel at `seconds`, in two seconds of silence.
struct Click {
    double seconds;
    int rate = 48000;
    int channels = 2;
    float value = 0.5f;
};

void AddClick(ColumnRun& run, const Click& click, double blockStart) {
    // Index of the click's frame in a block starting at blockStart; 0.4 s in a block at 0 and 48
    // kHz gives 19200.
    const auto at = static_cast<std::size_t>(std::lround((click.seconds - blockStart) * click.rate));
    // Two seconds of interleaved zeros, so the click must fall within [blockStart, blockStart + 2
    // s).
    std::vector<float> samples(2 * static_cast<std::size_t>(click.rate) * click.channels, 0.0f);
    for (int c = 0; c < click.channels; ++c)
        samples[at * click.channels + static_cast<std::size_t>(c)] = click.value;
    run.Add(blockStart, click.rate, click.channels, samples);
}

// Which pictures' columns show the click.
std::set<std::size_t> Heard(const std::vector<SoundExtent>& columns) {
    std::set<std::size_t> heard;
    // A silent picture's high is 0, so only the click's positive value marks a picture.
    for (std::size_t p = 0; p < columns.size(); ++p)
        if (columns[p].high > 0)
            heard.insert(p);
    return heard;
}

TEST(ColumnRun, ASampleBelongsToTheLastPictureWhoseTimeItHasReached) {
    const struct {
        const char* name;
        std::vector<double> pictures;
        Click click;
        double blockStart;
        std::set<std::size_t> heard;
    } cases[] = {
        {"exactly at picture 10's time", Pictures(50, 25), {10 / 25.0}, 0, {10}},
        {"one sample earlier", Pictures(50, 25), {10 / 25.0 - 1 / 48000.0}, 0, {9}},
        {"one sample later", Pictures(50, 25), {10 / 25.0 + 1 / 48000.0}, 0, {10}},
        {"at 23.976, exactly at 24", Pictures(50, 24000.0 / 1001), {24 * 1001 / 24000.0}, 0, {24}},
        {"a block starting mid-picture", Pictures(50, 25), {20 / 25.0}, 0.013, {20}},
        {"pictures from 0.4 s: at the first picture", Pictures(50, 25, 0.4), {0.4}, 0, {0}},
        {"pictures from 0.4 s: before them, dropped", Pictures(50, 25, 0.4), {0.39}, 0, {}},
        {"during the last picture", Pictures(50, 25), {49 / 25.0 + 0.03}, 1.5, {49}},
        {"after the last picture, dropped", Pictures(50, 25), {50 / 25.0 + 0.001}, 1.5, {}},
        // 25 a second, then 10 a second from picture 30 (1.2 s).
        {"a variable rate: in a long picture's second half",
         [] {
             auto p = Pictures(30, 25);
             for (int i = 0; i < 20; ++i)
                 p.push_back(1.2 + i / 10.0);
             return p;
         }(),
         {1.2 + 0.09},
         0.5,
         {30}},
    };
    for (const auto& c : cases) {
        // The run covers every picture, so only timing decides where the click lands: one sample
        // before 0.4 s is still picture 9, and in the variable case 1.29 s lies in picture 30,
        // from 1.2 to 1.3 s.
        ColumnRun run(c.pictures, 0, c.pictures.size());
        AddClick(run, c.click, c.blockStart);
        EXPECT_EQ(Heard(Columns(run)), c.heard) << c.name;
    }
}

TEST(ColumnRun, ChannelsAreMixedByTheirMean) {
    const struct {
        const char* name;
        std::vector<float> frame;
        SoundExtent column;
    } cases[] = {
        {"stereo, both at full scale", {1.0f, 1.0f}, {0, 32767}},
        {"5.1, every channel at full scale", {1, 1, 1, 1, 1, 1}, {0, 32767}},
        {"5.1, every channel at full negative scale", {-1, -1, -1, -1, -1, -1}, {-32767, 0}},
        {"5.1, one channel", {0, 0, 0.6f, 0, 0, 0}, {0, 3277}},
        {"stereo in opposite phase", {0.5f, -0.5f}, {0, 0}},
        {"mono beyond full scale", {1.5f}, {0, 32767}},
    };
    for (const auto& c : cases) {
        const auto pictures = Pictures(10, 25);
        ColumnRun run(pictures, 0, pictures.size());
        // Four silent frames with the tested frame second, at 0.1 + 1/48000 s, inside picture 2
        // (0.08-0.12 s); the silent frames keep 0 in the extent, hence {0, 32767} and {-32767, 0}.
        // One of six channels at 0.6 mixes to 0.1, or 3277; opposite phases cancel; 1.5 is held at
        // full scale.
        std::vector<float> samples(c.frame.size() * 4, 0.0f);
        std::copy(c.frame.begin(), c.frame.end(),
                  samples.begin() + static_cast<std::ptrdiff_t>(c.frame.size()));
        run.Add(0.1, 48000, static_cast<int>(c.frame.size()), samples);
        EXPECT_EQ(Columns(run)[2], c.column) << c.name;
    }
}

TEST(ColumnRun, ColumnsNoSampleReachesAreSilent) {
    // The sound starts 0.4 s after the first picture.
    const auto pictures = Pictures(50, 25);
    ColumnRun run(pictures, 0, pictures.size());
    std::vector<float> loud(48000, 0.25f);
    run.Add(0.4, 48000, 1, loud);
    const auto columns = Columns(run);
    // Pictures 0-9 come before 0.4 s and get no sample, so they keep the empty extent.
    for (std::size_t p = 0; p < 10; ++p)
        EXPECT_EQ(columns[p], SoundExtent{}) << p;
    // 0.25 of 32767 rounds to 8192; the one second of sound covers pictures 10 to 34, from 0.4 to
    // 1.4 s.
    for (std::size_t p = 10; p < 35; ++p)
        EXPECT_EQ(columns[p], (SoundExtent{8192, 8192})) << p;
    EXPECT_EQ(columns[35], SoundExtent{});
}

TEST(ColumnRun, ARunTakesOnlyItsOwnPicturesAndSplitsEachIntoEqualSteps) {
    const auto pictures = Pictures(50, 25);
    ColumnRun run(pictures, 20, 30);
    EXPECT_DOUBLE_EQ(run.StartSeconds(), 0.8);
    EXPECT_DOUBLE_EQ(run.EndSeconds(), 1.2);
    // A ramp over the whole file: each step holds a quarter of its picture's samples.
    std::vector<float> ramp(96000);
    // Sample i holds i / 96000, so each extent's ends name the first and last sample it received.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 96000.0f;
    run.Add(0, 48000, 1, ramp);
    SoundColumns columns(50);
    columns.Put(run.First(), run.Steps());
    // Only pictures 20-29 are marked read, though the ramp covers all 50.
    EXPECT_FALSE(columns.IsRead(19));
    EXPECT_TRUE(columns.IsRead(20));
    EXPECT_TRUE(columns.IsRead(29));
    EXPECT_FALSE(columns.IsRead(30));
    // Picture 20 is samples 38400-40319; its second step 38880-39359.
    EXPECT_EQ(columns.Step(20, 1), (SoundExtent{FullScaleOf(38880), FullScaleOf(39359)}));
    EXPECT_EQ(columns.Column(20), (SoundExtent{FullScaleOf(38400), FullScaleOf(40319)}));
}

TEST(SoundColumns, UnreadIsNotSilent) {
    SoundColumns columns(100);
    EXPECT_FALSE(columns.IsRead(5));
    EXPECT_EQ(columns.Columns(0, 10), std::nullopt);
    std::vector<SoundExtent> silent(10 * kSoundSteps);
    std::vector<SoundExtent> loud(10 * kSoundSteps, SoundExtent{-100, 200});
    // With four steps a picture, step 7 of the block put at picture 10 lies in picture 11,
    // widening only that picture.
    loud[7] = {-300, 50};
    columns.Put(0, silent);
    columns.Put(10, loud);
    EXPECT_TRUE(columns.IsRead(5));
    EXPECT_EQ(columns.Columns(0, 10), SoundExtent{});
    // Columns takes the half-open range 8-11 and merges the silent extents of 8 and 9 with the
    // loud ones into the widest low and high.
    EXPECT_EQ(columns.Columns(8, 12), (SoundExtent{-300, 200}));
    EXPECT_EQ(columns.Columns(15, 25), std::nullopt) << "pictures 20-24 are unread";
    EXPECT_EQ(columns.Column(11), (SoundExtent{-300, 200}));
}

TEST(SoundColumns, ATwoHourFilmTakesAFewMegabytes) {
    for (const double rate : {24000.0 / 1001, 25.0, 60000.0 / 1001}) {
        const SoundColumns columns(static_cast<std::size_t>(2 * 3600 * rate));
        // At 60000/1001 fps two hours is 431568 pictures; all three rates must fit in 16 MiB.
        EXPECT_LE(columns.Bytes(), 16u << 20) << rate;
    }
}

// The voice band's level of a second of a tone, at the sound's own rate: a tone where voices carry
// measures as its power (a full-scale sine is -3 dB), a hum or a hiss well under it, in blocks of any
// length; silence is the quietest level and a step without samples none. (Filtered at 16 kHz, a hiss at
// 12 kHz comes back at 4 kHz, through the mean of three samples: 14 dB under a voice, not more.)
TEST(VoiceBandLevels, MeasureTheBandWhereVoicesCarry) {
    const struct {
        double hz;
        int rate;
        double lowest, highest;
    } cases[] = {
        {1000, 48000, -3.5, -2.5}, {1000, 44100, -3.5, -2.5}, {1000, 16000, -3.5, -2.5},
        {500, 48000, -4, -2.5},    {2500, 48000, -5, -3},     {50, 48000, -127, -25},
        {100, 16000, -127, -15},   {8000, 48000, -127, -15},  {12000, 48000, -127, -12},
        {0, 48000, -127, -127},
    };
    const std::vector<double> pictures = Pictures(25, 25);
    for (const auto& tone : cases) {
        ColumnRun run(pictures, 0, pictures.size());
        // One second plus 37 samples, so the 1021-sample blocks end with a short one.
        std::vector<float> samples(static_cast<std::size_t>(tone.rate) + 37);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(
                std::sin(2 * std::numbers::pi * tone.hz * static_cast<double>(i) / tone.rate));
        // In uneven blocks, as a decoder hands them on.
        for (std::size_t at = 0; at < samples.size(); at += 1021)
            run.Add(static_cast<double>(at) / tone.rate, tone.rate, 1,
                    std::span<const float>(samples).subspan(
                        at, std::min<std::size_t>(1021, samples.size() - at)));
        // One level per step, kSoundSteps a picture across the 25 pictures of one second.
        const auto levels = run.VoiceLevels();
        ASSERT_EQ(levels.size(), pictures.size() * kSoundSteps);
        // After the filters have settled.
        for (std::size_t step = 8; step < levels.size(); ++step) {
            EXPECT_GE(DecibelsOf(levels[step]), tone.lowest)
                << tone.hz << " Hz at " << tone.rate << ", step " << step;
            EXPECT_LE(DecibelsOf(levels[step]), tone.highest)
                << tone.hz << " Hz at " << tone.rate << ", step " << step;
        }
    }
    ColumnRun unheard(pictures, 0, pictures.size());
    // A run given no sound reports level 0, which DecibelsOf puts at the floor of -127 dB, as with
    // the all-zero samples of the 0 Hz tone.
    EXPECT_EQ(unheard.VoiceLevels().front(), 0);
    EXPECT_EQ(DecibelsOf(0), -127);
}

} // namespace
} // namespace framequill
