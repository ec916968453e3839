/*
 * Draws a video's sound as a strip of columns centred on the picture on screen, with the script's
 * lines laid over it as spans, and lets the mouse time the selected line. Show starts a
 * SoundReader whose runs land in columns_ and trigger repaints. ShowPicture moves centre_,
 * re-centres the reader and scrolls what is drawn. ShowLines and SetMinimumGap recompute spans_
 * and shortGaps_, so painting only reads them. A press, drag or mark move lives in gesture_ until
 * release, when LineTimed or PictureClicked is emitted.
 */
#include "SoundStrip.h"

#include "SoundReader.h"
#include "script/PlayerSubtitles.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace framequill {
namespace {

// Pixels a column and pictures a column, from the closest view to the widest.
constexpr struct {
    int pixels;
    int pictures;
} kZoomLevels[] = {{16, 1}, {12, 1}, {8, 1}, {6, 1}, {4, 1}, {3, 1}, {2, 1},
                   {1, 1},  {1, 2},  {1, 3}, {1, 4}, {1, 6}, {1, 8}};
// An index into kZoomLevels, here {3, 1}: three pixels for each picture. Lower indices are closer
// views.
constexpr int kDefaultZoom = 5;
// Bounds zoom_ when the wheel changes it.
constexpr int kZoomCount = static_cast<int>(std::size(kZoomLevels));

const QColor kBackground(28, 28, 30);
const QColor kUnread(88, 88, 92);
const QColor kFailure(255, 160, 120);
const QColor kWave(96, 200, 128);
const QColor kOtherSpan(255, 255, 255, 26);
const QColor kSelectedSpan(90, 150, 255, 72);
const QColor kStartMark(90, 220, 255);
const QColor kEndMark(255, 120, 90);
const QColor kCentreLine(255, 226, 0);
// Light grey, never taken for the wave's green.
const QColor kRuler(170, 170, 178);
const QColor kReadout(235, 235, 240);
// Translucent, so whatever lies under a gap still shows through it.
const QColor kShortGap(255, 40, 30, 110);
// A press that moves this far is a drag; a mark this near the pointer is taken.
constexpr int kDragPixels = 4;
constexpr int kMarkReach = 4;
// The ruler's ticks reach down to here; its labels stand below them.
constexpr int kTickHeight = 3;
// Ruler labels at least this far apart.
constexpr int kLabelSpacing = 96;
constexpr const char* kToolTip =
    "The sound, one column a picture; the yellow line is the picture on screen.\n"
    "Blue: the selected line's start, red: its end, shaded: its span; lighter: the other lines.\n"
    "Click: move the video there. Drag: time the selected line from the press to the release.\n"
    "Drag a mark: move it. Shift+click: start here. Ctrl+click: end here. Ctrl + wheel: zoom.\n"
    "White lines: cuts; dotted: keyframes, possible cuts. A drag snaps its start onto a cut near it and its\n"
    "end a little before one; hold Shift while dragging not to snap. Right-click: cut sensitivity.";

// Minutes, seconds and tenths, truncated rather than rounded, with a negative time shown as zero:
// 83.47 s is 834 tenths, shown as "1:23.4". Minutes are never wrapped into hours.
QString Clock(double seconds) {
    const auto tenths = static_cast<long long>(std::floor(std::max(0.0, seconds) * 10));
    return QString("%1:%2.%3").arg(tenths / 600).arg(tenths / 10 % 60, 2, 10, QChar('0')).arg(tenths % 10);
}

// Division rounded towards minus infinity: the column a place left of the centre lies in.
std::ptrdiff_t FloorDivided(std::ptrdiff_t value, std::ptrdiff_t by) {
    // by must be positive. With by 3, −1 and −3 give −1 and −4 gives −2, where plain division
    // would give 0, −1 and −1.
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

} // namespace

SoundStrip::SoundStrip(QWidget* parent) : QWidget(parent), zoom_(kDefaultZoom) {
    setObjectName("SoundStrip");
    // PaintArea fills every area it is given with the background first, so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves with no button held reach mouseMoveEvent, which shows the resize cursor over a mark.
    setMouseTracking(true);
    setToolTip(kToolTip);
}

SoundStrip::~SoundStrip() = default;

void SoundStrip::Show(std::optional<SoundSource> source, std::size_t pictureShown) {
    // The old reader goes first. Destroying it stops its thread and drops the runs it had not
    // handed on, so none of its handlers, which capture this and write into columns_, runs against
    // the new file.
    reader_.reset();
    failure_.clear();
    source_ = std::move(source);
    centre_ = 0;
    // One column slot for each picture; none without a source, so painting and clicks find
    // nothing.
    columns_ = SoundColumns(source_ ? source_->pictures.PictureCount() : 0);
    if (source_) {
        // The reader starts at the picture shown, so the sound in view is read first.
        centre_ = pictureShown;
        std::vector<double> pictureSeconds;
        pictureSeconds.reserve(source_->pictures.PictureCount());
        for (std::size_t p = 0; p < source_->pictures.PictureCount(); ++p)
            pictureSeconds.push_back(source_->pictures.Seconds(p));
        // Both handlers run on this thread. A finished run is stored and drawn; a failure is kept
        // and written over what was already read.
        reader_ = std::make_unique<SoundReader>(
            source_->path, source_->stream, std::move(pictureSeconds), centre_,
            [this](std::size_t first, std::vector<SoundExtent> steps) {
                columns_.Put(first, steps);
                update();
            },
            [this](const std::string& reason) {
                failure_ = QString::fromStdString(reason);
                update();
            });
    }
    // The lines' pictures depend on the new grid, so the spans are placed again.
    PlaceSpans();
    update();
}

void SoundStrip::ShowLines(const Script& lines, std::optional<std::size_t> selected) {
    // Kept so that a later Show can place the lines on its own grid.
    lines_ = lines;
    selected_ = selected;
    PlaceSpans();
    update();
}

void SoundStrip::PlaceSpans() {
    spans_.clear();
    spans_.reserve(lines_.size());
    // One span for each line, in script order, so a line's index is also its span's index;
    // selected_ indexes both.
    for (const std::string& line : lines_) {
        // A missing end leaves that side of the span empty, and it is not drawn.
        const auto [start, end] = FramesPlayersRead(line);
        Span span;
        // Without a video's sound there are no pictures to place the lines on.
        if (source_ && start)
            span.start = source_->pictures.PictureOrEnd(*start);
        if (source_ && end)
            span.end = source_->pictures.PictureOrEnd(*end);
        spans_.push_back(span);
    }
    // Short gaps follow from the spans, so they are found again whenever the spans change.
    PlaceShortGaps();
}

void SoundStrip::ShowPicture(std::size_t picture) {
    // With no source there is no reader_ to re-centre, and the same picture needs no drawing.
    if (!source_ || picture == centre_)
        return;
    const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(picture) - static_cast<std::ptrdiff_t>(centre_);
    centre_ = picture;
    // The reader finishes the run it is on, then reads around the new centre.
    reader_->CentreOn(centre_);
    // With one picture a column, the wave and the lines' spans move with the pictures: what is drawn is
    // scrolled, and only the columns that come in, the centre line before and after and the text are drawn.
    const std::ptrdiff_t shift = moved * PixelsPerColumn();
    // A gesture's span stays where the mouse is, not with the pictures.
    if (PicturesPerColumn() != 1 || std::abs(shift) >= width() || gesture_) {
        // Zoomed out, a move may or may not cross a column, and a shift of a whole width leaves
        // nothing worth keeping, so everything is drawn again.
        update();
        return;
    }
    // Forward moves scroll left: at three pixels a column, moving two pictures on shifts the strip
    // by 6. Qt repaints the strip the scroll exposes at the edge.
    scroll(static_cast<int>(-shift), 0);
    const int centreLeft = ColumnLeft(0);
    // The centre line stays still while the sound scrolls under it, so its column is drawn again.
    update(centreLeft, 0, 1, height());
    // This is where the scroll carried the old line's pixels.
    update(centreLeft - static_cast<int>(shift), 0, 1, height());
    // The failure text and the cut status stand still on screen, so the copies the scroll moved
    // must be painted over.
    if (!failure_.isEmpty())
        update(FailureRect());
    update(cutMarks_.StatusRect(width()));
}

int SoundStrip::PixelsPerColumn() const {
    // zoom_ stays within kZoomLevels, since wheelEvent clamps it.
    return kZoomLevels[zoom_].pixels;
}

int SoundStrip::PicturesPerColumn() const {
    return kZoomLevels[zoom_].pictures;
}

int SoundStrip::ColumnLeft(std::ptrdiff_t fromCentre) const {
    // Rounded down, so that the pictures just before the centre share the column before it.
    const std::ptrdiff_t column = FloorDivided(fromCentre, PicturesPerColumn());
    // The centre column straddles the middle. At width 800 and 3 pixels its left is 399. At one
    // pixel and 4 pictures a column, a picture just before the centre falls in column −1, also at
    // 399.
    return width() / 2 - PixelsPerColumn() / 2 + static_cast<int>(column) * PixelsPerColumn();
}

int SoundStrip::LeftOf(std::size_t picture) const {
    // The left edge of the column holding the picture, which is the boundary before it when each
    // picture has its own column. Pictures sharing a column share this x.
    return ColumnLeft(static_cast<std::ptrdiff_t>(picture) - static_cast<std::ptrdiff_t>(centre_));
}

void SoundStrip::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only what changed: while the video plays that is a few columns at the edge and the centre line.
    for (const QRect& area : event->region()) {
        // Each rectangle is painted on its own, clipped, so a scroll's thin strips do not cost a
        // whole repaint.
        painter.setClipRect(area);
        PaintArea(painter, area);
    }
}

