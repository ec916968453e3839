#include "speech/SpeechSync.h"
#include "MadeMedia.h"
#include "sound/SoundColumns.h"
#include "speech/SpeechWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace framequill {
namespace {

constexpr double kPicture = 0.04;

// A made sound's voice: lines of one to three seconds with pauses of 0.4 to 1.6 s between them, each
// voiced from its start to its end with a short pause inside, and the lines as the truth.
struct Speech {
    std::vector<SyncLine> truth;
    VoicedSeries voice{std::vector<bool>{}};
};

Speech MadeSpeech(int lines, unsigned seed, double seconds) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> length(1.0, 3.0), pause(0.4, 1.6);
    Speech speech;
    std::vector<bool> voiced(static_cast<std::size_t>(seconds * VoicedSeries::kPerSecond), false);
    double at = 4;
    for (int line = 0; line < lines && at < seconds - 4; ++line) {
        const double end = at + length(random);
        speech.truth.push_back({at, end, true});
        const auto from = static_cast<std::size_t>(std::lround(at * 100));
        const auto to = static_cast<std::size_t>(std::lround(end * 100));
        for (std::size_t slot = from; slot < to && slot < voiced.size(); ++slot)
            voiced[slot] = slot < from + (to - from) / 2 || slot > from + (to - from) / 2 + 8;
        at = end + pause(random);
    }
    speech.voice = VoicedSeries(std::move(voiced));
    return speech;
}

struct Release {
    const char* name;
    double offset;
    // The video's times are the file's times this many times over.
    double rate;
    // From these lines on, the other release runs this much later.
    std::vector<std::pair<std::size_t, double>> splits;
};

class SyncToVoiceTest : public ::testing::TestWithParam<Release> {};

// A file from another release: its lines moved back from the truth by the release's offset, rate and
// splits, each start and end with up to 40 ms of its own timer's error. The sync finds the release's
// changes and puts nine lines in ten within two pictures of their voice's start and three of its end.
TEST_P(SyncToVoiceTest, FindsTheReleaseAndPutsTheLinesOnTheirVoice) {
    const Release& release = GetParam();
    const Speech speech = MadeSpeech(120, 7, 600);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> error(-0.04, 0.04);
    std::vector<SyncLine> file;
    for (std::size_t line = 0; line < speech.truth.size(); ++line) {
        double extra = release.offset;
        for (const auto& [from, later] : release.splits)
            if (line >= from)
                extra += later;
        const auto back = [&](double seconds) {
            return (seconds - extra) / release.rate + error(random);
        };
        file.push_back({back(speech.truth[line].start), back(speech.truth[line].end), true});
    }
    const auto result = SyncToVoice(speech.voice, file, 2 * kPicture);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->rate, release.rate, 1e-4);
    EXPECT_NEAR(result->offset, release.offset, 0.05);
    // A line next to a split that lies on voice either way may go to either side, marked to check.
    ASSERT_EQ(result->splits.size(), release.splits.size());
    for (std::size_t split = 0; split < release.splits.size(); ++split)
        EXPECT_LE(
            std::abs(static_cast<int>(result->splits[split]) - static_cast<int>(release.splits[split].first)),
            1);
    int close = 0;
    for (std::size_t line = 0; line < file.size(); ++line) {
        const SyncedLine& synced = result->lines[line];
        const double startOff = std::abs(synced.start - speech.truth[line].start);
        const double endOff = std::abs(synced.end - speech.truth[line].end);
        close += startOff <= 2 * kPicture && endOff <= 3 * kPicture;
        EXPECT_TRUE(synced.check || (startOff < 1 && endOff < 1)) << "line " << line;
    }
    EXPECT_GE(close, static_cast<int>(file.size() * 9 / 10)) << close << " of " << file.size();
}

