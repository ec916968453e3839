/*
 * Builds the main window and drives it. The constructor creates the script model, its timing
 * marks, the line history and the command objects, which all share one LinesAtHand; it then wires
 * the popup menu, buttons and shortcuts and places the controls by anchors. The video window joins
 * later through AttachVideoWindow, and most handlers then reach the player through video_. Opening
 * a video sizes the player, lets the files react, recomputes the spans and enables the marking
 * buttons; while the video plays, the timer mirrors its position in the frame box and the track
 * bar. Geometry events keep the video window docked at the right edge.
 */
#include "Main.h"

#include "About.h"
#include "ButtonImages.h"
#include "DestroyedWindowWatch.h"
#include "GlyphButton.h"
#include "IntervalTimer.h"
#include "LineHistory.h"
#include "LinesOnVideo.h"
#include "MenuCommand.h"
#include "RetimeCommands.h"
#include "ScriptFiles.h"
#include "ScriptList.h"
#include "ScriptModel.h"
#include "SpeechCommands.h"
#include "SyncToSpeech.h"
#include "TimingMarks.h"
#include "media/FrameGrid.h"
#include "playback/MediaPlayer.h"
#include "playback/TrackBar.h"
#include "playback/Videoform.h"
#include "script/IntegerConversion.h"
#include "script/Marking.h"
#include "script/TimingChecks.h"
#include "script/TimingLine.h"
#include "sound/SoundStrip.h"
#include "sound/StripLines.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace framequill {

TMainForm* MainForm = nullptr;
// Lets FormActivate do its start-up work only once; it is cleared after the modal about box
// returns.
bool FirstActivation = true;

namespace {

// Margin on each side between the window's edge and the laid-out area: the client is 387+8 by
// 437+8, that is 395 by 445.
constexpr int kBorder = 4;
// The area the control places below are given in; the layout keeps them anchored relative to it.
const QSize kInnerSize(387, 437);
// The frame the window's outer sizes were designed with: 8 pixels across and 27 down.
const QSize kDesignFrame(8, 27);
// The smallest outer size, frame included; the constructor subtracts the design frame to get a
// client minimum height of 200 - 27 = 173.
const QSize kMinimumOuterSize(403, 200);
// The containers that phones, cameras, recorders and downloads give; the player plays them all.
constexpr const char* kVideoFilter =
    "Video files (*.avi, *.mpg, *.mpeg, *.mp4, *.m4v, *.mkv, *.webm, *.mov, *.ts, *.m2ts, *.wmv, *.flv, "
    "*.ogv)|*.AVI;*.MPG;*.MPEG;*.MP4;*.M4V;*.MKV;*.WEBM;*.MOV;*.TS;*.M2TS;*.WMV;*.FLV;*.OGV;";

QLineEdit* MakeEdit(QWidget* parent, const char* name, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    return edit;
}

} // namespace

