#include "exchange/exchange_commands.h"

#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "db/schema/rights_catalogue.h"
#include "exchange/dlgExportVch.h"
#include "exchange/std_voucher_file.h"

namespace qb::exchange {

void RegisterExchangeCommands() {
    using common::RegisterNavigatorCommand;
    db::RegisterLogFunctionNames({{"K007", "引入标准格式凭证"}, {"K008", "引出标准格式凭证"}});
    SetVoucherRangeAsker([](const QString& title, VoucherFileChoice& choice) {
        Db* db = db::CurrentDb();
        return db && dlgExportVch::Ask(*db, title, choice);
    });
    RegisterNavigatorCommand({"MAIN", "ImpStdVch", QStringLiteral("引入标准格式凭证(&S)..."), [] { ImportStdVouchers(); }});
    RegisterNavigatorCommand({"MAIN", "ExpStdVch", QStringLiteral("引出标准格式凭证(&S)..."), [] { ExportStdVouchers(); }});
    RegisterNavigatorCommand(
        {"MAIN", "TqExpStdVch", QStringLiteral("引出Tq标准格式凭证(&K)..."), [] { ExportTqStdVouchers(); }});
}

}  // namespace qb::exchange
