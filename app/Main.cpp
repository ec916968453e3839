#include "Main.h"

#include "About.h"
#include "ButtonImages.h"
#include "DestroyedWindowWatch.h"
#include "GlyphButton.h"
#include "IntervalTimer.h"
#include "LineHistory.h"
#include "ScriptModel.h"
#include "media/FrameGrid.h"
#include "playback/MediaPlayer.h"
#include "playback/TrackBar.h"
#include "playback/Videoform.h"
#include "script/Errors.h"
#include "script/IntegerConversion.h"
#include "script/Marking.h"
#include "script/PlayerSubtitles.h"
#include "script/Retiming.h"
#include "script/ScriptFile.h"
#include "script/TimedExport.h"
#include "script/TimingChecks.h"
#include "script/TimingLine.h"
#include "sound/SoundStrip.h"
#include "speech/SpeechAligner.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace framequill {

TMainForm* MainForm = nullptr;
bool FirstActivation = true;

namespace {

constexpr int kBorder = 4;
const QSize kInnerSize(387, 437);
// The frame the window's outer sizes were designed with: 8 pixels across and 27 down.
const QSize kDesignFrame(8, 27);
const QSize kMinimumOuterSize(403, 200);
constexpr int kLineHeight = 13;
// Well within the 200 ms in which a change shows.
constexpr int kCheckAfterMs = 100;
// A line's speech is looked for from a little before the picture on screen (the key comes after the
// words began) to well after it.
constexpr double kSpeechBeforeSeconds = 3;
// The containers that phones, cameras, recorders and downloads give; the player plays them all.
constexpr const char* kVideoFilter =
    "Video files (*.avi, *.mpg, *.mpeg, *.mp4, *.m4v, *.mkv, *.webm, *.mov, *.ts, *.m2ts, *.wmv, *.flv, "
    "*.ogv)|*.AVI;*.MPG;*.MPEG;*.MP4;*.M4V;*.MKV;*.WEBM;*.MOV;*.TS;*.M2TS;*.WMV;*.FLV;*.OGV;";

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kLineHeight};
    }
};

// A message that counts something, in the singular for one: each form has %1 for the count.
QString Counted(std::size_t count, const char* one, const char* many) {
    return QString(count == 1 ? one : many).arg(count);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    return edit;
}

} // namespace

ScriptList::ScriptList(QWidget* parent, QMenu* menu) : QListView(parent), menu_(menu) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    // The scroll bars are part of the list: a right-click on them opens its menu too.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint& at) { menu_->popup(bar->mapToGlobal(at)); });
    }
}

// With no line selected, the first Down or Space selects the first line, not the one after the list's
// current item.
void ScriptList::keyPressEvent(QKeyEvent* event) {
    const bool selects = event->key() == Qt::Key_Down || event->key() == Qt::Key_Space;
    if (selects && event->modifiers() == Qt::NoModifier && model()->rowCount() > 0 &&
        !selectionModel()->hasSelection()) {
        const QModelIndex first = model()->index(0, 0);
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        scrollTo(first);
        return;
    }
    QListView::keyPressEvent(event);
}

void ScriptList::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at =
        event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, 0)) : event->globalPos();
    menu_->popup(at);
}

