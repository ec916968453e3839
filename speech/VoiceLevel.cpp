#include "speech/VoiceLevel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace framequill {
namespace {

// Loudness is measured in steps of this, and smoothed over three of them, so that a click or the
// silence inside a plosive does not end a voice.
constexpr double kStepSeconds = 0.01;
// The least rise from the room to a line's middle loudness for loudness to tell voice from room.
constexpr double kLeastRise = 10;
// How far apart the words' end and the loudness's may be and still agree.
constexpr double kEndsAgree = 0.1;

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

std::optional<double> VoiceEndByLevel(std::span<const std::int16_t> samples, int rate, double start,
                                      double end, double reach) {
    const std::vector<double> level = Levels(samples, rate);
    const std::size_t steps = level.size();
    if (steps < 3 || !(start < end))
        return std::nullopt;
    const auto stepAt = [&](double seconds) {
        return static_cast<std::size_t>(std::clamp(seconds / kStepSeconds, 0.0, static_cast<double>(steps)));
    };
    const std::size_t lineFirst = stepAt(start), lineEnd = std::max(stepAt(end), lineFirst + 1);
    if (lineEnd > steps)
        return std::nullopt;
    const double room = Percentile(level, 0.1);
    const double voice = Percentile({level.begin() + static_cast<std::ptrdiff_t>(lineFirst),
                                     level.begin() + static_cast<std::ptrdiff_t>(lineEnd)},
                                    0.5);
    if (voice - room < kLeastRise)
        return std::nullopt;
    const double threshold = room + (voice - room) / 3;
    const std::size_t from = stepAt(end - reach), to = stepAt(end + reach);
    if (to == 0 || to >= steps || level[to - 1] > threshold)
        return std::nullopt;
    for (std::size_t i = to; i-- > from;)
        if (level[i] > threshold)
            return static_cast<double>(i + 1) * kStepSeconds;
    return std::nullopt;
}

bool LoudnessConfirmsEnd(std::span<const std::int16_t> samples, int rate, double start, double end) {
    const auto byLevel = VoiceEndByLevel(samples, rate, start, end);
    return byLevel && std::abs(*byLevel - end) <= kEndsAgree;
}

} // namespace framequill
