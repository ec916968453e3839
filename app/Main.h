#pragma once

#include "AnchorLayout.h"
#include "FileDialog.h"
#include "ScriptList.h"
#include "media/PictureFit.h"
#include "script/LineChange.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QMenu;
class QAction;
class QTimer;

namespace framequill {

class DestroyedWindowWatch;
struct OpenedVideo;
class FrameGrid;
class GlyphButton;
class IntervalTimer;
class LineHistory;
class LinesOnVideo;
class RetimeCommands;
class ScriptFiles;
class ScriptModel;
class SpeechCommands;
class SyncToSpeech;
class TFormAbout;
class TFormVideo;
class TimingMarks;

// The main window: the script list, the two path fields, the frame field and the command buttons.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    TMainForm();
    ~TMainForm() override;

    QLineEdit* edTxtFile;
    FileDialog OpenDialog1{false};
    ScriptList* lbTxt;
    QLineEdit* edVideoFile;
    QLineEdit* edFrameNumber;
    IntervalTimer* Timer1;
    FileDialog SaveDialog1{true};
    GlyphButton* bttTxtFile;
    GlyphButton* bttVideoFile;
    GlyphButton* bttGoto;
    GlyphButton* bttMarkNext;
    GlyphButton* bttSave;
    GlyphButton* bttMarkEnd;
    GlyphButton* bttMarkBeginning;
    QMenu* PopupMenu1;
    QAction* About1;
    // Shows and hides the lines drawn over the video, for the rest of the run.
    QAction* ShowSubtitles1;
    // Writes the timed lines as SubRip, WebVTT or ASS, with the times of the video's pictures.
    QAction* Export1;
    FileDialog ExportDialog1{true};
    // Undo and redo the last change to the lines, named after it ("Undo Begin").
    QAction* Undo1;
    QAction* Redo1;
    // The timing rules the lines are checked against, or none ("Off").
    QMenu* Checks1;
    // Commands that re-time many lines in one step, on the open video's pictures: the selected line and
    // the ones after it a picture later or earlier (F7, Shift+F7) or by a number of pictures; every line
    // along the two lines whose starts were stamped anew; short gaps closed; frame numbers counted at
    // another rate put on this video's pictures.
    QMenu* Retime1;
    QAction* ShiftLater1;
    QAction* ShiftEarlier1;
    // Time the selected line from its speech around the picture on screen (F9), and each untimed line from
    // the selected one on, one after the other (Shift+F9).
    QAction* FromSpeech1;
    QAction* FromSpeechOn1;
    // Escape: stops a search of the speech, the lines timed so far kept as one step.
    QAction* StopSpeech1;
    // Every timed line moved onto the video's speech in one step (Ctrl+F9).
    QAction* SyncToSpeech1;

    void bttTxtFileClick();
    void bttVideoFileClick();
    void Timer1Timer();
    void bttMarkNextClick();
    void bttSaveClick();
    void lbTxtDblClick();
    void bttGotoClick();
    void edFrameNumberExit();
    void bttMarkEndClick();
    void bttMarkBeginningClick();
    void FormActivate();
    void About1Click();
    void Export1Click();
    // The sound strip's mouse timed a line: its new start and end (none: as it was), as Begin and End
    // write them, one step named as the strip says.
    void SoundStripLineTimed(std::size_t line, std::optional<std::int32_t> start,
                             std::optional<std::int32_t> end, const QString& name);

    void DockVideoWindow();
    // Selects the next line with a timing problem after the selected one (before it, when direction is
    // negative), wrapping around; nothing moves when no line has one.
    void SelectProblem(int direction);

    // The video window the lines are timed against: from here on its picture and its sound strip show the
    // lines, and the strip's mouse times them.
    void AttachVideoWindow(TFormVideo& video);
    // The About window, shown as the splash at the first activation and from the list's menu.
    void AttachAbout(TFormAbout& about) { about_ = &about; }
    // The script as the list holds it.
    ScriptModel& Script() const { return *script_; }
    // Tests answer the file dialogs through this.
    void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }
    std::optional<std::size_t> SelectedLine() const;
    // Centres the window on the desktop and shows it.
    void ShowCentred();
    // Writes the frame field; an equal text is left alone, so that the caret and the selection stay.
    void SetFrameText(const std::string& text);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Mark(LineCommand command, const char* name);
    void SelectLine(std::size_t line);
    // After Goto or a double-click sent the video to a frame: the track bar and the frame field show it.
    void ShowMovedTo(std::int32_t target);

    // None until the video window is attached.
    TFormVideo* video_ = nullptr;
    TFormAbout* about_ = nullptr;
    ScriptModel* script_;
    LineHistory* history_;
    TimingMarks* marks_;
    // None until the video window is attached.
    LinesOnVideo* linesOnVideo_ = nullptr;
    std::unique_ptr<ScriptFiles> files_;
    std::unique_ptr<RetimeCommands> retime_;
    SpeechCommands* speech_;
    SyncToSpeech* sync_;
    AnchorLayout layout_;
    DialogRunner dialogRunner_ = RunQtFileDialog;
    // Maximising and restoring move the window before it has its new size; the resize that follows
    // docks the video window again.
    bool dockOnNextResize_ = false;
    std::unique_ptr<DestroyedWindowWatch> destroyedWatch_;
};

// The program's windows, each made once at start-up.
extern TMainForm* MainForm;
// True until the main window is first activated, when the splash is shown.
extern bool FirstActivation;

} // namespace framequill
