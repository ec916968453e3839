#include "speech/SpeechAligner.h"
#include "MadeMedia.h"
#include "speech/SpeechWindow.h"
#include "speech/VoiceLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace framequill {
namespace {

namespace fs = std::filesystem;

// The spoken lines, made by the fixture script into the test run's media folder, or into a folder of
// this program's own.
fs::path SpeechFolder() {
    static const fs::path folder = testing::MadeMediaFolder(FRAMEQUILL_SPEECH_SCRIPT, "speech");
    return folder;
}

struct SpokenLine {
    std::string text;
    double start = 0;
    double end = 0;
};

std::vector<SpokenLine> Lines() {
    std::ifstream texts(SpeechFolder() / "speech_lines.txt"), truth(SpeechFolder() / "speech_truth.txt");
    std::vector<SpokenLine> lines;
    for (SpokenLine line; std::getline(texts, line.text) && truth >> line.start >> line.end;)
        lines.push_back(line);
    return lines;
}

TEST(SpeechAligner, TheWordsOfALineAreItsSpokenWords) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"{y:i}Well,|it's OK!", {"well", "it's", "ok"}},
        {"'Quoted' - and -- dashed...", {"quoted", "and", "dashed"}},
        {"", {}},
        {"42 apples", {"42", "apples"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpokenWords(c.text), c.words) << c.text;
}

// Each line looked for from 3 s before its speech to 10 s after, the lines before and after it spoken
// within that stretch too, as when the user presses F9 a little after a line began: at 25 pictures a
// second, starts within 2 pictures of the truth and ends within 3, nearly always; a line found is never
// found elsewhere, and an end further off is never one that loudness confirms.
TEST(SpeechAligner, LinesAreFoundWhereTheyAreSpokenAmongOthers) {
    SpeechAligner aligner;
    const std::vector<SpokenLine> lines = Lines();
    ASSERT_EQ(lines.size(), 40u);
    for (const char* bed : {"speech_room.wav", "speech_noise.wav"}) {
        int startsNear = 0, endsNear = 0;
        std::string misses;
        for (const SpokenLine& line : lines) {
            const double from = std::max(0.0, line.start - 3);
            const auto window = SpeechWindow((SpeechFolder() / bed).string(), 0, from, from + 13);
            const auto found = aligner.Find(SpokenWords(line.text), window);
            if (!found) {
                misses += " [not found: " + line.text + "]";
                continue;
            }
            const double start = from + found->front().start, end = from + found->back().end;
            EXPECT_NEAR(start, line.start, 0.5) << bed << ": " << line.text;
            const bool startNear = std::abs(start - line.start) <= 0.08,
                       endNear = std::abs(end - line.end) <= 0.12;
            startsNear += startNear ? 1 : 0;
            endsNear += endNear ? 1 : 0;
            const VoiceEnd voiceEnd =
                EndOfVoice(window, SpeechAligner::kSampleRate, found->front().start, found->back().end);
            EXPECT_TRUE(!voiceEnd.sure || std::abs(from + voiceEnd.end - line.end) <= 0.12)
                << bed << ": " << line.text;
            if (!startNear || !endNear)
                misses += " [" + line.text + ": " + std::to_string(start - line.start) + ", " +
                          std::to_string(end - line.end) + "]";
        }
        std::printf("%s: starts within 2 pictures %d of 40, ends within 3 %d of 40\n", bed, startsNear,
                    endsNear);
        EXPECT_GE(startsNear, 36) << bed << misses;
        EXPECT_GE(endsNear, 36) << bed << misses;
    }
}

