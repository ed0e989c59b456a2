#pragma once
// The navigator's command table.  Each command belongs to one group of the
// navigator (Account, FA, Pay, STM, RPT, TR, MAIN) and carries the handler
// that calls its subsystem's launcher.  A subsystem registers its commands
// once it is built; commands never registered are not shown.  The frame's
// work menu and the navigator's buttons both run a command through its
// group (RunGroupCommand), so every command takes the same road.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qb::app {

// The group names, in the navigator's order.
QStringList NavigatorGroups();
// The caption of a group ("账务处理", ...); empty for an unknown one.
QString GroupCaption(const QString& group);

struct NavigatorCommand {
    QString group;
    QString name;      // the menu item's name, also the frame's tool name
    QString caption;
    std::function<void()> handler;
};

// Registers (or replaces, by name) a command; false for an unknown group.
bool RegisterNavigatorCommand(NavigatorCommand command);
void UnregisterNavigatorCommand(const QString& name);
std::vector<NavigatorCommand> CommandsOfGroup(const QString& group);
const NavigatorCommand* FindNavigatorCommand(const QString& name);
// The group's menu handler: runs the command when it belongs to the group.
bool RunGroupCommand(const QString& group, const QString& name);

}  // namespace qb::app