TMainForm::TMainForm() : layout_(kInnerSize) {
    setObjectName("MainForm");
    setWindowTitle("Framequill");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    script_ = new ScriptModel(this);
    // Every change of the lines shows on the video, and with the selection in the sound strip.
    // The checks follow every change of the lines, once a burst of changes is over.
    checkSoon_ = new QTimer(this);
    checkSoon_->setSingleShot(true);
    checkSoon_->setInterval(kCheckAfterMs);
    connect(checkSoon_, &QTimer::timeout, this, [this] { CheckTimingNow(); });
    const auto showLines = [this] {
        checkSoon_->start();
        if (!video_)
            return;
        video_->MediaPlayer1->ShowLines(script_->Lines());
        ShowSpansOnStrip();
    };
    // The lines' text, not the marks of their problems.
    connect(script_, &QAbstractItemModel::dataChanged, this,
            [showLines](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    showLines();
            });
    connect(script_, &QAbstractItemModel::modelReset, this, showLines);
    PopupMenu1 = new QMenu(this);
    About1 = PopupMenu1->addAction("About");
    connect(About1, &QAction::triggered, this, [this] { About1Click(); });
    ShowSubtitles1 = PopupMenu1->addAction("Show Subtitles");
    ShowSubtitles1->setCheckable(true);
    ShowSubtitles1->setChecked(true);
    connect(ShowSubtitles1, &QAction::toggled, this,
            [this](bool shown) { video_->MediaPlayer1->SetLinesShown(shown); });
    Export1 = PopupMenu1->addAction("Export...");
    Export1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    Export1->setShortcutContext(Qt::WindowShortcut);
    Export1->setToolTip("Export (" + Export1->shortcut().toString(QKeySequence::NativeText) + ")");
    addAction(Export1);
    connect(Export1, &QAction::triggered, this, [this] { Export1Click(); });
    history_ = new LineHistory(
        *script_,
        [this](Selection selected) {
            if (selected)
                SelectLine(*selected);
            else
                lbTxt->clearSelection();
        },
        this);
    Undo1 = history_->MakeUndoAction(this);
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = history_->MakeRedoAction(this);
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* action : {Undo1, Redo1}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        PopupMenu1->addAction(action);
    }
    Checks1 = PopupMenu1->addMenu("Checks");
    auto* ruleChoice = new QActionGroup(this);
    for (std::size_t set = 0; set <= RuleSets().size(); ++set) {
        const bool off = set == RuleSets().size();
        QAction* choice =
            Checks1->addAction(off ? QString("Off") : QString::fromStdString(RuleSets()[set].name));
        choice->setCheckable(true);
        choice->setChecked(rules_ == (off ? std::nullopt : std::optional(set)));
        ruleChoice->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, set, off] {
            rules_ = off ? std::nullopt : std::optional(set);
            CheckTimingNow();
        });
    }
    Retime1 = PopupMenu1->addMenu("Re-time");
    // A command with a key of its own: the key works in this window whatever control has the focus.
    const auto keyed = [this](const char* text, const QKeySequence& keys) {
        QAction* action = Retime1->addAction(text);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    ShiftLater1 = keyed("One Picture Later From Here", QKeySequence(Qt::Key_F7));
    ShiftEarlier1 = keyed("One Picture Earlier From Here", QKeySequence(Qt::SHIFT | Qt::Key_F7));
    connect(ShiftLater1, &QAction::triggered, this, [this] { ShiftFromHere(1); });
    connect(ShiftEarlier1, &QAction::triggered, this, [this] { ShiftFromHere(-1); });
    connect(Retime1->addAction("Shift From Here..."), &QAction::triggered, this, [this] {
        bool given = false;
        const int pictures = QInputDialog::getInt(
            this, "Framequill",
            "Pictures to move the selected line and the lines after it (back: negative):", 0, -1000000,
            1000000, 1, &given);
        if (given)
            ShiftFromHere(pictures);
    });
    connect(Retime1->addAction("Sync From These Two Lines"), &QAction::triggered, this,
            [this] { SyncFromTwoLines(); });
    connect(Retime1->addAction("Close Short Gaps"), &QAction::triggered, this, [this] { CloseShortGaps(); });
    connect(Retime1->addAction("Frames Counted At..."), &QAction::triggered, this,
            [this] { FramesCountedAt(); });
    FromSpeech1 = keyed("Time From The Speech", QKeySequence(Qt::Key_F9));
    FromSpeechOn1 = keyed("Time From The Speech From Here", QKeySequence(Qt::SHIFT | Qt::Key_F9));
    // After the key's own handling, so that what cannot be looked for is told as any command's error.
    connect(FromSpeech1, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { TimeFromSpeech(false); }); });
    connect(FromSpeechOn1, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { TimeFromSpeech(true); }); });
    // Escape stops a search of the speech, keeping the lines timed so far; it does nothing else here.
    StopSpeech1 = new QAction("Stop Timing From The Speech", this);
    StopSpeech1->setShortcut(QKeySequence(Qt::Key_Escape));
    StopSpeech1->setShortcutContext(Qt::WindowShortcut);
    addAction(StopSpeech1);
    connect(StopSpeech1, &QAction::triggered, this, [this] { speech_->Stop(); });
    speech_ = new SpeechTiming(this);
    connect(speech_, &SpeechTiming::Ended, this, &TMainForm::SpeechFound);

    edTxtFile = MakeEdit(this, "edTxtFile", true);
    lbTxt = new ScriptList(this, PopupMenu1);
    lbTxt->setObjectName("lbTxt");
    lbTxt->setModel(script_);
    // Room for the sign of a line with a timing problem within the rows' height.
    lbTxt->setIconSize(QSize(9, 9));
    connect(lbTxt->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (video_)
            video_->SoundStrip1->ShowSelected(SelectedLine());
    });
    edVideoFile = MakeEdit(this, "edVideoFile", true);
    edFrameNumber = MakeEdit(this, "edFrameNumber", false);
    edFrameNumber->setText("1");
    edFrameNumber->installEventFilter(this);
    Timer1 = new IntervalTimer(this, 250, false, [this] { Timer1Timer(); });

    const ButtonImage folder = FolderImage();
    const ButtonImage floppy = FloppyImage();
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
    for (auto* disabled : {bttGoto, bttMarkNext, bttMarkEnd, bttMarkBeginning})
        disabled->setEnabled(false);
    connect(lbTxt, &QAbstractItemView::doubleClicked, this, [this] { lbTxtDblClick(); });

    layout_.Add(edTxtFile, {104, 2, 209, 21}, AnchorLeft | AnchorTop | AnchorRight);
    layout_.Add(lbTxt, {0, 64, 385, 341}, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    layout_.Add(edVideoFile, {104, 34, 281, 21}, AnchorLeft | AnchorTop | AnchorRight);
    layout_.Add(edFrameNumber, {0, 414, 89, 21}, AnchorLeft | AnchorBottom);
    layout_.Add(bttTxtFile, {0, 0, 97, 25}, AnchorLeft | AnchorTop);
    layout_.Add(bttVideoFile, {0, 32, 97, 25}, AnchorLeft | AnchorTop);
    layout_.Add(bttGoto, {96, 412, 57, 25}, AnchorLeft | AnchorBottom);
    layout_.Add(bttMarkNext, {248, 412, 65, 25}, AnchorRight | AnchorBottom);
    layout_.Add(bttSave, {320, 0, 67, 25}, AnchorTop | AnchorRight);
    layout_.Add(bttMarkEnd, {320, 412, 65, 25}, AnchorRight | AnchorBottom);
    layout_.Add(bttMarkBeginning, {176, 412, 65, 25}, AnchorRight | AnchorBottom);

    QWidget* const tabOrder[] = {edTxtFile,  lbTxt,        edVideoFile,     edFrameNumber,
                                 bttTxtFile, bttVideoFile, bttGoto,         bttMarkNext,
                                 bttSave,    bttMarkEnd,   bttMarkBeginning};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    for (QWidget* control : tabOrder)
        control->setFocusPolicy(Qt::StrongFocus);

    const QSize client = kInnerSize + QSize(2 * kBorder, 2 * kBorder);
    resize(client);
    setMinimumSize(client.width(), kMinimumOuterSize.height() - kDesignFrame.height());
    edTxtFile->setFocus();
    // Another client may destroy the window without a close; the program ends all the same.
    destroyedWatch_ = std::make_unique<DestroyedWindowWatch>(*this, [] { QCoreApplication::exit(0); });
}

