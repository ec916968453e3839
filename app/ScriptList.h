#pragma once

#include <QListView>

class QMenu;

namespace framequill {

// The script list: one selection, a fixed line height, and the "About" menu of its own, opened at the
// pointer or, from the keyboard's menu key, at the list's top-left corner.
class ScriptList : public QListView {
    Q_OBJECT
public:
    ScriptList(QWidget* parent, QMenu* menu);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMenu* menu_;
};

} // namespace framequill
