/*
 * Keeps the script's lines as bytes, each line's frames as players read them and each line's
 * problem texts, and serves them to a list view by role. SetLines swaps all of it in one reset and
 * drops the problems; RowsChanged and Apply read the frames again for just the rows touched;
 * SetProblems repaints the problem roles of every row.
 */
#include "ScriptModel.h"

#include "script/TextEncoding.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

#include <algorithm>

namespace framequill {
namespace {

// A red sign with a white bar, small enough for the list's rows.
QPixmap ProblemSign() {
    // Drawn once, on first use, and shared by every row that shows it.
    static const QPixmap sign = [] {
        QPixmap drawn(9, 9);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(210, 40, 30));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(0, 0, 9, 9);
        painter.fillRect(4, 2, 1, 3, Qt::white);
        painter.fillRect(4, 6, 1, 1, Qt::white);
        return drawn;
    }();
    return sign;
}

} // namespace

QString DecodeForDisplay(const std::string& bytes) {
    return QString::fromStdString(AsUtf8(bytes));
}

void ScriptModel::SetLines(Script lines) {
    beginResetModel();
    lines_ = std::move(lines);
    frames_ = FramesOfLines(lines_);
    // The old problems belong to the old rows, so they go; the reset makes the marks check the
    // lines again.
    problems_.clear();
    endResetModel();
}

void ScriptModel::RowsChanged(std::size_t first, std::size_t last) {
    if (lines_.empty())
        return;
    // A range past the end is cut to the last row: rows 3 to 9 on five lines become 3 to 4, and
    // rows 7 to 9 then stop at first > last.
    last = std::min(last, lines_.size() - 1);
    if (first > last)
        return;
    for (std::size_t row = first; row <= last; ++row)
        frames_[row] = FramesPlayersRead(lines_[row]);
    // Only the text role is announced; the problem roles are SetProblems' to announce.
    emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)), {Qt::DisplayRole});
}

int ScriptModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

void ScriptModel::SetProblems(std::vector<std::vector<std::string>> problems) {
    // Problems equal to the ones shown repaint nothing, so a check that finds the same again costs
    // no redraw.
    if (problems == problems_)
        return;
    problems_ = std::move(problems);
    if (!lines_.empty())
        emit dataChanged(index(0), index(static_cast<int>(lines_.size()) - 1),
                         {Qt::DecorationRole, Qt::BackgroundRole, Qt::ToolTipRole});
}

void ScriptModel::Apply(const LineChange& change) {
    ApplyChange(lines_, change);
    if (change.edits.empty())
        return;
    const auto [first, last] =
        std::minmax_element(change.edits.begin(), change.edits.end(),
                            [](const LineEdit& a, const LineEdit& b) { return a.line < b.line; });
    RowsChanged(first->line, last->line);
}

QVariant ScriptModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= lines_.size())
        return {};
    const auto line = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return DecodeForDisplay(lines_[line]);
    case Qt::DecorationRole:
        return HasProblem(line) ? ProblemSign() : QVariant();
    case Qt::BackgroundRole:
        return HasProblem(line) ? QVariant(QColor(255, 226, 218)) : QVariant();
    case Qt::ToolTipRole: {
        if (!HasProblem(line))
            return {};
        QStringList texts;
        for (const std::string& problem : problems_[line])
            texts << QString::fromStdString(problem);
        return texts.join('\n');
    }
    default:
        return {};
    }
}

} // namespace framequill