void SoundStrip::PaintArea(QPainter& painter, const QRect& area) const {
    painter.fillRect(area, kBackground);
    // Without a source only the background shows.
    if (!source_)
        return;
    const int pixels = PixelsPerColumn();
    const auto pictures = static_cast<std::ptrdiff_t>(PicturesPerColumn());
    const auto count = static_cast<std::ptrdiff_t>(columns_.Count());
    const int middle = height() / 2;
    // A full-scale sample reaches two pixels from the edge: at height 100 the middle is 50, 32767
    // lands at y 2 and −32767 at y 98.
    const double scale = (height() / 2 - 2) / 32767.0;
    const auto yOf = [&](std::int16_t sample) {
        return middle - static_cast<int>(std::lround(sample * scale));
    };
    // Hatched, for columns whose sound has not yet reached columns_.
    const QBrush unread(kUnread, Qt::BDiagPattern);

    const int centreLeft = ColumnLeft(0);
    // Columns are counted from the centre column, negative to its left; flooring keeps a partly
    // covered column at either edge.
    const std::ptrdiff_t firstColumn = FloorDivided(area.left() - centreLeft, pixels);
    const std::ptrdiff_t lastColumn = FloorDivided(area.right() - centreLeft, pixels);
    // Under the centre line, which a cut on screen would hide.
    cutMarks_.Paint(painter, height(), BoundaryNear(area.left() - 1), BoundaryNear(area.right() + 1) + 1,
                    [this](std::size_t picture) { return LeftOf(picture); });
    // Behind the sound, so that a column one pixel wide still shows it.
    painter.setPen(kCentreLine);
    painter.drawLine(centreLeft, 0, centreLeft, height() - 1);
    // Drawn in one go: a strip as wide as a 4K screen is thousands of lines.
    std::vector<QLine> wave;
    // About one line for each pixel of the area.
    wave.reserve(static_cast<std::size_t>(area.width()));
    for (std::ptrdiff_t column = firstColumn; column <= lastColumn; ++column) {
        // Columns are grouped from the picture on screen, so centre_ always starts a column and
        // the grouping moves with it. Columns before picture 0 or past the last are left as
        // background, and the last column may hold fewer pictures.
        const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(centre_) + column * pictures;
        const std::ptrdiff_t end = std::min(first + pictures, count);
        if (first < 0 || first >= count)
            continue;
        const int left = centreLeft + static_cast<int>(column) * pixels;
        const auto extent = columns_.Columns(static_cast<std::size_t>(first), static_cast<std::size_t>(end));
        // columns_ has no extent for these pictures yet, so the column is drawn hatched as unread.
        if (!extent) {
            painter.fillRect(left, 0, pixels, height(), unread);
            continue;
        }
        for (int x = 0; x < pixels; ++x) {
            // A wide column shows its picture's finer steps.
            const SoundExtent shown = pixels >= kSoundSteps ? columns_.Step(static_cast<std::size_t>(first),
                                                                            x * kSoundSteps / pixels)
                                                            : *extent;
            // One vertical line a pixel, from the extent's high to its low. y grows downwards, so
            // high samples are drawn upwards.
            wave.emplace_back(left + x, yOf(shown.high), left + x, yOf(shown.low));
        }
    }
    painter.setPen(kWave);
    painter.drawLines(wave.data(), static_cast<int>(wave.size()));
    // What was read stays drawn; the rest will never be.
    if (!failure_.isEmpty()) {
        painter.setPen(kFailure);
        painter.drawText(FailureRect(), Qt::AlignLeft | Qt::AlignTop,
                         "The sound cannot be read: " + failure_);
    }

    // Later layers are drawn on top: ruler, short gaps, the other lines' spans, then the selected
    // span and its marks, so no other line hides the selected one.
    PaintRuler(painter, area);
    PaintShortGaps(painter);
    for (std::size_t line = 0; line < spans_.size(); ++line)
        if (line != selected_)
            PaintSpan(painter, spans_[line], false);
    if (const auto span = SelectedSpan()) {
        PaintSpan(painter, *span, true);
        // The readout shows only once a press has become a drag or a mark move.
        if (gesture_ && gesture_->kind != Gesture::Kind::Pressed)
            PaintReadout(painter, *span);
    }
}

