#include "playback/InstantMoves.h"

#include "media/OpenedVideo.h"
#include "media/PictureCache.h"
#include "playback/LinesOverPicture.h"
#include "playback/MpvSession.h"
#include "playback/PictureOverlay.h"
#include "playback/PlayerTypes.h"
#include "playback/SubtitlePreview.h"
#include "script/Errors.h"
#include "script/TextEncoding.h"

#include <QTimer>

namespace framequill {
namespace {

constexpr std::chrono::milliseconds kSeekTimeout{10000};
// mpv says a seek has ended when the picture is handed to its output, which draws it soon after.
constexpr int kDrawnAfterSeekMs = 50;

// A kept picture as an image, sharing its pixels.
QImage ImageOf(std::shared_ptr<const DrawnPicture> drawn) {
    const auto* pixels = reinterpret_cast<const uchar*>(drawn->pixels.data());
    const PictureSize size = drawn->size;
    auto* held = new std::shared_ptr<const DrawnPicture>(std::move(drawn));
    return QImage(
        pixels, size.width, size.height, size.width * 4, QImage::Format_RGB32,
        [](void* kept) { delete static_cast<std::shared_ptr<const DrawnPicture>*>(kept); }, held);
}

} // namespace

InstantMoves::InstantMoves(MpvSession& session, const SubtitlePreview& preview, QWidget& display,
                           QWidget& surface)
    : QObject(&display), session_(session), preview_(preview), surface_(surface),
      overlay_(new PictureOverlay(&display)), done_(new QTimer(this)) {
    done_->setSingleShot(true);
    connect(done_, &QTimer::timeout, this, [this] {
        if (!mpv_.Heading())
            Withdraw();
    });
    connect(&session_, &MpvSession::SeekEnded, this, &InstantMoves::OnSeekEnded);
}

InstantMoves::~InstantMoves() = default;

void InstantMoves::Open(std::shared_ptr<const OpenedVideo> video) {
    Close();
    playing_ = false;
    video_ = std::move(video);
    if (!video_ || !video_->HasPicture())
        return;
    try {
        if (!lines_)
            lines_ = std::make_unique<LinesOverPicture>();
    } catch (const Error&) {
        // Moves to pictures with lines over them go the slow way: mpv draws the lines.
    }
}

void InstantMoves::Close() {
    cache_.reset();
    retired_.clear();
    mpv_.Forget();
    done_->stop();
    Withdraw();
    video_.reset();
}

bool InstantMoves::KeptAt(PictureSize pixels) const {
    return cache_ && cache_->Window() == pixels;
}

void InstantMoves::Resized(PictureSize pixels, std::size_t around) {
    if (!video_ || !video_->HasPicture())
        return;
    // A picture drawn for the old size must not stand over the new: mpv, following behind, shows the same
    // picture at the new size.
    done_->stop();
    Withdraw();
    std::erase_if(retired_, [](const std::unique_ptr<PictureCache>& cache) { return cache->Stopped(); });
    if (cache_) {
        cache_->StopSoon();
        retired_.push_back(std::move(cache_));
    }
    cache_ = std::make_unique<PictureCache>(video_, pixels, around);
    cache_->SetPlaying(playing_);
}

void InstantMoves::SetPlaying(bool playing) {
    playing_ = playing;
    if (cache_)
        cache_->SetPlaying(playing);
}

void InstantMoves::CentreOn(std::size_t picture) {
    if (cache_ && !playing_)
        cache_->CentreOn(picture);
}

bool InstantMoves::TryShow(std::size_t picture) {
    if (!cache_)
        return false;
    done_->stop();
    if (!Draw(picture, cache_->Find(picture)))
        return false;
    Send(mpv_.Shown(picture));
    return true;
}

bool InstantMoves::Draw(std::size_t picture, const std::shared_ptr<const DrawnPicture>& drawn) {
    if (!drawn)
        return false;
    QImage image = ImageOf(drawn);
    if (preview_.Shown()) {
        const auto lines = preview_.LinesOn(video_->grid, picture);
        // Lines shown together stack where libass placed them in the pictures mpv drew before, which
        // only mpv knows: it draws them.
        if (lines.size() > 1)
            return false;
        // FFmpeg's reader of the lines takes UTF-8 only; mpv reads other text in the code page it finds
        // for the file, and draws it.
        if (!lines.empty() && !IsUtf8(lines.front()))
            return false;
        if (!lines.empty()) {
            if (!lines_)
                return false;
            lines_->Draw(image, DrawnInWindow(video_->pictureSize, drawn->size), lines);
        }
    }
    image.setDevicePixelRatio(surface_.devicePixelRatioF());
    overlay_->ShowPicture(std::move(image));
    shown_ = picture;
    return true;
}

void InstantMoves::LinesChanged() {
    if (shown_ && !Draw(*shown_, cache_ ? cache_->Find(*shown_) : nullptr))
        CatchUp();
}

void InstantMoves::Send(std::optional<std::size_t> picture) {
    if (picture)
        session_.Command({"seek", MpvSession::SecondsText(video_->grid.Seconds(*picture)), "absolute+exact"});
}

void InstantMoves::OnSeekEnded() {
    const auto after = mpv_.SeekEnded();
    Send(after.sendTo);
    if (after.reached && shown_ == after.reached)
        done_->start(kDrawnAfterSeekMs);
}

void InstantMoves::CatchUp() {
    done_->stop();
    while (mpv_.Heading()) {
        if (!session_.WaitFor(MpvSession::Awaited::PlaybackRestart, kSeekTimeout).arrived) {
            mpv_.Forget();
            Withdraw();
            throw EMCIDeviceError("The media system did not finish the move in time");
        }
        Send(mpv_.SeekEnded().sendTo);
    }
    Withdraw();
}

void InstantMoves::Withdraw() {
    shown_.reset();
    overlay_->Withdraw();
}

bool InstantMoves::WaitForNearbyPictures(std::chrono::milliseconds timeout) const {
    return cache_ && cache_->WaitUntilFilled(timeout);
}

} // namespace framequill
