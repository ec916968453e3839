#include "sound/SoundStrip.h"

#include <QPainter>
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
constexpr int kDefaultZoom = 5;
constexpr int kZoomCount = static_cast<int>(std::size(kZoomLevels));

const QColor kBackground(28, 28, 30);
const QColor kUnread(88, 88, 92);
const QColor kFailure(255, 160, 120);
const QColor kWave(96, 200, 128);
const QColor kCentreLine(255, 226, 0);
// Light grey, never taken for the wave's green.
const QColor kRuler(170, 170, 178);
const QColor kReadout(235, 235, 240);
// The ruler's ticks reach down to here; its labels stand below them.
constexpr int kTickHeight = 3;
// Ruler labels at least this far apart.
constexpr int kLabelSpacing = 96;
constexpr const char* kToolTip =
    "The sound, one column a picture; the yellow line is the picture on screen.\n"
    "Blue: the selected line's start, red: its end, shaded: its span; lighter: the other lines.\n"
    "Click: move the video there. Drag: time the selected line from the press to the release.\n"
    "Drag a mark: move it. Shift+click: start here. Ctrl+click: end here. Ctrl + wheel: zoom.\n"
    "White lines: cuts; dotted, until the cuts are found: keyframes, possible cuts. A drag snaps its start "
    "onto a cut near it and its\n"
    "end a little before one; hold Shift while dragging not to snap. Right-click: cut sensitivity.";

QString Clock(double seconds) {
    const auto tenths = static_cast<long long>(std::floor(std::max(0.0, seconds) * 10));
    return QString("%1:%2.%3").arg(tenths / 600).arg(tenths / 10 % 60, 2, 10, QChar('0')).arg(tenths % 10);
}

} // namespace

SoundStrip::SoundStrip(const VideoSound& sound, QWidget* parent)
    : QWidget(parent), sound_(sound), zoom_(kDefaultZoom) {
    setObjectName("SoundStrip");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setToolTip(kToolTip);
    connect(&sound_, &VideoSound::Replaced, this, [this](std::size_t pictureShown) {
        centre_ = sound_.Pictures() ? pictureShown : 0;
        // The spans and the gesture were of the pictures of the sound shown before.
        lines_.SetSpans({});
        gesture_.reset();
        update();
    });
    connect(&sound_, &VideoSound::Changed, this, qOverload<>(&SoundStrip::update));
}

SoundStrip::~SoundStrip() = default;

void SoundStrip::ShowLines(std::vector<StripSpan> spans) {
    lines_.SetSpans(std::move(spans));
    update();
}

