/*
 * Draws the cut and keyframe lines on the strip, finds the cut that a mouse position snaps to, and
 * builds the settings menu. Show stores the two lists, and Paint and CutNear search them by binary
 * search, so both lists must be ascending. Paint draws the keyframes before the cuts and skips a
 * keyframe that is also a cut, so that picture gets one clear line and no dotted one under it. The
 * menu runs modally and reports its choices through a captured reference and its return value.
 */
#include "cuts/CutMarks.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace framequill {
namespace {

const QColor kCut(255, 255, 255, 210);
const QColor kPossibleCut(255, 255, 255, 60);
const QColor kStatus(170, 170, 178);
// A start or an end this near a cut's line snaps to it.
constexpr int kSnapPixels = 8;

// The pictures of a sorted list within [first, end).
template <typename Each>
void ForEachWithin(const std::vector<std::size_t>& pictures, std::size_t first, std::size_t end, Each each) {
    // lower_bound needs an ascending list; the loop stops at the first picture at or past end.
    for (auto it = std::lower_bound(pictures.begin(), pictures.end(), first);
         it != pictures.end() && *it < end; ++it)
        each(*it);
}

} // namespace

void CutMarks::Show(std::vector<std::size_t> cuts, std::vector<std::size_t> keyframes, QString status) {
    cuts_ = std::move(cuts);
    keyframes_ = std::move(keyframes);
    status_ = std::move(status);
}

void CutMarks::Paint(QPainter& painter, int height, std::size_t first, std::size_t end,
                     const LeftOf& leftOf) const {
    painter.setPen(QPen(kPossibleCut, 1, Qt::DotLine));
    ForEachWithin(keyframes_, first, end, [&](std::size_t picture) {
        // Needs cuts_ ascending; a keyframe that is a cut is left to the clear line drawn below.
        if (!std::binary_search(cuts_.begin(), cuts_.end(), picture))
            painter.drawLine(leftOf(picture), 0, leftOf(picture), height - 1);
    });
    painter.setPen(kCut);
    ForEachWithin(cuts_, first, end, [&](std::size_t picture) {
        painter.drawLine(leftOf(picture), 0, leftOf(picture), height - 1);
    });
    if (!status_.isEmpty()) {
        QFont small = painter.font();
        small.setPointSize(7);
        painter.setFont(small);
        painter.setPen(kStatus);
        // The rectangle is taken from the whole painted device's width, not from the range of
        // pictures drawn.
        painter.drawText(StatusRect(painter.device()->width()), Qt::AlignRight | Qt::AlignTop, status_);
    }
}

QRect CutMarks::StatusRect(int width) const {
    // The right half of the width, 14 pixels down, 12 tall, 4 pixels short of the edge: a width of
    // 800 gives x 400, width 396.
    return {width / 2, 14, width / 2 - 4, 12};
}

std::optional<std::size_t> CutMarks::CutNear(int x, std::size_t first, std::size_t end,
                                             const LeftOf& leftOf) const {
    std::optional<std::size_t> nearest;
    // Starting one past the reach means only a cut within kSnapPixels is taken; with strict <, a
    // tie keeps the earlier picture, so cuts 6 pixels left and 6 pixels right of x give the left
    // one.
    int distance = kSnapPixels + 1;
    // end + 1 takes picture end as well, so the cut just past the last picture shown can still be
    // snapped to.
    ForEachWithin(cuts_, first, end + 1, [&](std::size_t picture) {
        if (const int away = std::abs(leftOf(picture) - x); away < distance) {
            distance = away;
            nearest = picture;
        }
    });
    return nearest;
}

int CutMarks::SnapReach() {
    return kSnapPixels;
}

std::optional<CutSensitivity> CutMarks::ChooseInMenu(QWidget* parent, QPoint at, CutSensitivity current,
                                                     int& gap) {
    QMenu menu(parent);
    std::optional<CutSensitivity> chosen;
    // Owned by the menu and freed with it; the group makes the three sensitivities exclusive, so
    // only one shows checked.
    auto* sensitivities = new QActionGroup(&menu);
    for (const auto& [sensitivity, name] :
         {std::pair(CutSensitivity::Low, "Low"), std::pair(CutSensitivity::Normal, "Normal"),
          std::pair(CutSensitivity::High, "High")}) {
        QAction* action = menu.addAction(QString("Cut sensitivity: %1").arg(name));
        action->setCheckable(true);
        action->setChecked(sensitivity == current);
        sensitivities->addAction(action);
        // The handler writes into the local chosen; exec returns only after the menu closes, so
        // the write lands before the return.
        QObject::connect(action, &QAction::triggered, [&chosen, sensitivity] { chosen = sensitivity; });
    }
    menu.addSeparator();
    QMenu* gaps = menu.addMenu("End before a cut");
    auto* gapChoices = new QActionGroup(gaps);
    for (int pictures = 0; pictures <= 4; ++pictures) {
        QAction* action =
            gaps->addAction(pictures == 1 ? QString("1 picture") : QString("%1 pictures").arg(pictures));
        action->setCheckable(true);
        action->setChecked(pictures == gap);
        gapChoices->addAction(action);
        // gap is set directly, so a new gap reaches the caller even when no sensitivity is chosen
        // and none is returned.
        QObject::connect(action, &QAction::triggered, [&gap, pictures] { gap = pictures; });
    }
    menu.exec(at);
    return chosen;
}

} // namespace framequill
