#include "speech/SpeechAligner.h"
#include "speech/SpeechWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace framequill {
namespace {

namespace fs = std::filesystem;

// The spoken lines, made by the fixture script into the test run's media folder, or into a folder of
// this program's own.
fs::path SpeechFolder() {
    static const fs::path folder = [] {
        if (const char* shared = std::getenv("FRAMEQUILL_TEST_MEDIA");
            shared && fs::exists(fs::path(shared) / "complete"))
            return fs::path(shared);
        const fs::path own = fs::temp_directory_path() / ("framequill-speech-" + std::to_string(::getpid()));
        if (std::system(("bash " FRAMEQUILL_SPEECH_SCRIPT " " + own.string() + " >/dev/null").c_str()) != 0)
            std::abort();
        return own;
    }();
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
// found elsewhere.
TEST(SpeechAligner, LinesAreFoundWhereTheyAreSpokenAmongOthers) {
    SpeechAligner aligner;
    const std::vector<SpokenLine> lines = Lines();
    ASSERT_EQ(lines.size(), 10u);
    for (const char* bed : {"speech_room.wav", "speech_noise.wav"}) {
        int startsNear = 0, endsNear = 0;
        std::string misses;
        for (const SpokenLine& line : lines) {
            const double from = std::max(0.0, line.start - 3);
            const auto found = aligner.Find(
                SpokenWords(line.text), SpeechWindow((SpeechFolder() / bed).string(), 0, from, from + 13));
            if (!found) {
                misses += " [not found: " + line.text + "]";
                continue;
            }
            const double start = from + found->front().start, end = from + found->back().end;
            EXPECT_NEAR(start, line.start, 0.5) << bed << ": " << line.text;
            startsNear += std::abs(start - line.start) <= 0.08 ? 1 : 0;
            endsNear += std::abs(end - line.end) <= 0.12 ? 1 : 0;
            if (std::abs(start - line.start) > 0.08 || std::abs(end - line.end) > 0.12)
                misses += " [" + line.text + ": " + std::to_string(start - line.start) + ", " +
                          std::to_string(end - line.end) + "]";
        }
        std::printf("%s: starts within 2 pictures %d of 10, ends within 3 %d of 10\n", bed, startsNear,
                    endsNear);
        EXPECT_GE(startsNear, 9) << bed << misses;
        EXPECT_GE(endsNear, 9) << bed << misses;
    }
}

TEST(SpeechAligner, MusicAndSilenceHoldNoLine) {
    SpeechAligner aligner;
    for (const char* bed : {"bed_music.wav", "silence.wav"})
        for (const SpokenLine& line : Lines())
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
