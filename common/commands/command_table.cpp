/*
 * Keeps the commands in one process-wide vector whose order is the display order, and beside it a
 * list of visibility tests keyed by command name. The listing functions filter the vector through
 * those tests at every call, while RunGroupCommand finds a command by name and calls its handler.
 * Since the tests are stored apart, one may be set before its command is registered, and it stays
 * after the command is unregistered.
 */
#include "common/commands/command_table.h"

#include <algorithm>

namespace qb::common {

namespace {

struct Group {
    const char* name;
    const char* caption;
};
const Group kGroups[] = {
    {"Account", "账务处理"}, {"FA", "固定资产"}, {"Pay", "工资核算"}, {"STM", "往来管理"},
    {"RPT", "报表分析"},     {"TR", "出纳管理"}, {"MAIN", "系统维护"},
};

// A function-local static is built at first use, so registration does not depend on the order in
// which source files are initialised.
std::vector<NavigatorCommand>& table() {
    static std::vector<NavigatorCommand> commands;
    return commands;
}

std::vector<std::pair<QString, std::function<bool()>>>& shownTests() {
    static std::vector<std::pair<QString, std::function<bool()>>> tests;
    return tests;
}

// An empty test counts as shown. Entries are not removed from the list, so setting an empty
// function is the way to lift a test.
bool commandShown(const QString& name) {
    for (const auto& [command, shown] : shownTests())
        if (command == name)
            return !shown || shown();
    return true;
}

}  // namespace

QStringList NavigatorGroups() {
    QStringList names;
    for (const Group& g : kGroups)
        names << QString::fromLatin1(g.name);
    return names;
}

QString GroupCaption(const QString& group) {
    for (const Group& g : kGroups)
        if (group == QLatin1String(g.name))
            return QString::fromUtf8(g.caption);
    return {};
}

bool RegisterNavigatorCommand(NavigatorCommand command) {
    if (GroupCaption(command.group).isEmpty() || command.name.isEmpty() || !command.handler)
        return false;
    for (NavigatorCommand& existing : table())
        if (existing.name == command.name) {
            // Assigned in place, so a command registered again keeps its position.
            existing = std::move(command);
            return true;
        }
    table().push_back(std::move(command));
    return true;
}

bool RegisterNavigatorCommandAfter(const QString& after, NavigatorCommand command) {
    // Copied first, because the move below leaves command.name unspecified.
    const QString name = command.name;
    if (!RegisterNavigatorCommand(std::move(command)))
        return false;
    auto& commands = table();
    const auto self = std::find_if(commands.begin(), commands.end(),
                                   [&](const NavigatorCommand& c) { return c.name == name; });
    const auto anchor = std::find_if(commands.begin(), commands.end(),
                                     [&](const NavigatorCommand& c) { return c.name == after; });
    // Without an anchor, or when a command is to follow itself, it stays where registration left
    // it.
    if (anchor == commands.end() || self == anchor)
        return true;
    NavigatorCommand moved = std::move(*self);
    commands.erase(self);
    // erase shifts the elements and invalidates iterators, so the anchor is looked up again.
    // Placing C after A in [A, B, C] leaves [A, B] here, and the insert at index 1 gives [A, C,
    // B].
    const auto at = std::find_if(commands.begin(), commands.end(),
                                 [&](const NavigatorCommand& c) { return c.name == after; });
    commands.insert(at + 1, std::move(moved));
    return true;
}

void UnregisterNavigatorCommand(const QString& name) {
    std::erase_if(table(), [&](const NavigatorCommand& c) { return c.name == name; });
}

std::vector<NavigatorCommand> CommandsOfGroup(const QString& group) {
    std::vector<NavigatorCommand> out;
    for (const NavigatorCommand& c : table())
        if (c.group == group && commandShown(c.name))
            out.push_back(c);
    return out;
}

// The pointer leads into the vector itself. Registering or unregistering a command can invalidate
// it, so use it at once and do not keep it.
const NavigatorCommand* FindNavigatorCommand(const QString& name) {
    for (const NavigatorCommand& c : table())
        if (c.name == name)
            return &c;
    return nullptr;
}

std::vector<NavigatorCommand> ViewMenuCommands() {
    std::vector<NavigatorCommand> out;
    for (const NavigatorCommand& c : table())
        if (c.viewMenu && commandShown(c.name))
            out.push_back(c);
    return out;
}

bool RunGroupCommand(const QString& group, const QString& name) {
    const NavigatorCommand* command = FindNavigatorCommand(name);
    if (!command || command->group != group || !command->handler)
        return false;
    // A copy: the handler may re-register commands.
    const auto handler = command->handler;
    handler();
    return true;
}

namespace {

std::function<void()>& navigatorRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

}  // namespace

void SetNavigatorRefresh(std::function<void()> refresh) {
    navigatorRefresh() = std::move(refresh);
}

void SetNavigatorCommandShown(const QString& name, std::function<bool()> shown) {
    for (auto& [command, test] : shownTests())
        if (command == name) {
            test = std::move(shown);
            return;
        }
    shownTests().emplace_back(name, std::move(shown));
}

void RefreshNavigator() {
    // A copy: the refresh may install another.
    if (const auto refresh = navigatorRefresh())
        refresh();
}

}  // namespace qb::common
