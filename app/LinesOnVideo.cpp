/*
 * Keeps the video window in step with the script model: data changes, resets and selection changes
 * are pushed to the media player's line display and to the sound strip. The strip spans are cached
 * together with the video they were computed on. An edit of some lines then recomputes only those
 * rows, while a new video or a changed line count recomputes them all.
 */
#include "LinesOnVideo.h"

#include "ScriptModel.h"
#include "playback/MediaPlayer.h"
#include "playback/Videoform.h"
#include "sound/SoundStrip.h"
#include "sound/StripLines.h"

#include <QItemSelectionModel>

namespace framequill {

LinesOnVideo::LinesOnVideo(const ScriptModel& script, const QItemSelectionModel& selection, TFormVideo& video,
                           QObject* parent)
    : QObject(parent), script_(script), selection_(selection), video_(video) {
    // The lines' text, not the marks of their problems.
    connect(&script_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // An empty roles list means any role may have changed; changes to other roles
                // alone leave the video as it is.
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    ShowLines(static_cast<std::size_t>(first.row()), static_cast<std::size_t>(last.row()));
            });
    connect(&script_, &QAbstractItemModel::modelReset, this, [this] {
        video_.MediaPlayer1->ShowLines(script_.Lines(), script_.Frames());
        ShowSpans();
    });
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, &LinesOnVideo::ShowSelected);
    video_.MediaPlayer1->ShowLines(script_.Lines(), script_.Frames());
    ShowSpans();
    ShowSelected();
}

void LinesOnVideo::ShowLines(std::size_t first, std::size_t last) {
    video_.MediaPlayer1->ShowLines(script_.Lines(), script_.Frames());
    const FrameGrid* pictures = video_.MediaPlayer1->Pictures();
    // Only the changed lines' spans are placed again, on the pictures the others were placed on.
    if (!pictures || spansOn_ != video_.MediaPlayer1->Video() || spans_.size() != script_.Frames().size()) {
        ShowSpans();
        return;
    }
    // The bound on spans_.size() keeps a row range past the cache's end from indexing beyond it.
    for (std::size_t line = first; line <= last && line < spans_.size(); ++line)
        spans_[line] = LineSpan(script_.Frames()[line], *pictures);
    video_.SoundStrip1->ShowLines(spans_);
}

void LinesOnVideo::ShowSpans() {
    const FrameGrid* pictures = video_.MediaPlayer1->Pictures();
    spansOn_ = video_.MediaPlayer1->Video();
    // Without pictures the strip gets no spans at all.
    spans_ = pictures ? LineSpans(script_.Frames(), *pictures) : std::vector<StripSpan>{};
    video_.SoundStrip1->ShowLines(spans_);
}

void LinesOnVideo::ShowSelected() {
    // Only the front of the selected indexes is shown; with none selected the strip shows no
    // selection.
    const QModelIndexList selected = selection_.selectedIndexes();
    video_.SoundStrip1->ShowSelected(
        selected.isEmpty() ? std::nullopt : std::optional(static_cast<std::size_t>(selected.front().row())));
}

} // namespace framequill
