#pragma once

#include "LinesAtHand.h"
#include "script/Script.h"
#include "script/TimedFile.h"

#include <optional>
#include <string>

class QLineEdit;

namespace framequill {

class TimingMarks;

// The file the lines come from and go to: reading a text, frame-numbered or timed file, putting a timed
// file's times on the video's pictures, the offer to recover unsaved stamps, saving and exporting.
class ScriptFiles {
public:
    // `shownName`: the field that shows the file's name, which the messages name it by.
    ScriptFiles(const LinesAtHand& at, TimingMarks& marks, QLineEdit& shownName);

    // Reads the file into the lines; on a timed file that cannot be read, the lines and the name shown
    // stay those of the file before. Throws Error.
    void Read(const std::string& path);
    // A video was opened: a timed file's lines go onto its pictures, and a waiting recovery is offered.
    void VideoOpened();
    // The name Save proposes.
    std::string SaveName() const;
    // Writes the lines under the name: frame-numbered, or SubRip, WebVTT or ASS by the name's extension.
    void Save(const std::string& path);
    // Throws Error when there is nothing to export: no video, or no line with a start and an end.
    void CheckExportable() const;
    // The name the export proposes.
    std::string ExportName() const;
    // Writes the lines in another player's format, as the name's extension says, and says what was
    // written.
    void Export(const std::string& path);

    // The lines as they were read (a timed file's: as they were put on the pictures).
    const Script& ReadLines() const { return readLines_; }
    // The SubRip, WebVTT or ASS file the lines came from; none for a frame-numbered or plain text file.
    std::optional<std::string> TimedPath() const;

private:
    // The timed file's cues as lines: on the open video's pictures, or without frames while there are
    // none. Whether they are on pictures.
    bool MakeImportedLines(Script& lines);
    // The bytes a SubRip, WebVTT or ASS file of the lines holds, on the open video's pictures: the timed
    // file the lines came from with only the re-timed times changed, or the lines converted.
    std::string TimedBytes(TimedFormat format) const;
    // Asks whether the unsaved lines kept for the file just read are wanted, journal by journal.
    void OfferRecovery();
    // Asks about one journal; whether to ask about the next.
    bool OfferOneRecovery();

    // The SubRip, WebVTT or ASS file the lines were read from, and the lines as they were made from its
    // cues.
    struct ImportedTimes {
        TimedFile file;
        Script made;
        std::string path;
        // The lines were made on a video's pictures; before one is opened they have no frames.
        bool onPictures = false;
    };

    LinesAtHand at_;
    TimingMarks& marks_;
    QLineEdit& shownName_;
    std::optional<ImportedTimes> imported_;
    Script readLines_;
    // The offer to recover the file's stamps waits until its times are on a video's pictures, where the
    // stamps were made.
    bool recoveryWaits_ = false;
};

} // namespace framequill