TMainForm::~TMainForm() = default;

void TMainForm::ShowCentred() {
    // The area that all monitors span together.
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    const QSize outer = size() + kDesignFrame;
    move(std::max(0, (desktop.width() - outer.width()) / 2),
         std::max(0, (desktop.height() - outer.height()) / 2));
    show();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_.Apply(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
    if (dockOnNextResize_) {
        dockOnNextResize_ = false;
        DockVideoWindow();
    }
}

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
    return QWidget::eventFilter(watched, event);
}

void TMainForm::DockVideoWindow() {
    if (!video_)
        return;
    const QRect outer = frameGeometry();
    video_->move(outer.left() + outer.width(), outer.top());
}

void TMainForm::FormActivate() {
    if (!FirstActivation)
        return;
    FormAbout->Timer1->SetInterval(2000);
    FormAbout->ShowModal();
    FirstActivation = false;
    video_->show();
    // The window manager gives a window it maps the keys; they belong here, where Begin, Next and End are.
    video_->WaitUntilFramed();
    activateWindow();
}

void TMainForm::About1Click() {
    FormAbout->Timer1->SetInterval(6000);
    FormAbout->ShowModal();
}

std::optional<std::size_t> TMainForm::SelectedLine() const {
    const QModelIndexList selected = lbTxt->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return static_cast<std::size_t>(selected.front().row());
}

void TMainForm::SelectLine(std::size_t line) {
    const QModelIndex index = script_->index(static_cast<int>(line));
    lbTxt->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    lbTxt->scrollTo(index);
}

void TMainForm::SetFrameText(const std::string& text) {
    if (edFrameNumber->text().toStdString() != text)
        edFrameNumber->setText(QString::fromStdString(text));
}

void TMainForm::bttTxtFileClick() {
    OpenDialog1.Filter = "Text files (*.txt, *.sub)|*.TXT;*.SUB;";
    if (!OpenDialog1.Execute(this, dialogRunner_))
        return;
    const QString shownBefore = edTxtFile->text();
    edTxtFile->setText(QString::fromStdString(OpenDialog1.FileName));
    const std::string bytes = LoadScriptBytes(edTxtFile->text().toStdString());
    framequill::Script lines;
    std::optional<ImportedTimes> imported;
    try {
        if (const auto format = TimedFormatOf(bytes, OpenDialog1.FileName)) {
            try {
                imported = ImportedTimes{ReadTimedFile(bytes, *format), {}, OpenDialog1.FileName, false};
            } catch (const Error&) {
                // The lines shown stay those of the file named before.
                edTxtFile->setText(shownBefore);
                throw;
            }
        } else {
            lines = SplitScriptText(bytes);
            NormaliseScript(lines);
        }
    } catch (const std::bad_alloc&) {
        throw EFileTooLarge(OpenDialog1.FileName);
    }
    imported_ = std::move(imported);
    const bool onPictures = imported_ ? MakeImportedLines(lines) : true;
    readLines_ = lines;
    endsToCheck_.clear();
    script_->SetLines(std::move(lines));
    history_->Began(OpenDialog1.FileName);
    recoveryWaits_ = !onPictures;
    if (imported_ && !imported_->file.unreadLines.empty()) {
        QMessageBox::information(
            this, "Framequill",
            Counted(
                imported_->file.unreadLines.size(),
                "%1 block of %2 holds no cue that players read, at line %3: it is kept as it is and saved "
                "back under the file's own name.",
                "%1 blocks of %2 hold no cue that players read, the first at line %3: they are kept as they "
                "are and saved back under the file's own name.")
                .arg(edTxtFile->text())
                .arg(imported_->file.unreadLines.front()));
    }
    if (recoveryWaits_) {
        QMessageBox::information(
            this, "Framequill",
            QString("The times of %1 become frames when a video is opened.").arg(edTxtFile->text()));
        return;
    }
    OfferRecovery();
}

