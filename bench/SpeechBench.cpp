// Timing a line from its speech: the time from the search's start to the line placed (the sound read,
// the words found, the end checked against the loudness), for a line spoken for about 4 s, against the
// length of the stretch searched. The baseline, measured in the same run, is the shortest stretch that
// holds the line; the stretch F9 searches is 13 s.
#include "speech/SpeechAligner.h"
#include "speech/SpeechWindow.h"
#include "speech/VoiceLevel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace framequill;

namespace {

namespace fs = std::filesystem;

constexpr const char* kLine =
    "When the rain finally stopped we walked down to the harbour and watched the boats come in";
// Where the line is spoken in the sound made for it.
constexpr double kSpokenAt = 20;

// A minute of quiet room tone with the line spoken at kSpokenAt by flite, as 48 kHz stereo.
bool MakeSound(const fs::path& folder, const fs::path& sound) {
    const fs::path voice = folder / "voice.wav";
    const std::string command =
        "flite -voice slt -t '" + std::string(kLine) + "' -o " + voice.string() +
        " && ffmpeg -loglevel error -y -f lavfi -i anoisesrc=d=60:c=pink:r=48000:a=0.004:seed=5 -i " +
        voice.string() +
        " -filter_complex '[1]aresample=48000,adelay=" + std::to_string(static_cast<int>(kSpokenAt * 1000)) +
        ":all=1[v];[0][v]amix=inputs=2:normalize=0:duration=first' -ac 2 " + sound.string();
    return std::system(command.c_str()) == 0;
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / "framequill-speech-bench";
    fs::create_directories(folder);
    const fs::path sound = folder / "spoken.wav";
    if (!MakeSound(folder, sound)) {
        std::printf("flite or ffmpeg could not make the sound\n");
        return 1;
    }
    SpeechAligner aligner;
    const std::vector<std::string> words = SpokenWords(kLine);
    // Stretches begin a second before the line, as a press a moment before it does.
    const double lengths[] = {6, 9, 13, 20, 30};
    constexpr int kRuns = 5;
    double baseline = 0;
    std::printf("%-10s %10s %10s %10s %12s %9s\n", "stretch", "median", "worst", "reading", "line found",
                "ratio");
    for (const double length : lengths) {
        std::vector<double> totals, readings;
        bool found = true;
        for (int run = 0; run < kRuns; ++run) {
            const auto began = std::chrono::steady_clock::now();
            const auto window = SpeechWindow(sound.string(), 0, kSpokenAt - 1, kSpokenAt - 1 + length);
            const auto read = std::chrono::steady_clock::now();
            const auto placed = aligner.Find(words, window);
            if (placed)
                EndOfVoice(window, SpeechAligner::kSampleRate, placed->front().start, placed->back().end);
            const auto done = std::chrono::steady_clock::now();
            found = found && placed.has_value();
            totals.push_back(Milliseconds(done - began));
            readings.push_back(Milliseconds(read - began));
        }
        std::sort(totals.begin(), totals.end());
        std::sort(readings.begin(), readings.end());
        const double median = totals[kRuns / 2];
        if (baseline == 0)
            baseline = median;
        std::printf("%7.0f s %7.0f ms %7.0f ms %7.0f ms %12s %8.2fx\n", length, median, totals.back(),
                    readings[kRuns / 2], found ? "yes" : "NO", median / baseline);
    }
    fs::remove_all(folder);
    return 0;
}
