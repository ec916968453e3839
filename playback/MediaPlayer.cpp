#include "playback/MediaPlayer.h"

#include "playback/ButtonBar.h"
#include "playback/InstantMoves.h"
#include "playback/MpvSession.h"
#include "playback/MpvSurface.h"
#include "playback/SubtitlePreview.h"
#include "playback/VideoOpening.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace framequill {
namespace {

const char* const kNoDevice = "No MCI device open";
constexpr std::chrono::milliseconds kSeekTimeout{10000};
constexpr std::chrono::milliseconds kCloseTimeout{3000};
// How often a bounded play looks for its last picture: well within a picture's time at any usual rate.
constexpr int kPlayLimitCheckMs = 4;
// A picture due now may reach the screen a little later: its drawing, or the sound reaching it.
constexpr int kDrawnWithinMs = 4;

} // namespace

MediaPlayer::MediaPlayer(QWidget* parent)
    : QWidget(parent), bar_(new ButtonBar(this)), preview_(std::make_unique<SubtitlePreview>()),
      playLimit_(new QTimer(this)), pictureDue_(new QTimer(this)) {
    playLimit_->setInterval(kPlayLimitCheckMs);
    connect(playLimit_, &QTimer::timeout, this, &MediaPlayer::CheckPlayLimit);
    pictureDue_->setSingleShot(true);
    connect(pictureDue_, &QTimer::timeout, this, &MediaPlayer::OnPictureDue);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    setFocusProxy(bar_);
    connect(bar_, &ButtonBar::Pressed, this, &MediaPlayer::OnButtonPressed);
}

// mpv draws into the surface's window: it has to go first.
MediaPlayer::~MediaPlayer() {
    preview_->Detach();
    session_.reset();
}

void MediaPlayer::SetDisplay(QWidget* display) {
    if (display_)
        display_->removeEventFilter(this);
    display_ = display;
    display_->installEventFilter(this);
}

bool MediaPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == display_ && event->type() == QEvent::Resize)
        PlaceSurface();
    return QWidget::eventFilter(watched, event);
}

void MediaPlayer::PlaceSurface() {
    if (!surface_)
        return;
    if (!HasPicture()) {
        surface_->Fill();
        return;
    }
    const PictureSize pixels = surface_->PixelsFor(video_->pictureSize);
    if (instant_->KeptAt(pixels) && surface_->Shaped(video_->pictureSize))
        return;
    instant_->Resized(pixels, pictureTold_.value_or(0));
    surface_->Shape(video_->pictureSize);
}

void MediaPlayer::EnsureSession() {
    if (session_)
        return;
    surface_ = new MpvSurface(*display_);
    session_ = std::make_unique<MpvSession>(static_cast<std::int64_t>(surface_->winId()));
    instant_ = new InstantMoves(*session_, *preview_, *display_, *surface_);
    connect(session_.get(), &MpvSession::ClockMoved, this, &MediaPlayer::OnClockMoved);
    connect(session_.get(), &MpvSession::EndReached, this, &MediaPlayer::OnEndReached);
}

void MediaPlayer::RequireOpen() const {
    if (!video_)
        throw EMCIDeviceError(kNoDevice);
}

void MediaPlayer::RequireSameFile() {
    RequireOpen();
    if (video_->file.Unchanged())
        return;
    Close();
    throw EMCIDeviceError("The video file has changed since it was opened; open it again");
}

void MediaPlayer::Open() {
    Close();
    if (!display_)
        throw EMCIDeviceError("The player has no display");
    EnsureSession();
    video_ = std::make_shared<const OpenedVideo>(
        OpenVideo(*session_, fileName_, makeProgress_ ? makeProgress_() : IndexingProgress()));
    PictureSize largest = largestPicture_;
    if (video_->soundStream)
        largest.height -= heightForSound_;
    openingSize_ = OpeningPictureSize(video_->pictureSize, largest);
    motion_ = Motion::Stopped;
    parkedAtEnd_ = false;
    clock_.Forget();
    pictureTold_.reset();
    stepCount_ = Length() / 10;
    instant_->Open(video_);
    PlaceSurface();
    if (HasPicture())
        preview_->Attach(*session_);
    SetButtons(ButtonsAfterOpen(HasPicture()));
    emit VideoChanged(video_);
}

void MediaPlayer::Close() {
    preview_->Detach();
    if (instant_)
        instant_->Close();
    playLimit_->stop();
    lastPictureToPlay_.reset();
    pictureDue_->stop();
    const bool wasOpen = video_ != nullptr;
    if (wasOpen) {
        video_.reset();
        try {
            session_->Command({"stop"});
            session_->WaitFor(MpvSession::Awaited::EndFile, kCloseTimeout);
        } catch (const Error&) {
            // Closing never reports; the next open replaces whatever mpv still holds.
        }
    }
    PlaceSurface();
    SetButtons(ButtonsAfterClose());
    if (wasOpen)
        emit VideoChanged(nullptr);
}

void MediaPlayer::Play() {
    RequireSameFile();
    if (Position() == Length())
        Seek(0);
    Resume();
}

