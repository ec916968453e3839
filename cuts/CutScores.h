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

// How readily a picture counts as the first of a new shot: the least rise of its difference over the
// picture before's (its score), and the least difference in itself (the floor). The floor keeps a small
// change in a still shot from counting, whose difference rises from nothing: a change over 5% of the
// picture, even from black to white, differs by about 5% x 219/255 x 100 = 4.3, and a little more with grain.
//
// Measured (difference and rise of every picture, the loop filter skipped as the reader does) on the
// test clips: shots.mp4, 34 shots of many sources with a look-alike pair, and stills.mp4, still shots
// with grain where a caption and a lamp appear (5% of the picture each), a slow and a fast pan, a flash,
// a fade out and in, and cuts between grey shots of like brightness:
//   every hard cut                      difference >= 5.25, rise >= 5.07 (the look-alike pair)
//   the grey cuts of like brightness    difference >= 5.77, rise >= 5.38
//   caption (white on black), lamp      difference <= 4.43, rise <= 4.29
//   pans (3 and 24 px a picture)        difference <= 4.27, rise <= 1.55
//   fades                               rise <= 0.84
//   flash (two white pictures)          difference 56, rise 56, into it and out of it
// Normal (rise 4, floor 4.8) keeps every cut 0.45 over the floor and 1.07 over the rise; the caption
// rises past 4 and stays 0.37 under the floor. High (2, 2.5) also takes such small changes; Low (8, 8)
// only changes of about a tenth of the picture and more. A flash is two cuts at every sensitivity: the
// differences of neighbouring pictures cannot tell it from a shot that ends at once.
enum class CutSensitivity { Low, Normal, High };
struct CutRule {
    float rise = 0;
    float floor = 0;
};
CutRule CutThreshold(CutSensitivity sensitivity);

// Every picture's difference from the picture before it, as far as it has been read: 4 bytes a picture.
// A cut is a picture that differs from the one before it by much more than that one differed from its own
// before, and much in itself: its score is the rise of the difference. So a steady pan or a fade, which
// differ a little at every picture, score low; the picture after a cut, whose difference falls, scores
// nothing. The first two pictures start no cut: the second has no difference before it to rise from.
class CutScores {
public:
    explicit CutScores(std::size_t pictures = 0);

    std::size_t Count() const { return differences_.size(); }
    // Stores the differences of pictures [first, first + differences.size()); an unread one (NaN) leaves
    // what is stored.
    void Put(std::size_t first, std::span<const float> differences);
    bool IsRead(std::size_t picture) const;
    std::size_t ReadCount() const { return readCount_; }
    // A picture's score; none until it and the picture before it are read.
    std::optional<float> Score(std::size_t picture) const;
    // The pictures that start a new shot by this rule, ascending.
    std::vector<std::size_t> Cuts(CutRule rule) const;

    // Every picture's difference, an unread one as NaN: what the cache keeps.
    const std::vector<float>& Differences() const { return differences_; }
    static CutScores FromDifferences(std::vector<float> differences);

private:
    std::vector<float> differences_;
    std::size_t readCount_ = 0;
};

} // namespace framequill
