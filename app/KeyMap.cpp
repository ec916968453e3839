#include "KeyMap.h"

#include "GlyphButton.h"
#include "Main.h"
#include "ScriptModel.h"
#include "cuts/VideoCuts.h"
#include "playback/MediaPlayer.h"
#include "playback/TrackBar.h"
#include "playback/Videoform.h"
#include "script/PlayerSubtitles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace framequill {
namespace {

// Shift+F5 plays this long before the line.
constexpr double kLeadIn = 0.5;

} // namespace

KeyMap::KeyMap(TMainForm& main, TFormVideo& video) : QObject(&main), main_(main), video_(video) {
    ShareMainWindowKeys();
    AddPlayerKey(QKeySequence(Qt::CTRL | Qt::Key_Space), "Play or pause", &KeyMap::PlayOrPause);
    AddPlayerKey(QKeySequence(Qt::CTRL | Qt::Key_Left), "One picture back", &KeyMap::StepBack);
    AddPlayerKey(QKeySequence(Qt::CTRL | Qt::Key_Right), "One picture forward", &KeyMap::StepForward);
    AddPlayerKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left), "One second back", &KeyMap::SecondBack);
    AddPlayerKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right), "One second forward",
                 &KeyMap::SecondForward);
    AddPlayerKey(QKeySequence(Qt::Key_F5), "Play the line", &KeyMap::PlayLine);
    AddPlayerKey(QKeySequence(Qt::SHIFT | Qt::Key_F5), "Play before the line", &KeyMap::PlayBeforeLine);
    AddPlayerKey(QKeySequence(Qt::Key_F8), "Next timing problem", &KeyMap::NextProblem);
    AddPlayerKey(QKeySequence(Qt::SHIFT | Qt::Key_F8), "Previous timing problem", &KeyMap::PreviousProblem);
    AddPlayerKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), "Next cut", &KeyMap::NextCut);
    AddPlayerKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), "Previous cut", &KeyMap::PreviousCut);
    connect(video_.MediaPlayer1, &MediaPlayer::PausedAtTheEnd, this, &KeyMap::ShowPosition);
    const QString playKey = QKeySequence(Qt::CTRL | Qt::Key_Space).toString(QKeySequence::NativeText);
    video_.MediaPlayer1->SetButtonToolTip(MPBtnType::btPlay, "Play (" + playKey + ")");
    video_.MediaPlayer1->SetButtonToolTip(MPBtnType::btPause, "Pause (" + playKey + ")");
    qApp->installEventFilter(this);
}

KeyMap::~KeyMap() {
    qApp->removeEventFilter(this);
}

void KeyMap::ShareMainWindowKeys() {
    for (GlyphButton* button : {main_.bttTxtFile, main_.bttVideoFile, main_.bttSave, main_.bttGoto,
                                main_.bttMarkBeginning, main_.bttMarkNext, main_.bttMarkEnd}) {
        mnemonicKeys_ << button->shortcut();
        auto* shortcut = new QShortcut(button->shortcut(), &video_);
        // At once, as the button's own key does; a greyed button ignores the click.
        connect(shortcut, &QShortcut::activated, button, [button] { button->click(); });
        button->setToolTip(QString(button->text()).remove('&') + " (" +
                           button->shortcut().toString(QKeySequence::NativeText) + ")");
    }
    // Every command the main window was given a key of: a line edit takes Ctrl+E as "end of line" and
    // Ctrl+Z as its own undo unless told that the keys are the program's.
    for (QAction* action : main_.actions())
        for (const QKeySequence& keys : action->shortcuts()) {
            programKeys_ << keys;
            auto* shortcut = new QShortcut(keys, &video_);
            connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
        }
}