QRect SoundStrip::FailureRect() const {
    // Starts at y 16, just under the ruler, whose labels fill rows 3 to 14. It is as wide as the
    // strip less 6 pixels each side.
    return {6, 16, width() - 12, fontMetrics().height() + 2};
}

// Ticks at the boundaries of every so many pictures, so that labels do not crowd, each labelled with its
// frame number and time.
void SoundStrip::PaintRuler(QPainter& painter, const QRect& area) const {
    static constexpr std::size_t kSteps[] = {1,   2,    5,    10,   25,    50,    100,  250,
                                             500, 1000, 2500, 5000, 10000, 25000, 50000};
    const double pixelsPerPicture = static_cast<double>(PixelsPerColumn()) / PicturesPerColumn();
    // Takes the smallest step whose ticks lie kLabelSpacing or more apart. At 3 pixels a picture,
    // 25 gives 75 pixels and 50 gives 150, so every 50th picture is marked; at 8 pictures a pixel
    // the step is 1000. If none is wide enough, the largest is kept.
    std::size_t step = kSteps[std::size(kSteps) - 1];
    for (const std::size_t candidate : kSteps)
        if (candidate * pixelsPerPicture >= kLabelSpacing) {
            step = candidate;
            break;
        }
    painter.setFont(SmallFont());
    painter.setPen(kRuler);
    // A label reaches right of its tick: ticks left of the area may write into it.
    const std::size_t first = BoundaryNear(std::max(0, area.left() - kLabelSpacing));
    const std::size_t last = BoundaryNear(area.right() + 1);
    // Ticks fall on multiples of step counted from picture 0, not from the centre, so they stay on
    // the same pictures as the strip moves.
    for (std::size_t tick = first / step * step; tick <= last; tick += step) {
        // Zoomed out, the boundary is the first picture of the tick's column.
        const auto fromCentre = static_cast<std::ptrdiff_t>(tick) - static_cast<std::ptrdiff_t>(centre_);
        const std::size_t picture =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(centre_) +
                                     FloorDivided(fromCentre, PicturesPerColumn()) * PicturesPerColumn());
        const int x = LeftOf(picture);
        painter.drawLine(x, 0, x, kTickHeight - 1);
        // A tick at the end of the pictures is labelled through the end cases of FrameAt and
        // SecondsAt.
        painter.drawText(QRect(x + 2, kTickHeight, kLabelSpacing - 4, 12), Qt::AlignLeft | Qt::AlignTop,
                         QString("%1  %2").arg(FrameAt(picture)).arg(Clock(SecondsAt(picture))));
    }
}