TMainForm::TMainForm() : layout_(kInnerSize) {
    setObjectName("MainForm");
    setWindowTitle("Framequill");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    script_ = new ScriptModel(this);
    // Null until a video window is attached, so the marks and commands given this getter can run
    // before AttachVideoWindow.
    const auto pictures = [this]() -> const FrameGrid* {
        return video_ ? video_->MediaPlayer1->Pictures() : nullptr;
    };
    marks_ = new TimingMarks(*script_, pictures, this);
    PopupMenu1 = new QMenu(this);
    About1 = PopupMenu1->addAction("About");
    connect(About1, &QAction::triggered, this, [this] { About1Click(); });
    ShowSubtitles1 = PopupMenu1->addAction("Show Subtitles");
    ShowSubtitles1->setCheckable(true);
    ShowSubtitles1->setChecked(true);
    connect(ShowSubtitles1, &QAction::toggled, this,
            [this](bool shown) { video_->MediaPlayer1->SetLinesShown(shown); });
    // AddCommands returns the actions it made in the order given; the only command here is at
    // index 0.
    Export1 = AddCommands(*PopupMenu1, *this, {{"Export...", QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
                                                    Export1Click();
                                                }}})[0];
    // The shortcut appears in the platform's own notation, e.g. "Export (Ctrl+E)".
    Export1->setToolTip("Export (" + Export1->shortcut().toString(QKeySequence::NativeText) + ")");
    // Undo and redo restore a change's selection: a line is selected and scrolled to, and no line
    // clears the list's selection.
    history_ = new LineHistory(
        *script_,
        [this](Selection selected) {
            if (selected)
                SelectLine(*selected);
            else
                lbTxt->clearSelection();
        },
        this);
    // Every command object gets this bundle; selected reads the list's selection anew on each
    // call.
    const LinesAtHand at{*script_, *history_, [this] { return SelectedLine(); }, pictures, *this};
    edTxtFile = MakeEdit(this, "edTxtFile", true);
    // files_ must exist before retime_, which is given a reference to it.
    files_ = std::make_unique<ScriptFiles>(at, *marks_, *edTxtFile);
    retime_ = std::make_unique<RetimeCommands>(
        at, *files_, *marks_, [this]() -> const VideoCuts* { return video_ ? video_->Cuts1 : nullptr; });
    speech_ = new SpeechCommands(
        at, *marks_, [this] { return video_->MediaPlayer1->Video(); },
        [this] { return video_->MediaPlayer1->Position(); }, this);
    sync_ = new SyncToSpeech(
        at, *marks_, [this]() -> const VideoSound* { return video_ ? video_->Sound1 : nullptr; }, this);
    Undo1 = history_->MakeUndoAction(this);
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = history_->MakeRedoAction(this);
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The window-wide context lets the keys work from any control, and adding the actions to the
    // window as well as to the popup keeps the shortcuts live while the menu is closed.
    for (QAction* action : {Undo1, Redo1}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        PopupMenu1->addAction(action);
    }
    Checks1 = AddRuleChoice(*PopupMenu1, *marks_);
    Retime1 = PopupMenu1->addMenu("Re-time");
    // The indexes follow the order of each Commands() list, so reordering those lists reassigns
    // these members.
    const auto retiming = AddCommands(*Retime1, *this, retime_->Commands());
    ShiftLater1 = retiming[0];
    ShiftEarlier1 = retiming[1];
    const auto fromSpeech = AddCommands(*Retime1, *this, speech_->Commands());
    FromSpeech1 = fromSpeech[0];
    FromSpeechOn1 = fromSpeech[1];
    SyncToSpeech1 = AddCommands(*Retime1, *this, sync_->Commands())[0];
    // Stopping speech has a key but no menu entry.
    StopSpeech1 = AddKeyCommand(*this, speech_->StopCommand());

    lbTxt = new ScriptList(this, PopupMenu1);
    lbTxt->setObjectName("lbTxt");
    lbTxt->setModel(script_);
    // Room for the sign of a line with a timing problem within the rows' height.
    lbTxt->setIconSize(QSize(9, 9));
    edVideoFile = MakeEdit(this, "edVideoFile", true);
    edFrameNumber = MakeEdit(this, "edFrameNumber", false);
    // The frame box starts at 1, the value edFrameNumberExit also restores.
    edFrameNumber->setText("1");
    // The filter is what lets eventFilter see this edit's focus loss.
    edFrameNumber->installEventFilter(this);
    // Timer1Timer runs on each tick; bttVideoFileClick turns the timer on once a video is open.
    Timer1 = new IntervalTimer(this, 250, false, [this] { Timer1Timer(); });

    const ButtonImage folder = FolderImage();
    const ButtonImage floppy = FloppyImage();
    // handler is a member function pointer called on this window when the button is clicked.
    auto button = [this](const char* name, const char* caption, const QPixmap& image, const QPixmap& disabled,
                         int gap, void (TMainForm::*handler)()) {
        auto* made = new GlyphButton(caption, image, disabled, gap, this);
        made->setObjectName(name);
        connect(made, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return made;
    };
    bttTxtFile =
        button("bttTxtFile", "&Text File", folder.normal, folder.disabled, 14, &TMainForm::bttTxtFileClick);
    bttVideoFile = button("bttVideoFile", "&Video File", folder.normal, folder.disabled, 8,
                          &TMainForm::bttVideoFileClick);
    bttGoto = button("bttGoto", "&Goto", MagnifierImage(), {}, 4, &TMainForm::bttGotoClick);
    bttMarkNext = button("bttMarkNext", "&Next", NextWedgesImage(), {}, 4, &TMainForm::bttMarkNextClick);
    bttSave = button("bttSave", "&Save", floppy.normal, floppy.disabled, 4, &TMainForm::bttSaveClick);
    bttMarkEnd = button("bttMarkEnd", "&End", EndWedgeImage(), {}, 4, &TMainForm::bttMarkEndClick);
    bttMarkBeginning =
        button("bttMarkBeginning", "&Begin", BeginWedgeImage(), {}, 4, &TMainForm::bttMarkBeginningClick);
    // Goto and the marking buttons act on a video; bttVideoFileClick enables them.
    for (auto* disabled : {bttGoto, bttMarkNext, bttMarkEnd, bttMarkBeginning})
        disabled->setEnabled(false);
    connect(lbTxt, &QAbstractItemView::doubleClicked, this, [this] { lbTxtDblClick(); });

    // The controls where they were designed, in their tab order.
    const struct {
        QWidget* control;
        QRect place;
        int anchors;
    } controls[] = {
        {edTxtFile, {104, 2, 209, 21}, AnchorLeft | AnchorTop | AnchorRight},
        {lbTxt, {0, 64, 385, 341}, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom},
        {edVideoFile, {104, 34, 281, 21}, AnchorLeft | AnchorTop | AnchorRight},
        {edFrameNumber, {0, 414, 89, 21}, AnchorLeft | AnchorBottom},
        {bttTxtFile, {0, 0, 97, 25}, AnchorLeft | AnchorTop},
        {bttVideoFile, {0, 32, 97, 25}, AnchorLeft | AnchorTop},
        {bttGoto, {96, 412, 57, 25}, AnchorLeft | AnchorBottom},
        {bttMarkNext, {248, 412, 65, 25}, AnchorRight | AnchorBottom},
        {bttSave, {320, 0, 67, 25}, AnchorTop | AnchorRight},
        {bttMarkEnd, {320, 412, 65, 25}, AnchorRight | AnchorBottom},
        {bttMarkBeginning, {176, 412, 65, 25}, AnchorRight | AnchorBottom},
    };
    // Each place is in design coordinates within kInnerSize, and the anchors choose which edges
    // follow a resize. Setting tab order pairwise from the previous row chains the controls in
    // array order.
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        layout_.Add(controls[i].control, controls[i].place, controls[i].anchors);
        controls[i].control->setFocusPolicy(Qt::StrongFocus);
        if (i > 0)
            setTabOrder(controls[i - 1].control, controls[i].control);
    }

    const QSize client = kInnerSize + QSize(2 * kBorder, 2 * kBorder);
    resize(client);
    // The width minimum is the full design client width; the height, 173, stands until moveEvent
    // learns the real frame.
    setMinimumSize(client.width(), kMinimumOuterSize.height() - kDesignFrame.height());
    edTxtFile->setFocus();
    // Another client may destroy the window without a close; the program ends all the same.
    destroyedWatch_ = std::make_unique<DestroyedWindowWatch>(*this, [] { QCoreApplication::exit(0); });
}

