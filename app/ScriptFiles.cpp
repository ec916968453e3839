/*
 * Carries the lines between files and the script. Read tells a timed file from a frame-numbered or
 * plain one by its bytes and name. A timed file is kept as ImportedTimes, whose cue times become
 * frames at once or, while no video is open, when VideoOpened runs. readLines_ keeps the lines as
 * first made, and recoveryWaits_ holds back the offer of unsaved journals until the lines have
 * frames. Save rewrites an imported file of the same format with only the re-timed cues changed;
 * Export always converts the lines.
 */
#include "ScriptFiles.h"

#include "LineHistory.h"
#include "ScriptModel.h"
#include "TimingMarks.h"
#include "media/FrameGrid.h"
#include "media/GridTimes.h"
#include "script/Errors.h"
#include "script/PlayerSubtitles.h"
#include "script/ScriptFile.h"
#include "script/TimedExport.h"
#include "script/TimingLine.h"

#include <QDateTime>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace framequill {

ScriptFiles::ScriptFiles(const LinesAtHand& at, TimingMarks& marks, QLineEdit& shownName)
    : at_(at), marks_(marks), shownName_(shownName) {}

std::optional<std::string> ScriptFiles::TimedPath() const {
    return imported_ ? std::optional(imported_->path) : std::nullopt;
}

void ScriptFiles::Read(const std::string& path) {
    const QString shownBefore = shownName_.text();
    // Set first: the messages below name the file by this field's text.
    shownName_.setText(QString::fromStdString(path));
    const std::string bytes = LoadScriptBytes(path);
    Script lines;
    std::optional<ImportedTimes> imported;
    try {
        if (const auto format = TimedFormatOf(bytes, path)) {
            try {
                // Only the cue times are read here; lines are made from them further down, once
                // imported_ is set.
                imported = ImportedTimes{ReadTimedFile(bytes, *format), {}, path, false};
            } catch (const Error&) {
                // The lines shown stay those of the file named before.
                shownName_.setText(shownBefore);
                throw;
            }
        } else {
            lines = SplitScriptText(bytes);
            NormaliseScript(lines);
        }
    } catch (const std::bad_alloc&) {
        // A file too large to hold in memory is reported as EFileTooLarge, naming the path.
        throw EFileTooLarge(path);
    }
    // Nothing held has changed before this point: a read that threw leaves the previous lines,
    // imported file and history as they were.
    imported_ = std::move(imported);
    // A plain or frame-numbered file is on pictures already; a timed one is on pictures only when
    // a video is open.
    const bool onPictures = imported_ ? MakeImportedLines(lines) : true;
    readLines_ = lines;
    marks_.ForgetEnds();
    at_.script.SetLines(std::move(lines));
    at_.history.Began(path);
    recoveryWaits_ = !onPictures;
    // %1 is the count of unread blocks, %2 the file's name, %3 the line of the first such block.
    if (imported_ && !imported_->file.unreadLines.empty()) {
        at_.Tell(
            Counted(
                imported_->file.unreadLines.size(),
                "%1 block of %2 holds no cue that players read, at line %3: it is kept as it is and saved "
                "back under the file's own name.",
                "%1 blocks of %2 hold no cue that players read, the first at line %3: they are kept as they "
                "are and saved back under the file's own name.")
                .arg(shownName_.text())
                .arg(imported_->file.unreadLines.front()));
    }
    // Lines without frames cannot take back stamps made on pictures, so the offer waits for
    // VideoOpened.
    if (recoveryWaits_) {
        at_.Tell(QString("The times of %1 become frames when a video is opened.").arg(shownName_.text()));
        return;
    }
    OfferRecovery();
}

void ScriptFiles::VideoOpened() {
    // A timed file's lines go onto this video's pictures, again from the file's times while no line was
    // changed on another video's.
    if (imported_ && at_.script.Lines() == imported_->made && at_.history.Untouched()) {
        Script lines;
        MakeImportedLines(lines);
        readLines_ = lines;
        at_.script.SetLines(std::move(lines));
    }
    // A recovery held back by Read is offered once, on the first video that gives pictures.
    if (recoveryWaits_ && at_.pictures()) {
        recoveryWaits_ = false;
        OfferRecovery();
    }
}

bool ScriptFiles::MakeImportedLines(Script& lines) {
    const FrameGrid* pictures = at_.pictures();
    std::size_t split = 0;
    // Each cue time is given the picture the grid shows at it; times that land where players
    // differ are counted in split for the message below.
    lines = pictures ? TimedLines(imported_->file,
                                  [pictures, &split](std::int64_t milliseconds) {
                                      const auto shown = pictures->NumberFromTime(milliseconds);
                                      split += shown.split ? 1 : 0;
                                      return shown.number;
                                  })
                     : UntimedLines(imported_->file);
    // Kept so that VideoOpened can tell unchanged lines and TimedBytes can see which cues were
    // re-timed.
    imported_->made = lines;
    imported_->onPictures = pictures != nullptr;
    if (split > 0)
        at_.Tell(QString("%1 of the file's times fall where players disagree on the picture: mpv "
                         "shows a line from there a picture before players that truncate the "
                         "time (FFmpeg's), and the frames follow mpv.")
                     .arg(split));
    return pictures != nullptr;
}

std::string ScriptFiles::TimedBytes(TimedFormat format) const {
    const FrameGrid& grid =
        at_.PicturesOr("Open the video first: a SubRip, WebVTT or ASS file takes the times of its pictures");
    const PictureSpanOf spanOf = SpansOf(grid);
    // Same format as the imported file: the file is written back with only the cues whose lines
    // differ from made re-timed.
    if (imported_ && imported_->file.format == format)
        return RetimedFile(imported_->file, imported_->made, at_.script.Lines(), spanOf);
    Script lines = at_.script.Lines();
    // Converting an imported file's lines to another format: each line's text is parsed out,
    // turned into plain cue text, and the line is formatted again.
    if (imported_)
        for (std::string& line : lines) {
            TimingLine record = ParseTimingLine(line);
            record.Text = PlainCueText(imported_->file, record.Text);
            line = FormatTimingLine(record);
        }
    return ExportTimed(lines, format, spanOf).bytes;
}

