/*
 * Matches a name against the forwarded commands by exact, case-sensitive text: "PrintPre" passes,
 * "PrintPreview" does not.
 */
#include "common/child_commands.h"

namespace qb::common {

bool IsChildCommand(const QString& name) {
    using namespace ChildCommand;
    for (const char* c : {Add, Modify, Delete, Print, PrintPreview, Filter, Refresh, First, Prev, Next, Last})
        if (name == QLatin1String(c))
            return true;
    return false;
}

}  // namespace qb::common
