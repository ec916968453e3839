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
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    ShowLines();
            });
    connect(&script_, &QAbstractItemModel::modelReset, this, &LinesOnVideo::ShowLines);
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, &LinesOnVideo::ShowSelected);
    ShowLines();
    ShowSelected();
}

void LinesOnVideo::ShowLines() {
    video_.MediaPlayer1->ShowLines(script_.Lines());
    ShowSpans();
}

void LinesOnVideo::ShowSpans() {
    const FrameGrid* pictures = video_.MediaPlayer1->Pictures();
    video_.SoundStrip1->ShowLines(pictures ? LineSpans(script_.Lines(), *pictures)
                                           : std::vector<StripSpan>{});
}

void LinesOnVideo::ShowSelected() {
    const QModelIndexList selected = selection_.selectedIndexes();
    video_.SoundStrip1->ShowSelected(
        selected.isEmpty() ? std::nullopt : std::optional(static_cast<std::size_t>(selected.front().row())));
}

} // namespace framequill