TMainForm::~TMainForm() = default;

// Places the window in the middle of the rectangle covering all screens.
void TMainForm::ShowCentred() {
    // The area that all monitors span together.
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    // The real frame is unknown before the first show, so the design frame is added; e.g. on a
    // 1920 by 1080 desktop, an outer size of 403 by 472 gives (758, 304).
    const QSize outer = size() + kDesignFrame;
    // std::max keeps the window at 0 or more when it is larger than the desktop.
    move(std::max(0, (desktop.width() - outer.width()) / 2),
         std::max(0, (desktop.height() - outer.height()) / 2));
    show();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Controls are laid out inside the border, e.g. a client of 395 by 445 gives a 387 by 437 area
    // at (4, 4).
    layout_.Apply(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
    if (dockOnNextResize_) {
        dockOnNextResize_ = false;
        DockVideoWindow();
    }
}

// A state change such as maximising docks at once and again on the next resize, which brings the
// state's new size.
void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        dockOnNextResize_ = true;
        DockVideoWindow();
    }
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Once the window manager has framed the window, the lowest outer height can be kept exactly.
    const int frameHeight = frameGeometry().height() - height();
    // E.g. a frame 30 pixels high gives a minimum client height of 170; before framing the
    // difference is 0 and nothing changes.
    if (frameHeight > 0)
        setMinimumHeight(std::max(0, kMinimumOuterSize.height() - frameHeight));
    DockVideoWindow();
}

// The main window is the program: the video window, which cannot be closed, must not keep it running.
// exit, not quit: quit asks every window to close first, and the video window refuses.
void TMainForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    QCoreApplication::exit(0);
}

// The base class handles the event first; FormActivate then runs on every activation and returns
// at once after the first.
bool TMainForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Only focus passing to another control counts: not a menu, a dialog or another window taking it.
    if (watched == edFrameNumber && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            edFrameNumberExit();
    }
    // The event always goes on, so the edit still handles its own focus loss.
    return QWidget::eventFilter(watched, event);
}

