#pragma once

#include "script/LineChange.h"
#include "script/PlayerSubtitles.h"
#include "script/Script.h"

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace framequill {

// Shows the script's lines in a list. The lines stay bytes; only their display is decoded: valid UTF-8
// as UTF-8, anything else as Windows-1252.
class ScriptModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    const Script& Lines() const { return lines_; }
    // Each line's frames as players read them, read once for each change of the line.
    const LinesFrames& Frames() const { return frames_; }
    // For edits in place; tell the model which rows changed afterwards.
    Script& EditableLines() { return lines_; }
    void RowsChanged(std::size_t first, std::size_t last);
    // Makes a change to the lines and tells the rows it changed.
    void Apply(const LineChange& change);
    void SetLines(Script lines);
    // Each line's timing problems, in words: a line with any shows a sign at its left, a tinted row and
    // the problems as its tooltip. Lines past the list given have none.
    void SetProblems(std::vector<std::vector<std::string>> problems);
    const std::vector<std::vector<std::string>>& Problems() const { return problems_; }
    bool HasProblem(std::size_t line) const { return line < problems_.size() && !problems_[line].empty(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    Script lines_;
    LinesFrames frames_;
    std::vector<std::vector<std::string>> problems_;
};

QString DecodeForDisplay(const std::string& bytes);

} // namespace framequill
