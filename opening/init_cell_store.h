#pragma once
// Storing one typed cell of a balance page of the initial-data window: the
// account's row in the page's currency, for the base amounts its
// all-currency row summed over its currencies, every ancestor re-summed
// from its children, and on a foreign page the base amount converted at
// the opening rate.  All of it under the network key lock and in one
// transaction, so a refusal or an error leaves the table as it was.

#include "opening/init_page.h"
#include "platform/money.h"

#include <optional>

namespace qb::opening {

enum class InitCellOutcome {
    Stored,     // written (the page's rows are stale now)
    NotStored,  // a column or row that is never stored
    Refused,    // the key lock is held elsewhere; the user was told
    Failed,     // an error; the user was told and nothing was written
};

struct InitCellResult {
    InitCellOutcome outcome = InitCellOutcome::NotStored;
    Money value;                       // stored, debit-positive
    std::optional<Money> baseAmount;   // a foreign page's converted base amount, debit-positive
    bool ancestorChanged = false;      // a parent row was summed again
};

// The value of a typed cell (display sign); empty and, on the quantity page,
// any text that is not a number count as 0.
Money InitCellValue(const QString& text);

// Stores `typed` (as shown: credit accounts' balances with the opposite
// sign) in column `col` (3..11) of page row `row` (1-based).
InitCellResult SumInitParentRows(Db& db, const InitPage& page, int row, int col, Money typed);

// The stored value of the cell as the page shows it ("" for zero), read from
// the table now (after a refused or failed store).
QString StoredInitCellText(Db& db, const InitPage& page, int row, int col);

}  // namespace qb::opening
