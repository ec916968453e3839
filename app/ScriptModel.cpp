#include "ScriptModel.h"

#include "script/TextEncoding.h"

namespace framequill {

QString DecodeForDisplay(const std::string& bytes) {
    return QString::fromStdString(AsUtf8(bytes));
}

void ScriptModel::SetLines(Script lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

void ScriptModel::RowsChanged(std::size_t first, std::size_t last) {
    if (lines_.empty())
        return;
    last = std::min(last, lines_.size() - 1);
    if (first > last)
        return;
    emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)), {Qt::DisplayRole});
}

int ScriptModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant ScriptModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || static_cast<std::size_t>(index.row()) >= lines_.size())
        return {};
    return DecodeForDisplay(lines_[static_cast<std::size_t>(index.row())]);
}

} // namespace framequill
