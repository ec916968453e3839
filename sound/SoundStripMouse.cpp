/*
 * Turns the left button's press, moves and release on the sound strip into timing of the selected
 * line, and the right button into the cut settings' menu. A press fills gesture_, each move
 * updates it while the button is held, and the release clears it. While it lasts, SelectedSpan
 * shows the span the gesture would give, snapped to cut marks unless Shift is held during the
 * move. The release reads that span before clearing gesture_, then emits LineTimed for a drag or a
 * moved mark, or PictureClicked for a plain click. Pixels become picture boundaries through
 * centre_, ColumnLeft, PixelsPerColumn and PicturesPerColumn.
 */
#include "sound/SoundStrip.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

// The strip's mouse: timing the selected line by drags, marks and clicks, and the cut settings' menu.
namespace framequill {
namespace {

// A press that moves this far is a drag; a mark this near the pointer is taken.
constexpr int kDragPixels = 4;
constexpr int kMarkReach = 4;

} // namespace

// A line counts as selected only while there are pictures and selected_ indexes an existing span.
// event and mousePressEvent index Spans() by *selected_ only after MarkNear, which rests on this
// check, has found a mark.
std::optional<std::size_t> SoundStrip::SelectedLine() const {
    if (!sound_.Pictures() || !selected_ || *selected_ >= lines_.Spans().size())
        return std::nullopt;
    return selected_;
}

// The selected line's span, or what it would become if the gesture in progress were released now;
// a Pressed gesture leaves it unchanged.
std::optional<SoundStrip::Span> SoundStrip::SelectedSpan() const {
    const auto line = SelectedLine();
    if (!line)
        return std::nullopt;
    Span span = lines_.Spans()[*line];
    if (!gesture_)
        return span;
    switch (gesture_->kind) {
    case Gesture::Kind::Pressed:
        break;
    case Gesture::Kind::Dragging: {
        // A drag may run either way: the leftmost boundary becomes the start and the rightmost the
        // end, each snapped from its own x.
        const bool forward = gesture_->pressed <= gesture_->current;
        const std::size_t start = forward ? StartAt(gesture_->pressed, gesture_->pressX)
                                          : StartAt(gesture_->current, gesture_->currentX);
        const std::size_t end = forward ? EndAt(gesture_->current, gesture_->currentX)
                                        : EndAt(gesture_->pressed, gesture_->pressX);
        // An end snapped to before the start is no span: the end stays where the mouse is.
        span = {start, end > start ? end : std::max(gesture_->pressed, gesture_->current)};
        break;
    }
    case Gesture::Kind::MovingStart: {
        const std::size_t start = StartAt(gesture_->current, gesture_->currentX);
        // A line keeps at least one picture.
        span.start = span.end && *span.end > 0 ? std::min(start, *span.end - 1) : start;
        break;
    }
    case Gesture::Kind::MovingEnd: {
        const std::size_t end = EndAt(gesture_->current, gesture_->currentX);
        // Like the start, the end stays at least one picture past the start; with no start, it
        // follows the pointer freely.
        span.end = span.start ? std::max(end, *span.start + 1) : end;
        break;
    }
    }
    return span;
}

// Rounds the pointer to the nearest boundary between pictures. With centre_ 100, ColumnLeft(0)
// 200, two pixels a column and one picture a column, x 207 is 3.5 columns, rounded to 4, giving
// boundary 104; x 193 gives 96. The clamp keeps the result from 0 through PictureCount, the
// boundary after the last picture.
std::size_t SoundStrip::BoundaryNear(int x) const {
    if (!sound_.Pictures())
        return 0;
    const int clamped = std::clamp(x, 0, std::max(0, width() - 1));
    const double columns = static_cast<double>(clamped - ColumnLeft(0)) / PixelsPerColumn();
    const auto boundary = static_cast<std::ptrdiff_t>(centre_) +
                          static_cast<std::ptrdiff_t>(std::lround(columns)) * PicturesPerColumn();
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
        boundary, 0, static_cast<std::ptrdiff_t>(sound_.Pictures()->PictureCount())));
}

// Snapping applies only during a gesture whose last move was made without Shift. The cut is looked
// for among the boundaries within SnapReach pixels on either side of x.
std::optional<std::size_t> SoundStrip::CutToSnapTo(int x) const {
    if (!gesture_ || !gesture_->snapping)
        return std::nullopt;
    const int reach = CutMarks::SnapReach();
    return cutMarks_.CutNear(x, BoundaryNear(x - reach), BoundaryNear(x + reach),
                             [this](std::size_t picture) { return LeftOf(picture); });
}

std::size_t SoundStrip::StartAt(std::size_t boundary, int x) const {
    return CutToSnapTo(x).value_or(boundary);
}

// An end snapped to a cut stops cutGap_ pictures before it, never below 0: a cut at 50 with a gap
// of 2 gives 48, and a cut at 1 gives 0.
std::size_t SoundStrip::EndAt(std::size_t boundary, int x) const {
    const auto cut = CutToSnapTo(x);
    if (!cut)
        return boundary;
    const auto gap = static_cast<std::size_t>(cutGap_);
    return *cut > gap ? *cut - gap : 0;
}

