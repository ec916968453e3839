#pragma once

#include "media/FrameGrid.h"
#include "media/OpenedVideo.h"
#include "media/PictureFit.h"
#include "playback/ButtonRules.h"
#include "playback/PlayerTypes.h"
#include "playback/ScreenClock.h"
#include "script/PlayerSubtitles.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace framequill {

class ButtonBar;
class InstantMoves;
class MpvSession;
class MpvSurface;
class SubtitlePreview;

// The player: a button bar that plays a video file into a display control, over libmpv. Positions and
// lengths of a video are frame numbers as players read them (FrameGrid), from every picture's time in a
// frame index read when the file opens. A medium without a picture counts in
// milliseconds. Operations that move the video return when the new picture is on screen.
// The picture is drawn from the display's top-left corner: at the open at its own size, or scaled down
// when that would not fit the largest size its window may take; afterwards as large as the display
// allows, one pixel less each way, its shape kept.
class MediaPlayer : public QWidget {
    Q_OBJECT
public:
    // Raised when a button is pressed, before its action; clearing doDefault skips the action.
    using ClickHandler = std::function<void(MPBtnType button, bool& doDefault)>;
    // Made for each open: told how far the reading of the file's frames is; returning false cancels it.
    using IndexingProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

    explicit MediaPlayer(QWidget* parent);
    ~MediaPlayer() override;

    void Open();
    void Close();
    void Play();
    std::int32_t Position();
    void Seek(std::int32_t target);
    std::int32_t Length() const;
    MPModes PlayState() const;
    void SetFrameTimeFormat();
    std::optional<PictureRectangle> PictureRect() const;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& path) { fileName_ = path; }
    QWidget* Display() const { return display_; }
    void SetDisplay(QWidget* display);
    void SetOnClick(ClickHandler handler) { onClick_ = std::move(handler); }
    // What shows the reading of a file's frames to the user, made afresh for each open.
    void SetIndexingProgress(std::function<IndexingProgress()> make) { makeProgress_ = std::move(make); }
    // The largest picture the next open may draw, from what the screen leaves the window that shows it;
    // a video with sound gives up the given height besides.
    void SetLargestPicture(PictureSize largest, int heightForSound = 0) {
        largestPicture_ = largest;
        heightForSound_ = heightForSound;
    }

    // What timing from the keyboard needs.
    // Presses a button of the bar as a click on it does; a greyed button does nothing.
    void Press(MPBtnType button);
    void SetButtonToolTip(MPBtnType button, const QString& text);
    // The frame that moves the picture the given number of pictures from the one a frame shows (back
    // when negative), or the given seconds; within the video. A medium without a picture counts
    // milliseconds and has no pictures to step.
    std::int32_t FrameSteppedBy(std::int32_t frame, int pictures) const;
    std::int32_t FrameShiftedBy(std::int32_t frame, double seconds) const;
    // Plays from a frame and pauses on the last picture before the one `until` shows (on the last
    // picture, when until is the length or more), as the Pause button pauses; without until it plays on.
    void PlayFrom(std::int32_t from, std::optional<std::int32_t> until);
    // The script's timed lines, drawn over the picture as viewers' players draw the saved file.
    void ShowLines(const Script& lines);
    // The same with the lines' frames as players read them, read already.
    void ShowLines(const Script& lines, const LinesFrames& frames);
    void SetLinesShown(bool shown);
    // The open video's pictures and their frame numbers; none for a medium without pictures.
    const FrameGrid* Pictures() const { return HasPicture() ? &video_->grid : nullptr; }
    // What the open told of the file; none while nothing is open.
    std::shared_ptr<const OpenedVideo> Video() const { return video_; }
    // Moves to a frame as Seek does; a medium that was playing plays on from there. Whether it plays.
    bool SeekPlayingOn(std::int32_t target);
    // The picture on screen, for a view that follows the video: without the check that the file is
    // unchanged, which the user's next command makes; none while nothing is open.
    std::optional<std::size_t> PictureShown();
    // Waits until the pictures around the one on screen are decoded for moves that need no decoding, or
    // were tried; false after the timeout or without such pictures. For tests and benchmarks.
    bool WaitForNearbyPictures(std::chrono::milliseconds timeout) const;