bool TMainForm::MakeImportedLines(framequill::Script& lines) {
    const FrameGrid* pictures = video_ ? video_->MediaPlayer1->Pictures() : nullptr;
    std::size_t split = 0;
    lines = pictures ? TimedLines(imported_->file,
                                  [pictures, &split](std::int64_t milliseconds) {
                                      const auto shown = pictures->NumberFromTime(milliseconds);
                                      split += shown.split ? 1 : 0;
                                      return shown.number;
                                  })
                     : UntimedLines(imported_->file);
    imported_->made = lines;
    imported_->onPictures = pictures != nullptr;
    if (split > 0)
        QMessageBox::information(
            this, "Framequill",
            QString("%1 of the file's times fall where players disagree on the picture: mpv "
                    "shows a line from there a picture before players that truncate the "
                    "time (FFmpeg's), and the frames follow mpv.")
                .arg(split));
    return pictures != nullptr;
}

std::string TMainForm::TimedBytes(TimedFormat format) const {
    const MediaPlayer& player = *video_->MediaPlayer1;
    if (!player.PictureSpanOf(0))
        throw Error("Open the video first: a SubRip, WebVTT or ASS file takes the times of its pictures");
    const auto spanOf = [&player](std::int32_t frame) {
        return *player.PictureSpanOf(frame);
    };
    if (imported_ && imported_->file.format == format)
        return RetimedFile(imported_->file, imported_->made, script_->Lines(), spanOf);
    framequill::Script lines = script_->Lines();
    if (imported_)
        for (std::string& line : lines) {
            TimingLine record = ParseTimingLine(line);
            record.Text = PlainCueText(imported_->file, record.Text);
            line = FormatTimingLine(record);
        }
    return ExportTimed(lines, format, spanOf).bytes;
}

void TMainForm::OfferRecovery() {
    // Each journal of the file in turn: another window's, timing it at the same time, is one of them.
    while (OfferOneRecovery()) {
    }
}

bool TMainForm::OfferOneRecovery() {
    auto offer = history_->FindRecovery();
    if (!offer)
        return false;
    QString text = QString("Recover the unsaved lines of %1 from %2?")
                       .arg(edTxtFile->text(),
                            QDateTime::fromSecsSinceEpoch(offer->madeAt).toString("yyyy-MM-dd hh:mm"));
    if (offer->fileChanged)
        text += "\n\nThe file has changed on disk since: the changes are made to it as it is now.";
    if (offer->unreadable > 0 && offer->unreadableAtEnd)
        text += Counted(offer->unreadable, "\n\n%1 change at the end could not be read and is left out.",
                        "\n\n%1 changes at the end could not be read and are left out.");
    else if (offer->unreadable > 0)
        text += Counted(offer->unreadable, "\n\n%1 change could not be read and is left out.",
                        "\n\n%1 changes could not be read and are left out.");
    if (offer->refused > 0)
        text +=
            Counted(offer->refused,
                    "\n\n%1 change is left out: its line no longer reads as it did when the change was made.",
                    "\n\n%1 changes are left out: their lines no longer read as they did when the changes "
                    "were made.");
    if (offer->refusedLines > 0)
        text +=
            Counted(offer->refusedLines,
                    "\n\n%1 line of a change is left out: it no longer reads as it did when the change was "
                    "made. The change's other lines are made.",
                    "\n\n%1 lines of changes are left out: they no longer read as they did when the changes "
                    "were made. The changes' other lines are made.");
    QMessageBox box(QMessageBox::Question, "Framequill", text, QMessageBox::NoButton, this);
    QPushButton* recover = box.addButton("&Recover", QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton("&Discard", QMessageBox::DestructiveRole);
    // Discard deletes what was kept: leaving the question any other way keeps it for another time.
    box.setEscapeButton(box.addButton("&Later", QMessageBox::RejectRole));
    box.setDefaultButton(recover);
    box.exec();
    if (box.clickedButton() == discard) {
        history_->Discarded();
        return true;
    }
    if (box.clickedButton() != recover) {
        history_->Postponed();
        return false;
    }
    script_->SetLines(offer->lines);
    history_->Recovered(*offer);
    return true;
}

void TMainForm::bttSaveClick() {
    // A timed file is proposed under its own name (not a name whose read failed since): saving it there
    // changes only what was re-timed.
    SaveDialog1.FileName = imported_ ? imported_->path : ProposeSaveName(edTxtFile->text().toStdString());
    if (!SaveDialog1.Execute(this, dialogRunner_))
        return;
    // The name says the kind of file written; any name but a SubRip, WebVTT or ASS one is frame-numbered.
    if (const auto format = TimedFormatOf({}, SaveDialog1.FileName)) {
        SaveFileSafely(SaveDialog1.FileName, TimedBytes(*format));
    } else {
        // A timed file's lines have no frames before a video gives them its pictures: written now, every
        // time would be lost.
        if (imported_ && !imported_->onPictures)
            throw Error("Open the video first: the times of " + imported_->path +
                        " become frames on its pictures");
        SaveScriptFile(SaveDialog1.FileName, script_->Lines());
    }
    history_->Saved(SaveDialog1.FileName);
    const auto& lines = script_->Lines();
    const auto backwards = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        const PlayersFrames frames = FramesPlayersRead(line);
        return frames.start && frames.end && *frames.end < *frames.start;
    });
    if (backwards > 0)
        QMessageBox::information(this, "Framequill",
                                 Counted(static_cast<std::size_t>(backwards),
                                         "Saved. %1 line ends before it starts.",
                                         "Saved. %1 lines end before they start."));
}

