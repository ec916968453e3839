#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace framequill {

// A picture's brightness reduced to a small grid of block means: what two pictures are compared by. The
// blocks average out grain, noise and a little motion; a new shot of like brightness still moves them.
class LumaThumbnail {
public:
    static constexpr int kColumns = 32;
    static constexpr int kRows = 18;

    // From a plane of 8-bit brightness samples, `stride` bytes a row. Of a large picture only every few
    // samples of every few rows count, about 480 a row: enough for block means, at a fraction of the
    // reading.
    static LumaThumbnail Of(const std::uint8_t* plane, std::ptrdiff_t stride, int width, int height);

    // How much another picture differs: the mean absolute difference of the blocks, 0 (alike) to 100
    // (black against white).
    float DifferenceFrom(const LumaThumbnail& other) const;

private:
    std::array<std::uint8_t, kColumns * kRows> blocks_{};
};

// How readily a picture counts as the first of a new shot: the least score a cut must have.
enum class CutSensitivity { Low, Normal, High };
float CutThreshold(CutSensitivity sensitivity);

// Every picture's difference from the picture before it, as far as it has been read: 4 bytes a picture.
// A cut is a picture that differs from the one before it by much more than that one differed from its own
// before: its score is the rise of the difference. So a steady pan or a fade, which differ a little at
// every picture, score low; the picture after a cut, whose difference falls, scores nothing. A flash rises
// as a cut does and counts as one. The first two pictures start no cut: the second has no difference
// before it to rise from.
class CutScores {
public:
    explicit CutScores(std::size_t pictures = 0);

    std::size_t Count() const { return differences_.size(); }
    // Stores the differences of pictures [first, first + differences.size()).
    void Put(std::size_t first, std::span<const float> differences);
    bool IsRead(std::size_t picture) const;
    std::size_t ReadCount() const { return readCount_; }
    // A picture's score; none until it and the picture before it are read.
    std::optional<float> Score(std::size_t picture) const;
    // The pictures that start a new shot at this threshold, ascending.
    std::vector<std::size_t> Cuts(float threshold) const;

    // Every picture's difference, an unread one as NaN: what the cache keeps.
    const std::vector<float>& Differences() const { return differences_; }
    static CutScores FromDifferences(std::vector<float> differences);

private:
    std::vector<float> differences_;
    std::size_t readCount_ = 0;
};

} // namespace framequill
