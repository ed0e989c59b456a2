#pragma once
// The command table of the navigator and the frame's work menu.  Each
// command belongs to one navigator group (Account, FA, Pay, STM, RPT, TR,
// MAIN) and carries the handler that opens its window, as a rule through
// the window launcher (common/commands/launch_plan.h).  Every module
// registers its own commands once at start-up (admin::RegisterAdminCommands,
// basedata::RegisterBaseDataCommands, ...); a command never registered is
// not shown anywhere, so no menu item leads to a window that is not built.
// The navigator's buttons and the frame's work menu both run a command
// through RunGroupCommand, so every command takes the same road.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qb::common {

// The group names, in the navigator's order.
QStringList NavigatorGroups();
// The caption of a group ("账务处理", ...); empty for an unknown one.
QString GroupCaption(const QString& group);

struct NavigatorCommand {
    QString group;
    QString name;      // the menu item's name, also the frame's tool name
    QString caption;
    std::function<void()> handler;
    // Also an item of the frame's View menu (under its own name there).
    bool viewMenu = false;
};

// Registers (or replaces, by name) a command; false for an unknown group,
// an empty name or a missing handler.
bool RegisterNavigatorCommand(NavigatorCommand command);
// The same, placed right after the command named `after` (at the end when
// that one is not registered), so a page shows related commands together.
bool RegisterNavigatorCommandAfter(const QString& after, NavigatorCommand command);
void UnregisterNavigatorCommand(const QString& name);
// The group's commands that are shown now, in registration order.
std::vector<NavigatorCommand> CommandsOfGroup(const QString& group);
const NavigatorCommand* FindNavigatorCommand(const QString& name);
// The commands the frame's View menu lists, in registration order.
std::vector<NavigatorCommand> ViewMenuCommands();
// The group's menu handler: runs the command when it belongs to the group.
bool RunGroupCommand(const QString& group, const QString& name);

// After a change that decides which commands are shown (the set enabled):
// the shell's navigator and work menu are built again.  The shell installs
// the refresh; without one nothing happens.
void SetNavigatorRefresh(std::function<void()> refresh);
void RefreshNavigator();
// Whether the navigator and the work menu show the command now (the state
// of the open set may decide); a command without one is always shown.
void SetNavigatorCommandShown(const QString& name, std::function<bool()> shown);

}  // namespace qb::common