INSTANTIATE_TEST_SUITE_P(
    Releases, SyncToVoiceTest,
    ::testing::Values(Release{"offset", 2.3, 1.0, {}}, Release{"earlier", -7.45, 1.0, {}},
                      Release{"rate", 0, 23.976 / 25, {}}, Release{"rateAndOffset", 1.2, 25 / 23.976, {}},
                      Release{"otherRatio", -0.8, 1.013, {}}, Release{"split", 0.6, 1.0, {{60, 3.5}}},
                      Release{"twoSplits", 0, 24 / 25.0, {{30, -2.2}, {80, 4.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Over two hours, what little is left of the rate's error adds up to a tenth of a second: no split.
TEST(SyncToVoice, ALongFileAtAnotherRateHasNoSplit) {
    const Speech speech = MadeSpeech(1500, 9, 7200);
    std::vector<SyncLine> file;
    for (const SyncLine& line : speech.truth)
        file.push_back({(line.start - 2.3) / 1.0427, (line.end - 2.3) / 1.0427, true});
    const auto result = SyncToVoice(speech.voice, file, 2 * kPicture);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->rate, 25 / 23.976, 1e-4);
    EXPECT_TRUE(result->splits.empty()) << DescribeSync(*result);
}

TEST(SyncToVoice, AFileThatFitsComesOutAsItWentIn) {
    const Speech speech = MadeSpeech(120, 11, 600);
    const auto result = SyncToVoice(speech.voice, speech.truth, 2 * kPicture);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rate, 1.0);
    EXPECT_EQ(result->offset, 0.0);
    EXPECT_TRUE(result->splits.empty());
    for (std::size_t line = 0; line < speech.truth.size(); ++line) {
        EXPECT_EQ(result->lines[line].start, speech.truth[line].start) << line;
        EXPECT_EQ(result->lines[line].end, speech.truth[line].end) << line;
        EXPECT_FALSE(result->lines[line].check) << line;
    }
}

// Sound descriptions and songs move with the file and are to check; lines beyond the sound's ends stay
// where they were; a line whose place has no voice near is to check.
TEST(SyncToVoice, LinesTheSoundCannotConfirmAreToCheck) {
    Speech speech = MadeSpeech(60, 5, 300);
    std::vector<SyncLine> file;
    for (const SyncLine& line : speech.truth)
        file.push_back({line.start - 1.5, line.end - 1.5, true});
    // A description in the pause after line 10, a song line over line 20, a line in a long silence.
    file[10].end = file[10].start + 0.3;
    file.insert(file.begin() + 11, {file[10].end + 0.05, file[10].end + 0.35, false});
    file[21].speech = false;
    file.push_back({-3, -1, true});
    file.push_back({400, 402, true});
    const auto result = SyncToVoice(speech.voice, file, 2 * kPicture);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->offset, 1.5, 0.02);
    EXPECT_TRUE(result->lines[11].check);
    EXPECT_NEAR(result->lines[11].start, file[11].start + 1.5, 0.02);
    EXPECT_TRUE(result->lines[21].check);
    for (const std::size_t outside : {file.size() - 2, file.size() - 1}) {
        EXPECT_TRUE(result->lines[outside].outside);
        EXPECT_EQ(result->lines[outside].start, file[outside].start);
    }
    EXPECT_FALSE(result->lines[5].check);
}

TEST(SyncToVoice, AStoppedSyncGivesNothing) {
    const Speech speech = MadeSpeech(40, 2, 200);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(SyncToVoice(speech.voice, speech.truth, kPicture, stop.get_token()));
}

TEST(SyncToVoice, SoundDescriptionsAreToldFromSpeech) {
    const std::pair<const char*, bool> cases[] = {
        {"[door slams]", true},          {"(MUSIC)", true},
        {"- [gasps] - (laughs)", true},  {"\xE2\x99\xAA la la la \xE2\x99\xAA", true},
        {"{\\i1}[thunder]{\\i0}", true}, {"[to Anna] Where are you going?", false},
        {"Where are you going?", false}, {"", false},
    };
    for (const auto& [text, description] : cases)
        EXPECT_EQ(IsSoundDescription(text), description) << text;
}

TEST(SyncToVoice, TheUserIsToldHowTheFileMoved) {
    const std::pair<SyncResult, const char*> cases[] = {
        {{{}, 1.0, 2.34, {}}, "2.3 s later"},
        {{{}, 1.0, -0.5, {}}, "0.5 s earlier"},
        {{{}, 1.0, 0, {}}, "no offset"},
        {{{}, 23.976 / 25, 2.3, {209}}, "2.3 s later, at 25/23.976, 1 split at line 210"},
        {{{}, 1.013, 0, {9, 19, 29}},
         "no offset, at 0.9872 of the file's speed, 3 splits at lines 10, 20 and 30"},
    };
    for (const auto& [result, text] : cases)
        EXPECT_EQ(DescribeSync(result), text);
}

namespace fs = std::filesystem;

// The speech of six languages made by the fixture script into the test run's media folder, or into a
// folder of this program's own.
fs::path SyncFolder() {
    static const fs::path folder = testing::MadeMediaFolder(FRAMEQUILL_SYNC_SCRIPT, "sync");
    return folder;
}

struct TruthLine {
    std::string language;
    double start = 0;
    double end = 0;
};

std::vector<TruthLine> SyncTruth() {
    std::ifstream file(SyncFolder() / "sync_truth.txt");
    std::vector<TruthLine> lines;
    for (std::string row; std::getline(file, row);) {
        std::istringstream fields(row);
        TruthLine line;
        fields >> line.language >> line.start >> line.end;
        lines.push_back(line);
    }
    return lines;
}

// The made film's voice as the program reads it: its sound's voice band, step by step on 25 pictures a
// second.
const VoicedSeries& FilmVoice() {
    static const VoicedSeries voice = [] {
        constexpr int kRate = 16000;
        const auto samples =
            SpeechWindow((SyncFolder() / "sync.wav").string(), 0, 0, SyncTruth().back().end + 2);
        const double seconds = static_cast<double>(samples.size()) / kRate;
        std::vector<double> pictures;
        for (double at = 0; at < seconds; at += kPicture)
            pictures.push_back(at);
        ColumnRun run(pictures, 0, pictures.size());
        std::vector<float> heard(samples.begin(), samples.end());
        for (float& sample : heard)
            sample /= 32768.0f;
        run.Add(0, kRate, 1, heard);
        return VoicedSeries(run.VoiceLevels(), kSoundSteps, pictures);
    }();
    return voice;
}

// Where the made voices are, every language, through music and noise: nearly all of each line is found
// voiced, little of the pauses between lines, and each line's voice starts and ends where it is said to.
TEST(VoicedSeries, FindsTheVoiceOfEveryLanguage) {
    const auto truth = SyncTruth();
    const VoicedSeries& voice = FilmVoice();
    ASSERT_EQ(truth.size(), 41u);
    std::map<std::string, std::pair<int, int>> inLines;
    int pauses = 0, voicedPauses = 0;
    for (std::size_t line = 0; line < truth.size(); ++line) {
        const auto from = std::lround(truth[line].start * 100), to = std::lround(truth[line].end * 100);
        auto& [voiced, all] = inLines[truth[line].language];
        for (auto slot = from; slot < to; ++slot) {
            voiced += voice.Voiced(slot);
            ++all;
        }
        const auto next = line + 1 < truth.size() ? std::lround(truth[line + 1].start * 100) : to;
        // Pauses, a tenth of a second away from either voice.
        for (auto slot = to + 10; slot < next - 10; ++slot) {
            voicedPauses += voice.Voiced(slot);
            ++pauses;
        }
    }
    for (const auto& [language, counts] : inLines)
        std::printf("%s: %d%% of the lines voiced; ", language.c_str(), counts.first * 100 / counts.second);
    std::printf("%d%% of the pauses\n", voicedPauses * 100 / pauses);
    for (const auto& [language, counts] : inLines)
        EXPECT_GE(counts.first, counts.second * 7 / 10)
            << language << ": " << counts.first << " of " << counts.second;
    EXPECT_LE(voicedPauses, pauses / 10) << voicedPauses << " of " << pauses;
}

// A file of the made film from another release: 2.3 s later, timed at 23.976 pictures a second for this
// 25 one, a scene of its own before line 22 (1.2 s), every time with up to 40 ms of its timer's error, a
// sound description among the lines and two lines past the film's end. Nine lines in ten come within two
// pictures of their voice's start and three of its end; none is further than a second without a mark.
TEST(SyncToVoice, PutsAFileFromAnotherReleaseOnTheMadeFilm) {
    const auto truth = SyncTruth();
    std::mt19937 random(17);
    std::uniform_real_distribution<double> error(-0.04, 0.04);
    std::vector<SyncLine> file;
    const double rate = 23.976 / 25;
    for (std::size_t line = 0; line < truth.size(); ++line) {
        const double extra = 2.3 + (line >= 21 ? 1.2 : 0);
        const auto back = [&](double seconds) {
            return (seconds - extra) / rate + error(random);
        };
        file.push_back({back(truth[line].start), back(truth[line].end), true});
    }
    file.insert(file.begin() + 10, {file[9].end + 0.3, file[9].end + 0.6, false});
    file.push_back({1000, 1002, true});
    file.push_back({1003, 1005, true});
    const auto result = SyncToVoice(FilmVoice(), file, 2 * kPicture);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->rate, rate, 1e-4);
    EXPECT_NEAR(result->offset, 2.3, 0.05);
    ASSERT_EQ(result->splits.size(), 1u);
    EXPECT_LE(std::abs(static_cast<int>(result->splits[0]) - 22), 1);
    int close = 0;
    std::string far;
    for (std::size_t line = 0; line < truth.size(); ++line) {
        const SyncedLine& synced = result->lines[line < 10 ? line : line + 1];
        const double startOff = synced.start - truth[line].start, endOff = synced.end - truth[line].end;
        const bool near = std::abs(startOff) <= 2 * kPicture && std::abs(endOff) <= 3 * kPicture;
        close += near;
        if (!near)
            far += " " + std::to_string(line) + (synced.check ? "?" : "") + ":" + std::to_string(startOff) +
                   "/" + std::to_string(endOff);
        EXPECT_TRUE(synced.check || (std::abs(startOff) < 1 && std::abs(endOff) < 1)) << "line " << line;
    }
    std::printf("%d of %zu lines near their voice;%s\n", close, truth.size(), far.c_str());
    EXPECT_GE(close, static_cast<int>(truth.size() * 9 / 10));
    EXPECT_TRUE(result->lines[10].check);
    EXPECT_TRUE(result->lines[file.size() - 1].outside && result->lines[file.size() - 2].outside);
}

// The made film's own times, read from its voice: they fit, and come out as they went in.
TEST(SyncToVoice, TheMadeFilmsOwnTimesStayAsTheyAre) {
    std::vector<SyncLine> file;
    for (const TruthLine& line : SyncTruth())
        file.push_back({line.start, line.end, true});
    const auto result = SyncToVoice(FilmVoice(), file, 2 * kPicture);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rate, 1.0);
    EXPECT_EQ(result->offset, 0.0);
    EXPECT_TRUE(result->splits.empty());
    for (std::size_t line = 0; line < file.size(); ++line) {
        EXPECT_EQ(result->lines[line].start, file[line].start) << line;
        EXPECT_EQ(result->lines[line].end, file[line].end) << line;
    }
}

} // namespace
} // namespace framequill
