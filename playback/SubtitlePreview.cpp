#include "playback/SubtitlePreview.h"

#include "playback/MpvSession.h"
#include "playback/SubtitleLook.h"
#include "script/Errors.h"
#include "script/PlayerSubtitles.h"
#include "script/ScriptFile.h"

#include <algorithm>

#include <cstdio>
#include <fstream>

namespace framequill {

SubtitlePreview::SubtitlePreview()
    : path_(folder_.filePath("preview.sub").toStdString()), subtitles_(SubtitlesForPlayers({})) {
    if (!folder_.isValid())
        throw Error("Cannot create a temporary folder for the subtitle preview");
    Write(subtitles_);
    OrderFrames(FramesOfLines(subtitles_));
}

// Written beside and renamed over, so that the player never reads half a file. Not the script's save: the
// file lives as long as the program, and flushing it to disk at every stamp would only cost time.
void SubtitlePreview::Write(const Script& subtitles) const {
    const std::string next = path_ + ".new";
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out << JoinScriptText(subtitles);
        if (!out.flush())
            throw EWriteError();
    }
    if (std::rename(next.c_str(), path_.c_str()) != 0)
        throw EFCreateError(path_);
}

void SubtitlePreview::Attach(MpvSession& session) {
    // The lines look as the program's own drawing of them over a kept picture draws them.
    for (const auto& [name, value] : MpvOptionsFor(LinesLook()))
        session.SetOption(name, value);
    session.Command({"sub-add", path_, "select"});
    session.SetFlag("sub-visibility", shown_);
    session_ = &session;
}

void SubtitlePreview::SetLines(const Script& lines, const LinesFrames& frames) {
    Script subtitles = SubtitlesForPlayers(lines, frames);
    if (subtitles == subtitles_)
        return;
    Write(subtitles);
    subtitles_ = std::move(subtitles);
    // The file's frames: the lines that never show, which lead it, then the timed lines'.
    LinesFrames written;
    for (const PlayersFrames& line : frames)
        if (line.start)
            written.push_back(line);
    written.insert(written.begin(), subtitles_.size() - written.size(), PlayersFrames{0, 0});
    OrderFrames(written);
    // mpv reads the whole file again: at every stamp on a long script the window would wait for it.
    if (session_)
        session_->CommandInBackground({"sub-reload"});
}

void SubtitlePreview::SetShown(bool shown) {
    shown_ = shown;
    if (!session_)
        return;
    session_->SetFlag("sub-visibility", shown_);
    // Measured: a still picture is not drawn again for the change of visibility alone; reading the
    // lines again draws it.
    session_->Command({"sub-reload"});
}

void SubtitlePreview::OrderFrames(const LinesFrames& frames) {
    frames_.clear();
    // Every line of the file has a start: it holds timed lines only.
    for (std::size_t line = 0; line < frames.size(); ++line)
        frames_.push_back({*frames[line].start, frames[line].end, line});
    std::stable_sort(frames_.begin(), frames_.end(),
                     [](const LineFrames& a, const LineFrames& b) { return a.start < b.start; });
    for (LineFrames& shown : frames_)
        if (!shown.until) {
            const auto later = std::upper_bound(
                frames_.begin(), frames_.end(), shown.start,
                [](std::int32_t start, const LineFrames& other) { return start < other.start; });
            if (later != frames_.end())
                shown.until = later->start;
        }
}

std::vector<std::string> SubtitlePreview::LinesOn(const FrameGrid& grid, std::size_t picture) const {
    std::vector<std::string> lines;
    for (const LineFrames& shown : frames_) {
        const std::size_t last = shown.until ? grid.PictureOrEnd(*shown.until) : grid.PictureCount();
        if (grid.PictureOrEnd(shown.start) <= picture && picture < last)
            lines.push_back(subtitles_[shown.line]);
    }
    return lines;
}

} // namespace framequill
