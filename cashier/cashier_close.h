#pragma once
// What the ledger's period close asks of the cashier's day close.

namespace qb {
class Db;
}

namespace qb::cashier {

// The last period of `year` up to which the cashier has closed its cash
// (kind 1, TRCashJnl) or bank (kind 2, TRBankJnl) journal: the highest
// period among the year's closed lines, at least the period of the cashier's
// closing date (GLPref FTRClosedDate); that period alone when no line is
// closed.  0 when nothing tells.
int LastClosedCashierPeriod(Db& db, int year, int kind);

}  // namespace qb::cashier