// In the lower right corner while the mouse times the line: where it starts and ends, and how long.
void SoundStrip::PaintReadout(QPainter& painter, const Span& span) const {
    // Only a span with both ends has a length to show.
    if (!span.start || !span.end)
        return;
    const std::int32_t start = FrameAt(*span.start), end = FrameAt(*span.end);
    const double seconds = SecondsAt(*span.end) - SecondsAt(*span.start);
    // At a steady 25 fps, boundaries 100 to 148 read 48 pictures and 1.92 s. The ends are shown as
    // frame numbers from FrameAt, not as boundary indices.
    const auto pictures = static_cast<long long>(*span.end) - static_cast<long long>(*span.start);
    painter.setFont(SmallFont());
    painter.setPen(kReadout);
    painter.drawText(
        rect().adjusted(4, 0, -4, -2), Qt::AlignRight | Qt::AlignBottom,
        QString("%1 to %2: %3 pictures, %4 s").arg(start).arg(end).arg(pictures).arg(seconds, 0, 'f', 2));
}

void SoundStrip::PaintSpan(QPainter& painter, const Span& span, bool selected) const {
    // Fills from the start's column to the pixel before the end's; an empty or reversed span gets
    // no fill.
    if (span.start && span.end && *span.end > *span.start)
        painter.fillRect(QRect(QPoint(LeftOf(*span.start), 0), QPoint(LeftOf(*span.end) - 1, height() - 1)),
                         selected ? kSelectedSpan : kOtherSpan);
    // Only the selected line gets marks.
    if (!selected)
        return;
    // Two pixels wide, the boundary and the pixel before it, so that a mark shows at any zoom.
    if (span.start)
        painter.fillRect(LeftOf(*span.start) - 1, 0, 2, height(), kStartMark);
    if (span.end)
        painter.fillRect(LeftOf(*span.end) - 1, 0, 2, height(), kEndMark);
}

