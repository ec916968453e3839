/*
 * Converts the script's lines from frames to picture boundaries and paints them on the strip. Each
 * span is a shaded band, the selected one has coloured start and end marks, and short gaps between
 * consecutive lines are shaded too. Spans and gaps are stored in StripLines and drawn through a
 * LeftOf function that maps a boundary to a pixel.
 */
#include "sound/StripLines.h"

#include "script/PlayerSubtitles.h"

#include <QPainter>

#include <algorithm>

namespace framequill {
namespace {

const QColor kOtherSpan(255, 255, 255, 26);
const QColor kSelectedSpan(90, 150, 255, 72);
const QColor kStartMark(90, 220, 255);
const QColor kEndMark(255, 120, 90);
const QColor kShortGap(255, 40, 30, 110);

} // namespace

// A missing start or end stays empty; PictureOrEnd maps each frame given to a boundary on the
// grid.
StripSpan LineSpan(const PlayersFrames& line, const FrameGrid& pictures) {
    StripSpan span;
    if (line.start)
        span.start = pictures.PictureOrEnd(*line.start);
    if (line.end)
        span.end = pictures.PictureOrEnd(*line.end);
    return span;
}

std::vector<StripSpan> LineSpans(const LinesFrames& lines, const FrameGrid& pictures) {
    std::vector<StripSpan> spans;
    spans.reserve(lines.size());
    for (const PlayersFrames& line : lines)
        spans.push_back(LineSpan(line, pictures));
    return spans;
}

bool StripLines::SetShortGaps(std::vector<std::pair<std::size_t, std::size_t>> lines) {
    // An equal list leaves the stored gaps as they were and reports false.
    if (lines == shortGaps_)
        return false;
    shortGaps_ = std::move(lines);
    return true;
}

void StripLines::PaintSpan(QPainter& painter, const StripSpan& span, bool selected, int height,
                           const LeftOf& leftOf) {
    // The band covers pictures start through end minus one, so its right edge is the pixel before
    // the end's boundary. An empty or reversed span draws no band, only its marks.
    if (span.start && span.end && *span.end > *span.start)
        painter.fillRect(QRect(QPoint(leftOf(*span.start), 0), QPoint(leftOf(*span.end) - 1, height - 1)),
                         selected ? kSelectedSpan : kOtherSpan);
    if (!selected)
        return;
    // Two pixels wide, the boundary and the pixel before it, so that a mark shows at any zoom.
    if (span.start)
        painter.fillRect(leftOf(*span.start) - 1, 0, 2, height, kStartMark);
    if (span.end)
        painter.fillRect(leftOf(*span.end) - 1, 0, 2, height, kEndMark);
}

// A gap of no picture still shows, three pixels wide.
void StripLines::PaintShortGaps(QPainter& painter, int height, const LeftOf& leftOf) const {
    for (const auto& [line, next] : shortGaps_) {
        // A pair naming a line beyond the spans, a line without an end or a next line without a
        // start is skipped.
        if (line >= spans_.size() || next >= spans_.size() || !spans_[line].end || !spans_[next].start)
            continue;
        const int left = leftOf(*spans_[line].end), right = leftOf(*spans_[next].start);
        // The min and max keep the band from being empty even when the next line starts at or
        // before this one's end.
        painter.fillRect(
            QRect(QPoint(std::min(left, right - 1) - 1, 0), QPoint(std::max(right, left + 1), height - 1)),
            kShortGap);
    }
}

} // namespace framequill
