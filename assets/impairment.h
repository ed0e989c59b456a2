#pragma once
// The impairment provision of the period: the worksheet that takes each
// asset's provision (FABal.FPreDevalue) and the run that books it as one
// voucher of module "DV".
//
// The run works like the depreciation run: the key lock from start to end,
// every amount, share and line computed in memory (the user may cancel
// there), then one short write transaction through the voucher writer;
// messages after the commit or the rollback; the log "H006001" ends in
// state 3, 2 or 4.

#include "assets/depreciation_run.h"
#include "basedata/query_wizard.h"
#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

// Whether the sheet of the period may be edited, and the text that says
// why not: a depreciation voucher ("本期已经生成折旧凭证‘转-3’") or an
// impairment voucher of the period, or no asset card at all.
struct SheetStatus {
    bool editable = false;
    QString label;
};
Result<SheetStatus> ImpairmentSheetStatus(Db& db, int period);

struct SheetRow {
    QString id;
    QString name;
    bool noAccount = false;  // editable row whose card has no provision account
    Money orgVal, accumDepr, accumDevalue, salvage, net, provision;
};

// The assets on the books in the period (FPost 1), narrowed by the filter
// (a bound condition over FACard and FABal columns).  An asset taken on in
// the period counts its change documents' figures only, every other one its
// balance figures plus those of its change documents of the period.
// Without decimals the figures but the value are shown in whole units.  A
// negative accumulated depreciation shows 0.  The net value is the value
// less the depreciation and the provision shown.
Result<std::vector<SheetRow>> ReadImpairmentSheet(Db& db, int period, bool decimals, bool editable,
                                                  const basedata::BoundSql& filter = {});

// The message for a provision typed into a row, "" when it stands: a row
// without provision account, a provision above the net value, a reversal
// above the provision made.
QString CheckProvision(const SheetRow& row, Money provision);

// Stores the provisions (rounded to the cent, halves to even) in the
// period's and the current-state balance rows of each asset, in one
// transaction; rows without provision account are passed over.  A text that
// is not a number fails the whole save.
struct SheetEntry {
    QString id;
    QString typed;
    bool noAccount = false;
};
// A sheet the period's depreciation or impairment voucher has locked since
// it was read (another workstation booked it) stores nothing: the error
// has the code below and the sheet's status text.
inline constexpr int kImpairmentSheetLocked = 10011;
Result<void> SaveImpairmentSheet(Db& db, int period, const std::vector<SheetEntry>& entries);

// The voucher run.  Refused at the start (with its message) when the period
// has an impairment voucher already or no asset card.
bool CheckImpairmentRunAllowed(Db& db);
DepreciationRunResult RunImpairmentVoucher(Db& db, const DepreciationRunOptions& options);

}  // namespace qb::assets
