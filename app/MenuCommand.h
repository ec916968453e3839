#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QWidget;
class QAction;

namespace framequill {

// A command of a menu: its entry, its key (none: the menu only) and what it does. A command with a key
// is added to the window too, so that the key works whatever control has the focus; the windows share
// the keys of the main window's actions.
struct MenuCommand {
    QString text;
    QKeySequence keys;
    std::function<void()> run;
};

// The commands as entries of the menu, in order, each action's key the window's; the actions made.
std::vector<QAction*> AddCommands(QMenu& menu, QWidget& window, const std::vector<MenuCommand>& commands);
// A command of the window's keys alone, in no menu.
QAction* AddKeyCommand(QWidget& window, const MenuCommand& command);

} // namespace framequill
