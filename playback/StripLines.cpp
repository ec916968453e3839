/*
 * Turns the script's lines into spans of picture boundaries, finds the gaps between timed spans
 * that are too short, and paints both with a caller-supplied mapping from picture to x position.
 * Place and SetMinimumGap each end by rebuilding shortGaps_ from spans_ and minimumGap_, so
 * painting only reads stored results.
 */
#include "StripLines.h"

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

void StripLines::Place(const Script& lines, const FrameGrid* pictures) {
    spans_.clear();
    spans_.reserve(lines.size());
    for (const std::string& line : lines) {
        const auto [start, end] = FramesPlayersRead(line);
        StripSpan span;
        // A span keeps an empty start or end when there is no grid or when players read no frame
        // for that side; such spans get no fill and are left out of the gap search.
        if (pictures && start)
            span.start = pictures->PictureOrEnd(*start);
        if (pictures && end)
            span.end = pictures->PictureOrEnd(*end);
        spans_.push_back(span);
    }
    PlaceShortGaps();
}

bool StripLines::SetMinimumGap(int pictures) {
    if (pictures == minimumGap_)
        return false;
    minimumGap_ = pictures;
    PlaceShortGaps();
    return true;
}

void StripLines::PaintSpan(QPainter& painter, const StripSpan& span, bool selected, int height,
                           const LeftOf& leftOf) {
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

// Between each line and the next one to start.
void StripLines::PlaceShortGaps() {
    shortGaps_.clear();
    // Zero or a negative value shades nothing and leaves shortGaps_ empty.
    if (minimumGap_ <= 0)
        return;
    std::vector<StripSpan> timed;
    for (const StripSpan& span : spans_)
        if (span.start && span.end && *span.end >= *span.start)
            timed.push_back(span);
    // Sorting by start measures each gap to the next line to begin; a stable sort keeps equal
    // starts in script order.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const StripSpan& a, const StripSpan& b) { return *a.start < *b.start; });
    for (std::size_t i = 0; i + 1 < timed.size(); ++i) {
        const std::size_t end = *timed[i].end, next = *timed[i + 1].start;
        // When the next line begins before this one ends, the two overlap and there is no gap.
        // Example: with minimumGap_ 3 and end 10, next 12 gives 2, which is shaded, while next 13
        // gives 3, which is not.
        if (next >= end && next - end < static_cast<std::size_t>(minimumGap_))
            shortGaps_.emplace_back(end, next);
    }
}

// A gap of no picture still shows, three pixels wide.
void StripLines::PaintShortGaps(QPainter& painter, int height, const LeftOf& leftOf) const {
    for (const auto& [end, next] : shortGaps_) {
        const int left = leftOf(end), right = leftOf(next);
        painter.fillRect(
            QRect(QPoint(std::min(left, right - 1) - 1, 0), QPoint(std::max(right, left + 1), height - 1)),
            kShortGap);
    }
}

} // namespace framequill