void SoundStrip::ShowSelected(std::optional<std::size_t> selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void SoundStrip::ShowPicture(std::size_t picture) {
    if (!sound_.Pictures() || picture == centre_)
        return;
    const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(picture) - static_cast<std::ptrdiff_t>(centre_);
    centre_ = picture;
    // With one picture a column, the wave and the lines' spans move with the pictures: what is drawn is
    // scrolled, and only the columns that come in, the centre line before and after and the text are drawn.
    const std::ptrdiff_t shift = moved * PixelsPerColumn();
    // A gesture's span stays where the mouse is, not with the pictures.
    if (PicturesPerColumn() != 1 || std::abs(shift) >= width() || gesture_) {
        update();
        return;
    }
    scroll(static_cast<int>(-shift), 0);
    const int centreLeft = ColumnLeft(0);
    update(centreLeft, 0, 1, height());
    update(centreLeft - static_cast<int>(shift), 0, 1, height());
    if (!sound_.Failure().isEmpty())
        update(FailureRect());
    update(cutMarks_.StatusRect(width()));
}

int SoundStrip::PixelsPerColumn() const {
    return kZoomLevels[zoom_].pixels;
}

int SoundStrip::PicturesPerColumn() const {
    return kZoomLevels[zoom_].pictures;
}

int SoundStrip::ColumnLeft(std::ptrdiff_t fromCentre) const {
    // Rounded down, so that the pictures just before the centre share the column before it.
    const std::ptrdiff_t column = FloorDivided(fromCentre, PicturesPerColumn());
    return width() / 2 - PixelsPerColumn() / 2 + static_cast<int>(column) * PixelsPerColumn();
}

std::ptrdiff_t SoundStrip::FloorDivided(std::ptrdiff_t value, std::ptrdiff_t by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

int SoundStrip::LeftOf(std::size_t picture) const {
    return ColumnLeft(static_cast<std::ptrdiff_t>(picture) - static_cast<std::ptrdiff_t>(centre_));
}

void SoundStrip::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only what changed: while the video plays that is a few columns at the edge and the centre line.
    for (const QRect& area : event->region()) {
        painter.setClipRect(area);
        PaintArea(painter, area);
    }
}

void SoundStrip::PaintArea(QPainter& painter, const QRect& area) const {
    painter.fillRect(area, kBackground);
    if (!sound_.Pictures())
        return;
    const SoundColumns& columns = sound_.Columns();
    const int pixels = PixelsPerColumn();
    const auto pictures = static_cast<std::ptrdiff_t>(PicturesPerColumn());
    const auto count = static_cast<std::ptrdiff_t>(columns.Count());
    const int middle = height() / 2;
    const double scale = (height() / 2 - 2) / 32767.0;
    const auto yOf = [&](std::int16_t sample) {
        return middle - static_cast<int>(std::lround(sample * scale));
    };
    const QBrush unread(kUnread, Qt::BDiagPattern);

    const int centreLeft = ColumnLeft(0);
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
    wave.reserve(static_cast<std::size_t>(area.width()));
    for (std::ptrdiff_t column = firstColumn; column <= lastColumn; ++column) {
        const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(centre_) + column * pictures;
        const std::ptrdiff_t end = std::min(first + pictures, count);
        if (first < 0 || first >= count)
            continue;
        const int left = centreLeft + static_cast<int>(column) * pixels;
        const auto extent = columns.Columns(static_cast<std::size_t>(first), static_cast<std::size_t>(end));
        if (!extent) {
            painter.fillRect(left, 0, pixels, height(), unread);
            continue;
        }
        for (int x = 0; x < pixels; ++x) {
            // A wide column shows its picture's finer steps.
            const SoundExtent shown = pixels >= kSoundSteps ? columns.Step(static_cast<std::size_t>(first),
                                                                           x * kSoundSteps / pixels)
                                                            : *extent;
            wave.emplace_back(left + x, yOf(shown.high), left + x, yOf(shown.low));
        }
    }
    painter.setPen(kWave);
    painter.drawLines(wave.data(), static_cast<int>(wave.size()));
    // What was read stays drawn; the rest will never be.
    if (!sound_.Failure().isEmpty()) {
        painter.setPen(kFailure);
        painter.drawText(FailureRect(), Qt::AlignLeft | Qt::AlignTop,
                         "The sound cannot be read: " + sound_.Failure());
    }

    PaintRuler(painter, area);
    const auto leftOf = [this](std::size_t picture) {
        return LeftOf(picture);
    };
    lines_.PaintShortGaps(painter, height(), leftOf);
    for (std::size_t line = 0; line < lines_.Spans().size(); ++line)
        if (line != selected_)
            StripLines::PaintSpan(painter, lines_.Spans()[line], false, height(), leftOf);
    if (const auto span = SelectedSpan()) {
        StripLines::PaintSpan(painter, *span, true, height(), leftOf);
        if (gesture_ && gesture_->kind != Gesture::Kind::Pressed)
            PaintReadout(painter, *span);
    }
}

QRect SoundStrip::FailureRect() const {
    return {6, 16, width() - 12, fontMetrics().height() + 2};
}

std::vector<SoundStrip::RulerLabel> SoundStrip::RulerLabels(int left, int right) const {
    static constexpr std::size_t kSteps[] = {1,   2,    5,    10,   25,    50,    100,  250,
                                             500, 1000, 2500, 5000, 10000, 25000, 50000};
    std::vector<RulerLabel> labels;
    if (!sound_.Pictures())
        return labels;
    const double pixelsPerPicture = static_cast<double>(PixelsPerColumn()) / PicturesPerColumn();
    std::size_t step = kSteps[std::size(kSteps) - 1];
    for (const std::size_t candidate : kSteps)
        if (candidate * pixelsPerPicture >= kLabelSpacing) {
            step = candidate;
            break;
        }
    // A label reaches right of its tick: ticks left of the area may write into it.
    const std::size_t first = BoundaryNear(std::max(0, left - kLabelSpacing));
    const std::size_t last = BoundaryNear(right + 1);
    // Zoomed out, a column holds several pictures: the tick stands at the left of the one that holds it.
    for (std::size_t tick = (first + step - 1) / step * step; tick <= last; tick += step)
        labels.push_back({LeftOf(tick), QString("%1  %2").arg(FrameAt(tick)).arg(Clock(SecondsAt(tick)))});
    return labels;
}

void SoundStrip::PaintRuler(QPainter& painter, const QRect& area) const {
    painter.setFont(SmallFont());
    painter.setPen(kRuler);
    for (const RulerLabel& label : RulerLabels(area.left(), area.right())) {
        painter.drawLine(label.x, 0, label.x, kTickHeight - 1);
        painter.drawText(QRect(label.x + 2, kTickHeight, kLabelSpacing - 4, 12), Qt::AlignLeft | Qt::AlignTop,
                         label.text);
    }
}

// In the lower right corner while the mouse times the line: where it starts and ends, and how long.
void SoundStrip::PaintReadout(QPainter& painter, const Span& span) const {
    if (!span.start || !span.end)
        return;
    const std::int32_t start = FrameAt(*span.start), end = FrameAt(*span.end);
    const double seconds = SecondsAt(*span.end) - SecondsAt(*span.start);
    const auto pictures = static_cast<long long>(*span.end) - static_cast<long long>(*span.start);
    painter.setFont(SmallFont());
    painter.setPen(kReadout);
    painter.drawText(
        rect().adjusted(4, 0, -4, -2), Qt::AlignRight | Qt::AlignBottom,
        QString("%1 to %2: %3 pictures, %4 s").arg(start).arg(end).arg(pictures).arg(seconds, 0, 'f', 2));
}

void SoundStrip::ShowShortGaps(std::vector<std::pair<std::size_t, std::size_t>> lines) {
    if (lines_.SetShortGaps(std::move(lines)))
        update();
}

double SoundStrip::SecondsAt(std::size_t boundary) const {
    const FrameGrid& pictures = *sound_.Pictures();
    return boundary < pictures.PictureCount() ? pictures.Seconds(boundary)
                                              : pictures.SpanOf(FrameAt(boundary)).own;
}

QFont SoundStrip::SmallFont() const {
    QFont small = font();
    small.setPointSize(7);
    return small;
}

std::int32_t SoundStrip::FrameAt(std::size_t boundary) const {
    return sound_.Pictures()->NumberOrEnd(boundary);
}

void SoundStrip::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // One notch is 120; a touchpad turns by less.
    wheelTurned_ += event->angleDelta().y();
    const int steps = wheelTurned_ / 120;
    wheelTurned_ %= 120;
    zoom_ = std::clamp(zoom_ - steps, 0, kZoomCount - 1);
    update();
    event->accept();
}

void SoundStrip::ShowCuts(std::vector<std::size_t> cuts, std::vector<std::size_t> keyframes,
                          const QString& status, CutSensitivity sensitivity) {
    cutMarks_.Show(std::move(cuts), std::move(keyframes), status);
    sensitivity_ = sensitivity;
    update();
}

} // namespace framequill
