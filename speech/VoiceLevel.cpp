#include "speech/VoiceLevel.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace framequill {
namespace {

// Loudness is measured in steps of this, and smoothed over three of them, so that a click or the
// silence inside a plosive does not end a voice.
constexpr double kStepSeconds = 0.01;
// The least rise from the room to a line's middle loudness for loudness to tell voice from room.
constexpr double kLeastRise = 10;
// How far apart the words' end and the loudness's may be and still agree, and how far from the words'
// end the loudness's is looked for.
constexpr double kEndsAgree = 0.1;
constexpr double kEndsReach = 0.3;
// Of the way from the room's loudness to the line's middle one: above this the voice is still speaking
// (measured: a recorded voice's falling last word stays under it, a made voice's lost last sound over it),
// under this it is down at the room.
constexpr double kStillSpeaking = 0.9;
constexpr double kAtTheRoom = 1.0 / 6;

// A pause shorter than this is inside a stretch of voice; a stretch shorter than this is a blip.
constexpr double kLeastPause = 0.2;
constexpr double kLeastVoice = 0.08;

double Percentile(std::vector<double> levels, double fraction) {
    const auto at = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(levels.size() - 1));
    std::nth_element(levels.begin(), levels.begin() + at, levels.end());
    return levels[static_cast<std::size_t>(at)];
}

// The sound's loudness in decibels, a value every kStepSeconds, each the mean power over three steps.
std::vector<double> Levels(std::span<const std::int16_t> samples, int rate) {
    const auto step = static_cast<std::size_t>(std::lround(rate * kStepSeconds));
    const std::size_t steps = step == 0 ? 0 : samples.size() / step;
    std::vector<double> power(steps);
    for (std::size_t i = 0; i < steps; ++i) {
        double sum = 0;
        for (const std::int16_t sample : samples.subspan(i * step, step))
            sum += static_cast<double>(sample) * sample;
        power[i] = sum / static_cast<double>(step);
    }
    std::vector<double> level(steps);
    for (std::size_t i = 0; i < steps; ++i) {
        const std::size_t first = i == 0 ? 0 : i - 1, last = std::min(steps - 1, i + 1);
        double sum = 0;
        for (std::size_t j = first; j <= last; ++j)
            sum += power[j];
        level[i] = 10 * std::log10(sum / static_cast<double>(last - first + 1) + 1);
    }
    return level;
}

} // namespace

std::vector<std::pair<double, double>> VoicedStretches(std::span<const std::int16_t> samples, int rate) {
    const std::vector<double> level = Levels(samples, rate);
    std::vector<std::pair<double, double>> stretches;
    if (level.size() < 3)
        return stretches;
    const double room = Percentile(level, 0.1), loud = Percentile(level, 0.9);
    if (loud - room < kLeastRise)
        return stretches;
    const double threshold = room + (loud - room) / 3;
    for (std::size_t i = 0; i < level.size();) {
        if (level[i] <= threshold) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < level.size() && level[end] > threshold)
            ++end;
        const double from = static_cast<double>(i) * kStepSeconds,
                     to = static_cast<double>(end) * kStepSeconds;
        if (!stretches.empty() && from - stretches.back().second < kLeastPause)
            stretches.back().second = to;
        else
            stretches.emplace_back(from, to);
        i = end;
    }
    std::erase_if(stretches,
                  [](const auto& stretch) { return stretch.second - stretch.first < kLeastVoice; });
    return stretches;
}

namespace {

// A line's loudness: the sound's in steps, the room's, and the line's own middle one.
struct LineLoudness {
    std::vector<double> level;
    double room = 0;
    double voice = 0;

    std::size_t StepAt(double seconds) const {
        return static_cast<std::size_t>(
            std::clamp(seconds / kStepSeconds, 0.0, static_cast<double>(level.size())));
    }
    // The loudness that far from the room to the voice.
    double Between(double fraction) const { return room + (voice - room) * fraction; }
};

// None when the line is not clearly louder than the room.
std::optional<LineLoudness> LoudnessOf(std::span<const std::int16_t> samples, int rate, double start,
                                       double end) {
    LineLoudness line{Levels(samples, rate)};
    const std::size_t steps = line.level.size();
    if (steps < 3 || !(start < end))
        return std::nullopt;
    const std::size_t lineFirst = line.StepAt(start), lineEnd = std::max(line.StepAt(end), lineFirst + 1);
    if (lineEnd > steps)
        return std::nullopt;
    line.room = Percentile(line.level, 0.1);
    line.voice = Percentile({line.level.begin() + static_cast<std::ptrdiff_t>(lineFirst),
                             line.level.begin() + static_cast<std::ptrdiff_t>(lineEnd)},
                            0.5);
    if (line.voice - line.room < kLeastRise)
        return std::nullopt;
    return line;
}

std::optional<double> EndByLevel(const LineLoudness& line, double end, double reach) {
    const std::vector<double>& level = line.level;
    const double threshold = line.Between(1.0 / 3);
    const std::size_t from = line.StepAt(end - reach), to = line.StepAt(end + reach);
    if (to == 0 || to >= level.size() || level[to - 1] > threshold)
        return std::nullopt;
    for (std::size_t i = to; i-- > from;)
        if (level[i] > threshold)
            return static_cast<double>(i + 1) * kStepSeconds;
    return std::nullopt;
}

} // namespace

std::optional<double> VoiceEndByLevel(std::span<const std::int16_t> samples, int rate, double start,
                                      double end, double reach) {
    const auto line = LoudnessOf(samples, rate, start, end);
    return line ? EndByLevel(*line, end, reach) : std::nullopt;
}

VoiceEnd EndOfVoice(std::span<const std::int16_t> samples, int rate, double start, double end) {
    const auto line = LoudnessOf(samples, rate, start, end);
    const auto byLevel = line ? EndByLevel(*line, end, kEndsReach) : std::nullopt;
    if (!byLevel)
        return {end, false};
    if (std::abs(*byLevel - end) <= kEndsAgree)
        return {end, true};
    const auto levelAt = [&](double seconds) {
        return line->level[std::min(line->StepAt(seconds), line->level.size() - 1)];
    };
    if (*byLevel > end) {
        // Words said to end while the voice is still at its loudest have not ended: the model lost the
        // last sound (a made voice's). Where the voice is already falling, its tail is breath or the
        // room's echo, and the words' end stands.
        return {levelAt(end) > line->Between(kStillSpeaking) ? *byLevel : end, true};
    }
    // The voice fell before the words are said to end: where it is down at the room all the way, the
    // words ran on over quiet; where it is only soft (a last consonant in noise), the words' end stands.
    for (double at = *byLevel + kStepSeconds; at < end; at += kStepSeconds)
        if (levelAt(at) > line->Between(kAtTheRoom))
            return {end, true};
    return {*byLevel, true};
}

} // namespace framequill
