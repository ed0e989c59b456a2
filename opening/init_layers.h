#pragma once
// Opening stock of items that carry it in parts: the cost layers of
// first-in-first-out and last-in-first-out items (ICQueueInit) and the
// batches of batch-identified items (ICIdentBal), per item and location.
// The dialogs that type them hold no rule: the check of the layer order,
// the saves and the totals they hand back to the inventory page are here.

#include "platform/money.h"
#include "platform/result.h"
#include "platform/sql/db.h"

#include <QString>
#include <span>
#include <vector>

namespace qb::opening {

// The item's opening stock at the location, summed over its layers or
// batches: what the inventory page's opening columns then show.
struct OpeningStockTotals {
    double qty = 0;
    Money amount;
};

// Error codes of the saves beside the database's own (DbErrc): the batch
// check found a batch without quantity or price; a value does not fit its
// field.
inline constexpr int kOpeningStockZeroBatch = 1;
inline constexpr int kOpeningStockTooWide = 3163;

// "输入的数据错误, " with the reason (duplicate batch code, value too wide,
// nothing for any other error) and "请重新输入!".
QString OpeningStockErrorText(const Error& error);

// The item's decimals of quantities and unit prices; 2 for an item that is
// missing or a set without those columns.
struct ItemDecimals {
    int qty = 2;
    int price = 2;
};
ItemDecimals ItemDecimalsOf(Db& db, const QString& item);

// ---- layers ------------------------------------------------------------------

// One layer as typed: its opening quantity and amount.  Blank counts as 0.
struct LayerLine {
    double qty = 0;
    Money amount;
};

// The item's layers at the location in layer order.
Result<std::vector<LayerLine>> LoadOpeningLayers(Db& db, const QString& item, int stockId);

// The order of the layers: from the first, each layer must keep the sign of
// the quantity before it and an amount that fits (positive: 0 or more;
// negative: negative; 0: nothing).  Empty lines (quantity and amount 0) are
// passed over, as the save keeps no layer for them; every other line is
// walked, wherever it stands.
struct LayerCheck {
    int refusedRow = 0;  // from 1; 0 when every layer was accepted
    OpeningStockTotals totals;  // of every layer the save keeps (when accepted)
};
LayerCheck CheckOpeningLayers(std::span<const LayerLine> lines);

// Whether the layers' totals may stand: a negative total quantity or amount
// of a known item is refused, unless the item is first-in-first-out and bit
// 1 of FNegCheck allows a negative opening stock.
bool LayerTotalsAllowed(Db& db, const QString& item, const OpeningStockTotals& totals);

// Stores the typed layers of the item at the location in one transaction and
// returns the new totals.  Line i (from 1) up to `loadedRows` is the i-th
// layer stored now: a quantity or an amount updates it, an empty line
// deletes it.  Lines beyond are new layers when
// they hold anything, numbered above every layer number of the table.  Every
// layer's current quantity and amount become its opening ones.
Result<OpeningStockTotals> SaveOpeningLayers(Db& db, const QString& item, int stockId, int loadedRows,
                                             std::span<const LayerLine> lines);

// ---- batches -----------------------------------------------------------------

// One batch as typed: code, opening quantity and unit price.
struct BatchLine {
    QString code;
    double qty = 0;
    double price = 0;
};

// The item's batches of the start period at the location, in code order.
Result<std::vector<BatchLine>> LoadOpeningBatches(Db& db, const QString& item, int stockId);

// Stores the typed batches in one transaction and returns the new totals.
// Line i (from 1) up to `loadedRows` is the i-th batch stored now, in code
// order: a code renames and updates it, an emptied code deletes it.  Lines
// beyond with a code are new batches.  A repeated code (DbErrc::DuplicateKey),
// a code wider than its field (kOpeningStockTooWide) or any batch of the item
// at the location without quantity or price (kOpeningStockZeroBatch) rolls
// everything back.  Amounts are quantity times price.
Result<OpeningStockTotals> SaveOpeningBatches(Db& db, const QString& item, int stockId, int loadedRows,
                                              std::span<const BatchLine> lines);

}  // namespace qb::opening