void SoundStrip::SetMinimumGap(int pictures) {
    // The same rule needs no new search or drawing.
    if (pictures == minimumGap_)
        return;
    minimumGap_ = pictures;
    PlaceShortGaps();
    update();
}

// Between each line and the next one to start; found when the lines or the rule change, not at every
// drawing.
void SoundStrip::PlaceShortGaps() {
    shortGaps_.clear();
    // Zero or less turns the marking off.
    if (minimumGap_ <= 0)
        return;
    std::vector<Span> timed;
    // Only lines with both ends, in order, take part.
    for (const Span& span : spans_)
        if (span.start && span.end && *span.end >= *span.start)
            timed.push_back(span);
    // Stable, so lines starting on the same picture stay in script order.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Span& a, const Span& b) { return *a.start < *b.start; });
    for (std::size_t i = 0; i + 1 < timed.size(); ++i) {
        const std::size_t end = *timed[i].end, next = *timed[i + 1].start;
        // Each line is compared only with the next to start. Overlapping lines are not a gap. With
        // a minimum of 3, an end at 100 followed by a start at 102 is marked; a start at 103 or 98
        // is not.
        if (next >= end && next - end < static_cast<std::size_t>(minimumGap_))
            shortGaps_.emplace_back(end, next);
    }
}

// A gap of no picture still shows, three pixels wide.
void SoundStrip::PaintShortGaps(QPainter& painter) const {
    for (const auto& [end, next] : shortGaps_) {
        // Zoomed out, both boundaries may fall on the same x; the rectangle is then widened around
        // it so it still shows.
        const int left = LeftOf(end), right = LeftOf(next);
        painter.fillRect(
            QRect(QPoint(std::min(left, right - 1) - 1, 0), QPoint(std::max(right, left + 1), height() - 1)),
            kShortGap);
    }
}

std::optional<std::size_t> SoundStrip::SelectedLine() const {
    // No line without a source, or when selected_ lies past spans_. A returned line can index
    // spans_ directly.
    if (!source_ || !selected_ || *selected_ >= spans_.size())
        return std::nullopt;
    return selected_;
}

