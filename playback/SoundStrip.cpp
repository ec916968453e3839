#include "SoundStrip.h"

#include "SoundReader.h"
#include "script/PlayerSubtitles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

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
const QColor kOtherSpan(255, 255, 255, 26);
const QColor kSelectedSpan(90, 150, 255, 72);
const QColor kStartMark(90, 220, 255);
const QColor kEndMark(255, 120, 90);
const QColor kCentreLine(255, 226, 0);

// Division rounded towards minus infinity: the column a place left of the centre lies in.
std::ptrdiff_t FloorDivided(std::ptrdiff_t value, std::ptrdiff_t by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

} // namespace

SoundStrip::SoundStrip(QWidget* parent) : QWidget(parent), zoom_(kDefaultZoom) {
    setObjectName("SoundStrip");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip("Sound: click to move the video to a picture; Ctrl + wheel to zoom");
}

SoundStrip::~SoundStrip() = default;

void SoundStrip::Show(std::optional<SoundSource> source, std::size_t pictureShown) {
    reader_.reset();
    failure_.clear();
    source_ = std::move(source);
    centre_ = 0;
    columns_ = SoundColumns(source_ ? source_->pictures.PictureCount() : 0);
    if (source_) {
        centre_ = pictureShown;
        std::vector<double> pictureSeconds;
        pictureSeconds.reserve(source_->pictures.PictureCount());
        for (std::size_t p = 0; p < source_->pictures.PictureCount(); ++p)
            pictureSeconds.push_back(source_->pictures.Seconds(p));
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
    PlaceSpans();
    update();
}

void SoundStrip::ShowLines(const Script& lines, std::optional<std::size_t> selected) {
    lines_ = lines;
    selected_ = selected;
    PlaceSpans();
    update();
}

void SoundStrip::PlaceSpans() {
    spans_.clear();
    spans_.reserve(lines_.size());
    for (const std::string& line : lines_) {
        const auto [start, end] = FramesPlayersRead(line);
        Span span;
        if (start)
            span.start = PictureOf(*start);
        if (end)
            span.end = PictureOf(*end);
        spans_.push_back(span);
    }
}

std::size_t SoundStrip::PictureOf(std::int32_t frame) const {
    if (!source_)
        return 0;
    return frame >= source_->pictures.Length() ? source_->pictures.PictureCount()
                                               : source_->pictures.PictureOf(frame);
}

void SoundStrip::ShowPicture(std::size_t picture) {
    if (!source_ || picture == centre_)
        return;
    const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(picture) - static_cast<std::ptrdiff_t>(centre_);
    centre_ = picture;
    reader_->CentreOn(centre_);
    // With one picture a column, the wave and the lines' spans move with the pictures: what is drawn is
    // scrolled, and only the columns that come in, the centre line before and after and the text are drawn.
    const std::ptrdiff_t shift = moved * PixelsPerColumn();
    if (PicturesPerColumn() != 1 || std::abs(shift) >= width()) {
        update();
        return;
    }
    scroll(static_cast<int>(-shift), 0);
    const int centreLeft = ColumnLeft(0);
    update(centreLeft, 0, 1, height());
    update(centreLeft - static_cast<int>(shift), 0, 1, height());
    if (!failure_.isEmpty())
        update(FailureRect());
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
    if (!source_)
        return;
    const int pixels = PixelsPerColumn();
    const auto pictures = static_cast<std::ptrdiff_t>(PicturesPerColumn());
    const auto count = static_cast<std::ptrdiff_t>(columns_.Count());
    const int middle = height() / 2;
    const double scale = (height() / 2 - 2) / 32767.0;
    const auto yOf = [&](std::int16_t sample) {
        return middle - static_cast<int>(std::lround(sample * scale));
    };
    const QBrush unread(kUnread, Qt::BDiagPattern);

    const int centreLeft = ColumnLeft(0);
    const std::ptrdiff_t firstColumn = FloorDivided(area.left() - centreLeft, pixels);
    const std::ptrdiff_t lastColumn = FloorDivided(area.right() - centreLeft, pixels);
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
        const auto extent = columns_.Columns(static_cast<std::size_t>(first), static_cast<std::size_t>(end));
        if (!extent) {
            painter.fillRect(left, 0, pixels, height(), unread);
            continue;
        }
        for (int x = 0; x < pixels; ++x) {
            // A wide column shows its picture's finer steps.
            const SoundExtent shown = pixels >= kSoundSteps ? columns_.Step(static_cast<std::size_t>(first),
                                                                            x * kSoundSteps / pixels)
                                                            : *extent;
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

    for (std::size_t line = 0; line < spans_.size(); ++line)
        if (line != selected_)
            PaintSpan(painter, spans_[line], false);
    if (selected_ && *selected_ < spans_.size())
        PaintSpan(painter, spans_[*selected_], true);
}

QRect SoundStrip::FailureRect() const {
    return {6, 0, width() - 12, fontMetrics().height() + 2};
}

void SoundStrip::PaintSpan(QPainter& painter, const Span& span, bool selected) const {
    if (span.start && span.end && *span.end > *span.start)
        painter.fillRect(QRect(QPoint(LeftOf(*span.start), 0), QPoint(LeftOf(*span.end) - 1, height() - 1)),
                         selected ? kSelectedSpan : kOtherSpan);
    if (!selected)
        return;
    if (span.start) {
        painter.setPen(kStartMark);
        painter.drawLine(LeftOf(*span.start), 0, LeftOf(*span.start), height() - 1);
    }
    if (span.end) {
        painter.setPen(kEndMark);
        painter.drawLine(LeftOf(*span.end), 0, LeftOf(*span.end), height() - 1);
    }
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

void SoundStrip::mousePressEvent(QMouseEvent* event) {
    if (!source_ || event->button() != Qt::LeftButton || columns_.Count() == 0)
        return;
    const int x = static_cast<int>(event->position().x());
    const std::ptrdiff_t column = FloorDivided(x - ColumnLeft(0), PixelsPerColumn());
    const std::ptrdiff_t picture =
        std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(centre_) + column * PicturesPerColumn(), 0,
                                   static_cast<std::ptrdiff_t>(columns_.Count()) - 1);
    emit PictureClicked(source_->pictures.NumberOf(static_cast<std::size_t>(picture)));
}

} // namespace framequill
