#pragma once

#include "sound/StripLines.h"

#include <QObject>

#include <cstddef>
#include <memory>
#include <vector>

class QItemSelectionModel;

namespace framequill {

struct OpenedVideo;
class ScriptModel;
class TFormVideo;

// The video window follows the lines itself: the picture shows them and the sound strip their spans and
// the selected line, from every change of the script model and of the list's selection.
class LinesOnVideo : public QObject {
    Q_OBJECT
public:
    LinesOnVideo(const ScriptModel& script, const QItemSelectionModel& selection, TFormVideo& video,
                 QObject* parent);

    // Another video was opened: the spans go onto its pictures.
    void ShowSpans();

private:
    // The lines from `first` to `last` changed.
    void ShowLines(std::size_t first, std::size_t last);
    void ShowSelected();

    const ScriptModel& script_;
    const QItemSelectionModel& selection_;
    TFormVideo& video_;
    // The lines' spans on the strip, and the video whose pictures they were placed on.
    std::vector<StripSpan> spans_;
    std::shared_ptr<const OpenedVideo> spansOn_;
};

} // namespace framequill
