/*
 * Routes each press on the player's buttons: an optional click handler may cancel it,
 * PerformAction carries out the move through the player's own Play, Seek and Freeze, and the bar's
 * enabled buttons are then set from the rule for that button.
 */
#include "playback/MediaPlayer.h"

#include "playback/ButtonBar.h"

// The player's button bar: a press runs its action, then the bar offers what can be done next.
namespace framequill {

void MediaPlayer::OnButtonPressed(MPBtnType button, bool byKeyboard) {
    bool doDefault = true;
    if (onClick_)
        onClick_(button, doDefault);
    if (!doDefault)
        return;
    PerformAction(button);
    // With nothing open and byKeyboard false, the bar's buttons are left as they were.
    if (byKeyboard || video_)
        ApplyButtonRule(button);
}

void MediaPlayer::PerformAction(MPBtnType button) {
    // Runs before any move, so that a changed file is closed before its frame numbers are used.
    RequireSameFile();
    switch (button) {
    case MPBtnType::btPlay:
        Play();
        break;
    case MPBtnType::btPause:
        // Pause toggles between playing and paused; a stopped medium is left as it is.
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
            // Stepping at the end starts again from the beginning. For example, with length 100
            // and stepCount_ 1, position 100 becomes 0 and then 1, because Position is read again
            // after the first seek.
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
    SetButtons(ButtonsAfter(button));
}

void MediaPlayer::SetButtons(const ButtonStates& states) {
    for (const auto& [button, enabled] : states)
        bar_->SetButtonEnabled(button, enabled);
}

void MediaPlayer::Press(MPBtnType button) {
    if (bar_->IsButtonEnabled(button))
        OnButtonPressed(button, false);
}

void MediaPlayer::SetButtonToolTip(MPBtnType button, const QString& text) {
    bar_->SetToolTip(button, text);
}

} // namespace framequill