void TMainForm::AttachVideoWindow(TFormVideo& video) {
    video_ = &video;
    connect(video_->SoundStrip1, &SoundStrip::LineTimed, this, &TMainForm::SoundStripLineTimed);
    MediaPlayer* player = video_->MediaPlayer1;
    connect(player, &MediaPlayer::PictureChanged, this, &TMainForm::PicturePlayed);
    // A bounded play (F5) stops on the line's last picture, told once it has stopped.
    connect(player, &MediaPlayer::PausedAtTheEnd, this, [this, player] {
        if (const auto shown = player->PictureShown(); shown && *shown > 0)
            EndsPlayed(*shown - 1, *shown);
    });
    video_->MediaPlayer1->ShowLines(script_->Lines());
    ShowSpansOnStrip();
    video_->SoundStrip1->ShowSelected(SelectedLine());
}

void TMainForm::ShowSpansOnStrip() {
    const FrameGrid* pictures = video_->MediaPlayer1->Pictures();
    video_->SoundStrip1->ShowLines(pictures ? LineSpans(script_->Lines(), *pictures)
                                            : std::vector<StripSpan>{});
}

const FrameGrid& TMainForm::PicturesForRetiming() const {
    const FrameGrid* pictures = video_ ? video_->MediaPlayer1->Pictures() : nullptr;
    if (!pictures)
        throw Error("Open the video first: the lines are re-timed on its pictures");
    return *pictures;
}

void TMainForm::Retimed(const LineChange& change, const QString& name) {
    if (change.Empty())
        return;
    script_->Apply(change);
    history_->Changed(change, name);
}

void TMainForm::ShiftFromHere(int pictures) {
    const FrameGrid& grid = PicturesForRetiming();
    const auto selected = SelectedLine();
    if (!selected)
        return;
    const ShiftedLines shifted = ShiftFrames(
        script_->Lines(), *selected, script_->Lines().size(),
        [&grid, pictures](std::int32_t frame) { return grid.NumberMovedBy(frame, pictures); },
        grid.NumberOf(0), selected);
    Retimed(shifted.change, "Shift");
    if (shifted.leftTheStart > 0)
        QMessageBox::information(
            this, "Framequill",
            Counted(shifted.leftTheStart,
                    "%1 line would start before the video: it starts on its first picture, its length kept.",
                    "%1 lines would start before the video: they start on its first picture, their lengths "
                    "kept."));
}

void TMainForm::SyncFromTwoLines() {
    const FrameGrid& grid = PicturesForRetiming();
    Retimed(framequill::SyncFromTwoLines(
                readLines_, script_->Lines(), [&grid](std::int32_t frame) { return grid.SpanOf(frame).own; },
                [&grid](double seconds) { return grid.NumberFromTime(std::llround(seconds * 1000)).number; },
                SelectedLine()),
            "Sync");
}

void TMainForm::CloseShortGaps() {
    const FrameGrid& grid = PicturesForRetiming();
    if (!rules_)
        throw Error("Choose the timing rules under Checks first: they say how short a gap may be");
    const TimingRules& rules = RuleSets()[*rules_];
    const LineChange change = framequill::CloseShortGaps(
        script_->Lines(), rules, PicturesForChecks(grid),
        [&grid](std::size_t place) { return grid.NumberOfPlace(place); }, SelectedLine());
    // What the rules say of the lines whose ends moved, before and after.
    const auto tooShort = [&] {
        std::set<std::size_t> lines;
        for (const TimingProblem& problem : CheckTiming(script_->Lines(), rules, PicturesForChecks(grid)))
            if (problem.kind == TimingProblemKind::TooShort)
                lines.insert(problem.line);
        return lines;
    };
    const std::set<std::size_t> shortBefore = tooShort();
    Retimed(change, "Close Gaps");
    std::size_t madeShort = 0;
    for (const std::size_t line : tooShort())
        madeShort += !shortBefore.contains(line) ? 1 : 0;
    QString said = Counted(change.edits.size(), "Closed %1 gap.", "Closed %1 gaps.");
    if (madeShort > 0)
        said += Counted(madeShort, " %1 line is now shorter than the rules allow: F8 visits it.",
                        " %1 lines are now shorter than the rules allow: F8 visits them.");
    QMessageBox::information(this, "Framequill", said);
}

