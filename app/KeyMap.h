#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <cstdint>
#include <optional>
#include <utility>

class QKeyEvent;

namespace framequill {

class TMainForm;
class TFormVideo;

// The keys the user times with, in one place. The main window's commands bring their keys as actions of
// the window (MenuCommand); here they are shared with the video window and kept from the controls.
// - The main window's Alt keys (Text File, Video File, Save, Goto, Begin, Next, End), Ctrl+E (Export),
//   Ctrl+Z (Undo), Ctrl+Shift+Z or Ctrl+Y (Redo), F7, Shift+F7 (the selected line and the ones after
//   it a picture later, earlier), Ctrl+F8 (Fix Timing), F9, Shift+F9 (the selected line, the untimed lines
//   from it on, timed from their speech) and Escape (stop that search) act in the video window too, on the
//   main window's lines, selection and frame field: a click on the player's bar makes the video window the
//   active one, and the stamps that follow must not be lost. No control keeps these keys for itself.
// - The player's keys act on the video wherever the focus is in either window; a control's own meaning
//   of the same key (word moves in the frame field) gives way:
//     Ctrl+Space             play / pause, as the bar's Play and Pause
//     Ctrl+Left, Ctrl+Right  one picture back / forward, paused afterwards
//     Ctrl+Shift+Left/Right  the picture one second earlier / later; playing goes on playing
//     F5                     play the selected line and pause on its last picture
//     Shift+F5               play the half second before the selected line and pause before its start
//     F8, Shift+F8           select the next / previous line with a timing problem, wrapping around
//     Ctrl+PgDn, Ctrl+PgUp   the next / previous cut; playing goes on playing
//   A move or a pause that leaves the video still shows its frame in the frame field and on the track bar.
class KeyMap : public QObject {
    Q_OBJECT
public:
    KeyMap(TMainForm& main, TFormVideo& video);
    ~KeyMap() override;

    // Every key of the program's own that works whatever control of either window has the focus.
    const QList<QKeySequence>& ProgramKeys() const { return programKeys_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShareMainWindowKeys();
    void AddPlayerKey(const QKeySequence& keys, const char* name, void (KeyMap::*action)());
    void PlayOrPause();
    void StepBack() { StepPictures(-1); }
    void StepForward() { StepPictures(1); }
    void SecondBack() { ShiftSeconds(-1); }
    void SecondForward() { ShiftSeconds(1); }
    void PlayLine();
    void PlayBeforeLine();
    void NextProblem();
    void PreviousProblem();
    void NextCut() { GoToCut(true); }
    void PreviousCut() { GoToCut(false); }
    void GoToCut(bool forward);
    // Moves the video to a frame; a video that played plays on from there.
    void MoveTo(std::int32_t frame);
    // The selected line's start and end, when it has a start and a video is open.
    std::optional<std::pair<std::int32_t, std::optional<std::int32_t>>> SelectedLineFrames() const;
    // Plays, and shows where the video stands when it did not start playing.
    void PlayFrom(std::int32_t from, std::optional<std::int32_t> until);
    void StepPictures(int pictures);
    void ShiftSeconds(double seconds);
    // Shows where a video that does not play stands, in the frame field and on the track bar.
    void ShowPosition();
    bool IsProgramKey(const QKeyEvent& key) const;

    TMainForm& main_;
    TFormVideo& video_;
    QList<QKeySequence> programKeys_;
    // The main window's buttons' Alt keys.
    QList<QKeySequence> mnemonicKeys_;
};

} // namespace framequill
