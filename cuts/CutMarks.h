#pragma once

#include "cuts/CutScores.h"

#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace framequill {

// The cuts as the sound strip shows them: a clear line at the left edge of each cut's picture, a faint one
// at each keyframe (a possible cut, until the pictures around it are read), and how far the finding is in
// the upper right corner. The mouse's starts and ends snap to a cut near them.
class CutMarks {
public:
    // Where a picture's left edge lies on the strip.
    using LeftOf = std::function<int(std::size_t picture)>;

    // status: how far the finding is, or why it failed; empty once it is done.
    void Show(std::vector<std::size_t> cuts, std::vector<std::size_t> keyframes, QString status);
    const std::vector<std::size_t>& Cuts() const { return cuts_; }

    // The marks of pictures [first, end) and the status, which stands in StatusRect.
    void Paint(QPainter& painter, int height, std::size_t first, std::size_t end, const LeftOf& leftOf) const;
    QRect StatusRect(int width) const;

    // The cut among pictures [first, end] whose left edge lies nearest x, within reach; none when none does.
    std::optional<std::size_t> CutNear(int x, std::size_t first, std::size_t end, const LeftOf& leftOf) const;
    // How near, in pixels.
    static int SnapReach();

    // The strip's menu of cut settings, at a place on the screen: the sensitivity, and how many pictures
    // before a cut an end snaps to, which it sets in `gap`. Gives the sensitivity chosen, if one was.
    static std::optional<CutSensitivity> ChooseInMenu(QWidget* parent, QPoint at, CutSensitivity current,
                                                      int& gap);

private:
    std::vector<std::size_t> cuts_;
    std::vector<std::size_t> keyframes_;
    QString status_;
};

} // namespace framequill
