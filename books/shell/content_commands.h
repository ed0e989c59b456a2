#pragma once
// A window's content commands as a table: each tool name with what it runs.
// A window's runContentCommand is usually one call of RunCommandTable;
// commands guarded by a right or a hook, or that answer their own success,
// stay in front of it.

#include <QString>
#include <functional>
#include <initializer_list>

namespace qb::books {

struct ContentCommand {
    const char* tool;
    std::function<void()> run;
};

// Runs the entry of `table` named `tool` (exactly: the shell has put the
// name in its declared case), or hands a page move (First, Prev, Next,
// Last) to `pageMove` when one is given; false when nothing runs.
bool RunCommandTable(const QString& tool, std::initializer_list<ContentCommand> table,
                     const std::function<void(const QString& move)>& pageMove = {});

}  // namespace qb::books
