/*
 * Moves every timed line onto the open video's speech once that video's sound has been read. Start
 * snapshots the lines and which are timed, opens a progress window and follows the sound;
 * SoundChanged moves the bar until every column is read, then Align builds each line's window and
 * runs the search on a jthread, which queues its result to Aligned on this object's thread.
 * Aligned applies the moves as one change only if the lines are unchanged; Stop ends a run from
 * Cancel, another video, a failure or Aligned.
 */
#include "SyncToSpeech.h"

#include "ScriptModel.h"
#include "TimingMarks.h"
#include "media/FrameGrid.h"
#include "script/Errors.h"
#include "script/Marking.h"
#include "script/PlayerSubtitles.h"
#include "script/TimingLine.h"
#include "sound/VideoSound.h"
#include "speech/SpeechSync.h"

#include <QProgressDialog>
#include <QTimer>

namespace framequill {
namespace {

// A line without an end shows until the next line; its voice is looked for over this much at most.
constexpr double kOpenEndSeconds = 2;
} // namespace

SyncToSpeech::SyncToSpeech(const LinesAtHand& at, TimingMarks& marks,
                           std::function<const VideoSound*()> sound, QObject* parent)
    : QObject(parent), at_(at), marks_(marks), sound_(std::move(sound)) {}

// The search stops and is waited for before what it reports to goes.
SyncToSpeech::~SyncToSpeech() = default;

std::vector<MenuCommand> SyncToSpeech::Commands() {
    // After the key's own handling, so that what cannot be synced is told as any command's error.
    return {{"Sync To Speech", QKeySequence(Qt::CTRL | Qt::Key_F9), [this] {
                 QTimer::singleShot(0, this, [this] { Start(); });
             }}};
}

void SyncToSpeech::Start() {
    at_.PicturesToRetimeOn();
    // A sync under way is not started again while its window is open.
    if (progress_)
        return;
    const VideoSound* sound = sound_();
    if (!sound || !sound->Pictures())
        throw Error("The video has no sound to sync the lines to");
    lines_ = at_.script.Lines();
    timed_.clear();
    // timed_ holds the indices of the lines with a start, in order, e.g. 0, 2 and 5 of six;
    // Aligned reads the results in this order.
    for (std::size_t line = 0; line < lines_.size(); ++line)
        if (FramesPlayersRead(lines_[line]).start)
            timed_.push_back(line);
    if (timed_.empty())
        throw Error("No line has a time to sync: read a timed file, or time some lines first");
    // Followed until Stop, whatever sound_() returns meanwhile.
    syncing_ = sound;
    progress_ = new QProgressDialog("Reading the video's sound...", "Cancel", 0,
                                    static_cast<int>(sound->Columns().Count()), &at_.window);
    progress_->setWindowTitle("Sync To Speech");
    // Wide enough for its title in the window manager's frame.
    progress_->setMinimumWidth(progress_->fontMetrics().horizontalAdvance("Sync To Speech") * 3);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    // Left open when the bar is full, since the same window goes on to show the search.
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    connect(progress_, &QProgressDialog::canceled, this, &SyncToSpeech::Stop);
    connect(sound, &VideoSound::Changed, this, &SyncToSpeech::SoundChanged);
    // Another video, or none: the sound read so far is not this one's.
    connect(sound, &VideoSound::Replaced, this, &SyncToSpeech::Stop);
    progress_->show();
    // A sound read already goes straight to Align.
    SoundChanged();
}

void SyncToSpeech::SoundChanged() {
    // Once the search has started, further sound reports change nothing.
    if (!progress_ || search_.joinable())
        return;
    if (const QString failure = syncing_->Failure(); !failure.isEmpty()) {
        Stop();
        throw Error("The video's sound cannot be read, so the lines cannot be synced to it: " +
                    failure.toStdString());
    }
    const SoundColumns& columns = syncing_->Columns();
    progress_->setValue(static_cast<int>(columns.ReadCount()));
    if (columns.ReadCount() == columns.Count())
        Align();
}

void SyncToSpeech::Align() {
    progress_->setLabelText("Finding where the lines are spoken...");
    // A range of 0 to 0 shows a bar that moves without a measure while the search runs.
    progress_->setRange(0, 0);
    const FrameGrid& grid = *syncing_->Pictures();
    const auto levels = syncing_->Columns().VoiceLevels();
    std::vector<SyncLine> lines;
    for (std::size_t at = 0; at < timed_.size(); ++at) {
        const std::string& line = lines_[timed_[at]];
        const PlayersFrames frames = FramesPlayersRead(line);
        const double start = grid.SpanOf(*frames.start).own;
        // Without its own end a line's window is two seconds at most and stops at the next timed
        // line's start: a start at 10.0 s with the next at 11.2 s ends at 11.2 s.
        double end = start + kOpenEndSeconds;
        if (frames.end)
            end = grid.SpanOf(*frames.end).own;
        else if (at + 1 < timed_.size())
            end = std::min(end, grid.SpanOf(*FramesPlayersRead(lines_[timed_[at + 1]]).start).own);
        lines.push_back({start, end, !IsSoundDescription(ParseTimingLine(line).Text)});
    }
    // The thread works on its own copies of the levels, picture times and lines; keepWithin is two
    // pictures' time, 0.08 s at 25 pictures a second.
    search_ = std::jthread([this, levels = std::vector<VoiceBand>(levels.begin(), levels.end()),
                            pictures = std::vector<double>(grid.Times().begin(), grid.Times().end()),
                            lines = std::move(lines), keepWithin = 2 / grid.Rate()](std::stop_token stop) {
        auto result = SyncToVoice(VoicedSeries(levels, kSoundSteps, pictures), lines, keepWithin, stop);
        // A stopped search posts nothing.
        if (!stop.stop_requested())
            QMetaObject::invokeMethod(
                this, [this, result = std::move(result)] { Aligned(result); }, Qt::QueuedConnection);
    });
}

void SyncToSpeech::Aligned(const std::optional<SyncResult>& result) {
    // A result on its way when Cancel was pressed changes nothing.
    if (!progress_)
        return;
    const FrameGrid* grid = at_.pictures();
    // Stopped whatever the result: no result, or no pictures now, changes nothing.
    Stop();
    if (!result || !grid)
        return;
    // The moves were found for the snapshot's lines and would misplace any others.
    if (at_.script.Lines() != lines_)
        throw Error("The lines changed while they were synced: nothing was changed");
    Script lines = lines_;
    LineChange change{{}, at_.selected(), at_.selected()};
    std::vector<std::size_t> toCheck;
    std::size_t synced = 0, outside = 0;
    for (std::size_t at = 0; at < timed_.size(); ++at) {
        const SyncedLine& line = result->lines[at];
        if (line.outside) {
            ++outside;
            continue;
        }
        ++synced;
        const std::size_t index = timed_[at];
        // A line without an end keeps none; one with an end gets the boundary after the picture
        // showing when its voice ends.
        const auto end = FramesPlayersRead(lines[index]).end
                             ? std::optional(grid->NumberOrEnd(grid->LastPictureBy(line.end - 1e-6) + 1))
                             : std::nullopt;
        const LineChange one =
            ChangeLineFrames(lines, index, grid->NumberOf(grid->LastPictureBy(line.start)), end);
        ApplyChange(lines, one);
        change.edits.insert(change.edits.end(), one.edits.begin(), one.edits.end());
        if (line.check)
            toCheck.push_back(index);
    }
    // Applied before marking, since each mark is keyed by the line's moved text.
    at_.Change(change, "Sync To Speech");
    for (const std::size_t line : toCheck)
        marks_.CheckSyncOf(lines[line]);
    // Checked at once rather than after the usual delay, so the new marks show with the report.
    marks_.CheckNow();
    QString said = Counted(synced, "Synced %1 line: ", "Synced %1 lines: ") +
                   QString::fromStdString(DescribeSync(*result)) + "; " +
                   (toCheck.empty() ? QString("none to check")
                                    : Counted(toCheck.size(), "%1 line to check", "%1 lines to check"));
    if (outside > 0)
        said += Counted(outside, "; %1 line outside the video stayed where it was",
                        "; %1 lines outside the video stayed where they were");
    at_.Tell(said);
}

void SyncToSpeech::Stop() {
    // Assigning an empty jthread asks the search to stop and waits for it to end.
    search_ = {};
    if (syncing_)
        disconnect(syncing_, nullptr, this, nullptr);
    syncing_ = nullptr;
    if (progress_)
        progress_->deleteLater();
    progress_ = nullptr;
}

} // namespace framequill