// Finds which of the selected line's marks lies within kMarkReach pixels of x. A missing mark
// counts as out of reach, and when both marks are equally near, the start wins.
std::optional<SoundStrip::Gesture::Kind> SoundStrip::MarkNear(int x) const {
    const auto line = SelectedLine();
    if (!line)
        return std::nullopt;
    const Span& span = lines_.Spans()[*line];
    const auto distance = [&](std::optional<std::size_t> mark) {
        return mark ? std::abs(LeftOf(*mark) - x) : kMarkReach + 1;
    };
    const int toStart = distance(span.start), toEnd = distance(span.end);
    if (std::min(toStart, toEnd) > kMarkReach)
        return std::nullopt;
    return toEnd < toStart ? Gesture::Kind::MovingEnd : Gesture::Kind::MovingStart;
}

bool SoundStrip::event(QEvent* event) {
    // Over a mark, the tooltip names it and its frame.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const auto mark = MarkNear(help->pos().x())) {
            const Span& span = lines_.Spans()[*selected_];
            const bool start = *mark == Gesture::Kind::MovingStart;
            QToolTip::showText(help->globalPos(),
                               QString("%1: frame %2 (drag to move)")
                                   .arg(start ? "Start" : "End")
                                   .arg(FrameAt(start ? *span.start : *span.end)),
                               this);
            return true;
        }
    }
    return QWidget::event(event);
}

void SoundStrip::mousePressEvent(QMouseEvent* event) {
    if (!sound_.Pictures() || event->button() != Qt::LeftButton || sound_.Columns().Count() == 0)
        return;
    const int x = static_cast<int>(event->position().x());
    // Both boundaries start at the press. Snapping is not set here; mouseMoveEvent sets it from
    // the keys held during each move.
    gesture_ = Gesture{Gesture::Kind::Pressed, x, BoundaryNear(x), BoundaryNear(x), x, event->modifiers()};
    // Shift or Control makes the press a click that times one end, so marks are not grabbed then.
    // Otherwise a press on a mark starts moving it from the mark's own boundary, not the
    // pointer's.
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        if (const auto mark = MarkNear(x)) {
            gesture_->kind = *mark;
            const Span& span = lines_.Spans()[*selected_];
            gesture_->current = *mark == Gesture::Kind::MovingStart ? *span.start : *span.end;
        }
}

void SoundStrip::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (!gesture_) {
        // With no button held, the cursor shows whether a mark can be grabbed here.
        if (MarkNear(x))
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
        return;
    }
    // A press that moves is a drag, whatever keys were held when it began.
    if (std::abs(x - gesture_->pressX) >= kDragPixels)
        gesture_->moved = true;
    if (gesture_->kind == Gesture::Kind::Pressed && gesture_->moved)
        gesture_->kind = Gesture::Kind::Dragging;
    // A Pressed gesture that has not moved keeps current at the press, so a click uses the
    // boundary pressed.
    if (gesture_->kind != Gesture::Kind::Pressed) {
        gesture_->current = BoundaryNear(x);
        gesture_->currentX = x;
        // Holding Shift while moving turns snapping off for that position.
        gesture_->snapping = !(event->modifiers() & Qt::ShiftModifier);
        update();
    }
}

void SoundStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (!gesture_ || event->button() != Qt::LeftButton)
        return;
    // A mark pressed and let go where it was is a click on the strip.
    if (!gesture_->moved)
        gesture_->kind = Gesture::Kind::Pressed;
    // The span is read before gesture_ is cleared, since SelectedSpan shapes it from the gesture.
    const auto span = SelectedSpan();
    const Gesture done = *std::exchange(gesture_, std::nullopt);
    update();
    const auto line = SelectedLine();
    // A Shift or Control click sets the start or the end at the boundary pressed and leaves the
    // other end as it was.
    if (done.kind == Gesture::Kind::Pressed && (done.modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        // As Begin and End: without a selected line, nothing.
        if (!line)
            return;
        if (done.modifiers & Qt::ShiftModifier)
            emit LineTimed(*line, FrameAt(done.pressed), std::nullopt, "Start");
        else
            emit LineTimed(*line, std::nullopt, FrameAt(done.pressed), "End");
        return;
    }
    if (done.kind == Gesture::Kind::Pressed) {
        // The picture under the press, as the column shows it.
        const std::ptrdiff_t column = FloorDivided(done.pressX - ColumnLeft(0), PixelsPerColumn());
        const std::ptrdiff_t picture =
            std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(centre_) + column * PicturesPerColumn(), 0,
                                       static_cast<std::ptrdiff_t>(sound_.Columns().Count()) - 1);
        emit PictureClicked(sound_.Pictures()->NumberOf(static_cast<std::size_t>(picture)));
        return;
    }
    if (!line || !span)
        return;
    switch (done.kind) {
    case Gesture::Kind::Dragging:
        // A drag whose ends meet at one boundary times nothing.
        if (span->start && span->end && *span->start != *span->end)
            emit LineTimed(*line, FrameAt(*span->start), FrameAt(*span->end), "Span");
        break;
    case Gesture::Kind::MovingStart:
        emit LineTimed(*line, FrameAt(*span->start), std::nullopt, "Start");
        break;
    case Gesture::Kind::MovingEnd:
        emit LineTimed(*line, std::nullopt, FrameAt(*span->end), "End");
        break;
    case Gesture::Kind::Pressed:
        break;
    }
}

void SoundStrip::contextMenuEvent(QContextMenuEvent* event) {
    // Only a chosen sensitivity is emitted; a menu closed without a choice emits nothing.
    if (const auto chosen = CutMarks::ChooseInMenu(this, event->globalPos(), sensitivity_, cutGap_))
        emit SensitivityChosen(*chosen);
}

} // namespace framequill
