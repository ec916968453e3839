/*
 * Checks the order in which ReadingOrder hands out runs of pictures: chunks around the centred
 * picture first, alternating forward and back and widening to longer runs further out, or, with
 * costly moves, grouped into forward stretches. A later CentreOn starts again from the new place
 * and skips runs already handed out. Every picture comes out once before Next returns nothing.
 */
#include "media/ReadingOrder.h"

#include "PictureTimes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace framequill {
namespace {

using testing::Pictures;

// Reads everything and says in which order.
std::vector<std::pair<std::size_t, std::size_t>> ReadAll(ReadingOrder& order) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    // Next yields half-open [from, to) ranges of picture indices, so the loop ends only once the
    // whole video is handed out.
    while (const auto run = order.Next())
        runs.push_back(*run);
    return runs;
}

TEST(ReadingOrder, AroundThePictureOnScreenFirstThenOutward) {
    const auto pictures = Pictures(25 * 600, 25); // ten minutes, chunks of 250 pictures
    ReadingOrder order(pictures);
    // 7510 falls in 7500-7750, so that chunk comes first, then the one after and the one before,
    // alternating; from 8500 on the runs grow to 1500 pictures.
    order.CentreOn(25 * 300 + 10); // 5:00.4, in chunk 30
    const auto runs = ReadAll(order);
    const std::vector<std::pair<std::size_t, std::size_t>> first = {
        {7500, 7750}, {7750, 8000},  {7250, 7500}, {8000, 8250},   {7000, 7250}, {8250, 8500},
        {6750, 7000}, {8500, 10000}, {5250, 6750}, {10000, 11500}, {3750, 5250}};
    ASSERT_GE(runs.size(), first.size());
    EXPECT_EQ(std::vector(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(first.size())), first);
    // Every picture exactly once.
    std::vector<int> times(pictures.size(), 0);
    for (const auto& [from, to] : runs)
        for (std::size_t p = from; p < to; ++p)
            ++times[p];
    // A count of ones equal to the picture count means no picture was skipped or read twice.
    EXPECT_EQ(std::count(times.begin(), times.end(), 1), static_cast<std::ptrdiff_t>(pictures.size()));
}

// Where every move costs decoding from a keyframe: the minute around the centre in two forward runs, the
// chunks of each following on, so that the reader moves twice.
TEST(ReadingOrder, CostlyMovesReadTheNearMinuteInTwoForwardRuns) {
    const auto pictures = Pictures(25 * 600, 25);
    ReadingOrder order(pictures, ReadingOrder::Moves::Costly);
    order.CentreOn(25 * 300 + 10);
    const auto runs = ReadAll(order);
    // Chunks 29-33 come as one forward stretch, then 6750-7250 forward, then the wider runs on
    // either side.
    const std::vector<std::pair<std::size_t, std::size_t>> first = {
        {7250, 7500}, {7500, 7750}, {7750, 8000},  {8000, 8250}, {8250, 8500},
        {6750, 7000}, {7000, 7250}, {8500, 10000}, {5250, 6750}};
    ASSERT_GE(runs.size(), first.size());
    EXPECT_EQ(std::vector(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(first.size())), first);
    std::size_t read = 0;
    for (const auto& [from, to] : runs)
        read += to - from;
    EXPECT_EQ(read, pictures.size());
}

TEST(ReadingOrder, AJumpStartsAgainFromTheNewPlaceAndSkipsWhatIsRead) {
    const auto pictures = Pictures(25 * 600, 25);
    ReadingOrder order(pictures);
    EXPECT_EQ(order.Next(), (std::pair<std::size_t, std::size_t>{0, 250}));
    EXPECT_EQ(order.Next(), (std::pair<std::size_t, std::size_t>{250, 500}));
    // 600 is in chunk 500-750 and the chunks before it are already read, so the order goes on
    // forward only.
    order.CentreOn(600);
    EXPECT_EQ(order.Next(), (std::pair<std::size_t, std::size_t>{500, 750}));
    EXPECT_EQ(order.Next(), (std::pair<std::size_t, std::size_t>{750, 1000}));
    EXPECT_EQ(order.Next(), (std::pair<std::size_t, std::size_t>{1000, 1250}));
    order.CentreOn(14990);
    // 14990 is in the last chunk; with nothing after it, the next run is the one before.
    EXPECT_EQ(order.Next(), (std::pair<std::size_t, std::size_t>{14750, 15000}));
    EXPECT_EQ(order.Next(), (std::pair<std::size_t, std::size_t>{14500, 14750}));
}

TEST(ReadingOrder, AVideoOfOnePictureOrNone) {
    ReadingOrder one(std::vector<double>{0.0});
    EXPECT_EQ(one.Next(), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(one.Next(), std::nullopt);
    ReadingOrder none(std::vector<double>{});
    EXPECT_EQ(none.Next(), std::nullopt);
}

} // namespace
} // namespace framequill
