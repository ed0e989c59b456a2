#pragma once
// What the entry dialogs, the imports and the ledger's period close ask of
// the cashier's day close.

#include "platform/result.h"

namespace qb {
class Db;
}

namespace qb::cashier {

// The last period of `year` up to which the cashier has closed its cash
// (kind 1, TRCashJnl) or bank (kind 2, TRBankJnl) journal: the highest
// period among the closed rows dated in that calendar year, at least the
// period of the cashier's closing date (GLPref FTRClosedDate); 0 when
// neither tells.  A close date before the last day of its period (a plain
// close inside it) closes the period before: the rows it closed are that
// open period's.  A failed read is an error, never a 0.
Result<int> LastClosedCashierPeriod(Db& db, int year, int kind);

}  // namespace qb::cashier
