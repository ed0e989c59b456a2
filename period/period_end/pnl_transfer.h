#pragma once
// The profit-and-loss transfer: one voucher (module "GL") that moves the
// closing balances of the current period's profit-and-loss accounts
// (classes 500 to 599) onto the current-year profit accounts the mapping
// names.
//
// Shape of the run: the unposted-voucher question first; then, under the
// key lock, the voucher is built in memory from the balance tables (the
// wizard's Cancel may stop it there), its counter lines merged to one line
// per profit account, currency and side; then one write transaction stores
// the voucher through the bulk voucher writer with its item breakdowns and
// the number counter.  A cancel, a refusal or a failed step leaves nothing
// behind.  The automatic posting runs after the commit.

#include "basedata/item_transfer_details.h"
#include "period/closing_support.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <vector>

namespace qb::period {

// One row of the mapping grid: the profit-and-loss account (column 1) and
// the target as the grid shows it, "code(name)" (column 3).
struct PnlMappingRow {
    QString account;
    QString target;
};

// The code of a mapping target: the text before the first "(", trimmed.
QString MappingTargetCode(const QString& target);

struct PnlTransferRequest {
    QString summary;      // 凭证摘要, "结转本期损益" in the wizard
    QString group;        // the chosen voucher group (used with voucher groups only)
    QString earnAccount;  // 本年利润科目: must not be blank
    std::vector<PnlMappingRow> mapping;
};

struct PnlTransferResult {
    RunOutcome outcome = RunOutcome::Cancelled;
    int period = 0;
    QString group;
    int number = 0;
};

// Runs the transfer for the current period of `db`, logged under "F005003"
// (1, then 3 after the commit or 2 otherwise).  Shows its own questions
// and messages.
PnlTransferResult TransferProfitAndLoss(Db& db, const PnlTransferRequest& request, const RunFeedback& feedback = {});

// One line of the voucher being built, with its account's class (GLAcct
// FGroup) and its item breakdown.
struct TransferLine {
    voucher::VoucherEntry entry;
    int accountGroup = 0;
    std::vector<basedata::ItemTransferDetail> details;
};

// With the set's option GL_TransferIsPlus: a line with a negative debit or
// credit goes to the other side with its amounts, quantity and item
// breakdown negated, so every amount of the voucher is positive and each
// line still moves the balances it moved.  Run before the merge, so the
// merged counter lines are sums of positive amounts.
void KeepTransferAmountsPositive(std::vector<TransferLine>& lines);

// Folds the counter lines (accounts of class below 400) into one line per
// account and currency and side (debits and credits summed apart, never
// netted) and orders the voucher: debited accounts of class 400 and above by
// code, credited counter lines, debited counter lines, credited accounts of
// class 400 and above; lines with neither debit nor credit last.  Every
// line gets the summary.
void MergeProfitLines(std::vector<TransferLine>& lines, const QString& summary);

// Whether the period holds a voucher of the module that is neither posted
// nor deleted (a rerun of the transfer or the adjustment is refused then).
Result<bool> HasUnpostedModuleVoucher(Db& db, int period, const QString& module);

}  // namespace qb::period