signals:
    // Another file was opened, or the open one closed (none).
    void VideoChanged(std::shared_ptr<const OpenedVideo> video);
    // A play that PlayFrom bounded has paused on its last picture.
    void PausedAtTheEnd();
    // The picture on screen was moved to, by a seek or by a pause or stop putting the picture on screen
    // back in place.
    void Moved();
    // Another picture is on screen, by a move or by playing; told once the picture is drawn.
    void PictureChanged(std::size_t picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // mpv has only "paused"; a stop and a seek leave the medium stopped, the Pause button paused.
    enum class Motion { Stopped, Paused, Playing };

    void OnButtonPressed(MPBtnType button, bool byKeyboard);
    void PerformAction(MPBtnType button);
    void ApplyButtonRule(MPBtnType button);
    void SetButtons(const ButtonStates& states);
    void RequireOpen() const;
    bool HasPicture() const { return video_ && video_->HasPicture(); }
    const FrameGrid& Grid() const { return video_->grid; }
    // Closes the medium and says so when its file is no longer the one whose frames were read: its
    // frame numbers would name other pictures.
    void RequireSameFile();
    void EnsureSession();
    void OnClockMoved(double seconds, std::chrono::steady_clock::time_point at);
    void OnEndReached();
    void MoveTo(double seconds);
    double SecondsOf(std::int32_t position) const;
    bool AtEnd() const;
    // The last picture whose time the given time on mpv's clock has reached.
    std::size_t PictureNamedBy(double seconds) const;
    // The picture on screen now, while the medium is not at its end.
    std::size_t PictureOnScreen();
    // Tells of the picture on screen when it is another than last told.
    void TellPicture();
    void OnPictureDue();
    // Pauses or stops playback where the screen is, and makes mpv's clock say so.
    void Freeze(Motion motion);
    void Resume();
    void Halt(Motion motion);
    // While a bounded play runs: pauses it once its last picture is on screen.
    void CheckPlayLimit();
    // Gives mpv's window the picture's drawn size, or the whole display when there is no picture; the
    // pictures kept for moves are drawn at that size.
    void PlaceSurface();
    // The picture on screen: the one drawn over mpv's while mpv moves there, else mpv's.
    std::size_t PictureNow();
    // A move while the video is not playing to a picture kept decoded: shown at once, while mpv moves
    // there in the background. False when the picture cannot be shown so.
    bool MoveFromCache(std::int32_t clamped);

    ButtonBar* bar_;
    QWidget* display_ = nullptr;
    MpvSurface* surface_ = nullptr;
    std::unique_ptr<MpvSession> session_;
    std::unique_ptr<SubtitlePreview> preview_;
    // Made with the session, which it sends after the pictures it shows.
    InstantMoves* instant_ = nullptr;
    // The last picture of a bounded play, and the timer that watches for it.
    std::optional<std::size_t> lastPictureToPlay_;
    QTimer* playLimit_;
    // Looks again for the picture on screen once the one mpv's clock moved to is due.
    QTimer* pictureDue_;
    std::optional<std::size_t> pictureTold_;
    ClickHandler onClick_;
    std::function<IndexingProgress()> makeProgress_;
    std::string fileName_;

    // The open file; none while nothing is open.
    std::shared_ptr<const OpenedVideo> video_;
    // The size the open drew the picture at.
    PictureSize openingSize_;
    PictureSize largestPicture_{1 << 20, 1 << 20};
    int heightForSound_ = 0;
    std::int32_t stepCount_ = 0;
    Motion motion_ = Motion::Stopped;
    // A seek to the length puts the medium at its end, past the last picture's own time.
    bool parkedAtEnd_ = false;
    // When mpv's clock last moved, and to what.
    ScreenClock clock_;
};

} // namespace framequill
