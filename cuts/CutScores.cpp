/*
 * Reduces a picture's brightness to a grid of block means, compares two grids, and turns the
 * stored differences into cuts. CutScores marks an unread picture with NaN and keeps readCount_
 * equal to the number of non-NaN entries; callers compare it with Count to tell when reading is
 * done. A cut needs a picture's difference and its predecessor's, so a cut appears only once both
 * are read.
 */
#include "cuts/CutScores.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace framequill {

LumaThumbnail LumaThumbnail::Of(const std::uint8_t* plane, std::ptrdiff_t stride, int width, int height) {
    LumaThumbnail thumbnail;
    if (width <= 0 || height <= 0)
        return thumbnail;
    // A width of 1920 gives step 4: every 4th sample of every 4th row; any width under 960 reads
    // every sample.
    const int step = std::max(1, width / 480);
    // Each block covers its share of the picture, at least one sample: a picture smaller than the grid
    // repeats its samples.
    const auto range = [](int block, int blocks, int size) {
        // With height 10 over 18 rows, row 1 gets first 0 and end max(1, 20 / 18 = 1) = 1, the
        // same single row as row 0; every range holds at least one sample, so count is never 0.
        const int first = block * size / blocks;
        return std::pair(first, std::max(first + 1, (block + 1) * size / blocks));
    };
    for (int row = 0; row < kRows; ++row) {
        const auto [top, bottom] = range(row, kRows, height);
        for (int column = 0; column < kColumns; ++column) {
            const auto [left, right] = range(column, kColumns, width);
            std::uint32_t sum = 0, count = 0;
            for (int y = top; y < bottom; y += step) {
                const std::uint8_t* samples = plane + y * stride;
                for (int x = left; x < right; x += step) {
                    sum += samples[x];
                    ++count;
                }
            }
            thumbnail.blocks_[static_cast<std::size_t>(row * kColumns + column)] =
                static_cast<std::uint8_t>((sum + count / 2) / count);
        }
    }
    return thumbnail;
}

float LumaThumbnail::DifferenceFrom(const LumaThumbnail& other) const {
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        total += static_cast<std::uint32_t>(std::abs(blocks_[i] - other.blocks_[i]));
    // Total divided by the most it could be: all blocks 0 against all 255 gives 576 × 255 over 255
    // × 576, times 100 = 100.
    return static_cast<float>(total) * 100.0F / (255.0F * static_cast<float>(blocks_.size()));
}

CutRule CutThreshold(CutSensitivity sensitivity) {
    switch (sensitivity) {
    case CutSensitivity::Low:
        return {8, 8};
    case CutSensitivity::High:
        return {2, 2.5F};
    case CutSensitivity::Normal:
        break;
    }
    // Normal, and any value outside the enum, falls through to this rule.
    return {4, 4.8F};
}

CutScores::CutScores(std::size_t pictures)
    : differences_(pictures, std::numeric_limits<float>::quiet_NaN()) {}

CutScores CutScores::FromDifferences(std::vector<float> differences) {
    CutScores scores;
    scores.differences_ = std::move(differences);
    // Counting the non-NaN entries lets a partly read cache resume with the right count.
    scores.readCount_ = static_cast<std::size_t>(std::count_if(
        scores.differences_.begin(), scores.differences_.end(), [](float d) { return !std::isnan(d); }));
    return scores;
}

void CutScores::Put(std::size_t first, std::span<const float> differences) {
    for (std::size_t i = 0; i < differences.size() && first + i < differences_.size(); ++i) {
        // Unread in this run says nothing of a picture another run read.
        if (std::isnan(differences[i]))
            continue;
        float& stored = differences_[first + i];
        // Only an unread-to-read change counts, so a picture read twice is not counted twice.
        if (std::isnan(stored))
            ++readCount_;
        stored = differences[i];
    }
}

bool CutScores::IsRead(std::size_t picture) const {
    return picture < differences_.size() && !std::isnan(differences_[picture]);
}

std::optional<float> CutScores::Score(std::size_t picture) const {
    // Example: differences 0.5 then 6 give score 5.5, which passes Normal's rise of 4, and 6
    // passes its floor of 4.8, so Cuts takes the picture.
    if (picture < 2 || !IsRead(picture - 1) || !IsRead(picture))
        return std::nullopt;
    return differences_[picture] - differences_[picture - 1];
}

std::vector<std::size_t> CutScores::Cuts(CutRule rule) const {
    std::vector<std::size_t> cuts;
    // Starts at 2 since Score gives none for pictures 0 and 1.
    for (std::size_t picture = 2; picture < differences_.size(); ++picture)
        if (const auto score = Score(picture);
            score && *score >= rule.rise && differences_[picture] >= rule.floor)
            cuts.push_back(picture);
    return cuts;
}

} // namespace framequill
