/*
 * Builds the sound strip from decoded audio. A ColumnRun splits its pictures' time into
 * kSoundSteps equal steps a picture. Add mixes each block's channels and records, for each step,
 * its lowest and highest sample and the summed power of a band-passed copy. Filter state and the
 * pending average carry from one Add call to the next. Steps and VoiceLevels then turn this into
 * 16-bit extents and half-decibel levels. SoundColumns keeps a whole file's results: Put copies a
 * run in and marks its pictures read, and Columns merges a span only once every picture in it is
 * read.
 */
#include "sound/SoundColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace framequill {
namespace {

// A lone picture has no neighbour to tell how long it lasts.
constexpr double kLonePictureSeconds = 0.04;

// Clamps to [-1, 1] and rounds half away from zero: 0.5 gives 16384.
std::int16_t FullScale(float sample) {
    return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

SoundExtent Merged(SoundExtent a, SoundExtent b) {
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

// The voice band's edges: below, hum and rumble; above, hiss. Voices carry their energy between.
constexpr double kBandLowHz = 250;
constexpr double kBandHighHz = 3500;
constexpr double kLowestDecibels = -127;
// The least rate the band is filtered at: twice its top and more.
constexpr int kBandFilterRate = 16000;

} // namespace

// Inverse of the encoding in VoiceLevels: level 1 is -127 dB, 135 is -60 dB and 255 is 0 dB.
double DecibelsOf(VoiceBand level) {
    return level == 0 ? kLowestDecibels : kLowestDecibels + (level - 1) / 2.0;
}

ColumnRun::ColumnRun(std::span<const double> pictureSeconds, std::size_t first, std::size_t end)
    : first_(first) {
    const std::size_t count = pictureSeconds.size();
    // A picture ends at the next picture's time. The last picture repeats the interval before it,
    // and a lone picture lasts kLonePictureSeconds.
    const auto pictureEnd = [&](std::size_t p) {
        if (p + 1 < count)
            return pictureSeconds[p + 1];
        return pictureSeconds[p] + (p > 0 ? pictureSeconds[p] - pictureSeconds[p - 1] : kLonePictureSeconds);
    };
    bounds_.reserve((end - first) * kSoundSteps + 1);
    for (std::size_t p = first; p < end; ++p) {
        const double start = pictureSeconds[p];
        const double length = pictureEnd(p) - start;
        // A picture at 1.00 s lasting 0.04 s gives bounds 1.00, 1.01, 1.02 and 1.03.
        for (int step = 0; step < kSoundSteps; ++step)
            bounds_.push_back(start + length * step / kSoundSteps);
    }
    bounds_.push_back(end > first ? pictureEnd(end - 1) : 0);
    // Each range starts inverted, so the first sample sets both edges. A step no sample reaches
    // stays with low above high.
    steps_.assign((end - first) * kSoundSteps,
                  {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()});
    bandPower_.assign(steps_.size(), 0.0);
    bandSamples_.assign(steps_.size(), 0);
}

// Butterworth sections (a quality of 1/sqrt(2)) by the usual bilinear design, for the rate of the sound.
void ColumnRun::TuneBand(int rate) {
    // An unchanged rate keeps the filter state. A new rate rebuilds both sections with zero state
    // and drops any pending partial average.
    if (rate == bandRate_)
        return;
    bandRate_ = rate;
    // 48000 gives 3 and 44100 gives 2, filtering at 16000 and 22050. Rates of 16000 or below are
    // not averaged.
    bandEvery_ = std::max(1, rate / kBandFilterRate);
    pending_ = 0;
    pendingSum_ = 0;
    rate /= bandEvery_;
    const auto section = [rate](double hz, bool high) {
        // Caps the corner at 0.45 of the rate so it stays below half the rate: at 6000 a second,
        // the 3500 Hz edge becomes 2700.
        const double w = 2 * std::numbers::pi * std::min(hz, rate * 0.45) / rate;
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double cosw = std::cos(w);
        const double a0 = 1 + alpha;
        Biquad biquad;
        biquad.b1 = (high ? -(1 + cosw) : 1 - cosw) / a0;
        biquad.b0 = biquad.b2 = (high ? (1 + cosw) : 1 - cosw) / 2 / a0;
        biquad.a1 = -2 * cosw / a0;
        biquad.a2 = (1 - alpha) / a0;
        return biquad;
    };
    highPass_ = section(kBandLowHz, true);
    lowPass_ = section(kBandHighHz, false);
}

void ColumnRun::Add(double seconds, int rate, int channels, std::span<const float> samples) {
    if (rate <= 0 || channels <= 0 || steps_.empty())
        return;
    // Counts whole frames only; a trailing partial frame is ignored.
    const auto frames = static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(channels));
    // The first sample at or after a time; a hair of tolerance so that a sample whose time equals the time
    // in exact arithmetic counts as at it.
    const auto sampleAt = [&](double time) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil((time - seconds) * rate - 1e-6)),
                                        0, frames);
    };
    TuneBand(rate);
    // Steps that end before the block's first sample get an empty sample range, because both of
    // their bounds clamp to sample 0.
    const auto after = std::upper_bound(bounds_.begin(), bounds_.end(), seconds) - bounds_.begin();
    for (std::size_t step = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, after - 2));
         step < steps_.size(); ++step) {
        const std::int64_t from = sampleAt(bounds_[step]);
        // Stops once a step starts past the block's last sample; later steps wait for later
        // blocks.
        if (from >= frames)
            break;
        // A sample exactly on a bound goes to the step starting there, so each sample lands in one
        // step.
        const std::int64_t to = sampleAt(bounds_[step + 1]);
        Range& range = steps_[step];
        double power = 0;
        std::uint32_t filtered = 0;
        for (std::int64_t i = from; i < to; ++i) {
            const float* frame = samples.data() + i * channels;
            float mixed = 0;
            for (int c = 0; c < channels; ++c)
                mixed += frame[c];
            mixed /= static_cast<float>(channels);
            range.low = std::min(range.low, mixed);
            range.high = std::max(range.high, mixed);
            pendingSum_ += mixed;
            // Samples are averaged in groups of bandEvery_ before filtering. A group can span
            // steps and blocks, and is credited to the step where it completes.
            if (++pending_ < bandEvery_)
                continue;
            const double band = lowPass_(highPass_(pendingSum_ / static_cast<float>(bandEvery_)));
            pendingSum_ = 0;
            pending_ = 0;
            power += band * band;
            ++filtered;
        }
        // Accumulates, so a step split across two blocks sums both parts.
        bandPower_[step] += power;
        bandSamples_[step] += filtered;
    }
}

