#include "playback/SubtitlePreview.h"

#include "playback/MpvSession.h"
#include "script/Errors.h"
#include "script/PlayerSubtitles.h"
#include "script/ScriptFile.h"

#include <algorithm>
#include <optional>

#include <cstdio>
#include <fstream>

namespace framequill {

SubtitlePreview::SubtitlePreview()
    : path_(folder_.filePath("preview.sub").toStdString()), subtitles_(SubtitlesForPlayers({})) {
    if (!folder_.isValid())
        throw Error("Cannot create a temporary folder for the subtitle preview");
    Write(subtitles_);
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
    session.Command({"sub-add", path_, "select"});
    session.SetFlag("sub-visibility", shown_);
    session_ = &session;
}

void SubtitlePreview::SetLines(const Script& lines) {
    Script subtitles = SubtitlesForPlayers(lines);
    if (subtitles == subtitles_)
        return;
    Write(subtitles);
    subtitles_ = std::move(subtitles);
    if (session_)
        session_->Command({"sub-reload"});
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

std::vector<std::string> SubtitlePreview::LinesOn(const FrameGrid& grid, std::size_t picture) const {
    std::vector<PlayersFrames> frames;
    frames.reserve(subtitles_.size());
    for (const std::string& line : subtitles_)
        frames.push_back(FramesPlayersRead(line));
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < subtitles_.size(); ++i) {
        const auto [start, end] = frames[i];
        std::optional<std::int32_t> until = end;
        if (!until)
            for (const PlayersFrames& other : frames)
                if (other.start && *other.start > *start && (!until || *other.start < *until))
                    until = other.start;
        const std::size_t first = grid.PictureOrEnd(*start);
        const std::size_t last = until ? grid.PictureOrEnd(*until) : grid.PictureCount();
        if (first <= picture && picture < last)
            shown.push_back(i);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [&](std::size_t a, std::size_t b) { return *frames[a].start < *frames[b].start; });
    std::vector<std::string> lines;
    for (const std::size_t i : shown)
        lines.push_back(subtitles_[i]);
    return lines;
}

} // namespace framequill
