#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace framequill {

// Where a voice is in a sound, a hundred times a second: true where the voice band stands clearly over the
// room around it. Built from the voice band's levels of a video's pictures, `steps` equal steps a picture
// (a picture lasts until the next one; the last as long as the one before), with blips under 40 ms left
// out and pauses under 60 ms filled. Any language: it listens to loudness in the band where voices carry,
// not to words.
class VoicedSeries {
public:
    static constexpr int kPerSecond = 100;

    VoicedSeries(std::span<const std::uint8_t> levels, int steps, std::span<const double> pictureSeconds);
    // Built from a series already decided, one value a hundredth of a second.
    explicit VoicedSeries(std::vector<bool> voiced);

    std::size_t Size() const { return voiced_.size(); }
    bool Voiced(std::ptrdiff_t slot) const {
        return slot >= 0 && static_cast<std::size_t>(slot) < voiced_.size() && voiced_[slot];
    }
    double Seconds() const { return static_cast<double>(voiced_.size()) / kPerSecond; }

private:
    std::vector<bool> voiced_;
};

} // namespace framequill
