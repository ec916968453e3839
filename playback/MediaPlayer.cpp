#include "playback/MediaPlayer.h"

#include "media/PictureCache.h"
#include "playback/ButtonBar.h"
#include "playback/LinesOverPicture.h"
#include "playback/MpvSession.h"
#include "playback/PictureOverlay.h"
#include "playback/SubtitlePreview.h"
#include "playback/VideoOpening.h"
#include "script/TextEncoding.h"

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

MediaPlayer::MediaPlayer(QWidget* parent)
    : QWidget(parent), bar_(new ButtonBar(this)), preview_(std::make_unique<SubtitlePreview>()),
      overlayDone_(new QTimer(this)), playLimit_(new QTimer(this)), pictureDue_(new QTimer(this)) {
    overlayDone_->setSingleShot(true);
    connect(overlayDone_, &QTimer::timeout, this, [this] {
        if (!mpvHeading_)
            WithdrawOverlay();
    });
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

// mpv fills its window with the picture, so the window takes the picture's shape. The display keeps a
// pixel to spare each way, as the window sized at the open leaves it, so that the open's size holds.
void MediaPlayer::PlaceSurface() {
    if (!surface_)
        return;
    if (!HasPicture()) {
        surface_->setGeometry(display_->rect());
        return;
    }
    const PictureSize drawn =
        FitPicture(video_->pictureSize, {display_->width() - 1, display_->height() - 1});
    const PictureSize window{std::max(1, drawn.width), std::max(1, drawn.height)};
    // mpv draws in the screen's pixels, which may be more than the window's units.
    const double ratio = surface_->devicePixelRatioF();
    const PictureSize pixels{static_cast<int>(std::lround(window.width * ratio)),
                             static_cast<int>(std::lround(window.height * ratio))};
    if (cache_ && cache_->Window() == pixels && surface_->size() == QSize(window.width, window.height))
        return;
    // A picture drawn for the old size must not stand over the new: mpv, following behind, shows the same
    // picture at the new size. Nothing here waits for mpv or for a decoding to stop: a window dragged to
    // another size sends many resizes, and the window must follow the mouse.
    overlayDone_->stop();
    WithdrawOverlay();
    surface_->setGeometry(0, 0, window.width, window.height);
    std::erase_if(retired_, [](const std::unique_ptr<PictureCache>& cache) { return cache->Stopped(); });
    if (cache_) {
        cache_->StopSoon();
        retired_.push_back(std::move(cache_));
    }
    cache_ = std::make_unique<PictureCache>(video_, pixels, pictureTold_.value_or(0));
    cache_->SetPlaying(motion_ == Motion::Playing);
}

void MediaPlayer::EnsureSession() {
    if (session_)
        return;
    // A native window of its own inside the display, created once and never moved to another parent:
    // mpv keeps drawing into it.
    surface_ = new QWidget(display_);
    surface_->setAttribute(Qt::WA_NativeWindow);
    surface_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    surface_->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface_->setGeometry(display_->rect());
    surface_->show();
    overlay_ = new PictureOverlay(display_);
    session_ = std::make_unique<MpvSession>(static_cast<std::int64_t>(surface_->winId()));
    connect(session_.get(), &MpvSession::ClockMoved, this, &MediaPlayer::OnClockMoved);
    connect(session_.get(), &MpvSession::EndReached, this, &MediaPlayer::OnEndReached);
    connect(session_.get(), &MpvSession::SeekEnded, this, &MediaPlayer::OnSeekEnded);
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
    PlaceSurface();
    if (HasPicture()) {
        preview_->Attach(*session_);
        try {
            if (!lines_)
                lines_ = std::make_unique<LinesOverPicture>();
        } catch (const Error&) {
            // Moves to pictures with lines over them go the slow way: mpv draws the lines.
        }
    }
    SetButtons({{MPBtnType::btPlay, true},
                {MPBtnType::btPause, false},
                {MPBtnType::btStop, false},
                {MPBtnType::btNext, true},
                {MPBtnType::btPrev, true},
                {MPBtnType::btStep, HasPicture()},
                {MPBtnType::btBack, HasPicture()}});
    emit VideoChanged(video_);
}

void MediaPlayer::Close() {
    preview_->Detach();
    cache_.reset();
    retired_.clear();
    mpvHeading_.reset();
    mpvNext_.reset();
    WithdrawOverlay();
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
    SetButtons({{MPBtnType::btPlay, false},
                {MPBtnType::btPause, false},
                {MPBtnType::btStop, false},
                {MPBtnType::btNext, false},
                {MPBtnType::btPrev, false},
                {MPBtnType::btStep, false},
                {MPBtnType::btBack, false}});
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
    CatchUp();
    session_->SetFlag("pause", false);
    motion_ = Motion::Playing;
    if (cache_)
        cache_->SetPlaying(true);
    parkedAtEnd_ = false;
}

void MediaPlayer::Halt(Motion motion) {
    playLimit_->stop();
    lastPictureToPlay_.reset();
    session_->SetFlag("pause", true);
    motion_ = motion;
    if (cache_)
        cache_->SetPlaying(false);
}

// Pausing leaves the picture that mpv had already taken on unshown, though its clock names it: an exact
// move to the picture on screen makes the two agree again.
void MediaPlayer::Freeze(Motion motion) {
    session_->Drain();
    const bool wasPlaying = PlayState() == MPModes::mpPlaying;
    const bool atEnd = AtEnd();
    const std::size_t shown = HasPicture() ? PictureOnScreen() : 0;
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
    return overlaid_ ? *overlaid_ : PictureOnScreen();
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
    CatchUp();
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
    if (!cache_ || motion_ == Motion::Playing || clamped >= Length())
        return false;
    const std::size_t picture = Grid().PictureOf(clamped);
    // mpv's last picture takes moves of its own.
    if (picture + 1 >= Grid().PictureCount())
        return false;
    overlayDone_->stop();
    if (!Overlay(picture, cache_->Find(picture)))
        return false;
    Halt(Motion::Stopped);
    parkedAtEnd_ = false;
    if (mpvHeading_)
        mpvNext_ = picture;
    else
        SendMpvTo(picture);
    return true;
}

bool MediaPlayer::Overlay(std::size_t picture, const std::shared_ptr<const DrawnPicture>& drawn) {
    if (!drawn)
        return false;
    QImage image = ImageOf(drawn);
    if (preview_->Shown()) {
        const auto lines = preview_->LinesOn(Grid(), picture);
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
    image.setDevicePixelRatio(surface_->devicePixelRatioF());
    overlay_->ShowPicture(std::move(image));
    overlaid_ = picture;
    return true;
}

void MediaPlayer::RedrawOverlay() {
    if (overlaid_ && !Overlay(*overlaid_, cache_ ? cache_->Find(*overlaid_) : nullptr))
        CatchUp();
}

void MediaPlayer::SendMpvTo(std::size_t picture) {
    session_->Command({"seek", MpvSession::SecondsText(Grid().Seconds(picture)), "absolute+exact"});
    mpvHeading_ = picture;
    mpvNext_.reset();
}

void MediaPlayer::OnSeekEnded() {
    if (!mpvHeading_)
        return;
    const std::size_t reached = *mpvHeading_;
    mpvHeading_.reset();
    if (mpvNext_ && *mpvNext_ != reached) {
        SendMpvTo(*mpvNext_);
        return;
    }
    mpvNext_.reset();
    if (overlaid_ == reached)
        overlayDone_->start(kDrawnAfterSeekMs);
}

void MediaPlayer::CatchUp() {
    overlayDone_->stop();
    while (mpvHeading_) {
        const std::size_t heading = *mpvHeading_;
        if (!session_->WaitFor(MpvSession::Awaited::PlaybackRestart, kSeekTimeout).arrived) {
            mpvHeading_.reset();
            mpvNext_.reset();
            WithdrawOverlay();
            throw EMCIDeviceError("The media system did not finish the move in time");
        }
        mpvHeading_.reset();
        if (mpvNext_ && *mpvNext_ != heading)
            SendMpvTo(*mpvNext_);
    }
    mpvNext_.reset();
    WithdrawOverlay();
}

void MediaPlayer::WithdrawOverlay() {
    overlaid_.reset();
    if (overlay_)
        overlay_->Withdraw();
}

bool MediaPlayer::WaitForNearbyPictures(std::chrono::milliseconds timeout) const {
    return cache_ && cache_->WaitUntilFilled(timeout);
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

void MediaPlayer::OnButtonPressed(MPBtnType button, bool byKeyboard) {
    bool doDefault = true;
    if (onClick_)
        onClick_(button, doDefault);
    if (!doDefault)
        return;
    PerformAction(button);
    if (byKeyboard || video_)
        ApplyButtonRule(button);
}

void MediaPlayer::PerformAction(MPBtnType button) {
    RequireSameFile();
    switch (button) {
    case MPBtnType::btPlay:
        Play();
        break;
    case MPBtnType::btPause:
        if (PlayState() == MPModes::mpPlaying)
            Freeze(Motion::Paused);
        else if (PlayState() == MPModes::mpPaused)
            Resume();
        break;
    case MPBtnType::btStop:
        Freeze(Motion::Stopped);
        break;
    case MPBtnType::btNext:
        Seek(Length());
        break;
    case MPBtnType::btPrev:
        Seek(0);
        break;
    case MPBtnType::btStep:
        if (HasPicture()) {
            if (Position() == Length())
                Seek(0);
            Seek(Position() + stepCount_);
        }
        break;
    case MPBtnType::btBack:
        if (HasPicture())
            Seek(Position() - stepCount_);
        break;
    default:
        break;
    }
}

void MediaPlayer::ApplyButtonRule(MPBtnType button) {
    switch (button) {
    case MPBtnType::btPlay:
        SetButtons({{MPBtnType::btPlay, false}, {MPBtnType::btPause, true}, {MPBtnType::btStop, true}});
        break;
    case MPBtnType::btPause:
        SetButtons({{MPBtnType::btPlay, true}});
        break;
    default:
        SetButtons({{MPBtnType::btPlay, true}, {MPBtnType::btPause, false}, {MPBtnType::btStop, false}});
        break;
    }
}

void MediaPlayer::SetButtons(std::initializer_list<std::pair<MPBtnType, bool>> states) {
    for (const auto& [button, enabled] : states)
        bar_->SetButtonEnabled(button, enabled);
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
    if (cache_)
        cache_->SetPlaying(false);
    SetButtons({{MPBtnType::btPlay, true}, {MPBtnType::btPause, false}, {MPBtnType::btStop, false}});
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
    if (shown && cache_ && motion_ != Motion::Playing)
        cache_->CentreOn(*shown);
    if (!shown || shown == pictureTold_)
        return;
    pictureTold_ = shown;
    emit PictureChanged(*shown);
}

void MediaPlayer::Press(MPBtnType button) {
    if (bar_->IsButtonEnabled(button))
        OnButtonPressed(button, false);
}

void MediaPlayer::SetButtonToolTip(MPBtnType button, const QString& text) {
    bar_->SetToolTip(button, text);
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
    // The picture after the last may already be on its way: the exact move puts the last one back.
    Halt(Motion::Paused);
    MoveTo(Grid().Seconds(last));
    ApplyButtonRule(MPBtnType::btPause);
    emit Moved();
    TellPicture();
    emit PausedAtTheEnd();
}

// mpv draws the changed lines over its own picture; the picture drawn over it is drawn again with them.
void MediaPlayer::ShowLines(const Script& lines) {
    preview_->SetLines(lines);
    RedrawOverlay();
}

void MediaPlayer::SetLinesShown(bool shown) {
    preview_->SetShown(shown);
    RedrawOverlay();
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