void MediaPlayer::Resume() {
    instant_->CatchUp();
    session_->SetFlag("pause", false);
    motion_ = Motion::Playing;
    instant_->SetPlaying(true);
    parkedAtEnd_ = false;
}

void MediaPlayer::Halt(Motion motion) {
    playLimit_->stop();
    lastPictureToPlay_.reset();
    session_->SetFlag("pause", true);
    motion_ = motion;
    instant_->SetPlaying(false);
}

// Pausing leaves the picture that mpv had already taken on unshown, though its clock names it: an exact
// move to the picture on screen makes the two agree again.
void MediaPlayer::Freeze(Motion motion) {
    session_->Drain();
    const bool wasPlaying = PlayState() == MPModes::mpPlaying;
    const bool atEnd = AtEnd();
    const std::size_t shown = HasPicture() ? PictureOnScreen() : 0;
    // The play showed every picture up to the one on screen: told while it still plays.
    if (wasPlaying && HasPicture() && !atEnd)
        TellPicture();
    Halt(motion);
    if (wasPlaying && HasPicture() && !atEnd) {
        MoveTo(Grid().Seconds(shown));
        emit Moved();
        TellPicture();
    }
}

// mpv may call a paused file ended right after a seek to its last picture; only a play runs it out.
bool MediaPlayer::AtEnd() const {
    return parkedAtEnd_ || (motion_ == Motion::Playing && session_->Flag("eof-reached"));
}

std::size_t MediaPlayer::PictureNamedBy(double seconds) const {
    return ScreenClock::PictureNamedBy(Grid(), seconds);
}

std::int32_t MediaPlayer::Position() {
    RequireSameFile();
    session_->Drain();
    if (AtEnd())
        return Length();
    if (!HasPicture())
        return static_cast<std::int32_t>(session_->Number("time-pos").value_or(0.0) * 1000.0 + 0.5);
    return Grid().NumberOf(PictureNow());
}

std::size_t MediaPlayer::PictureNow() {
    return instant_->Shown().value_or(PictureOnScreen());
}

std::size_t MediaPlayer::PictureOnScreen() {
    return clock_.PictureOnScreen(Grid(), session_->Number("time-pos").value_or(0.0),
                                  session_->Number("audio-pts"), motion_ == Motion::Playing,
                                  std::chrono::steady_clock::now());
}

std::int32_t MediaPlayer::Length() const {
    RequireOpen();
    if (HasPicture())
        return Grid().Length();
    return static_cast<std::int32_t>(video_->durationSeconds * 1000.0 + 0.5);
}

double MediaPlayer::SecondsOf(std::int32_t position) const {
    if (!HasPicture())
        return position / 1000.0;
    // The end of a video is its last picture, held.
    return Grid().Seconds(Grid().PictureOf(position));
}

void MediaPlayer::Seek(std::int32_t target) {
    RequireSameFile();
    const std::int32_t clamped = std::clamp<std::int32_t>(target, 0, Length());
    if (MoveFromCache(clamped)) {
        emit Moved();
        TellPicture();
        return;
    }
    instant_->CatchUp();
    Halt(Motion::Stopped);
    MoveTo(SecondsOf(clamped));
    // Measured: the first exact seek to a file's last picture can end at the end of the file with the
    // picture before still on screen; a second one from there shows it. It costs a whole decoding from
    // the keyframe again, so it is made only when the first ended at the end of the file or short of the
    // last picture.
    if (HasPicture() && Grid().PictureOf(clamped) == Grid().PictureCount() - 1 &&
        (session_->Flag("eof-reached") ||
         PictureNamedBy(session_->Number("time-pos").value_or(0.0)) != Grid().PictureCount() - 1))
        MoveTo(SecondsOf(clamped));
    // mpv holds the last picture at its own time; the position it stands for is the end.
    parkedAtEnd_ = clamped == Length();
    emit Moved();
    TellPicture();
}

bool MediaPlayer::MoveFromCache(std::int32_t clamped) {
    if (motion_ == Motion::Playing || clamped >= Length())
        return false;
    const std::size_t picture = Grid().PictureOf(clamped);
    // mpv's last picture takes moves of its own.
    if (picture + 1 >= Grid().PictureCount() || !instant_->TryShow(picture))
        return false;
    Halt(Motion::Stopped);
    parkedAtEnd_ = false;
    return true;
}

bool MediaPlayer::WaitForNearbyPictures(std::chrono::milliseconds timeout) const {
    return instant_ && instant_->WaitForNearbyPictures(timeout);
}

void MediaPlayer::MoveTo(double seconds) {
    parkedAtEnd_ = false;
    session_->Command({"seek", MpvSession::SecondsText(seconds), "absolute+exact"});
    if (!session_->WaitFor(MpvSession::Awaited::PlaybackRestart, kSeekTimeout).arrived)
        throw EMCIDeviceError("The media system did not finish the move in time");
}

MPModes MediaPlayer::PlayState() const {
    if (!video_)
        return MPModes::mpNotReady;
    if (AtEnd())
        return MPModes::mpStopped;
    switch (motion_) {
    case Motion::Playing:
        return MPModes::mpPlaying;
    case Motion::Paused:
        return MPModes::mpPaused;
    default:
        return MPModes::mpStopped;
    }
}

