#pragma once

#include "AnchorLayout.h"
#include "FileDialog.h"
#include "media/PictureFit.h"
#include "script/LineChange.h"
#include "script/TimedFile.h"
#include "speech/SpeechTiming.h"

#include <QListView>
#include <QWidget>

#include <memory>
#include <set>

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
class ScriptModel;
class TFormVideo;

// The script list: one selection, a fixed line height, and the "About" menu of its own, opened at the
// pointer or, from the keyboard's menu key, at the list's top-left corner.
class ScriptList : public QListView {
    Q_OBJECT
public:
    ScriptList(QWidget* parent, QMenu* menu);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMenu* menu_;
};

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
    // Checks the lines against the chosen rules now, as every change does within 200 ms; how many lines
    // break them.
    std::size_t CheckTimingNow();

    // The video window the lines are timed against: from here on its picture and its sound strip show the
    // lines, and the strip's mouse times them.
    void AttachVideoWindow(TFormVideo& video);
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
    // Asks whether the unsaved lines kept for the text file just read are wanted, journal by journal.
    void OfferRecovery();
    // Asks about one journal; whether to ask about the next.
    bool OfferOneRecovery();
    PictureSize LargestPictureBesideThisWindow() const;
    void SelectLine(std::size_t line);
    // After Goto or a double-click sent the video to a frame: the track bar and the frame field show it.
    void ShowMovedTo(std::int32_t target);
    // The lines' spans on the strip, on the open video's pictures.
    void ShowSpansOnStrip();
    // The open video's pictures, which re-timing puts the lines on. Throws Error when there are none.
    const FrameGrid& PicturesForRetiming() const;
    void ShiftFromHere(int pictures);
    void SyncFromTwoLines();
    void CloseShortGaps();
    void FramesCountedAt();
    // Makes a re-timing's change as one step named after it.
    void Retimed(const LineChange& change, const QString& name);
    // Starts looking for the speech of the selected line (all: of every untimed line from it on) around
    // the picture on screen.
    void TimeFromSpeech(bool onwards);
    // The lines placed in their speech get their frames as the mouse times a line: the picture on screen
    // when the first word begins, the boundary after the picture on screen when the last one ends; a
    // line changed meanwhile is left as it is.
    void SpeechFound(const std::vector<SpeechTiming::Placed>& placed, const QString& stopped);
    // Follows what a play shows, for the lines whose end is to be checked.
    void PicturePlayed(std::size_t picture);
    // The lines whose last picture a play showed, after one picture up to another, have been checked.
    void EndsPlayed(std::size_t after, std::size_t upTo);
    // The timed file's cues as lines: on the open video's pictures, or without frames while there are
    // none. Whether they are on pictures.
    bool MakeImportedLines(framequill::Script& lines);
    // The bytes a SubRip, WebVTT or ASS file of the lines holds, on the open video's pictures: the timed
    // file the lines came from with only the re-timed times changed, or the lines converted.
    std::string TimedBytes(TimedFormat format) const;

    // The SubRip, WebVTT or ASS file the lines were read from, and the lines as they were made from its
    // cues; none for a frame-numbered or plain text file.
    struct ImportedTimes {
        TimedFile file;
        framequill::Script made;
        std::string path;
        // The lines were made on a video's pictures; before one is opened they have no frames.
        bool onPictures = false;
    };
    std::optional<ImportedTimes> imported_;
    // The lines as they were read (a timed file's: as they were put on the pictures), which a sync
    // compares the lines with.
    framequill::Script readLines_;
    SpeechTiming* speech_;
    // The video whose speech is searched.
    std::shared_ptr<const OpenedVideo> speechVideo_;
    // The lines being timed from their speech, as they read when the search began.
    std::vector<std::pair<std::size_t, std::string>> speechLines_;
    // The lines whose end the speech placed and their loudness did not confirm, as they read when timed:
    // each is marked until it is changed or played through.
    std::set<std::string> endsToCheck_;
    // The picture the player told last; none before the first.
    std::optional<std::size_t> playedTo_;
    // The offer to recover the text file's stamps waits until its times are on a video's pictures, where
    // the stamps were made.
    bool recoveryWaits_ = false;

    // None until the video window is attached.
    TFormVideo* video_ = nullptr;
    ScriptModel* script_;
    LineHistory* history_;
    // The chosen rules' index among the rule sets, none for "Off".
    std::optional<std::size_t> rules_ = 0;
    QTimer* checkSoon_;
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
