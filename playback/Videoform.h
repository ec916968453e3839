#pragma once

#include "media/PictureFit.h"

#include <QWidget>

#include <QMargins>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFrame;

namespace framequill {

class MediaPlayer;
class SoundStrip;
class TrackBar;
class VideoCuts;
class VideoSound;
struct OpenedVideo;
enum class MPBtnType;

// The video window: the picture in Panel1 above Panel2, which holds the track bar and the player's
// button bar; for a video with sound, the sound strip between them. The user can move, resize and
// minimise it, but not close it.
class TFormVideo : public QWidget {
    Q_OBJECT
public:
    // setFrameText writes the main window's frame field; the video window knows no more of it.
    explicit TFormVideo(std::function<void(const std::string&)> setFrameText);
    ~TFormVideo() override;

    QFrame* Panel1;
    QFrame* Panel2;
    MediaPlayer* MediaPlayer1;
    TrackBar* TrackBar1;
    SoundStrip* SoundStrip1;
    VideoSound* Sound1;
    VideoCuts* Cuts1;

    void TrackBar1Change();
    void MediaPlayer1Click(MPBtnType button, bool& doDefault);
    // Moves the video to the picture clicked in the sound strip, as the main window's Goto does.
    void SoundStrip1Click(std::int32_t frame);
    // Reads the sound and the cuts of the video the player opened; the strip, below the picture, shows
    // for a video with sound, its height taken from the picture. None forgets them and hides the strip.
    void ShowVideo(std::shared_ptr<const OpenedVideo> video);

    // Sizes with the window frame included.
    int OuterWidth() const;
    int OuterHeight() const;
    void SetOuterSize(int width, int height);
    // The largest picture the window may show docked beside another window (its outer place), on the
    // screen's available area: at its own size a picture may make the window larger than the screen,
    // with the player's controls out of reach.
    PictureSize LargestPictureBeside(const QRect& beside, const QRect& available) const;
    // Sizes the window to the open video's picture; a medium without a picture leaves it as it is.
    void FitToPicture();
    // Returns once a window that was just shown is on screen with its frame, so that sizes and places
    // given afterwards are not undone by the window manager's own placing; at most a second.
    void WaitUntilFramed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QMargins FrameMargins() const;
    void Arrange();

    std::function<void(const std::string&)> setFrameText_;
};

// The one video window of the program.
extern TFormVideo* FormVideo;

} // namespace framequill
