#pragma once

#include "script/LineChange.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace framequill {

class FrameGrid;
class LineHistory;
class ScriptModel;

// What the commands on the lines work with: the lines, their history, the selected line, the open
// video's pictures and the window their questions and messages belong to.
struct LinesAtHand {
    ScriptModel& script;
    LineHistory& history;
    std::function<std::optional<std::size_t>()> selected;
    // None while no video is open.
    std::function<const FrameGrid*()> pictures;
    QWidget& window;

    // The open video's pictures; throws Error saying `missing` when none is open.
    const FrameGrid& PicturesOr(const std::string& missing) const;
    // The open video's pictures, which re-timing puts the lines on; throws Error when none is open.
    const FrameGrid& PicturesToRetimeOn() const;
    // Makes a change to the lines as one step named after it; an empty change is none.
    void Change(const LineChange& change, const QString& name) const;
    // A message in a box of the window's, answered with OK.
    void Tell(const QString& text) const;
};

// A message that counts something, in the singular for one: each form has %1 for the count.
QString Counted(std::size_t count, const char* one, const char* many);

} // namespace framequill