std::optional<SoundStrip::Span> SoundStrip::SelectedSpan() const {
    // The stored span, or during a gesture the span it would set if released now; painting and
    // release both use this.
    const auto line = SelectedLine();
    if (!line)
        return std::nullopt;
    Span span = spans_[*line];
    if (!gesture_)
        return span;
    switch (gesture_->kind) {
    case Gesture::Kind::Pressed:
        // A press that is not yet a drag changes nothing.
        break;
    case Gesture::Kind::Dragging: {
        // Dragging backwards swaps the ends: the earlier boundary is always the start.
        const bool forward = gesture_->pressed <= gesture_->current;
        // The start snaps onto a cut and the end to cutGap_ pictures before one. Dragging from 120
        // to 180, with a cut found at 181 and a gap of 2, gives 120 to 179.
        const std::size_t start = forward ? StartAt(gesture_->pressed, gesture_->pressX)
                                          : StartAt(gesture_->current, gesture_->currentX);
        const std::size_t end = forward ? EndAt(gesture_->current, gesture_->currentX)
                                        : EndAt(gesture_->pressed, gesture_->pressX);
        // An end snapped to before the start is no span: the end stays where the mouse is.
        span = {start, end > start ? end : std::max(gesture_->pressed, gesture_->current)};
        break;
    }
    case Gesture::Kind::MovingStart: {
        // Clamped below the end: with the end at 60, a start dragged to 70 stays at 59. With no
        // end, or an end at 0, the start is taken as found.
        const std::size_t start = StartAt(gesture_->current, gesture_->currentX);
        // A line keeps at least one picture.
        span.start = span.end && *span.end > 0 ? std::min(start, *span.end - 1) : start;
        break;
    }
    case Gesture::Kind::MovingEnd: {
        // An end cannot come before the start: with the start at 50, any end up to 50 becomes 51.
        const std::size_t end = EndAt(gesture_->current, gesture_->currentX);
        span.end = span.start ? std::max(end, *span.start + 1) : end;
        break;
    }
    }
    return span;
}

std::size_t SoundStrip::BoundaryNear(int x) const {
    // Without a source every place is boundary 0.
    if (!source_)
        return 0;
    // Places outside the strip count as its edges.
    const int clamped = std::clamp(x, 0, std::max(0, width() - 1));
    // Rounded to the nearest column edge, not floored. At width 800, 3 pixels and centre 500, x
    // 410 lies 11/3, about 3.67 columns, right of 399, which gives boundary 504.
    const double columns = static_cast<double>(clamped - ColumnLeft(0)) / PixelsPerColumn();
    const auto boundary = static_cast<std::ptrdiff_t>(centre_) +
                          static_cast<std::ptrdiff_t>(std::lround(columns)) * PicturesPerColumn();
    // Clamped to 0 through PictureCount: the end of the last picture is a boundary too.
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
        boundary, 0, static_cast<std::ptrdiff_t>(source_->pictures.PictureCount())));
}

std::optional<std::size_t> SoundStrip::CutToSnapTo(int x) const {
    // Snaps only during a gesture whose snapping is on; mouseMoveEvent turns it off while Shift is
    // held.
    if (!gesture_ || !gesture_->snapping)
        return std::nullopt;
    const int reach = CutMarks::SnapReach();
    // The search covers the boundaries within SnapReach pixels either side of x.
    return cutMarks_.CutNear(x, BoundaryNear(x - reach), BoundaryNear(x + reach),
                             [this](std::size_t picture) { return LeftOf(picture); });
}

std::size_t SoundStrip::StartAt(std::size_t boundary, int x) const {
    return CutToSnapTo(x).value_or(boundary);
}

std::size_t SoundStrip::EndAt(std::size_t boundary, int x) const {
    const auto cut = CutToSnapTo(x);
    if (!cut)
        return boundary;
    const auto gap = static_cast<std::size_t>(cutGap_);
    // Ends cutGap_ pictures before the cut, never below 0: a cut at 1 with a gap of 2 gives 0.
    return *cut > gap ? *cut - gap : 0;
}

