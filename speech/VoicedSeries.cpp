#include "speech/VoicedSeries.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>

namespace framequill {
namespace {

// A slot is voiced when the band stands over the room (the quietest tenth) by a third of the way to the
// voice (the loudest twentieth), and by 6 dB at least; a sound whose loud parts are not 10 dB over its
// room has no voice to tell.
constexpr double kRoomShare = 0.10;
constexpr double kLoudShare = 0.95;
constexpr double kOverRoomShare = 0.35;
constexpr double kLeastOverRoomDb = 6;
constexpr double kLeastRangeDb = 10;
// Under music or a steady noise the room is what lies under the voice there: the levels smoothed over
// 50 ms, the quietest within 1.5 s either way, and a voice 9 dB over it.
constexpr std::size_t kSmoothing = 5;
constexpr std::size_t kLocalRoomReach = 150;
constexpr double kOverLocalRoomDb = 9;
// In hundredths of a second: pauses inside a word that are filled, and blips that are left out.
constexpr int kLongestFilledPause = 6;
constexpr int kShortestVoice = 4;
// A lone picture has no neighbour to tell how long it lasts.
constexpr double kLonePictureSeconds = 0.04;

// The least of each value's neighbours within `reach` either way, in one pass each way (a deque of the
// candidates).
std::vector<double> RunningMinimum(const std::vector<double>& values, std::size_t reach) {
    std::vector<double> least(values.size());
    std::deque<std::size_t> candidates;
    for (std::size_t i = 0; i < values.size() + reach; ++i) {
        if (i < values.size()) {
            while (!candidates.empty() && values[candidates.back()] >= values[i])
                candidates.pop_back();
            candidates.push_back(i);
        }
        if (i < reach)
            continue;
        const std::size_t centre = i - reach;
        while (candidates.front() + reach < centre)
            candidates.pop_front();
        least[centre] = values[candidates.front()];
    }
    return least;
}

} // namespace

VoicedSeries::VoicedSeries(std::span<const std::uint8_t> levels, int steps,
                           std::span<const double> pictureSeconds) {
    const std::size_t pictures =
        std::min(pictureSeconds.size(), levels.size() / static_cast<std::size_t>(steps));
    const auto lengthOf = [&](std::size_t picture) {
        if (picture + 1 < pictures)
            return pictureSeconds[picture + 1] - pictureSeconds[picture];
        return picture > 0 ? pictureSeconds[picture] - pictureSeconds[picture - 1] : kLonePictureSeconds;
    };
    const double endSeconds = pictures > 0 ? pictureSeconds[pictures - 1] + lengthOf(pictures - 1) : 0.0;
    const auto slots = static_cast<std::size_t>(std::max(0.0, std::ceil(endSeconds * kPerSecond)));
    std::vector<std::uint8_t> slotLevels(slots, 0);
    std::size_t picture = 0;
    for (std::size_t slot = 0; slot < slots && pictures > 0; ++slot) {
        const double middle = (static_cast<double>(slot) + 0.5) / kPerSecond;
        while (picture + 1 < pictures && pictureSeconds[picture + 1] <= middle)
            ++picture;
        const double into = (middle - pictureSeconds[picture]) / lengthOf(picture);
        if (into < 0 || into >= 1)
            continue;
        slotLevels[slot] =
            levels[picture * static_cast<std::size_t>(steps) + static_cast<std::size_t>(into * steps)];
    }
    std::vector<std::uint8_t> heard;
    std::copy_if(slotLevels.begin(), slotLevels.end(), std::back_inserter(heard),
                 [](std::uint8_t level) { return level > 0; });
    voiced_.assign(slots, false);
    if (heard.empty())
        return;
    const auto share = [&heard](double part) {
        const auto at =
            heard.begin() + static_cast<std::ptrdiff_t>(part * static_cast<double>(heard.size() - 1));
        std::nth_element(heard.begin(), at, heard.end());
        return *at / 2.0;
    };
    const double room = share(kRoomShare);
    const double loud = share(kLoudShare);
    if (loud - room < kLeastRangeDb)
        return;
    const double threshold = room + std::max(kLeastOverRoomDb, (loud - room) * kOverRoomShare);
    std::vector<double> smooth(slots, 0);
    double sum = 0;
    for (std::size_t slot = 0; slot < slots; ++slot) {
        sum += slotLevels[slot] / 2.0;
        if (slot >= kSmoothing)
            sum -= slotLevels[slot - kSmoothing] / 2.0;
        smooth[slot] = sum / static_cast<double>(std::min<std::size_t>(slot + 1, kSmoothing));
    }
    const std::vector<double> floor = RunningMinimum(smooth, kLocalRoomReach);
    for (std::size_t slot = 0; slot < slots; ++slot)
        voiced_[slot] = slotLevels[slot] > 0 &&
                        slotLevels[slot] / 2.0 >= std::max(threshold, floor[slot] + kOverLocalRoomDb);
    // Pauses inside a word, then blips.
    const auto runs = [this](bool value, int shorterThan, bool inside) {
        std::size_t slot = 0;
        while (slot < voiced_.size()) {
            if (voiced_[slot] != value) {
                ++slot;
                continue;
            }
            std::size_t end = slot;
            while (end < voiced_.size() && voiced_[end] == value)
                ++end;
            const bool enclosed = slot > 0 && end < voiced_.size();
            if (static_cast<int>(end - slot) < shorterThan && (!inside || enclosed))
                std::fill(voiced_.begin() + static_cast<std::ptrdiff_t>(slot),
                          voiced_.begin() + static_cast<std::ptrdiff_t>(end), !value);
            slot = end;
        }
    };
    runs(false, kLongestFilledPause, true);
    runs(true, kShortestVoice, false);
}

VoicedSeries::VoicedSeries(std::vector<bool> voiced) : voiced_(std::move(voiced)) {}

} // namespace framequill
