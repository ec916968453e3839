#pragma once

#include "FrameGrid.h"
#include "script/Script.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace framequill {

// A line as the sound strip places it: its start and end as boundaries between pictures.
struct StripSpan {
    std::optional<std::size_t> start;
    std::optional<std::size_t> end;
};

// The script's lines on the sound strip: each line's span, as players read its frames, and the gaps
// between a line and the next one to start that are shorter than the timing rules allow. Both are found
// when the lines or the rule change, not at every drawing.
class StripLines {
public:
    // Where a picture's left edge lies on the strip.
    using LeftOf = std::function<int(std::size_t picture)>;

    // pictures: none when there are no pictures to place the lines on.
    void Place(const Script& lines, const FrameGrid* pictures);
    // Gaps shorter than this many pictures are shaded; 0 shades none. False when it was so already.
    bool SetMinimumGap(int pictures);
    const std::vector<StripSpan>& Spans() const { return spans_; }

    // A span shaded; the selected line's lighter, with its start and end marked.
    static void PaintSpan(QPainter& painter, const StripSpan& span, bool selected, int height,
                          const LeftOf& leftOf);
    void PaintShortGaps(QPainter& painter, int height, const LeftOf& leftOf) const;

private:
    void PlaceShortGaps();

    std::vector<StripSpan> spans_;
    int minimumGap_ = 0;
    // The gaps shorter than that, as the boundaries they lie between.
    std::vector<std::pair<std::size_t, std::size_t>> shortGaps_;
};

} // namespace framequill