// Puts the video window against the main window's right outer edge, tops aligned: a frame at (100,
// 50), 403 wide, puts it at (503, 50).
void TMainForm::DockVideoWindow() {
    if (!video_)
        return;
    const QRect outer = frameGeometry();
    video_->move(outer.left() + outer.width(), outer.top());
}

void TMainForm::FormActivate() {
    if (!FirstActivation)
        return;
    // A shorter interval than the 6000 used when the about box is chosen from the menu.
    about_->Timer1->SetInterval(2000);
    about_->ShowModal();
    FirstActivation = false;
    video_->show();
    // The window manager gives a window it maps the keys; they belong here, where Begin, Next and End are.
    video_->WaitUntilFramed();
    activateWindow();
}

void TMainForm::About1Click() {
    about_->Timer1->SetInterval(6000);
    about_->ShowModal();
}

// The list selects one row at a time here, so the front index is taken; none gives nullopt.
std::optional<std::size_t> TMainForm::SelectedLine() const {
    const QModelIndexList selected = lbTxt->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return static_cast<std::size_t>(selected.front().row());
}

// ClearAndSelect replaces the selection and moves the current index together; scrollTo brings the
// row into view.
void TMainForm::SelectLine(std::size_t line) {
    const QModelIndex index = script_->index(static_cast<int>(line));
    lbTxt->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    lbTxt->scrollTo(index);
}

void TMainForm::SetFrameText(const std::string& text) {
    // Comparing first avoids a setText that would reset the cursor and emit textChanged for the
    // same text.
    if (edFrameNumber->text().toStdString() != text)
        edFrameNumber->setText(QString::fromStdString(text));
}

void TMainForm::bttTxtFileClick() {
    // The one open dialog serves the text and video files, so its filter is set on each use.
    OpenDialog1.Filter = "Text files (*.txt, *.sub)|*.TXT;*.SUB;";
    if (OpenDialog1.Execute(this, dialogRunner_))
        files_->Read(OpenDialog1.FileName);
}

void TMainForm::bttSaveClick() {
    // The dialog starts from the name the files propose for the lines.
    SaveDialog1.FileName = files_->SaveName();
    if (SaveDialog1.Execute(this, dialogRunner_))
        files_->Save(SaveDialog1.FileName);
}

// Must run before the handlers that use video_; it also needs lbTxt's selection model, made in the
// constructor.
void TMainForm::AttachVideoWindow(TFormVideo& video) {
    video_ = &video;
    connect(video_->SoundStrip1, &SoundStrip::LineTimed, this, &TMainForm::SoundStripLineTimed);
    marks_->FollowPlay(*video_->MediaPlayer1);
    connect(marks_, &TimingMarks::ShortGapsFound, video_->SoundStrip1, &SoundStrip::ShowShortGaps);
    linesOnVideo_ = new LinesOnVideo(*script_, *lbTxt->selectionModel(), video, this);
}

// Marks the current frame on the selected line; without a selection nothing happens.
void TMainForm::Mark(LineCommand command, const char* name) {
    const auto selected = SelectedLine();
    if (!selected)
        return;
    const std::int32_t frame = video_->MediaPlayer1->Position();
    // ChangeByCommand edits the lines in place through EditableLines, so the views are told of the
    // row here and the history only records the change.
    const LineChange change = ChangeByCommand(script_->EditableLines(), selected, frame, command);
    script_->RowsChanged(*selected, *selected + 1);
    // A command may move the selection, and it moves before the step is recorded.
    if (change.selectedAfter)
        SelectLine(*change.selectedAfter);
    history_->Changed(change, name);
}

void TMainForm::SelectProblem(int direction) {
    // Nothing changes when no marked line lies that way from the selection.
    if (const auto line = marks_->LineMarkedFrom(SelectedLine(), direction))
        SelectLine(*line);
}

// Unlike Mark, the change is computed from the unchanged lines and then applied through the model.
void TMainForm::SoundStripLineTimed(std::size_t line, std::optional<std::int32_t> start,
                                    std::optional<std::int32_t> end, const QString& name) {
    const LineChange change = ChangeLineFrames(script_->Lines(), line, start, end);
    // A timing that leaves both frames as they were is dropped without a step.
    if (change.Empty())
        return;
    script_->Apply(change);
    history_->Changed(change, name);
}