// Recorded readings, not made voices: each found where its measured picture says, among the readings
// before and after it.
TEST(SpeechAligner, RecordedReadingsAreFoundOnTheirPictures) {
    SpeechAligner aligner;
    std::ifstream labels(FRAMEQUILL_LIBRIVOX_LABELS);
    int readings = 0, startsNear = 0, endsNear = 0;
    std::string offsets;
    for (std::string row; std::getline(labels, row);) {
        if (row.empty() || row.front() == '#')
            continue;
        std::istringstream fields(row);
        std::string clip, text;
        int first = 0, after = 0;
        fields >> clip >> first >> after;
        std::getline(fields >> std::ws, text);
        const double placed = 1 + 8 * readings++, from = placed + first / 25.0 - 3;
        const auto found = aligner.Find(
            SpokenWords(text), SpeechWindow((SpeechFolder() / "librivox.wav").string(), 0, from, from + 13));
        if (!found) {
            offsets += " [not found: " + clip + "]";
            continue;
        }
        const auto start = static_cast<int>(std::floor((from + found->front().start - placed) * 25));
        const auto end = static_cast<int>(std::ceil((from + found->back().end - placed) * 25));
        startsNear += std::abs(start - first) <= 2 ? 1 : 0;
        endsNear += std::abs(end - after) <= 3 ? 1 : 0;
        offsets +=
            " [" + clip + ": " + std::to_string(start - first) + ", " + std::to_string(end - after) + "]";
    }
    ASSERT_EQ(readings, 5);
    std::printf("recorded readings: starts within 2 pictures %d of 5, ends within 3 %d of 5:%s\n", startsNear,
                endsNear, offsets.c_str());
    EXPECT_GE(startsNear, 5) << offsets;
    EXPECT_GE(endsNear, 4) << offsets;
}

// Loudness alone places the end of a burst over room tone; it says nothing where it cannot tell.
constexpr int kRate = 16000;

// Six seconds of quiet noise, and a loud tone where a voice would be.
std::vector<std::int16_t> ToneOverRoom(const std::vector<std::pair<double, double>>& loud, double loudness) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(6 * kRate));
    unsigned seed = 7;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        double value = static_cast<double>((seed >> 16) % 200) - 100;
        const double seconds = static_cast<double>(i) / kRate;
        for (const auto& [from, to] : loud)
            if (seconds >= from && seconds < to)
                value += loudness * std::sin(seconds * 2 * 3.14159265 * 180);
        samples[i] = static_cast<std::int16_t>(value);
    }
    return samples;
}

// The voice's stretches by loudness: a short pause stays inside a stretch, a longer one parts two, a blip
// is none, and a sound that hardly rises over the room has none.
TEST(SpeechAligner, LoudnessFindsTheStretchesOfVoice) {
    using Stretches = std::vector<std::pair<double, double>>;
    const struct {
        const char* what;
        Stretches loud;
        double loudness;
        Stretches stretches;
    } cases[] = {
        {"one", {{1, 3}}, 8000, {{1, 3}}},
        {"a short pause inside", {{1, 1.8}, {1.95, 3}}, 8000, {{1, 3}}},
        {"two apart", {{1, 1.8}, {2.3, 3}}, 8000, {{1, 1.8}, {2.3, 3}}},
        {"a blip", {{1, 3}, {4, 4.05}}, 8000, {{1, 3}}},
        {"hardly louder than the room", {{1, 3}}, 150, {}},
    };
    for (const auto& c : cases) {
        const Stretches found = VoicedStretches(ToneOverRoom(c.loud, c.loudness), kRate);
        ASSERT_EQ(found.size(), c.stretches.size()) << c.what;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i].first, c.stretches[i].first, 0.02) << c.what;
            EXPECT_NEAR(found[i].second, c.stretches[i].second, 0.02) << c.what;
        }
    }
}

// The demo's lines, spoken by espeak-ng (a voice whose phrases the model hardly ever spots), each looked
// for as F9 looks when pressed half a second after the line began: found where the voice is, from the
// stretches of voice where no phrase is spotted.
TEST(SpeechAligner, AMadeVoiceIsFoundByItsStretchesOfVoice) {
    const fs::path folder = fs::temp_directory_path() / ("framequill-demo-" + std::to_string(::getpid()));
    ASSERT_EQ(std::system(("bash " FRAMEQUILL_DEMO_SCRIPT " " + folder.string() + " >/dev/null").c_str()), 0);
    SpeechAligner aligner;
    std::ifstream texts(FRAMEQUILL_DEMO_TEXT), truth(folder / "demo-expected.txt");
    int lines = 0, found = 0, startsNear = 0;
    std::string offsets;
    std::string text;
    for (int first = 0, after = 0; std::getline(texts, text) && truth >> first >> after; ++lines) {
        const double from = first / 25.0 + 0.5 - 3;
        const auto window = SpeechWindow((folder / "demo.avi").string(), 1, from, from + 13);
        const auto place = aligner.Find(SpokenWords(text), window);
        if (!place) {
            offsets += " [not found: " + text + "]";
            continue;
        }
        ++found;
        const VoiceEnd voiceEnd =
            EndOfVoice(window, SpeechAligner::kSampleRate, place->front().start, place->back().end);
        const double start = (from + place->front().start) * 25, end = (from + voiceEnd.end) * 25;
        EXPECT_NEAR(start, first, 3) << text;
        EXPECT_NEAR(end, after, 3) << text;
        EXPECT_TRUE(voiceEnd.sure) << text;
        startsNear += std::abs(start - first) <= 2 ? 1 : 0;
        offsets += " [" + std::to_string(start - first) + ", " + std::to_string(end - after) + "]";
    }
    fs::remove_all(folder);
    ASSERT_EQ(lines, 14);
    std::printf("espeak-ng: %d of 14 found, %d starts within 2 pictures:%s\n", found, startsNear,
                offsets.c_str());
    EXPECT_EQ(found, 14) << offsets;
    EXPECT_GE(startsNear, 12) << offsets;
}

