/*
 * Registers the export's log function name and its navigator entry, which opens the export dialog,
 * together with the test that decides whether the entry is shown.
 */
#include "exchange/consolidation/cs_commands.h"

#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/schema/rights_catalogue.h"
#include "exchange/consolidation/dlgExportCS.h"

namespace qb::exchange {

void RegisterConsolidationCommands() {
    db::RegisterLogFunctionNames({{"F007002", "上报合并报表数据"}});
    common::RegisterNavigatorCommand(
        {"RPT", "mnuTExpStdRpt", QStringLiteral("上报数据(&E)..."), [] { OpenCsDataExport(); }});
    // CurrentDb() is tested first, so the preference is read only with a set open.
    common::SetNavigatorCommandShown(QStringLiteral("mnuTExpStdRpt"),
                                     [] { return db::CurrentDb() && db::GetPref(49).toBool(); });
}

}  // namespace qb::exchange
