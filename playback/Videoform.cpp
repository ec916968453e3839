#include "playback/Videoform.h"

#include "cuts/VideoCuts.h"
#include "playback/MediaPlayer.h"
#include "playback/TrackBar.h"
#include "sound/SoundStrip.h"
#include "sound/VideoSound.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QProgressDialog>
#include <QWindow>

#include <memory>
#include <string>

namespace framequill {

TFormVideo* FormVideo = nullptr;

namespace {

constexpr int kBorder = 4;
constexpr int kPanel2Height = 79;
constexpr int kBarLeft = 8;
constexpr int kBarWidth = 197;

// Shows how far the reading of a long file's frames is, and lets the user stop it.
class IndexingProgressDialog {
public:
    explicit IndexingProgressDialog(QWidget* window) : window_(window) { clock_.start(); }

    bool operator()(std::int64_t done, std::int64_t total) {
        if (!dialog_ && clock_.elapsed() > 400) {
            dialog_ = std::make_unique<QProgressDialog>("Reading the video's frames...", "Cancel", 0, 1000,
                                                        window_);
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setMinimumDuration(0);
        }
        if (dialog_) {
            dialog_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
            QApplication::processEvents();
            return !dialog_->wasCanceled();
        }
        return true;
    }

private:
    QWidget* window_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
};

QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return panel;
}

} // namespace

TFormVideo::TFormVideo(std::function<void(const std::string&)> setFrameText)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      setFrameText_(std::move(setFrameText)) {
    setObjectName("FormVideo");
    setWindowTitle("Video");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // The user times from the keyboard in the main window while the mouse is over the strip and the
    // player: their tooltips show though this window is not the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // The picture covers Panel1 from its top-left corner, bevel included.
    Panel1 = MakePanel(this, "Panel1");
    Panel2 = MakePanel(this, "Panel2");

    TrackBar1 = new TrackBar(Panel2);
    TrackBar1->setObjectName("TrackBar1");
    TrackBar1->setGeometry(1, 9, 351, 33);
    TrackBar1->SetOnChange([this] { TrackBar1Change(); });

    MediaPlayer1 = new MediaPlayer(Panel2);
    MediaPlayer1->setObjectName("MediaPlayer1");
    MediaPlayer1->setGeometry(kBarLeft, 44, kBarWidth, 25);
    MediaPlayer1->SetDisplay(Panel1);
    MediaPlayer1->SetOnClick(
        [this](MPBtnType button, bool& doDefault) { MediaPlayer1Click(button, doDefault); });

    MediaPlayer1->SetIndexingProgress([this] {
        return [progress = std::make_shared<IndexingProgressDialog>(this)](std::int64_t done,
                                                                           std::int64_t total) {
            return (*progress)(done, total);
        };
    });

    Sound1 = new VideoSound(this);
    connect(MediaPlayer1, &MediaPlayer::PictureChanged, Sound1, &VideoSound::ShowPicture);
    SoundStrip1 = new SoundStrip(*Sound1, this);
    SoundStrip1->hide();
    connect(MediaPlayer1, &MediaPlayer::PictureChanged, SoundStrip1, &SoundStrip::ShowPicture);
    connect(SoundStrip1, &SoundStrip::PictureClicked, this,
            [this](std::int32_t frame) { SoundStrip1Click(frame); });

    Cuts1 = new VideoCuts(this);
    connect(MediaPlayer1, &MediaPlayer::PictureChanged, Cuts1, &VideoCuts::ShowPicture);
    connect(Cuts1, &VideoCuts::Changed, SoundStrip1, [this] {
        SoundStrip1->ShowCuts(Cuts1->Cuts(), Cuts1->Keyframes(), Cuts1->Status(), Cuts1->Sensitivity());
    });
    connect(SoundStrip1, &SoundStrip::SensitivityChosen, Cuts1, &VideoCuts::SetSensitivity);
    connect(MediaPlayer1, &MediaPlayer::VideoChanged, this, &TFormVideo::ShowVideo);

    // However small the picture, the whole button bar stays in the window, Panel2's bevel included.
    setMinimumWidth(2 * kBorder + kBarLeft + kBarWidth + 1);
    // Panel1 354 x 287 at the starting size.
    resize(354 + 2 * kBorder, 287 + kPanel2Height + 2 * kBorder);
    move(607, 107);
}