void KeyMap::AddPlayerKey(const QKeySequence& keys, const char* name, void (KeyMap::*action)()) {
    programKeys_ << keys;
    for (QWidget* window : {static_cast<QWidget*>(&main_), static_cast<QWidget*>(&video_)}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setObjectName(name);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

bool KeyMap::IsProgramKey(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    return programKeys_.contains(pressed);
}

// A control that wants a key for itself says so when the toolkit asks before looking for shortcuts (the
// frame field wants Ctrl+Left for a word move, every line edit Ctrl+E); in the program's two windows the
// program's own keys are never given to a control: the question is answered before the control hears it.
// A button's Alt key reaches a control only when the button is greyed (no video open yet); it is still
// the button's key, not a letter to type.
bool KeyMap::eventFilter(QObject* watched, QEvent* event) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget->window() != &main_ && widget->window() != &video_))
        return false;
    if (event->type() == QEvent::ShortcutOverride)
        return IsProgramKey(*static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyPress)
        return mnemonicKeys_.contains(QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()));
    return false;
}

void KeyMap::PlayOrPause() {
    MediaPlayer& player = *video_.MediaPlayer1;
    const bool pausing = player.PlayState() == MPModes::mpPlaying;
    player.Press(pausing ? MPBtnType::btPause : MPBtnType::btPlay);
    if (pausing)
        ShowPosition();
}

void KeyMap::StepPictures(int pictures) {
    MediaPlayer& player = *video_.MediaPlayer1;
    if (player.PlayState() == MPModes::mpNotReady)
        return;
    player.Press(MPBtnType::btStop);
    player.Seek(player.FrameSteppedBy(player.Position(), pictures));
    ShowPosition();
}

void KeyMap::ShiftSeconds(double seconds) {
    MediaPlayer& player = *video_.MediaPlayer1;
    if (player.PlayState() != MPModes::mpNotReady)
        MoveTo(player.FrameShiftedBy(player.Position(), seconds));
}

void KeyMap::GoToCut(bool forward) {
    MediaPlayer& player = *video_.MediaPlayer1;
    const FrameGrid* pictures = player.Pictures();
    if (player.PlayState() == MPModes::mpNotReady || !pictures)
        return;
    const std::size_t shown = pictures->PictureOf(player.Position());
    if (const auto cut = forward ? video_.Cuts1->CutAfter(shown) : video_.Cuts1->CutBefore(shown))
        MoveTo(pictures->NumberOf(*cut));
}

void KeyMap::MoveTo(std::int32_t frame) {
    if (!video_.MediaPlayer1->SeekPlayingOn(frame))
        ShowPosition();
}

std::optional<std::pair<std::int32_t, std::optional<std::int32_t>>> KeyMap::SelectedLineFrames() const {
    const auto selected = main_.SelectedLine();
    if (!selected || video_.MediaPlayer1->PlayState() == MPModes::mpNotReady)
        return std::nullopt;
    // The line as players will show it: a start they cannot read plays nothing.
    const auto [start, end] = FramesPlayersRead(main_.Script().Lines()[*selected]);
    if (!start)
        return std::nullopt;
    return std::pair(*start, end);
}

void KeyMap::PlayFrom(std::int32_t from, std::optional<std::int32_t> until) {
    MediaPlayer& player = *video_.MediaPlayer1;
    player.PlayFrom(from, until);
    if (player.PlayState() != MPModes::mpPlaying)
        ShowPosition();
}

void KeyMap::PlayLine() {
    if (const auto frames = SelectedLineFrames())
        PlayFrom(frames->first, frames->second);
}

void KeyMap::PlayBeforeLine() {
    if (const auto frames = SelectedLineFrames())
        PlayFrom(video_.MediaPlayer1->FrameShiftedBy(frames->first, -kLeadIn), frames->first);
}

void KeyMap::NextProblem() {
    main_.SelectProblem(1);
}

void KeyMap::PreviousProblem() {
    main_.SelectProblem(-1);
}

void KeyMap::ShowPosition() {
    const std::int32_t position = video_.MediaPlayer1->Position();
    video_.TrackBar1->ShowPosition(position);
    main_.SetFrameText(std::to_string(position));
}

} // namespace framequill