void TMainForm::FramesCountedAt() {
    const FrameGrid& grid = PicturesForRetiming();
    if (imported_)
        throw Error("Frames Counted At re-reads the frame numbers of a frame-numbered file; the lines of " +
                    imported_->path + " came from its times, which are on this video's pictures already");
    bool given = false;
    const double rate = QInputDialog::getDouble(
        this, "Framequill", "Pictures a second the frame numbers were counted at:", 25, 1, 1000, 3, &given);
    if (!given)
        return;
    Retimed(MoveFrames(
                script_->Lines(), 0, script_->Lines().size(),
                [&grid, rate](std::int32_t frame) {
                    return grid.NumberFromTime(std::llround(frame / rate * 1000)).number;
                },
                SelectedLine()),
            "Re-read Frames");
}

void TMainForm::TimeFromSpeech(bool onwards) {
    const FrameGrid& grid = PicturesForRetiming();
    const auto selected = SelectedLine();
    if (!selected)
        return;
    if (speech_->Busy())
        throw Error("The speech is being searched for lines already: Escape stops the search");
    const auto video = video_->MediaPlayer1->Video();
    if (!video->soundStream)
        throw Error("The video has no sound to time the lines from");
    const auto& lines = script_->Lines();
    std::vector<SpeechTiming::Line> wanted;
    speechLines_.clear();
    for (std::size_t line = *selected; line < lines.size() && (onwards || line == *selected); ++line) {
        if (onwards && FramesPlayersRead(lines[line]).start)
            continue;
        SpeechTiming::Line search{line, SpokenWords(ParseTimingLine(lines[line]).Text), {}, {}};
        if (line > 0)
            if (const auto end = FramesPlayersRead(lines[line - 1]).end)
                search.notBefore = grid.SpanOf(*end).own;
        if (line + 1 < lines.size())
            if (const auto start = FramesPlayersRead(lines[line + 1]).start)
                search.notAfter = grid.SpanOf(*start).own;
        wanted.push_back(std::move(search));
        speechLines_.emplace_back(line, lines[line]);
    }
    if (wanted.empty())
        return;
    const double shown = grid.Seconds(grid.PictureOf(video_->MediaPlayer1->Position()));
    speechVideo_ = video;
    speech_->Start(video->file.Path(), *video->soundStream, shown - kSpeechBeforeSeconds, std::move(wanted));
    // The windows answer while the speech is searched; the pointer says that it is.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TMainForm::SpeechFound(const std::vector<SpeechTiming::Placed>& placed, const QString& stopped) {
    QApplication::restoreOverrideCursor();
    // The times found are the searched video's: on another one's pictures they would mean nothing.
    if (std::exchange(speechVideo_, nullptr) != video_->MediaPlayer1->Video()) {
        speechLines_.clear();
        throw Error("Another video was opened while the speech was searched: no line was timed");
    }
    const FrameGrid* grid = video_->MediaPlayer1->Pictures();
    framequill::Script lines = script_->Lines();
    LineChange change{{}, SelectedLine(), SelectedLine()};
    for (const SpeechTiming::Placed& line : placed) {
        const auto asSearched =
            std::find_if(speechLines_.begin(), speechLines_.end(),
                         [&line](const auto& searched) { return searched.first == line.line; });
        if (!grid || asSearched == speechLines_.end() || line.line >= lines.size() ||
            lines[line.line] != asSearched->second)
            continue;
        const LineChange one =
            ChangeLineFrames(lines, line.line, grid->NumberOf(grid->LastPictureBy(line.start)),
                             grid->NumberOrEnd(grid->LastPictureBy(line.end) + 1));
        ApplyChange(lines, one);
        change.edits.insert(change.edits.end(), one.edits.begin(), one.edits.end());
        if (line.checkEnd)
            endsToCheck_.insert(lines[line.line]);
    }
    speechLines_.clear();
    Retimed(change, "Speech");
    if (!stopped.isEmpty())
        throw Error(stopped.toStdString());
}

void TMainForm::Mark(LineCommand command, const char* name) {
    const auto selected = SelectedLine();
    if (!selected)
        return;
    const std::int32_t frame = video_->MediaPlayer1->Position();
    const LineChange change = ChangeByCommand(script_->EditableLines(), selected, frame, command);
    script_->RowsChanged(*selected, *selected + 1);
    if (change.selectedAfter)
        SelectLine(*change.selectedAfter);
    history_->Changed(change, name);
}

