#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace framequill {

// The lowest and highest sample of a stretch of sound, full scale being -32767 and 32767.
struct SoundExtent {
    std::int16_t low = 0;
    std::int16_t high = 0;

    bool operator==(const SoundExtent&) const = default;
};

// How loud the band where voices carry (250 Hz to 3.5 kHz) is over a step: 0 where no sample was heard,
// else 1 and up in half decibels from -127 dB of full scale (a full-scale sine of the band is about 253).
// One byte a step, four a picture: the voice track of a two-hour film fits in 700 kB.
using VoiceBand = std::uint8_t;
// The decibels of full scale a level stands for; -127 for none.
double DecibelsOf(VoiceBand level);

// A picture's column of the sound strip holds the sound heard while the picture is on screen: from its time
// up to the next picture's (the last picture lasts as long as the one before it). Each column is kSoundSteps
// finer columns of equal time, for drawing a picture wider than kSoundSteps pixels.
constexpr int kSoundSteps = 4;

// The sound of a run of pictures being read. Decoded blocks are placed by their own times on the pictures'
// time line: a sample exactly at a picture's time belongs to that picture, one earlier to the picture
// before. Samples outside the run are left out (a sound that starts before the first picture is not
// seen), and a column that no sample reaches is silent.
class ColumnRun {
public:
    // pictureSeconds: every picture's time, ascending; the run is pictures [first, end).
    ColumnRun(std::span<const double> pictureSeconds, std::size_t first, std::size_t end);

    std::size_t First() const { return first_; }
    std::size_t End() const { return first_ + steps_.size() / kSoundSteps; }
    double StartSeconds() const { return bounds_.front(); }
    double EndSeconds() const { return bounds_.back(); }
    // A block of `channels` interleaved channels, `rate` samples a second, its first sample at `seconds`.
    // The channels are mixed by their mean, so that no sum can overflow.
    void Add(double seconds, int rate, int channels, std::span<const float> samples);
    // kSoundSteps extents a picture, in order.
    std::vector<SoundExtent> Steps() const;
    // The voice band's level of each step, in order.
    std::vector<VoiceBand> VoiceLevels() const;

private:
    struct Range {
        float low, high;
    };
    // A second-order filter (a biquad), its state carried from block to block.
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double operator()(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    void TuneBand(int rate);
    std::size_t first_;
    // The times at which each step starts, and the end of the last one.
    std::vector<double> bounds_;
    std::vector<Range> steps_;
    // The voice band: the sound high-passed and low-passed, its power summed a step. A fast sound is
    // filtered at a third or a half of its rate, each filtered sample the mean of that many: the band
    // needs no more, and filtering costs a third or a half as much.
    int bandRate_ = 0;
    int bandEvery_ = 1;
    float pendingSum_ = 0;
    int pending_ = 0;
    Biquad highPass_, lowPass_;
    std::vector<double> bandPower_;
    std::vector<std::uint32_t> bandSamples_;
};

// Every picture's column of a file's sound and its voice band, as far as it has been read; at most 25 bytes
// a picture.
class SoundColumns {
public:
    explicit SoundColumns(std::size_t pictures = 0);

    std::size_t Count() const { return read_.size(); }
    // Stores the finished steps of the pictures from `first` on, kSoundSteps a picture, and their voice
    // band's levels.
    void Put(std::size_t first, std::span<const SoundExtent> steps, std::span<const VoiceBand> voice = {});
    // How many pictures have been read; all of them once it is Count().
    std::size_t ReadCount() const { return readCount_; }
    // Every step's voice band level, kSoundSteps a picture; 0 where unread.
    std::span<const VoiceBand> VoiceLevels() const { return voice_; }
    bool IsRead(std::size_t picture) const { return read_[picture]; }
    SoundExtent Column(std::size_t picture) const { return columns_[picture]; }
    SoundExtent Step(std::size_t picture, int step) const {
        return steps_[picture * kSoundSteps + static_cast<std::size_t>(step)];
    }
    // Pictures [first, end) taken together; none while any of them is unread.
    std::optional<SoundExtent> Columns(std::size_t first, std::size_t end) const;
    std::size_t Bytes() const;

private:
    std::vector<SoundExtent> columns_;
    std::vector<SoundExtent> steps_;
    std::vector<VoiceBand> voice_;
    std::vector<bool> read_;
    std::size_t readCount_ = 0;
};

} // namespace framequill
