/*
 * Times lines from the words heard in the open video's sound. TimeFromSpeech gathers the lines to
 * search, each bounded by its timed neighbours, remembers them as they read and which video they
 * were searched in, and starts the search; its Ended report reaches SpeechFound, which applies the
 * places found to the lines still unchanged as one step. The busy pointer set at the start is
 * restored there.
 */
#include "SpeechCommands.h"

#include "ScriptModel.h"
#include "TimingMarks.h"
#include "media/FrameGrid.h"
#include "media/OpenedVideo.h"
#include "script/Errors.h"
#include "script/Marking.h"
#include "script/PlayerSubtitles.h"
#include "script/TimingLine.h"
#include "speech/SpeechAligner.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

namespace framequill {
namespace {

// A line's speech is looked for from a little before the picture on screen (the key comes after the
// words began) to well after it.
constexpr double kSpeechBeforeSeconds = 3;

} // namespace

SpeechCommands::SpeechCommands(const LinesAtHand& at, TimingMarks& marks, Video video,
                               std::function<std::int32_t()> position, QObject* parent)
    : QObject(parent), at_(at), marks_(marks), video_(std::move(video)), position_(std::move(position)),
      speech_(new SpeechTiming(this)) {
    connect(speech_, &SpeechTiming::Ended, this, &SpeechCommands::SpeechFound);
}

std::vector<MenuCommand> SpeechCommands::Commands() {
    // After the key's own handling, so that what cannot be looked for is told as any command's error.
    const auto later = [this](bool onwards) {
        return [this, onwards] {
            QTimer::singleShot(0, this, [this, onwards] { TimeFromSpeech(onwards); });
        };
    };
    return {
        {"Time From The Speech", QKeySequence(Qt::Key_F9), later(false)},
        {"Time From The Speech From Here", QKeySequence(Qt::SHIFT | Qt::Key_F9), later(true)},
    };
}

MenuCommand SpeechCommands::StopCommand() {
    return {"Stop Timing From The Speech", QKeySequence(Qt::Key_Escape), [this] {
                speech_->Stop();
            }};
}

void SpeechCommands::TimeFromSpeech(bool onwards) {
    const FrameGrid& grid = at_.PicturesToRetimeOn();
    const auto selected = at_.selected();
    if (!selected)
        return;
    if (speech_->Busy())
        throw Error("The speech is being searched for lines already: Escape stops the search");
    const auto video = video_();
    if (!video->soundStream)
        throw Error("The video has no sound to time the lines from");
    const auto& lines = at_.script.Lines();
    std::vector<SpeechTiming::Line> wanted;
    lines_.clear();
    // F9 takes the selected line only; Shift+F9 goes on to the script's end, leaving out lines
    // that already have a start.
    for (std::size_t line = *selected; line < lines.size() && (onwards || line == *selected); ++line) {
        if (onwards && FramesPlayersRead(lines[line]).start)
            continue;
        SpeechTiming::Line search{line, SpokenWords(ParseTimingLine(lines[line]).Text), {}, {}};
        // A search may not begin before the previous line's end nor end after the next line's
        // start, where those are timed, each taken as the time of its picture on the grid.
        if (line > 0)
            if (const auto end = FramesPlayersRead(lines[line - 1]).end)
                search.notBefore = grid.SpanOf(*end).own;
        if (line + 1 < lines.size())
            if (const auto start = FramesPlayersRead(lines[line + 1]).start)
                search.notAfter = grid.SpanOf(*start).own;
        wanted.push_back(std::move(search));
        // Kept with its bytes as they read now, so SpeechFound can tell whether the line changed
        // during the search.
        lines_.emplace_back(line, lines[line]);
    }
    // Shift+F9 with every line from here timed leaves nothing to search, and says nothing.
    if (wanted.empty())
        return;
    // The search starts kSpeechBeforeSeconds before the picture on screen: at 97 s for a picture
    // shown at 100 s.
    const double shown = grid.Seconds(grid.PictureOf(position_()));
    searched_ = video;
    speech_->Start(video->file.Path(), *video->soundStream, shown - kSpeechBeforeSeconds, std::move(wanted));
    // The windows answer while the speech is searched; the pointer says that it is.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void SpeechCommands::SpeechFound(const std::vector<SpeechTiming::Placed>& placed, const QString& stopped) {
    QApplication::restoreOverrideCursor();
    // The times found are the searched video's: on another one's pictures they would mean nothing.
    if (std::exchange(searched_, nullptr) != video_()) {
        lines_.clear();
        throw Error("Another video was opened while the speech was searched: no line was timed");
    }
    const FrameGrid* grid = at_.pictures();
    Script lines = at_.script.Lines();
    // Every placed line goes into this one change, the selection the same before and after.
    LineChange change{{}, at_.selected(), at_.selected()};
    for (const SpeechTiming::Placed& line : placed) {
        const auto asSearched = std::find_if(lines_.begin(), lines_.end(), [&line](const auto& searched) {
            return searched.first == line.line;
        });
        // Skipped without pictures, or unless it was searched, still exists and still reads as
        // when the search began.
        if (!grid || asSearched == lines_.end() || line.line >= lines.size() ||
            lines[line.line] != asSearched->second)
            continue;
        const LineChange one =
            ChangeLineFrames(lines, line.line, grid->NumberOf(grid->LastPictureBy(line.start)),
                             grid->NumberOrEnd(grid->LastPictureBy(line.end) + 1));
        ApplyChange(lines, one);
        change.edits.insert(change.edits.end(), one.edits.begin(), one.edits.end());
        // Keyed by the line's text after ApplyChange, so the mark lasts until the line changes
        // again.
        if (line.checkEnd)
            marks_.CheckEndOf(lines[line.line]);
    }
    lines_.clear();
    at_.Change(change, "Speech");
    // Told after the found lines are applied, so a stopped or failed search keeps what it placed.
    if (!stopped.isEmpty())
        throw Error(stopped.toStdString());
}

} // namespace framequill