std::size_t TMainForm::CheckTimingNow() {
    checkSoon_->stop();
    const FrameGrid* grid = video_ ? video_->MediaPlayer1->Pictures() : nullptr;
    // Without a video's pictures there is no time to check against.
    if (!grid) {
        script_->SetProblems({});
        if (video_)
            video_->SoundStrip1->ShowShortGaps({});
        return 0;
    }
    const auto& lines = script_->Lines();
    std::vector<std::vector<std::string>> problems(lines.size());
    // The strip shades the gaps the list marks: one rule for both.
    std::vector<std::pair<std::size_t, std::size_t>> shortGaps;
    if (rules_)
        for (const TimingProblem& problem :
             CheckTiming(lines, RuleSets()[*rules_], PicturesForChecks(*grid))) {
            problems[problem.line].push_back(problem.text);
            if (problem.kind == TimingProblemKind::ShortGap && problem.next)
                shortGaps.emplace_back(problem.line, *problem.next);
        }
    const auto breaking = static_cast<std::size_t>(
        std::count_if(problems.begin(), problems.end(),
                      [](const std::vector<std::string>& line) { return !line.empty(); }));
    // The list marks the ends to check as it marks rule breaks.
    for (std::size_t line = 0; line < lines.size(); ++line)
        if (endsToCheck_.contains(lines[line]))
            problems[line].push_back("Timed from the speech: check the end");
    script_->SetProblems(std::move(problems));
    video_->SoundStrip1->ShowShortGaps(std::move(shortGaps));
    return breaking;
}

void TMainForm::SelectProblem(int direction) {
    const auto count = script_->Lines().size();
    if (count == 0)
        return;
    const std::size_t from = SelectedLine().value_or(direction > 0 ? count - 1 : 0);
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t line =
            direction > 0 ? (from + step) % count : (from + count - step % count) % count;
        if (script_->HasProblem(line)) {
            SelectLine(line);
            return;
        }
    }
}

void TMainForm::SoundStripLineTimed(std::size_t line, std::optional<std::int32_t> start,
                                    std::optional<std::int32_t> end, const QString& name) {
    const LineChange change = ChangeLineFrames(script_->Lines(), line, start, end);
    if (change.Empty())
        return;
    script_->Apply(change);
    history_->Changed(change, name);
}

void TMainForm::Export1Click() {
    MediaPlayer& player = *video_->MediaPlayer1;
    if (!player.PictureSpanOf(0))
        throw Error("Open the video first: the export takes the times of its pictures");
    const auto& lines = script_->Lines();
    if (std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
            const PlayersFrames frames = FramesPlayersRead(line);
            return frames.start && frames.end;
        }))
        throw Error("Nothing is timed yet: no line has a start and an end to export");
    ExportDialog1.Filter = "SubRip (*.srt)|*.srt|WebVTT (*.vtt)|*.vtt|Advanced SubStation (*.ass)|*.ass";
    const std::filesystem::path text = edTxtFile->text().toStdString();
    ExportDialog1.FileName =
        text.empty() ? "" : std::filesystem::path(text).replace_extension(".srt").string();
    if (!ExportDialog1.Execute(this, dialogRunner_))
        return;
    std::string extension = std::filesystem::path(ExportDialog1.FileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const TimedFormat format = extension == ".vtt"   ? TimedFormat::WebVtt
                               : extension == ".ass" ? TimedFormat::Ass
                                                     : TimedFormat::SubRip;
    const TimedText timed = ExportTimed(
        script_->Lines(), format, [&player](std::int32_t frame) { return *player.PictureSpanOf(frame); });
    SaveFileSafely(ExportDialog1.FileName, timed.bytes);
    QString message = QString("%1 lines written, %2 left out (they have no start or no end).")
                          .arg(timed.cues)
                          .arg(timed.leftOut);
    if (const std::size_t breaking = CheckTimingNow(); breaking > 0)
        message += QString(" %1 of the lines break the timing rules (%2).")
                       .arg(breaking)
                       .arg(QString::fromStdString(RuleSets()[*rules_].name));
    if (timed.unreachable > 0)
        message += QString(" %1 of the lines written start or end on a picture that no time this format can "
                           "write reaches: players show them a picture early or late.")
                       .arg(timed.unreachable);
    QMessageBox::information(this, "Framequill", message);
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
    if (!OpenDialog1.Execute(this, dialogRunner_))
        return;
    // In front, but the keys stay with the main window, where Begin, Next and End are.
    video_->show();
    video_->raise();
    video_->WaitUntilFramed();
    MediaPlayer& player = *video_->MediaPlayer1;
    // The strip is shown again below the picture once the video proves to have sound.
    player.Close();
    player.SetLargestPicture(LargestPictureBesideThisWindow(), SoundStrip::kHeight);
    edVideoFile->setText(QString::fromStdString(OpenDialog1.FileName));
    player.SetFileName(OpenDialog1.FileName);
    player.Open();
    // A timed file's lines go onto this video's pictures, again from the file's times while no line was
    // changed on another video's.
    if (imported_ && script_->Lines() == imported_->made && history_->Untouched()) {
        framequill::Script lines;
        MakeImportedLines(lines);
        readLines_ = lines;
        script_->SetLines(std::move(lines));
    }
    ShowSpansOnStrip();
    // A medium without a picture leaves the window as it is.
    // Width and height in one resize: the window manager answers each resize later, and its answer to a
    // width alone could undo a height sent meanwhile. What the frame, the border and the lower panel take
    // does not depend on the window's size, so it is the same read before either is set.
    if (const auto picture = player.PictureRect()) {
        const int width =
            (picture->Right - picture->Left) + (video_->OuterWidth() - video_->Panel1->width()) + 1;
        const auto again = player.PictureRect();
        const int height =
            (again->Bottom - again->Top) + (video_->OuterHeight() - video_->Panel1->height()) + 1;
        video_->SetOuterSize(width, height);
    }
    DockVideoWindow();
    player.SetFrameTimeFormat();
    video_->TrackBar1->SetMax(player.Length());
    video_->TrackBar1->SetFrequency(player.Length() / 100);
    Timer1->SetEnabled(true);
    for (auto* button : {bttMarkBeginning, bttMarkEnd, bttMarkNext, bttGoto})
        button->setEnabled(true);
    // The lines are checked against this video's pictures.
    checkSoon_->start();
    if (recoveryWaits_ && player.Pictures()) {
        recoveryWaits_ = false;
        OfferRecovery();
    }
}

