/*
 * Tries a page move first when the caller gave a handler, then runs the first table entry whose
 * name matches, so later duplicates are not reached.
 */
#include "books/shell/content_commands.h"

#include "books/shell/page_moves.h"

namespace qb::books {

bool RunCommandTable(const QString& tool, std::initializer_list<ContentCommand> table,
                     const std::function<void(const QString& move)>& pageMove) {
    if (pageMove && IsPageMove(tool)) {
        pageMove(tool);
        return true;
    }
    for (const ContentCommand& command : table) {
        if (tool == QLatin1String(command.tool)) {
            command.run();
            return true;
        }
    }
    return false;
}

}  // namespace qb::books
