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

private:
    struct Range {
        float low, high;
    };
    std::size_t first_;
    // The times at which each step starts, and the end of the last one.
    std::vector<double> bounds_;
    std::vector<Range> steps_;
};

// Every picture's column of a file's sound, as far as it has been read; at most 21 bytes a picture.
class SoundColumns {
public:
    explicit SoundColumns(std::size_t pictures = 0);

    std::size_t Count() const { return read_.size(); }
    // Stores the finished steps of the pictures from `first` on, kSoundSteps a picture.
    void Put(std::size_t first, std::span<const SoundExtent> steps);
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
    std::vector<bool> read_;
};

} // namespace framequill