// The player draws into a window inside Panel1, so it must stop before Panel1 goes; the strip follows the
// player, so it stops first. The sound and the cuts stop their readers as they go, with the window.
TFormVideo::~TFormVideo() {
    MediaPlayer1->disconnect(this);
    delete SoundStrip1;
    delete MediaPlayer1;
}

void TFormVideo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void TFormVideo::Arrange() {
    const int innerWidth = width() - 2 * kBorder;
    const int innerHeight = height() - 2 * kBorder;
    const int stripHeight = SoundStrip1->isVisibleTo(this) ? SoundStrip::kHeight : 0;
    const int panel1Height = std::max(0, innerHeight - kPanel2Height - stripHeight);
    Panel2->setGeometry(kBorder, kBorder + innerHeight - kPanel2Height, innerWidth, kPanel2Height);
    Panel1->setGeometry(kBorder, kBorder, innerWidth, panel1Height);
    SoundStrip1->setGeometry(kBorder, kBorder + panel1Height, innerWidth, stripHeight);
    TrackBar1->setGeometry(1, 9, std::max(0, innerWidth - 3), 33);
}

void TFormVideo::ShowVideo(std::shared_ptr<const OpenedVideo> video) {
    const std::size_t shown = MediaPlayer1->PictureShown().value_or(0);
    Sound1->Show(video, shown);
    Cuts1->Show(std::move(video), shown);
    SoundStrip1->setVisible(Sound1->Pictures() != nullptr);
    Arrange();
}

QMargins TFormVideo::FrameMargins() const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void TFormVideo::WaitUntilFramed() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000 &&
           !(windowHandle() && windowHandle()->isExposed() && !FrameMargins().isNull()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void TFormVideo::closeEvent(QCloseEvent* event) {
    event->ignore();
}

int TFormVideo::OuterWidth() const {
    return frameGeometry().width();
}
int TFormVideo::OuterHeight() const {
    return frameGeometry().height();
}

void TFormVideo::SetOuterSize(int outerWidth, int outerHeight) {
    resize(outerWidth - (frameGeometry().width() - width()),
           outerHeight - (frameGeometry().height() - height()));
}

PictureSize TFormVideo::LargestPictureBeside(const QRect& beside, const QRect& available) const {
    const int aroundWidth = OuterWidth() - Panel1->width() + 1;
    const int aroundHeight = OuterHeight() - Panel1->height() + 1;
    return {available.right() + 1 - (beside.left() + beside.width()) - aroundWidth,
            available.bottom() + 1 - beside.top() - aroundHeight};
}

// Width and height in one resize: the window manager answers each resize later, and its answer to a width
// alone could undo a height sent meanwhile. What the frame, the border and the lower panel take does not
// depend on the window's size, so it is the same read before either is set.
void TFormVideo::FitToPicture() {
    const auto picture = MediaPlayer1->PictureRect();
    if (!picture)
        return;
    SetOuterSize((picture->Right - picture->Left) + (OuterWidth() - Panel1->width()) + 1,
                 (picture->Bottom - picture->Top) + (OuterHeight() - Panel1->height()) + 1);
}

void TFormVideo::TrackBar1Change() {
    if (MediaPlayer1->PlayState() == MPModes::mpPlaying)
        return;
    MediaPlayer1->Seek(TrackBar1->Position());
    setFrameText_(std::to_string(MediaPlayer1->Position()));
}

void TFormVideo::SoundStrip1Click(std::int32_t frame) {
    if (MediaPlayer1->SeekPlayingOn(frame))
        return;
    TrackBar1->ShowPosition(frame);
    setFrameText_(std::to_string(frame));
}

void TFormVideo::MediaPlayer1Click(MPBtnType button, bool&) {
    if (button != MPBtnType::btStep && button != MPBtnType::btBack)
        return;
    TrackBar1->SetPosition(MediaPlayer1->Position());
    setFrameText_(std::to_string(MediaPlayer1->Position()));
}

} // namespace framequill
