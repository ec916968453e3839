/*
 * Splits the pictures into ten-second chunks by their times and builds, for each centre, a list of
 * chunk ranges in reading order. Next walks that list and hands out the unread part of each range,
 * marking it read, so a later CentreOn never hands a chunk out twice.
 */
#include "media/ReadingOrder.h"

#include <algorithm>

namespace framequill {
namespace {

constexpr double kChunkSeconds = 10;
// Chunks read one by one either side of the centre before the order goes outward a minute at a time.
constexpr std::ptrdiff_t kNearChunks = 3;
constexpr std::ptrdiff_t kFarChunks = 6;

} // namespace

ReadingOrder::ReadingOrder(std::span<const double> pictureSeconds, Moves moves) : moves_(moves) {
    // Chunk k starts at the first picture at least k times ten seconds after picture 0: times 0,
    // 4, 9, 12, 25 give starts 0, 3, 4.
    for (std::size_t p = 0; p < pictureSeconds.size(); ++p)
        if (chunkStarts_.empty() ||
            pictureSeconds[p] >= pictureSeconds[0] + kChunkSeconds * static_cast<double>(chunkStarts_.size()))
            chunkStarts_.push_back(p);
    chunkRead_.assign(chunkStarts_.size(), false);
    // The end sentinel lets chunkStarts_[last] give a run's end even when last is the chunk count.
    chunkStarts_.push_back(pictureSeconds.size());
    CentreOn(0);
}

void ReadingOrder::CentreOn(std::size_t picture) {
    centre_ = picture;
    order_.clear();
    nextInOrder_ = 0;
    const auto chunks = static_cast<std::ptrdiff_t>(chunkRead_.size());
    if (chunks == 0)
        return;
    // The sentinel is left out of the search, so a picture past the end falls in the last chunk:
    // picture 5 with starts 0, 3, 4 gives chunk 2.
    const std::ptrdiff_t centre =
        std::upper_bound(chunkStarts_.begin(), chunkStarts_.end() - 1, picture) - chunkStarts_.begin() - 1;
    const auto add = [&](std::ptrdiff_t first, std::ptrdiff_t end) {
        first = std::max<std::ptrdiff_t>(first, 0);
        end = std::min(end, chunks);
        if (first < end)
            order_.emplace_back(first, end);
    };
    if (moves_ == Moves::Costly) {
        // For centre chunk 5 this gives chunks 4 to 8, then 2 and 3, each in its own range.
        for (std::ptrdiff_t chunk = centre - 1; chunk <= centre + kNearChunks; ++chunk)
            add(chunk, chunk + 1);
        for (std::ptrdiff_t chunk = centre - kNearChunks; chunk < centre - 1; ++chunk)
            add(chunk, chunk + 1);
    } else {
        add(centre, centre + 1);
        for (std::ptrdiff_t d = 1; d <= kNearChunks; ++d) {
            add(centre + d, centre + d + 1);
            add(centre - d, centre - d + 1);
        }
    }
    // For centre chunk 10 the first step adds [14, 20) and then [1, 7). The loop runs while either
    // side has chunks left, and add clips ranges that run past the ends.
    for (std::ptrdiff_t after = centre + kNearChunks + 1, before = centre - kNearChunks;
         after < chunks || before > 0; after += kFarChunks, before -= kFarChunks) {
        add(after, after + kFarChunks);
        add(before - kFarChunks, before);
    }
}

std::optional<std::pair<std::size_t, std::size_t>> ReadingOrder::Next() {
    for (; nextInOrder_ < order_.size(); ++nextInOrder_) {
        auto [first, end] = order_[nextInOrder_];
        // Leading chunks read under an earlier centre are skipped. The loop below stops at the
        // first read chunk, so a range may be handed out in pieces; nextInOrder_ stays put, so the
        // rest comes on the next call.
        while (first < end && chunkRead_[first])
            ++first;
        if (first == end)
            continue;
        std::size_t last = first;
        while (last < end && !chunkRead_[last])
            chunkRead_[last++] = true;
        return std::pair{chunkStarts_[first], chunkStarts_[last]};
    }
    return std::nullopt;
}

} // namespace framequill
