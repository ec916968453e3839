/*
 * Gives the commands on the lines their shared helpers: the open video's pictures or an Error, a
 * change applied to the script and recorded as one step, a message box, and counted wording.
 */
#include "LinesAtHand.h"

#include "LineHistory.h"
#include "ScriptModel.h"
#include "script/Errors.h"

#include <QMessageBox>

namespace framequill {

const FrameGrid& LinesAtHand::PicturesOr(const std::string& missing) const {
    const FrameGrid* grid = pictures();
    if (!grid)
        throw Error(missing);
    return *grid;
}

const FrameGrid& LinesAtHand::PicturesToRetimeOn() const {
    return PicturesOr("Open the video first: the lines are re-timed on its pictures");
}

// An empty change is dropped here, so neither the script nor the undo stack sees a step that
// changes nothing.
void LinesAtHand::Change(const LineChange& change, const QString& name) const {
    if (change.Empty())
        return;
    script.Apply(change);
    history.Changed(change, name);
}

void LinesAtHand::Tell(const QString& text) const {
    QMessageBox::information(&window, "Framequill", text);
}

// For example Counted(1, "%1 line", "%1 lines") gives "1 line" and Counted(3, ...) gives "3
// lines"; zero takes the plural form.
QString Counted(std::size_t count, const char* one, const char* many) {
    return QString(count == 1 ? one : many).arg(count);
}

} // namespace framequill
