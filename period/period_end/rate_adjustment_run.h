#pragma once
// The period-end exchange-rate adjustment: the foreign-currency balances of
// the accounts marked for adjustment (GLAcct.FRateAdj) are converted again
// at the period's new end rates; the table GLRateAdj keeps one row per
// adjusted balance, and a voucher (module "RA") moves each difference
// against the exchange gain-and-loss account, with a history row per
// foreign entry (GLRateAdjHist) holding the rates the currency had before,
// which deleting the voucher gives back (RestoreAdjustedRates).
//
// Shape of the run: the refusals that need no lock first; then, under the
// key lock, the table and the voucher are built in memory (the question
// about a zero total comes then); then one write transaction stores the
// new rates, FExchAc, GLRateAdj, the voucher through the bulk voucher
// writer with its item breakdowns, the history and the number counter.
// A refusal or a failed step leaves nothing behind.

#include "period/closing_support.h"

#include <QString>
#include <utility>
#include <vector>

namespace qb::period {

struct RateAdjustmentRequest {
    // The currency grid: code (column 1) and the new end rate (column 4).
    std::vector<std::pair<QString, double>> rates;
    QString exchangeAccount;  // txtExchAc
    QString exchangeItem;     // txtObjID, for an exchange account with one item class
    bool makeVoucher = true;  // optGenVch
    QString group;            // lstVchGroup
    QString summary;          // txtVchExp, "结转汇兑损益" in the wizard
    bool showTable = true;    // optReport
};

struct RateAdjustmentResult {
    RunOutcome outcome = RunOutcome::Refused;
    bool showTable = false;  // done and the table was asked for
    int period = 0;
    QString group;
    int number = 0;  // 0 when no voucher was written
};

// Runs the adjustment for the current period, logged under "F005001" (1,
// then 3 after the commit or 4 after a refusal or failure).  Shows its own
// questions and messages.
RateAdjustmentResult AdjustExchangeRates(Db& db, const RateAdjustmentRequest& request,
                                         const RunFeedback& feedback = {});

// Whether the period holds an adjustment voucher (module "RA") not yet
// posted, voided ones included: a voided one keeps the rates it set while
// it may be restored.  Such a voucher holds a new adjustment back.
Result<bool> HasOpenRateAdjustmentVoucher(Db& db, int period);

// Whether the current period holds a foreign-currency balance row of an
// account marked for adjustment (true also when the query fails).
bool HasRateAdjustmentBalances(Db& db);
// Whether the current period holds an unposted, not voided foreign-currency
// entry on an account marked for adjustment: foreign business the
// adjustment, which reads the posted balances, does not see yet.
bool HasUnpostedRateAdjustmentEntries(Db& db);

}  // namespace qb::period
