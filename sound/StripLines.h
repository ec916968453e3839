#pragma once

#include "media/FrameGrid.h"
#include "script/PlayerSubtitles.h"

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

// A line's span on a video's pictures, from its frames as players read them; every line's.
StripSpan LineSpan(const PlayersFrames& line, const FrameGrid& pictures);
std::vector<StripSpan> LineSpans(const LinesFrames& lines, const FrameGrid& pictures);

// The script's lines on the sound strip: each line's span, found when the lines change, not at every
// drawing; and the gaps the timing checks found too short, shaded between a line's end and the next
// line's start.
class StripLines {
public:
    // Where a picture's left edge lies on the strip.
    using LeftOf = std::function<int(std::size_t picture)>;

    void SetSpans(std::vector<StripSpan> spans) { spans_ = std::move(spans); }
    // The gaps to shade, each as a line and the next line to start. False when they were so already.
    bool SetShortGaps(std::vector<std::pair<std::size_t, std::size_t>> lines);
    const std::vector<StripSpan>& Spans() const { return spans_; }

    // A span shaded; the selected line's lighter, with its start and end marked.
    static void PaintSpan(QPainter& painter, const StripSpan& span, bool selected, int height,
                          const LeftOf& leftOf);
    void PaintShortGaps(QPainter& painter, int height, const LeftOf& leftOf) const;

private:
    std::vector<StripSpan> spans_;
    std::vector<std::pair<std::size_t, std::size_t>> shortGaps_;
};

} // namespace framequill
