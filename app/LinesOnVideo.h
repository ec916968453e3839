#pragma once

#include <QObject>

class QItemSelectionModel;

namespace framequill {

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
    void ShowLines();
    void ShowSelected();

    const ScriptModel& script_;
    const QItemSelectionModel& selection_;
    TFormVideo& video_;
};

} // namespace framequill