// The frame index counts in frames from the open on.
void MediaPlayer::SetFrameTimeFormat() {}

std::optional<PictureRectangle> MediaPlayer::PictureRect() const {
    if (!HasPicture())
        return std::nullopt;
    return PictureRectangle{0, 0, openingSize_.width, openingSize_.height};
}

void MediaPlayer::OnClockMoved(double seconds, std::chrono::steady_clock::time_point at) {
    if (!video_)
        return;
    clock_.Moved(seconds, at);
    // The picture the clock names goes on screen within the lead after the move.
    if (HasPicture() && motion_ == Motion::Playing) {
        const auto due = std::chrono::duration<double>(ScreenClock::LeadOf(Grid(), PictureNamedBy(seconds)));
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(at + due - std::chrono::steady_clock::now());
        pictureDue_->start(std::max<int>(0, static_cast<int>(wait.count())) + kDrawnWithinMs);
    }
}

// A play that ran to the end leaves the medium stopped there.
void MediaPlayer::OnEndReached() {
    if (!video_ || motion_ != Motion::Playing)
        return;
    motion_ = Motion::Stopped;
    parkedAtEnd_ = true;
    instant_->SetPlaying(false);
    SetButtons(ButtonsAfter(MPBtnType::btStop));
    TellPicture();
}

// The picture is told once it is drawn; one that is late is looked for again a moment later.
void MediaPlayer::OnPictureDue() {
    TellPicture();
    if (motion_ == Motion::Playing && pictureTold_ &&
        *pictureTold_ < PictureNamedBy(session_->Number("time-pos").value_or(0.0)))
        pictureDue_->start(kDrawnWithinMs);
}

void MediaPlayer::TellPicture() {
    const auto shown = PictureShown();
    // Playing, mpv decodes on its own; the pictures around a pause are decoded for the moves after it.
    if (shown)
        instant_->CentreOn(*shown);
    if (!shown || shown == pictureTold_)
        return;
    pictureTold_ = shown;
    emit PictureChanged(*shown);
}

std::int32_t MediaPlayer::FrameSteppedBy(std::int32_t frame, int pictures) const {
    RequireOpen();
    return HasPicture() ? Grid().NumberSteppedBy(frame, pictures) : std::clamp(frame, 0, Length());
}

std::int32_t MediaPlayer::FrameShiftedBy(std::int32_t frame, double seconds) const {
    RequireOpen();
    if (!HasPicture())
        return std::clamp(frame + static_cast<std::int32_t>(std::lround(seconds * 1000)), 0, Length());
    return Grid().NumberShiftedBy(frame, seconds);
}

void MediaPlayer::PlayFrom(std::int32_t from, std::optional<std::int32_t> until) {
    Seek(from);
    std::optional<std::size_t> last;
    if (until && HasPicture()) {
        const std::size_t untilPicture = Grid().PictureOf(*until);
        if (*until >= Length())
            last = Grid().PictureCount() - 1;
        else if (untilPicture > 0)
            last = untilPicture - 1;
        else
            return;
        if (*last <= PictureNow())
            return;
    }
    Resume();
    ApplyButtonRule(MPBtnType::btPlay);
    lastPictureToPlay_ = last;
    if (last)
        playLimit_->start();
}

void MediaPlayer::CheckPlayLimit() {
    session_->Drain();
    if (!lastPictureToPlay_ || motion_ != Motion::Playing) {
        playLimit_->stop();
        return;
    }
    const std::size_t last = *lastPictureToPlay_;
    if (!AtEnd() && PictureOnScreen() < last)
        return;
    // The play showed every picture up to the one on screen: told while it still plays. The picture
    // after the last may already be on its way: the exact move puts the last one back.
    TellPicture();
    Halt(Motion::Paused);
    MoveTo(Grid().Seconds(last));
    ApplyButtonRule(MPBtnType::btPause);
    emit Moved();
    TellPicture();
    emit PausedAtTheEnd();
}

// mpv draws the changed lines over its own picture; the picture drawn over it is drawn again with them.
void MediaPlayer::ShowLines(const Script& lines) {
    ShowLines(lines, FramesOfLines(lines));
}

void MediaPlayer::ShowLines(const Script& lines, const LinesFrames& frames) {
    preview_->SetLines(lines, frames);
    if (instant_)
        instant_->LinesChanged();
}

void MediaPlayer::SetLinesShown(bool shown) {
    preview_->SetShown(shown);
    if (instant_)
        instant_->LinesChanged();
}

bool MediaPlayer::SeekPlayingOn(std::int32_t target) {
    const bool wasPlaying = PlayState() == MPModes::mpPlaying;
    Seek(target);
    if (wasPlaying)
        Play();
    return wasPlaying;
}

std::optional<std::size_t> MediaPlayer::PictureShown() {
    if (!HasPicture())
        return std::nullopt;
    session_->Drain();
    return AtEnd() ? Grid().PictureCount() - 1 : PictureNow();
}

} // namespace framequill