void TMainForm::Export1Click() {
    files_->CheckExportable();
    // Each format is a description and its pattern, separated by bars.
    ExportDialog1.Filter = "SubRip (*.srt)|*.srt|WebVTT (*.vtt)|*.vtt|Advanced SubStation (*.ass)|*.ass";
    ExportDialog1.FileName = files_->ExportName();
    if (ExportDialog1.Execute(this, dialogRunner_))
        files_->Export(ExportDialog1.FileName);
}

void TMainForm::bttMarkBeginningClick() {
    Mark(MarkBeginning, "Begin");
}
void TMainForm::bttMarkEndClick() {
    Mark(MarkEnd, "End");
}
void TMainForm::bttMarkNextClick() {
    Mark(MarkNext, "Next");
}

void TMainForm::bttVideoFileClick() {
    OpenDialog1.Filter = kVideoFilter;
    // A cancelled dialog leaves the current video and its state untouched.
    if (!OpenDialog1.Execute(this, dialogRunner_))
        return;
    // In front, but the keys stay with the main window, where Begin, Next and End are.
    video_->show();
    video_->raise();
    video_->WaitUntilFramed();
    MediaPlayer& player = *video_->MediaPlayer1;
    // The strip is shown again below the picture once the video proves to have sound.
    player.Close();
    player.SetLargestPicture(video_->LargestPictureBeside(frameGeometry(), screen()->availableGeometry()),
                             SoundStrip::kHeight);
    edVideoFile->setText(QString::fromStdString(OpenDialog1.FileName));
    player.SetFileName(OpenDialog1.FileName);
    player.Open();
    // What waited for the video's pictures (a timed file's times, a recovery) is done before the window
    // is sized.
    files_->VideoOpened();
    linesOnVideo_->ShowSpans();
    video_->FitToPicture();
    DockVideoWindow();
    player.SetFrameTimeFormat();
    // The track bar spans the video's frames with a tick each hundredth, e.g. 50 for 5000 frames.
    video_->TrackBar1->SetMax(player.Length());
    video_->TrackBar1->SetFrequency(player.Length() / 100);
    Timer1->SetEnabled(true);
    for (auto* button : {bttMarkBeginning, bttMarkEnd, bttMarkNext, bttGoto})
        button->setEnabled(true);
    // The lines are checked against this video's pictures.
    marks_->CheckSoon();
}

void TMainForm::Timer1Timer() {
    MediaPlayer& player = *video_->MediaPlayer1;
    // Only while playing; otherwise the frame box is left for the user to type in.
    if (player.PlayState() != MPModes::mpPlaying)
        return;
    SetFrameText(std::to_string(player.Position()));
    video_->TrackBar1->SetPosition(player.Position());
}

void TMainForm::bttGotoClick() {
    MediaPlayer& player = *video_->MediaPlayer1;
    // Text that is not a number goes to frame 0.
    const std::int32_t target = TryStrToInt(edFrameNumber->text().toStdString()).value_or(0);
    // When SeekPlayingOn returns false, the bar and frame box are brought up to date here.
    if (!player.SeekPlayingOn(target))
        ShowMovedTo(target);
}

// The track bar shows where the video was sent, as a change of its position would, without sending the
// video there a second time: the bar clamps a frame into the video's range as the player's seek does.
void TMainForm::ShowMovedTo(std::int32_t target) {
    TrackBar& bar = *video_->TrackBar1;
    const int before = bar.Position();
    bar.ShowPosition(target);
    // E.g. a target of 99999 in a 5000-frame video clamps the bar to its end; the box then shows
    // the player's own position, and only while stopped, as the timer does that during play.
    if (bar.Position() != before && video_->MediaPlayer1->PlayState() != MPModes::mpPlaying)
        SetFrameText(std::to_string(video_->MediaPlayer1->Position()));
}

void TMainForm::lbTxtDblClick() {
    const auto selected = SelectedLine();
    MediaPlayer& player = *video_->MediaPlayer1;
    // Double-clicking needs a selected line and an open video.
    if (!selected || player.FileName().empty())
        return;
    const std::string line = script_->Lines()[*selected];
    const auto target = TryStrToInt(StartFrameText(line));
    // A line without a readable start frame is ignored.
    if (!target)
        return;
    // Unlike Goto, the bar is updated whatever the seek returns.
    player.SeekPlayingOn(*target);
    ShowMovedTo(*target);
}

void TMainForm::edFrameNumberExit() {
    // E.g. an empty box or "abc" goes back to 1.
    if (edFrameNumber->text().isEmpty() || !TryStrToInt(edFrameNumber->text().toStdString()))
        edFrameNumber->setText("1");
}

} // namespace framequill