std::vector<SoundExtent> ColumnRun::Steps() const {
    std::vector<SoundExtent> extents;
    extents.reserve(steps_.size());
    for (const Range& range : steps_)
        extents.push_back(range.low > range.high ? SoundExtent{}
                                                 : SoundExtent{FullScale(range.low), FullScale(range.high)});
    return extents;
}

std::vector<VoiceBand> ColumnRun::VoiceLevels() const {
    std::vector<VoiceBand> levels(bandPower_.size(), 0);
    for (std::size_t step = 0; step < levels.size(); ++step) {
        if (bandSamples_[step] == 0)
            continue;
        const double mean = bandPower_[step] / bandSamples_[step];
        const double decibels = mean > 0 ? 10 * std::log10(mean) : kLowestDecibels;
        // A mean of 1e-6 is -60 dB, giving round(67 × 2) + 1 = 135. The floor of 1 keeps a heard
        // but silent step apart from the 0 of an unheard one.
        levels[step] =
            static_cast<VoiceBand>(std::clamp(std::lround((decibels - kLowestDecibels) * 2) + 1, 1L, 255L));
    }
    return levels;
}

SoundColumns::SoundColumns(std::size_t pictures)
    : columns_(pictures), steps_(pictures * kSoundSteps), voice_(pictures * kSoundSteps),
      read_(pictures, false) {}

void SoundColumns::Put(std::size_t first, std::span<const SoundExtent> steps,
                       std::span<const VoiceBand> voice) {
    // Whole pictures only, clipped to the space left; a first at or past Count stores nothing.
    const std::size_t count = std::min(steps.size() / kSoundSteps, Count() - std::min(first, Count()));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t picture = first + i;
        // Seeded with the first step rather than the default {0, 0}, so a column lying wholly
        // above or below zero keeps its true extent.
        SoundExtent column = steps[i * kSoundSteps];
        for (int step = 0; step < kSoundSteps; ++step) {
            const SoundExtent extent = steps[i * kSoundSteps + static_cast<std::size_t>(step)];
            steps_[picture * kSoundSteps + static_cast<std::size_t>(step)] = extent;
            column = Merged(column, extent);
        }
        // Levels are copied only when all of this picture's are given; otherwise the stored ones
        // stay.
        if (voice.size() >= (i + 1) * kSoundSteps)
            std::copy_n(voice.begin() + static_cast<std::ptrdiff_t>(i * kSoundSteps), kSoundSteps,
                        voice_.begin() + static_cast<std::ptrdiff_t>(picture * kSoundSteps));
        columns_[picture] = column;
        // readCount_ counts each picture once, however often it is put.
        if (!read_[picture])
            ++readCount_;
        read_[picture] = true;
    }
}

std::optional<SoundExtent> SoundColumns::Columns(std::size_t first, std::size_t end) const {
    if (first >= end || end > Count())
        return std::nullopt;
    // Seeded with the first column for the same reason as in Put.
    SoundExtent merged = columns_[first];
    for (std::size_t picture = first; picture < end; ++picture) {
        if (!read_[picture])
            return std::nullopt;
        merged = Merged(merged, columns_[picture]);
    }
    return merged;
}

std::size_t SoundColumns::Bytes() const {
    // Counts capacity, not size. The vector<bool> part is taken as a bit an entry.
    return (columns_.capacity() + steps_.capacity()) * sizeof(SoundExtent) + voice_.capacity() +
           read_.capacity() / 8;
}

} // namespace framequill
