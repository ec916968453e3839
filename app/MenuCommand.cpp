/*
 * Turns MenuCommand values into Qt actions, either as menu entries or as bare actions owned by the
 * window; Bind gives each keyed action a shortcut on the whole window and runs the command's
 * function when the action is triggered.
 */
#include "MenuCommand.h"

#include <QMenu>
#include <QWidget>

namespace framequill {

namespace {

void Bind(QAction& action, QWidget& window, const MenuCommand& command) {
    if (!command.keys.isEmpty()) {
        action.setShortcut(command.keys);
        action.setShortcutContext(Qt::WindowShortcut);
        window.addAction(&action);
    }
    // The window is the connection's context, so the connection ends with the window.
    QObject::connect(&action, &QAction::triggered, &window, command.run);
}

} // namespace

std::vector<QAction*> AddCommands(QMenu& menu, QWidget& window, const std::vector<MenuCommand>& commands) {
    std::vector<QAction*> made;
    for (const MenuCommand& command : commands) {
        made.push_back(menu.addAction(command.text));
        Bind(*made.back(), window, command);
    }
    return made;
}

QAction* AddKeyCommand(QWidget& window, const MenuCommand& command) {
    auto* action = new QAction(command.text, &window);
    Bind(*action, window, command);
    return action;
}

} // namespace framequill
