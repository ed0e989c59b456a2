#pragma once
// Written-off flags (FDue of GLVch and GLTrans) recomputed from the
// balances of the businesses.
//
// The lines read are every GLTrans row and the posted, not deleted voucher
// lines within the period argument, on accounts that follow open items
// (GLAcct.FTrans).  They are walked by item key and business number, then
// date, serial, voucher group, number and entry; a business's balance starts
// from its first line (an opening row's FBal, a voucher line's debit minus
// credit) and adds debit minus credit of every later line.
//
// Marking (mode 0, itemPassOnly false): whenever a business's running
// balance is exactly 0, every line of that business up to this one that is
// not written off yet is written off: opening rows dated earlier, or on the
// same day with a serial not above the closing line's; voucher lines dated
// earlier, or on the same day with a smaller serial, or the same serial and
// an entry not above the closing line's (an opening row counts as entry 0).
// Only lines that make the balance are marked: an unposted or voided voucher
// line of the business keeps its flag.  Marking never clears a flag and goes
// on after a zero.
//
// Item pass (every other call): for each item key read, the balance of its
// lines without business number ("*", the only lines the pass updates)
// decides, by mode: 0 sets the flag when it is 0; 1 clears it when it is
// not; 2 sets or clears; 9 clears whatever it is (the line walk is skipped).
// The pass reaches the item's opening rows without business number and its
// voucher lines without one within the period argument; it clears the flag
// of any of them, but sets it only on the posted, not voided ones.
//
// Everything runs in one write transaction (a savepoint inside a caller's):
// a failing step rolls back all flags of the call and is returned.

#include "platform/result.h"

namespace qb {
class Db;
}

namespace qb::contacts {

// period: -n takes periods 1 to n, n >= 0 period n.  showProgress puts
// "处理往来业务资料 " and a bar counting the lines in the status bar.
Result<void> BuildContactBalances(Db& db, int period, int mode, bool itemPassOnly, bool showProgress);

// 自动核销: takes the key lock (its refusal is shown and nothing is marked:
// false), then marks over the periods up to the current one.  An error when
// the marking failed (nothing marked).  `writtenOff`, when given, gets the
// number of lines it wrote off.
Result<bool> RunAutomaticWriteOff(Db& db, int* writtenOff = nullptr);

}  // namespace qb::contacts
