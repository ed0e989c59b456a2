#pragma once
// The inventory pages of the initial-data window: one row per stock item of
// the page's account, what the chosen location received and issued earlier
// in the year and its opening stock (ICInitData), and the store of one typed
// cell, which carries the change into the all-locations row and, for
// amounts, into the opening balances of the item's account and every
// ancestor.

#include "opening/init_page.h"
#include "platform/sql/db.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qb::opening {

// Grid columns of an inventory page (from 1).
inline constexpr int kInvReceiveCol = 3, kInvDebitCol = 4, kInvSendCol = 5, kInvCreditCol = 6, kInvBegQtyCol = 8,
                     kInvBegBalCol = 9;

// The ICInitData field of a column; empty for a column that stores nothing.
QString InventoryColumnField(int col);
bool IsInventoryQuantityColumn(int col);

// Sum of FBegQty (quantity) or FBegBal over every row of the location and
// item (the layers and batches included); 0 when none.
double InitStockTotal(Db& db, int stockId, const QString& item, bool quantity);

// Whether a negative opening figure may be typed for the item: by its
// valuation method, average methods 1 and 0 by bits 0 and 3 of FNegCheck,
// first-in-first-out (2) by bit 1, planned cost (5) by bit 5; any other
// method, or an unknown item, never.
bool NegativeStockAllowed(Db& db, const QString& item);

// Rows first .. first + count - 1 (from 1) of the page's items at the
// location, with their locks and marks: "(全部)" (0) locks everything;
// layer and batch items lock the opening columns, which their dialogs fill.
std::vector<InitGridRow> InventoryRows(Db& db, const QStringList& items, int stockId, int first, int count);

// SetEnabled: another workstation enabled the set since the page was shown;
// nothing is stored.
enum class InventoryCellOutcome { Stored, NotStored, NotANumber, SetEnabled, Failed };
struct InventoryCellResult {
    InventoryCellOutcome outcome = InventoryCellOutcome::NotStored;
    QString shown;                 // the cell's text after the store ("" for 0)
    bool ancestorChanged = false;  // the opening balances of the account and its ancestors moved
};

// Stores the cell's text for the item at the location (one transaction):
// the location row takes the value, the all-locations row the change, and
// for the amount columns, unless the set is an upgraded one, the account's
// and every ancestor's base-currency and all-currency rows of GLInitBal the
// change in FDebit, FCredit or FBal.  A quantity that does not read as a
// number gives NotANumber and stores nothing; blank and "-" are 0.
InventoryCellResult SaveInventoryCell(Db& db, int stockId, const QString& item, int col, const QString& text);

// Stores the item's opening quantity and amount at the location as two typed
// opening cells would, in one transaction: what the layer and batch dialogs
// hand back.  An error and nothing stored on any failure or for the
// all-locations entry (0); kSetEnabledMeanwhile once the set is enabled.
Result<void> StoreOpeningStockTotals(Db& db, int stockId, const QString& item, double qty, Money amount);

// Stores the opening stock of a planned-cost item at a location as one
// transaction: quantity and amount as typed cells would (the amount carried
// up the item's account chain), the cost variance into the location row, the
// all-locations row and the cost-variance account's own base-currency and
// all-currency rows (its ancestors untouched).  An error and nothing stored
// on any failure or for the all-locations entry (0); kSetEnabledMeanwhile
// once the set is enabled.
Result<void> SavePlannedCostStock(Db& db, int stockId, const QString& item, double qty, Money amount,
                                  Money variance);

}  // namespace qb::opening
