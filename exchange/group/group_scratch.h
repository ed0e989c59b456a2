#pragma once
// The scratch tables of the group matching and report: TEMP tables of the
// connection, so two workstations (or two windows of one) never see each
// other's rows.  Each is rebuilt where it is needed and dropped when done.

#include "platform/result.h"

namespace qb {
class Db;
}

namespace qb::exchange::group {

// GLACCT1: the chart's detail accounts (no account beneath them), every
// column of GLAcct, ordered by code.
Result<void> BuildGlAcct1(Db& db);
// GLACCTTEMP: GLACCT1 with GLCls.TqSelect of the account's class; accounts
// carrying customers, departments or employees get TqSelect set while class
// 1, 2 or 3 is selected (they are matched through their items).
Result<void> BuildGlAcctTemp(Db& db);
// Drops a scratch table of the connection when it is there.
void DropScratch(Db& db, const char* table);
// Drops all of them (the wizard after a report).
void DropAllScratch(Db& db);

}  // namespace qb::exchange::group
