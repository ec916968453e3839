#pragma once

#include "media/FrameGrid.h"
#include "script/PlayerSubtitles.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

namespace framequill {

class MpvSession;

// The script's timed lines drawn over the picture by the player itself, as viewers' players draw the
// saved file with this video: a frame-numbered subtitle file in a private temporary folder, added to the
// open file and read again after every change. The folder goes with the preview.
class SubtitlePreview {
public:
    SubtitlePreview();

    // After every open: the player forgets the files added to the file before. Detach before the
    // session goes.
    void Attach(MpvSession& session);
    void Detach() { session_ = nullptr; }
    // The lines and their frames as players read them.
    void SetLines(const Script& lines, const LinesFrames& frames);
    void SetShown(bool shown);
    bool Shown() const { return shown_; }
    // The lines of the file shown over a picture, as players show them: a line from the picture its start
    // shows to the one before the picture its end shows; without an end, to the one before the next later
    // start, or on. In the order players read them, which is the order they stack them in: by start, then
    // as they stand in the file.
    std::vector<std::string> LinesOn(const FrameGrid& grid, std::size_t picture) const;

private:
    // A line of the file and the frames it shows from and until (none: on to the end), as players read it.
    struct LineFrames {
        std::int32_t start = 0;
        std::optional<std::int32_t> until;
        std::size_t line = 0;
    };

    void Write(const Script& subtitles) const;
    // Orders the file's lines by their frames once, when the lines change, not at every picture drawn.
    void OrderFrames(const LinesFrames& frames);

    MpvSession* session_ = nullptr;
    QTemporaryDir folder_;
    std::string path_;
    Script subtitles_;
    // In the order players read the lines.
    std::vector<LineFrames> frames_;
    bool shown_ = true;
};

} // namespace framequill
