#pragma once
// The journal windows' commands that bring rows in from outside: the import
// from vouchers (voucher_import.h), the switch that takes voucher data over
// while a row is typed, and the journal files (journal_files.h).  Each asks
// its questions first and writes once the answers are in.

#include "basedata/query_wizard.h"
#include "cashier/journal_helpers.h"
#include "platform/qt_fwd.h"

#include <functional>
#include <optional>

namespace qb {
class Db;
}

namespace qb::cashier {

class JournalWindow;

// The voucher filter (dlgFindVch with its posting and checking parts); the
// selection's condition, or nothing when cancelled.
std::optional<basedata::BoundSql> AskJournalImportFilter(Db& db, QWidget* parent);
// How the filter is asked (tests answer it; the default runs the dialog).
using ImportFilterAsker = std::function<std::optional<basedata::BoundSql>(Db& db, QWidget* parent)>;
ImportFilterAsker SetImportFilterAsker(ImportFilterAsker asker);

// 从凭证引入现金日记账 / 银行日记账.  The command is on the window's menu
// whatever the options say; while the option that allows it
// (TR_CanImpCashJnlFromVch, TR_CanImpBankJnlFromVch) is off it only says
// where the option is (ImportSwitchedOffText).  The filter starts at the
// choices of the session's last import, at first 全部 and 全部.
void ImportJournalFromVouchers(JournalWindow& window);
QString ImportSwitchedOffText(JournalKind kind);
// 导出现金日记账记录 / 引出银行日记账记录: the rows shown, to a new file.
void ExportJournalToFile(JournalWindow& window);
// 引入现金日记账记录 / 引入银行日记账记录.
void ImportJournalFromFile(JournalWindow& window);
// 编辑时自动从账务引入数据: flips TR_AutoImpJnlRecOnEdit; the new state.
bool ToggleAutoImport(JournalWindow& window, bool current);

}  // namespace qb::cashier
