#pragma once

#include "LineChange.h"
#include "Retiming.h"
#include "TimingChecks.h"

#include <cstddef>
#include <vector>

namespace framequill {

// The lines [first, end) brought to the rules as a timer brings them, each against its neighbours as they
// stand (lines outside the range limit them too):
// 1. a start near a cut moves onto it (or half a second before it), by the rules' cut zones;
// 2. an end near a cut leaves the minimum gap before it (or half a second), unless it sits on the cut;
// 3. an end closer than the chaining threshold to the next line's start leaves exactly the minimum gap;
// 4. a line too short ends later, as far as the next line's start less the minimum gap; one too long
//    ends at the maximum.
// Starts move only onto cuts. No move makes a line newly break a rule it kept; a line with no end, or one
// that ends before it starts, keeps its end. What the rules cannot have stays as it is (the checks mark
// it). Fixed lines are a fixed point: fixing them again changes nothing.
//   `cuts`: the first pictures of shots, ascending; `rate`: the video's pictures a second.
//   Netflix (English) at 25, a cut at picture 100: {95}{140} -> {100}{140}; {40}{97} -> {40}{98}.
struct FixedTiming {
    LineChange change;
    // Lines whose start or end moved.
    std::size_t fixed = 0;
};
FixedTiming FixTiming(const Script& lines, std::size_t first, std::size_t end, const TimingRules& rules,
                      const std::vector<std::size_t>& cuts, double rate, const PictureAtFrame& at,
                      const FrameOfPicture& frameOf, Selection selected);

// Half a second (or another time) in whole pictures at a rate, halves rounded down: 12 at 23.976, 24 and
// 25 a second, 15 at 29.97.
int PicturesIn(double seconds, double rate);

} // namespace framequill
