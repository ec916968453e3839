#pragma once

#include "cuts/CutMarks.h"
#include "sound/StripLines.h"
#include "sound/VideoSound.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace framequill {

// The sound of the video, drawn picture by picture: each picture is a column holding the lowest and
// highest sample heard while it is on screen, and the picture on screen is the column whose left edge the
// line in the middle marks. The timed lines' spans lie over it, the selected line's with its start and end
// marked at the left edges of their pictures' columns; a ruler along the top gives frame numbers and
// times. Ctrl + wheel zooms; a click moves the video to the picture under the pointer. The mouse times
// the selected line: a drag sets its start and end, a mark dragged moves, Shift+click sets the start and
// Ctrl+click the end; a drag's start and end snap to a cut near them, the end a few pictures before it,
// unless Shift is held while dragging. Every place the mouse sets is a boundary between pictures, the left
// edge of a picture's column, which is that picture's frame number, as Begin would stamp it with that picture
// on screen; the boundary nearest the pointer counts. Zoomed out to several pictures a column, only the
// columns' edges are boundaries. It never calls the player and changes no line: it draws the sound it is
// given, is told which picture is on screen, where the lines lie and which is selected, and says what the
// user did.
class SoundStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 80;

    // The sound shown; it outlives the strip. Another video's sound starts at the picture it names.
    SoundStrip(const VideoSound& sound, QWidget* parent);
    ~SoundStrip() override;

    // The video shows another picture: the strip follows it.
    void ShowPicture(std::size_t picture);
    // The picture whose column the centre line marks.
    std::size_t Centre() const { return centre_; }
    // Every line's span on the pictures of the sound shown (LineSpans), and which line is selected.
    void ShowLines(std::vector<StripSpan> spans);
    void ShowSelected(std::optional<std::size_t> selected);
    // Gaps between two lines shorter than this many pictures are shaded red; 0 shades none.
    void ShowShortGaps(std::vector<std::pair<std::size_t, std::size_t>> lines);
    // The video's cuts and keyframes as pictures, how far their finding is, and at which sensitivity.
    void ShowCuts(std::vector<std::size_t> cuts, std::vector<std::size_t> keyframes, const QString& status,
                  CutSensitivity sensitivity);
    // An end snapped to a cut lies this many pictures before it.
    int CutGap() const { return cutGap_; }

    // A column is PixelsPerColumn() wide and stands for PicturesPerColumn() pictures.
    int PixelsPerColumn() const;
    int PicturesPerColumn() const;
    // The left edge of the column that holds the picture `fromCentre` pictures after the one on screen.
    int ColumnLeft(std::ptrdiff_t fromCentre) const;
    // The ruler's ticks over the strip's area: each at a boundary of every so many pictures, at the left
    // of the column that holds its picture, labelled with its frame number and time.
    struct RulerLabel {
        int x;
        QString text;
    };
    std::vector<RulerLabel> RulerLabels(int left, int right) const;

signals:
    // The frame number of the picture clicked.
    void PictureClicked(std::int32_t frame);
    // The user timed a line with the mouse: its new start and end (none: as it was), and what the step is
    // called ("Start", "End", "Span").
    void LineTimed(std::size_t line, std::optional<std::int32_t> start, std::optional<std::int32_t> end,
                   const QString& name);
    // The user chose how readily a picture counts as a cut.
    void SensitivityChosen(CutSensitivity sensitivity);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    using Span = StripSpan;
    // One press, the moves after it and its release.
    struct Gesture {
        enum class Kind { Pressed, Dragging, MovingStart, MovingEnd } kind = Kind::Pressed;
        int pressX = 0;
        // Boundaries, as pictures.
        std::size_t pressed = 0;
        std::size_t current = 0;
        int currentX = 0;
        Qt::KeyboardModifiers modifiers;
        // A start or an end near a cut snaps to it, unless Shift is held while dragging.
        bool snapping = false;
        // The press moved far enough to be a drag; one that did not is a click, wherever it was.
        bool moved = false;
    };

    // Division rounded towards minus infinity: the column a place left of the centre lies in.
    static std::ptrdiff_t FloorDivided(std::ptrdiff_t value, std::ptrdiff_t by);
    // The boundary nearest a place on the strip, within the pictures and the strip.
    std::size_t BoundaryNear(int x) const;
    // The cut a start or an end set at a place snaps to, while a drag snaps.
    std::optional<std::size_t> CutToSnapTo(int x) const;
    // Where a start or an end set at a place lies: at the boundary nearest it, or snapped to a cut.
    std::size_t StartAt(std::size_t boundary, int x) const;
    std::size_t EndAt(std::size_t boundary, int x) const;
    // The frame number a boundary stands for: past the last picture, the video's length.
    std::int32_t FrameAt(std::size_t boundary) const;
    // The time of the picture at a boundary; past the last picture, a time after it.
    double SecondsAt(std::size_t boundary) const;
    // The ruler's and the readout's letters.
    QFont SmallFont() const;
    // The selected line's start or end mark within reach of a place; none when neither is.
    std::optional<Gesture::Kind> MarkNear(int x) const;
    std::optional<std::size_t> SelectedLine() const;
    // The selected line's span as drawn: while a gesture moves it, as the gesture has it.
    std::optional<Span> SelectedSpan() const;
    void PaintRuler(QPainter& painter, const QRect& area) const;
    void PaintReadout(QPainter& painter, const Span& span) const;

    // The x of the left edge of a picture's column.
    int LeftOf(std::size_t picture) const;
    void PaintArea(QPainter& painter, const QRect& area) const;
    // Where the text that the sound cannot be read stands.
    QRect FailureRect() const;

    const VideoSound& sound_;
    std::size_t centre_ = 0;
    StripLines lines_;
    std::optional<std::size_t> selected_;
    // An index into the zoom levels; and the wheel's turn not yet a whole step.
    int zoom_;
    int wheelTurned_ = 0;
    std::optional<Gesture> gesture_;
    CutMarks cutMarks_;
    CutSensitivity sensitivity_ = CutSensitivity::Normal;
    int cutGap_ = 2;
};

} // namespace framequill
