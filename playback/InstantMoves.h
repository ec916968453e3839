#pragma once

#include "media/PictureFit.h"
#include "playback/MpvFollower.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QWidget;

namespace framequill {

class LinesOverPicture;
class MpvSession;
struct DrawnPicture;
struct OpenedVideo;
class PictureCache;
class PictureOverlay;
class SubtitlePreview;

// Moves that show a picture at once while the video does not play: the pictures around the one on screen
// are kept decoded at the size mpv draws them, the one moved to is drawn over mpv's window with the lines
// mpv would show over it, and mpv follows behind to the latest picture shown. Once mpv has drawn that
// picture, the one drawn over it is taken away.
class InstantMoves : public QObject {
    Q_OBJECT
public:
    // `surface`: mpv's window, inside `display`; the picture is drawn over it.
    InstantMoves(MpvSession& session, const SubtitlePreview& preview, QWidget& display, QWidget& surface);
    ~InstantMoves() override;

    // A video was opened; none, or one without pictures, keeps nothing.
    void Open(std::shared_ptr<const OpenedVideo> video);
    void Close();
    // mpv's window took a new size, in the screen's pixels: the picture drawn for the old one goes, and
    // the pictures around `around` are kept at the new size. Nothing waits: a window dragged to another
    // size sends many resizes, and the window must follow the mouse.
    void Resized(PictureSize pixels, std::size_t around);
    bool KeptAt(PictureSize pixels) const;
    // Playing, mpv decodes on its own and nothing is shown at once.
    void SetPlaying(bool playing);
    // The pictures kept are those around the one on screen.
    void CentreOn(std::size_t picture);

    // Shows a kept picture at once and sends mpv after it; false when the picture is not kept or cannot
    // be drawn as mpv draws it (several lines over it, text mpv decodes in another code page).
    bool TryShow(std::size_t picture);
    // The picture shown at once, while mpv moves there.
    std::optional<std::size_t> Shown() const { return shown_; }
    // The lines changed: the picture shown is drawn again with them, or mpv catches up and shows it.
    void LinesChanged();
    // Waits until mpv shows the picture shown, and takes that picture away: what mpv does next starts
    // from the picture the user sees. Throws EMCIDeviceError when mpv does not get there in time.
    void CatchUp();
    // Waits until the pictures around the one on screen are kept, or were tried; false after the timeout
    // or when none are kept.
    bool WaitForNearbyPictures(std::chrono::milliseconds timeout) const;

private:
    bool Draw(std::size_t picture, const std::shared_ptr<const DrawnPicture>& drawn);
    void Send(std::optional<std::size_t> picture);
    void OnSeekEnded();
    void Withdraw();

    MpvSession& session_;
    const SubtitlePreview& preview_;
    QWidget& surface_;
    PictureOverlay* overlay_;
    std::shared_ptr<const OpenedVideo> video_;
    // The pictures around the one on screen; none without a picture.
    std::unique_ptr<PictureCache> cache_;
    // Caches for sizes the window had before, asked to stop and let go once they have.
    std::vector<std::unique_ptr<PictureCache>> retired_;
    // Made at the first open of a video with pictures: reading the fonts takes a while.
    std::unique_ptr<LinesOverPicture> lines_;
    bool playing_ = false;
    std::optional<std::size_t> shown_;
    MpvFollower mpv_;
    // Takes the picture shown away once mpv has drawn the same.
    QTimer* done_;
};

} // namespace framequill