double SoundStrip::SecondsAt(std::size_t boundary) const {
    const FrameGrid& pictures = source_->pictures;
    // Needs a source. A boundary past the last picture has no picture of its own, so its time
    // comes from SpanOf for the grid's Length.
    return boundary < pictures.PictureCount() ? pictures.Seconds(boundary)
                                              : pictures.SpanOf(FrameAt(boundary)).own;
}

QFont SoundStrip::SmallFont() const {
    QFont small = font();
    small.setPointSize(7);
    return small;
}

std::int32_t SoundStrip::FrameAt(std::size_t boundary) const {
    // Boundaries index pictures; one at or past the end is given the grid's Length.
    return boundary >= source_->pictures.PictureCount() ? source_->pictures.Length()
                                                        : source_->pictures.NumberOf(boundary);
}

std::optional<SoundStrip::Gesture::Kind> SoundStrip::MarkNear(int x) const {
    const auto line = SelectedLine();
    if (!line)
        return std::nullopt;
    const Span& span = spans_[*line];
    const auto distance = [&](std::optional<std::size_t> mark) {
        // A missing mark counts as just out of reach, so only a mark that exists can be taken.
        return mark ? std::abs(LeftOf(*mark) - x) : kMarkReach + 1;
    };
    const int toStart = distance(span.start), toEnd = distance(span.end);
    if (std::min(toStart, toEnd) > kMarkReach)
        return std::nullopt;
    // The nearer mark wins, the start on a tie: with marks at 400 and 403 and the pointer at 402,
    // the end is taken.
    return toEnd < toStart ? Gesture::Kind::MovingEnd : Gesture::Kind::MovingStart;
}

bool SoundStrip::event(QEvent* event) {
    // Over a mark, the tooltip names it and its frame.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const auto mark = MarkNear(help->pos().x())) {
            // MarkNear found a mark, so selected_ is valid and the mark it names exists.
            const Span& span = spans_[*selected_];
            const bool start = *mark == Gesture::Kind::MovingStart;
            QToolTip::showText(help->globalPos(),
                               QString("%1: frame %2 (drag to move)")
                                   .arg(start ? "Start" : "End")
                                   .arg(FrameAt(start ? *span.start : *span.end)),
                               this);
            // Handled here, so the strip's general tooltip does not replace it.
            return true;
        }
    }
    return QWidget::event(event);
}

void SoundStrip::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // An ignored wheel event goes on to the parent.
        event->ignore();
        return;
    }
    // One notch is 120; a touchpad turns by less.
    wheelTurned_ += event->angleDelta().y();
    // Division and % keep the remainder's sign, so turns either way add up: three touchpad events
    // of 50 make one step and leave 30.
    const int steps = wheelTurned_ / 120;
    wheelTurned_ %= 120;
    // Turning up lowers the index, giving a closer view; clamped to the table's ends.
    zoom_ = std::clamp(zoom_ - steps, 0, kZoomCount - 1);
    // Every column changes width, so everything is drawn again.
    update();
    event->accept();
}

void SoundStrip::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a gesture, and only over pictures.
    if (!source_ || event->button() != Qt::LeftButton || columns_.Count() == 0)
        return;
    const int x = static_cast<int>(event->position().x());
    // The pressed and current boundaries both start at the press. The modifiers held at the press
    // later decide between a click that sets a mark and a drag.
    gesture_ = Gesture{Gesture::Kind::Pressed, x, BoundaryNear(x), BoundaryNear(x), x, event->modifiers()};
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        if (const auto mark = MarkNear(x)) {
            // A plain press near a mark of the selected line moves that mark.
            gesture_->kind = *mark;
            const Span& span = spans_[*selected_];
            // current starts on the mark itself, not on the press, so the span does not jump
            // before the mouse moves.
            gesture_->current = *mark == Gesture::Kind::MovingStart ? *span.start : *span.end;
        }
}