void ScriptFiles::OfferRecovery() {
    // Each journal of the file in turn: another window's, timing it at the same time, is one of them.
    while (OfferOneRecovery()) {
    }
}

bool ScriptFiles::OfferOneRecovery() {
    auto offer = at_.history.FindRecovery();
    // No journal is left, so the loop in OfferRecovery stops.
    if (!offer)
        return false;
    QString text = QString("Recover the unsaved lines of %1 from %2?")
                       .arg(shownName_.text(),
                            QDateTime::fromSecsSinceEpoch(offer->madeAt).toString("yyyy-MM-dd hh:mm"));
    if (offer->fileChanged)
        text += "\n\nThe file has changed on disk since: the changes are made to it as it is now.";
    // One message or the other: unreadable changes that come at the end are said to be at the end.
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
    QMessageBox box(QMessageBox::Question, "Framequill", text, QMessageBox::NoButton, &at_.window);
    QPushButton* recover = box.addButton("&Recover", QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton("&Discard", QMessageBox::DestructiveRole);
    // Discard deletes what was kept: leaving the question any other way keeps it for another time.
    box.setEscapeButton(box.addButton("&Later", QMessageBox::RejectRole));
    box.setDefaultButton(recover);
    box.exec();
    // Discard returns true, so the next journal is asked about; Later, Escape or closing the box
    // postpones this one and asks no more this time.
    if (box.clickedButton() == discard) {
        at_.history.Discarded();
        return true;
    }
    if (box.clickedButton() != recover) {
        at_.history.Postponed();
        return false;
    }
    // The journal's lines replace the script's before the history records the recovery.
    at_.script.SetLines(offer->lines);
    at_.history.Recovered(*offer);
    return true;
}

std::string ScriptFiles::SaveName() const {
    // A timed file is proposed under its own name (not a name whose read failed since): saving it there
    // changes only what was re-timed.
    return imported_ ? imported_->path : ProposeSaveName(shownName_.text().toStdString());
}

void ScriptFiles::Save(const std::string& path) {
    // The name says the kind of file written; any name but a SubRip, WebVTT or ASS one is frame-numbered.
    if (const auto format = TimedFormatOf({}, path)) {
        SaveFileSafely(path, TimedBytes(*format));
    } else {
        // A timed file's lines have no frames before a video gives them its pictures: written now, every
        // time would be lost.
        if (imported_ && !imported_->onPictures)
            throw Error("Open the video first: the times of " + imported_->path +
                        " become frames on its pictures");
        SaveScriptFile(path, at_.script.Lines());
    }
    // Marked saved only after the write, so a write that throws leaves the history as it was.
    at_.history.Saved(path);
    const auto& lines = at_.script.Lines();
    // Lines are counted as players read their frames: start 120 with end 100 counts, and a line
    // missing either does not.
    const auto backwards = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        const PlayersFrames frames = FramesPlayersRead(line);
        return frames.start && frames.end && *frames.end < *frames.start;
    });
    if (backwards > 0)
        at_.Tell(Counted(static_cast<std::size_t>(backwards), "Saved. %1 line ends before it starts.",
                         "Saved. %1 lines end before they start."));
}

void ScriptFiles::CheckExportable() const {
    at_.PicturesOr("Open the video first: the export takes the times of its pictures");
    const auto& lines = at_.script.Lines();
    // One line with both a start and an end is enough to export.
    if (std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
            const PlayersFrames frames = FramesPlayersRead(line);
            return frames.start && frames.end;
        }))
        throw Error("Nothing is timed yet: no line has a start and an end to export");
}

std::string ScriptFiles::ExportName() const {
    const std::filesystem::path text = shownName_.text().toStdString();
    // Subs/ep1.txt becomes Subs/ep1.srt, proposing SubRip.
    return text.empty() ? "" : std::filesystem::path(text).replace_extension(".srt").string();
}

void ScriptFiles::Export(const std::string& path) {
    const FrameGrid& grid =
        at_.PicturesOr("Open the video first: the export takes the times of its pictures");
    // Lower-cased, so .VTT picks WebVTT and .Ass picks ASS; any other extension, or none, writes
    // SubRip.
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const TimedFormat format = extension == ".vtt"   ? TimedFormat::WebVtt
                               : extension == ".ass" ? TimedFormat::Ass
                                                     : TimedFormat::SubRip;
    const TimedText timed = ExportTimed(at_.script.Lines(), format, SpansOf(grid));
    SaveFileSafely(path, timed.bytes);
    QString message = QString("%1 lines written, %2 left out (they have no start or no end).")
                          .arg(timed.cues)
                          .arg(timed.leftOut);
    // Broken rules are counted now, on the lines as exported, and the message names the rules
    // chosen.
    if (const std::size_t breaking = marks_.CheckNow(); breaking > 0)
        message += QString(" %1 of the lines break the timing rules (%2).")
                       .arg(breaking)
                       .arg(QString::fromStdString(marks_.Rules()->name));
    // Cues whose picture no time of the format reaches are counted by the export and reported, not
    // left out.
    if (timed.unreachable > 0)
        message += QString(" %1 of the lines written start or end on a picture that no time this format can "
                           "write reaches: players show them a picture early or late.")
                       .arg(timed.unreachable);
    at_.Tell(message);
}

} // namespace framequill