TEST(SpeechAligner, LoudnessPlacesAnEndOnlyWhereItCanTell) {
    const auto sound = ToneOverRoom;
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> loud;
        double loudness;
        double saidEnd;
        std::optional<double> end;
    } cases[] = {
        {"said late", {{1, 3}}, 8000, 3.2, 3.0},
        {"said early", {{1, 3}}, 8000, 2.85, 3.0},
        {"a pause inside the words", {{1, 1.8}, {1.9, 3}}, 8000, 3, 3.0},
        {"beyond the reach", {{1, 3}}, 8000, 2.5, std::nullopt},
        {"another voice follows closely", {{1, 5}}, 8000, 3, std::nullopt},
        {"hardly louder than the room", {{1, 3}}, 150, 3, std::nullopt},
        {"the end of the sound within reach", {{1, 5.9}}, 8000, 5.8, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto samples = sound(c.loud, c.loudness);
        const auto end = VoiceEndByLevel(samples, kRate, c.loud.front().first, c.saidEnd);
        ASSERT_EQ(end.has_value(), c.end.has_value()) << c.what;
        if (end) {
            EXPECT_NEAR(*end, *c.end, 0.02) << c.what;
        }
    }
}

// Where the words are said to end, set against the voice's loudness: moved where loudness tells it
// clearly, kept where the voice only falls or softens, and doubted where loudness cannot tell.
TEST(SpeechAligner, AnEndIsTightenedToTheVoiceWhereLoudnessTellsIt) {
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> loud;
        std::vector<std::pair<double, double>> soft;
        double softness;
        double saidEnd;
        double end;
        bool sure;
    } cases[] = {
        {"agreeing", {{1, 3}}, {}, 0, 3.05, 3.05, true},
        {"said to end while the voice is at its loudest", {{1, 3}}, {}, 0, 2.75, 3.0, true},
        {"said to end over the room", {{1, 3}}, {}, 0, 3.25, 3.0, true},
        {"said to end in the voice's falling tail", {{1, 2.8}}, {{2.8, 3.1}}, 1500, 2.85, 2.85, true},
        {"said to end after a soft last sound", {{1, 2.8}}, {{2.8, 3.2}}, 400, 3.05, 3.05, true},
        {"another voice follows closely", {{1, 5}}, {}, 0, 3, 3, false},
    };
    for (const auto& c : cases) {
        const auto loud = ToneOverRoom(c.loud, 8000), soft = ToneOverRoom(c.soft, c.softness);
        std::vector<std::int16_t> samples(loud.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(loud[i] + soft[i]);
        const VoiceEnd end = EndOfVoice(samples, kRate, c.loud.front().first, c.saidEnd);
        EXPECT_NEAR(end.end, c.end, 0.02) << c.what;
        EXPECT_EQ(end.sure, c.sure) << c.what;
    }
}

TEST(SpeechAligner, MusicAndSilenceHoldNoLine) {
    SpeechAligner aligner;
    const std::vector<SpokenLine> lines = Lines();
    for (const char* bed : {"bed_music.wav", "silence.wav"})
        for (const SpokenLine& line : std::span(lines).first(10))
            EXPECT_FALSE(
                aligner.Find(SpokenWords(line.text), SpeechWindow((SpeechFolder() / bed).string(), 0, 2, 15)))
                << bed << ": " << line.text;
}

TEST(SpeechAligner, WordsOutsideTheDictionaryAreNamed) {
    const SpeechAligner aligner;
    EXPECT_EQ(aligner.UnknownWords({"the", "zzqxv", "car", "blorptastic"}),
              (std::vector<std::string>{"zzqxv", "blorptastic"}));
}

} // namespace
} // namespace framequill