void SoundStrip::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (!gesture_) {
        // With no button held, the cursor shows where a mark can be grabbed.
        if (MarkNear(x))
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
        return;
    }
    // A press with Shift or Ctrl stays a click however far it moves.
    if (gesture_->kind == Gesture::Kind::Pressed && std::abs(x - gesture_->pressX) >= kDragPixels &&
        !(gesture_->modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        gesture_->kind = Gesture::Kind::Dragging;
    // A plain press stays put until it has moved 4 pixels, so a shaky click still reaches
    // PictureClicked.
    if (gesture_->kind != Gesture::Kind::Pressed) {
        gesture_->current = BoundaryNear(x);
        gesture_->currentX = x;
        // Shift held now, rather than at the press, turns snapping off.
        gesture_->snapping = !(event->modifiers() & Qt::ShiftModifier);
        update();
    }
}

void SoundStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (!gesture_ || event->button() != Qt::LeftButton)
        return;
    // Taken before the gesture is cleared, since SelectedSpan reads it.
    const auto span = SelectedSpan();
    const Gesture done = *std::exchange(gesture_, std::nullopt);
    // Redrawn without the gesture's span and readout.
    update();
    const auto line = SelectedLine();
    if (done.kind == Gesture::Kind::Pressed && (done.modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        // As Begin and End: without a selected line, nothing.
        if (!line)
            return;
        // Shift sets the start at the pressed boundary; Ctrl without Shift sets the end.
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
                                       static_cast<std::ptrdiff_t>(columns_.Count()) - 1);
        emit PictureClicked(source_->pictures.NumberOf(static_cast<std::size_t>(picture)));
        return;
    }
    // A drag or mark move needs a selected line and its span.
    if (!line || !span)
        return;
    switch (done.kind) {
    case Gesture::Kind::Dragging:
        // A drag that ends where it began sets nothing.
        if (span->start && span->end && *span->start != *span->end)
            emit LineTimed(*line, FrameAt(*span->start), FrameAt(*span->end), "Span");
        break;
    case Gesture::Kind::MovingStart:
        // A moved mark sets only its own end; the other is passed empty.
        emit LineTimed(*line, FrameAt(*span->start), std::nullopt, "Start");
        break;
    case Gesture::Kind::MovingEnd:
        emit LineTimed(*line, std::nullopt, FrameAt(*span->end), "End");
        break;
    case Gesture::Kind::Pressed:
        break;
    }
}

void SoundStrip::ShowCuts(std::vector<std::size_t> cuts, std::vector<std::size_t> keyframes,
                          const QString& status, CutSensitivity sensitivity) {
    // Cut and keyframe pictures go to cutMarks_, which draws them and answers CutNear for
    // snapping.
    cutMarks_.Show(std::move(cuts), std::move(keyframes), status);
    // Kept only to check the matching choice in the menu.
    sensitivity_ = sensitivity;
    update();
}

void SoundStrip::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Parented to the menu, so it goes with it. A QActionGroup is exclusive, so only one choice
    // shows checked.
    auto* sensitivities = new QActionGroup(&menu);
    for (const auto& [sensitivity, name] :
         {std::pair(CutSensitivity::Low, "Low"), std::pair(CutSensitivity::Normal, "Normal"),
          std::pair(CutSensitivity::High, "High")}) {
        QAction* action = menu.addAction(QString("Cut sensitivity: %1").arg(name));
        action->setCheckable(true);
        action->setChecked(sensitivity == sensitivity_);
        sensitivities->addAction(action);
        // Choosing emits SensitivityChosen but leaves sensitivity_ alone; it changes only when
        // ShowCuts is called again.
        connect(action, &QAction::triggered, this,
                [this, sensitivity] { emit SensitivityChosen(sensitivity); });
    }
    menu.addSeparator();
    QMenu* gaps = menu.addMenu("End before a cut");
    auto* gapChoices = new QActionGroup(gaps);
    for (int gap = 0; gap <= 4; ++gap) {
        QAction* action = gaps->addAction(gap == 1 ? QString("1 picture") : QString("%1 pictures").arg(gap));
        action->setCheckable(true);
        action->setChecked(gap == cutGap_);
        gapChoices->addAction(action);
        // Takes effect at once for the next end EndAt snaps; nothing is emitted.
        connect(action, &QAction::triggered, this, [this, gap] { cutGap_ = gap; });
    }
    // exec blocks until the menu closes; the menu and its actions are destroyed on return.
    menu.exec(event->globalPos());
}

} // namespace framequill