// A picture at its own size may make a window larger than the screen, with the player's controls out of
// reach: the picture may take what the screen leaves the video window where it is docked.
PictureSize TMainForm::LargestPictureBesideThisWindow() const {
    const QRect available = screen()->availableGeometry();
    const QRect outer = frameGeometry();
    const int aroundWidth = video_->OuterWidth() - video_->Panel1->width() + 1;
    const int aroundHeight = video_->OuterHeight() - video_->Panel1->height() + 1;
    return {available.right() + 1 - (outer.left() + outer.width()) - aroundWidth,
            available.bottom() + 1 - outer.top() - aroundHeight};
}

void TMainForm::Timer1Timer() {
    MediaPlayer& player = *video_->MediaPlayer1;
    if (player.PlayState() != MPModes::mpPlaying)
        return;
    SetFrameText(std::to_string(player.Position()));
    video_->TrackBar1->SetPosition(player.Position());
}

void TMainForm::PicturePlayed(std::size_t picture) {
    const bool playing = video_->MediaPlayer1->PlayState() == MPModes::mpPlaying;
    // A play tells only some of its pictures: it has shown every one since the picture told before.
    if (playing && playedTo_)
        EndsPlayed(*playedTo_, picture);
    playedTo_ = picture;
}

void TMainForm::EndsPlayed(std::size_t after, std::size_t upTo) {
    const FrameGrid* grid = video_->MediaPlayer1->Pictures();
    if (!grid || endsToCheck_.empty())
        return;
    const auto checked = std::erase_if(endsToCheck_, [&](const std::string& line) {
        const auto end = FramesPlayersRead(line).end;
        const std::size_t pastLast = end ? grid->PictureOf(*end) : 0;
        return pastLast > after + 1 && pastLast <= upTo + 1;
    });
    if (checked > 0)
        CheckTimingNow();
}

void TMainForm::bttGotoClick() {
    MediaPlayer& player = *video_->MediaPlayer1;
    const std::int32_t target = TryStrToInt(edFrameNumber->text().toStdString()).value_or(0);
    if (!player.SeekPlayingOn(target))
        ShowMovedTo(target);
}

// The track bar shows where the video was sent, as a change of its position would, without sending the
// video there a second time: the bar clamps a frame into the video's range as the player's seek does.
void TMainForm::ShowMovedTo(std::int32_t target) {
    TrackBar& bar = *video_->TrackBar1;
    const int before = bar.Position();
    bar.ShowPosition(target);
    if (bar.Position() != before && video_->MediaPlayer1->PlayState() != MPModes::mpPlaying)
        SetFrameText(std::to_string(video_->MediaPlayer1->Position()));
}

void TMainForm::lbTxtDblClick() {
    const auto selected = SelectedLine();
    MediaPlayer& player = *video_->MediaPlayer1;
    if (!selected || player.FileName().empty())
        return;
    const std::string line = script_->Lines()[*selected];
    const auto target = TryStrToInt(StartFrameText(line));
    if (!target)
        return;
    player.SeekPlayingOn(*target);
    ShowMovedTo(*target);
}

void TMainForm::edFrameNumberExit() {
    if (edFrameNumber->text().isEmpty() || !TryStrToInt(edFrameNumber->text().toStdString()))
        edFrameNumber->setText("1");
}

} // namespace framequill
