/*
 * Fills the opening stock grid from ICInitData and writes edited figures back, keeping the totals
 * that depend on them in step. SaveInventoryCell is the centre: it stores one figure at a location
 * and adds the difference to the item's location 0 row and to the GLInitBal rows of the item's
 * account and its ancestors, so no full roll-up is needed after an edit. StoreOpeningStockTotals
 * calls it for quantity and amount, and SavePlannedCostStock builds on that and adds the cost
 * variance. Each of the three opens a write transaction and tests the set through
 * SaveInventoryCell before figures change.
 */
#include "opening/init_inventory_cells.h"

#include "db/account_codes.h"
#include "db/glpref.h"
#include "opening/init_inventory.h"
#include "opening/init_rows.h"
#include "platform/money.h"

#include <cmath>

namespace qb::opening {

namespace {

using M = InitCellMark;

// One blank, not an empty string. The roll-up writes its totals with the same value, and any other
// would miss those rows and create second ones.
const QString kNoBatch = QStringLiteral(" ");

// The defaults describe an unknown item: no account, and quantities with two decimals. A failed
// query leaves them too, so found == false does not prove that the item is missing.
struct ItemInfo {
    bool found = false;
    int track = 0;
    int qtyDecimals = 2;
    QString name, acct;
};

ItemInfo itemInfo(Db& db, const QString& item) {
    ItemInfo info;
    // Sets of older layouts have no decimals column: 2 decimals then.
    const bool decimals = db.columnExists(QStringLiteral("ICItem"), QStringLiteral("FQtyDecimal"));
    // Selecting NULL in place of the missing column keeps the numbering of the others, and the
    // null test below then gives 2 decimals.
    auto q = db.prepare(QStringLiteral("SELECT FTrack, %1, FItemName, FModel, FAcctID FROM ICItem WHERE FItemID = ?")
                            .arg(decimals ? QStringLiteral("FQtyDecimal") : QStringLiteral("NULL")));
    if (!q)
        return info;
    q->bindAll({item});
    auto has = q->next();
    if (!has || !*has)
        return info;
    info.found = true;
    info.track = q->isNull(0) ? 0 : int(q->getInt(0));
    info.qtyDecimals = q->isNull(1) ? 2 : int(q->getInt(1));
    info.name = q->getText(2).trimmed() + QLatin1Char(' ') + q->getText(3).trimmed();
    info.acct = q->getText(4).trimmed();
    return info;
}

// Zero is shown as an empty cell. 12.5 with 2 decimals gives 12.50; a stored count of decimals
// outside 0 to 10 is pulled to the nearer end.
QString quantityText(double v, int decimals) {
    if (v == 0)
        return {};
    return QString::number(v, 'f', std::clamp(decimals, 0, 10));
}

bool isAmountColumn(int col) {
    return col == kInvDebitCol || col == kInvCreditCol || col == kInvBegBalCol;
}

}  // namespace

// An empty name means that the column has no stored figure, and SaveInventoryCell then does
// nothing. The names are put straight into SQL text, so they must stay fixed literals.
QString InventoryColumnField(int col) {
    switch (col) {
    case kInvReceiveCol:
        return QStringLiteral("FReceive");
    case kInvDebitCol:
        return QStringLiteral("FDebit");
    case kInvSendCol:
        return QStringLiteral("FSend");
    case kInvCreditCol:
        return QStringLiteral("FCredit");
    case kInvBegQtyCol:
        return QStringLiteral("FBegQty");
    case kInvBegBalCol:
        return QStringLiteral("FBegBal");
    default:
        return {};
    }
}

bool IsInventoryQuantityColumn(int col) {
    return col == kInvReceiveCol || col == kInvSendCol || col == kInvBegQtyCol;
}

// Adds up all rows of the item at the location, those with batches included. No rows, a null sum
// and a failed query all give 0.
double InitStockTotal(Db& db, int stockId, const QString& item, bool quantity) {
    // FBegBal is a money column: its sum comes back in ten-thousandths.
    if (quantity) {
        auto v = db.scalar("SELECT SUM(FBegQty) FROM ICInitData WHERE FStockID = ? AND FItemID = ?", {stockId, item});
        return v && !v->isEmpty() && !v->isNull() ? v->toDouble() : 0.0;
    }
    auto q = db.prepare("SELECT SUM(FBegBal) FROM ICInitData WHERE FStockID = ? AND FItemID = ?");
    if (!q)
        return 0;
    q->bindAll({stockId, item});
    auto has = q->next();
    return has && *has ? q->getMoney(0).toDouble() : 0.0;
}

// The bits do not follow the track numbers: track 1 tests bit 0, track 0 bit 3, track 2 bit 1 and
// track 5 bit 5. Other tracks, and an item that is not found, do not allow negative stock.
bool NegativeStockAllowed(Db& db, const QString& item) {
    const ItemInfo info = itemInfo(db, item);
    if (!info.found)
        return false;
    switch (info.track) {
    case 1:
        return NegCheckBitSet(db, 0);
    case 0:
        return NegCheckBitSet(db, 3);
    case 2:
        return NegCheckBitSet(db, 1);
    case 5:
        return NegCheckBitSet(db, 5);
    default:
        return false;
    }
}

// Builds the rows of one visible page; rows count from 1, so row r shows items[r - 1]. The page is
// cut at both ends: first -1 with count 5 gives rows 1 to 3, and a page past the end of the list
// gives fewer rows or none.
std::vector<InitGridRow> InventoryRows(Db& db, const QStringList& items, int stockId, int first, int count) {
    std::vector<InitGridRow> out;
    for (int r = std::max(1, first); r < first + count && r <= items.size(); ++r) {
        const QString item = items[r - 1];
        const ItemInfo info = itemInfo(db, item);
        InitGridRow g;
        if (info.found) {
            g.text[0] = item;
            g.text[1] = info.name;
        }
        // The four movement figures come from the row without a batch only, unlike the opening
        // quantity and amount below, which take in the batches.
        auto q = db.prepare("SELECT FReceive, FDebit, FSend, FCredit FROM ICInitData WHERE FStockID = ? AND "
                            "FItemID = ? AND FIdent = ?");
        if (q) {
            q->bindAll({stockId, item, kNoBatch});
            if (auto has = q->next(); has && *has) {
                g.text[2] = quantityText(q->getDouble(0), info.qtyDecimals);
                g.text[3] = InitAmountText(q->getMoney(1));
                g.text[4] = quantityText(q->getDouble(2), info.qtyDecimals);
                g.text[5] = InitAmountText(q->getMoney(3));
            }
        }
        g.text[7] = quantityText(InitStockTotal(db, stockId, item, true), info.qtyDecimals);
        g.text[8] = InitAmountText(Money::fromDouble(InitStockTotal(db, stockId, item, false)).value_or(Money()));
        // Location 0 holds sums over the locations. An edit there would no longer agree with the
        // rows it is made of, so the whole row is locked.
        if (stockId == 0) {
            g.locked.fill(true);
            g.mark.fill(M::Derived);
        } else {
            g.locked[0] = g.locked[1] = g.locked[6] = true;
            for (int c = 9; c < kInitGridCols; ++c)
                g.locked[std::size_t(c)] = true;
            // Track 5 is only marked and its cells stay open. Tracks 2 to 4 have their opening
            // quantity and amount locked as well, while their movement cells can still be typed.
            if (info.track == 5) {
                g.mark.fill(M::PlannedCost);
            } else if (info.track >= 2 && info.track <= 4) {
                // The column constants count from 1 and the arrays from 0, hence c - 1.
                for (int c : {kInvBegQtyCol, kInvBegBalCol}) {
                    g.locked[std::size_t(c - 1)] = true;
                    g.mark[std::size_t(c - 1)] = M::LayerItem;
                }
            }
        }
        out.push_back(g);
    }
    return out;
}

// Works by difference. If a location's amount goes from 100 to 130, its row is set to 130, and 30
// is added to the location 0 row and to the account's base and all-currency rows at every level
// up. Quantities take the same way, but reach the accounts only when the item's account is kept
// with quantities. The old figure must therefore be read in the same transaction, before the
// update.
InventoryCellResult SaveInventoryCell(Db& db, int stockId, const QString& item, int col, const QString& text) {
    InventoryCellResult result;
    const QString field = InventoryColumnField(col);
    if (field.isEmpty() || item.trimmed().isEmpty())
        return result;
    const bool amount = isAmountColumn(col);
    QString t = text.trimmed();
    // Grouping commas are dropped, so 1,234.50 reads as 1234.5. An empty text or a lone minus sign
    // means zero.
    t.remove(QLatin1Char(','));
    double value = 0;
    if (!t.isEmpty() && t != QLatin1String("-")) {
        bool ok = false;
        value = t.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            if (!amount) {
                result.outcome = InventoryCellOutcome::NotANumber;
                return result;
            }
            value = 0;  // an amount cell only ever holds numbers
        }
    }
    const ItemInfo info = itemInfo(db, item);
    const Money money = Money::fromDouble(value).value_or(Money());
    auto fail = [&] {
        result.outcome = InventoryCellOutcome::Failed;
        return result;
    };
    WriteTransaction tx(db);
    if (!tx.active())
        return fail();
    // Enabled by another workstation since the page was shown: the opening
    // data is gone into the books and stays as it is.
    if (auto open = RequireSetNotEnabled(db); !open) {
        if (open.error().code != kSetEnabledMeanwhile)
            return fail();
        result.outcome = InventoryCellOutcome::SetEnabled;
        return result;
    }
    // Returns the figure now stored and creates the row when there is none, since an UPDATE
    // without a row would change nothing and report no failure. nullopt means that the database
    // failed, not that the row was missing.
    auto stored = [&](int stock) -> std::optional<double> {
        auto q = db.prepare(QStringLiteral("SELECT %1 FROM ICInitData WHERE FStockID = ? AND FItemID = ? AND FIdent = ?")
                                .arg(field));
        if (!q)
            return std::nullopt;
        q->bindAll({stock, item, kNoBatch});
        auto has = q->next();
        if (!has)
            return std::nullopt;
        if (!*has) {
            if (!db.exec("INSERT INTO ICInitData (FStockID, FItemID, FIdent) VALUES (?, ?, ?)", {stock, item, kNoBatch}))
                return std::nullopt;
            return 0.0;
        }
        // Amounts have to be read as money, because the plain number of a money column is in
        // ten-thousandths.
        return amount ? q->getMoney(0).toDouble() : q->getDouble(0);
    };
    const auto old = stored(stockId);
    if (!old)
        return fail();
    const double change = value - *old;
    // Subtracted as Money, so that repeated edits do not leave small binary remainders in the
    // totals.
    const Money moneyChange = money - Money::fromDouble(*old).value_or(Money());
    const Value bound = amount ? Value(money) : Value(value);
    if (!db.exec(QStringLiteral("UPDATE ICInitData SET %1 = ? WHERE FStockID = ? AND FItemID = ? AND FIdent = ?").arg(field),
                 {bound, stockId, item, kNoBatch}))
        return fail();
    // When the location 0 row itself is being stored, the update above has already set it, and
    // adding the change would count it twice.
    if (stockId != 0) {
        // Called only to make sure that the total row exists; the figure it returns is not used.
        if (!stored(0))
            return fail();
        const Value delta = amount ? Value(moneyChange) : Value(change);
        // COALESCE is needed because a sum with a null stays null, and the change would be lost.
        if (!db.exec(QStringLiteral("UPDATE ICInitData SET %1 = COALESCE(%1, 0) + ? WHERE FStockID = 0 AND FItemID = ? "
                                    "AND FIdent = ?")
                         .arg(field),
                     {delta, item, kNoBatch}))
            return fail();
    }
    // Skipped when the amount is unchanged, when the item has no account, or when preference 44 is
    // set, the same test that makes the roll-up leave the balances alone.
    if (amount && moneyChange != Money() && !db::GetPrefOfDatabase(db, 44).toBool() && !info.acct.isEmpty()) {
        const QString initField = col == kInvDebitCol ? QStringLiteral("FDebit")
                                  : col == kInvCreditCol ? QStringLiteral("FCredit")
                                                         : QStringLiteral("FBal");
        const bool moneyColumns = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
        const QString base = db::GetPrefOfDatabase(db, 19).toText().trimmed();
        const QString update = QStringLiteral("UPDATE GLInitBal SET %1 = COALESCE(%1, 0) + ? WHERE FAcctID = ? AND "
                                              "FClsID = 0 AND FObjID = '*' AND FCyID = ?")
                                   .arg(initField);
        result.ancestorChanged = true;
        // Climbs from the item's account until there is no parent code left. A level without a
        // matching row is passed over, as only a failed statement stops the save.
        for (QString code = info.acct; !code.isEmpty(); code = db::ParentAccountCode(code)) {
            for (const QString& cy : {base, QStringLiteral("*")}) {
                auto n = db.exec(update, {AmountValue(moneyChange, moneyColumns), code, cy});
                if (!n)
                    return fail();
            }
        }
    }
    // An account kept with quantities carries its items' quantities into
    // the For columns of its all-currency row (and its ancestors'), as the
    // amounts above go into its rows: the quantity page and, after enabling,
    // the quantity books open with them.
    if (!amount && change != 0 && !db::GetPrefOfDatabase(db, 44).toBool() && !info.acct.isEmpty()) {
        // The flag is read for the item's own account only; its ancestors then follow without a
        // test of their own.
        auto qtyAux = db.scalar("SELECT FQtyAux FROM GLAcct WHERE FAcctID = ?", {info.acct});
        if (!qtyAux)
            return fail();
        // An account missing from the chart gives an empty value and takes no quantities, but the
        // cell is still stored.
        if (!qtyAux->isEmpty() && qtyAux->toBool()) {
            const QString forField = col == kInvReceiveCol ? QStringLiteral("FDebitFor")
                                     : col == kInvSendCol  ? QStringLiteral("FCreditFor")
                                                           : QStringLiteral("FBalFor");
            const bool moneyColumns = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
            // The For columns hold amounts, so the change in quantity is turned into Money and has
            // at most four decimals there.
            const Money qtyChange = Money::fromDouble(change).value_or(Money());
            result.ancestorChanged = true;
            for (QString code = info.acct; !code.isEmpty(); code = db::ParentAccountCode(code)) {
                auto n = db.exec(QStringLiteral("UPDATE GLInitBal SET %1 = COALESCE(%1, 0) + ? WHERE FAcctID = ? AND "
                                                "FClsID = 0 AND FObjID = '*' AND FCyID = '*'")
                                     .arg(forField),
                                 {AmountValue(qtyChange, moneyColumns), code});
                if (!n)
                    return fail();
            }
        }
    }
    if (!tx.commit())
        return fail();
    result.outcome = InventoryCellOutcome::Stored;
    // The cell gets the figure as stored, not as typed: zero comes back empty, and a quantity is
    // shown with the item's decimals.
    result.shown = value == 0 ? QString()
                   : amount   ? InitAmountText(money)
                              : quantityText(value, info.qtyDecimals);
    return result;
}

// Location 0 is refused because its row follows from the others. Quantity and amount go through
// SaveInventoryCell one after the other, so the totals and the account rows follow both; the first
// failure returns before the outer commit.
Result<void> StoreOpeningStockTotals(Db& db, int stockId, const QString& item, double qty, Money amount) {
    if (stockId == 0 || item.trimmed().isEmpty() || !std::isfinite(qty))
        return Error::data(QStringLiteral("no location or no quantity"));
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Turns the outcome of a cell into a Result and keeps the code for a set enabled meanwhile, so
    // the caller can tell that case from an ordinary failure.
    const auto store = [&](int col, const QString& text) -> Result<void> {
        switch (SaveInventoryCell(db, stockId, item, col, text).outcome) {
        case InventoryCellOutcome::Stored:
            return {};
        case InventoryCellOutcome::SetEnabled:
            return Error{kSetEnabledMeanwhile, QString::fromUtf8(kSetEnabledMeanwhileText)};
        default:
            return Error::data(QStringLiteral("opening stock not stored"));
        }
    };
    // Seventeen significant digits bring a double through text and back unchanged; the item's
    // display decimals could round it.
    if (auto r = store(kInvBegQtyCol, QString::number(qty, 'g', 17)); !r)
        return r;
    if (auto r = store(kInvBegBalCol, InitAmountText(amount)); !r)
        return r;
    return tx.commit();
}

// Stores quantity and amount first, then the variance by difference. With an old variance of 50
// and a new one of 20 the change is -30: the location's row is set to 20, and the location 0 row
// and the variance account's balance each go down by 30.
Result<void> SavePlannedCostStock(Db& db, int stockId, const QString& item, double qty, Money amount,
                                  Money variance) {
    const Error failed = Error::data(QStringLiteral("planned-cost stock not stored"));
    if (stockId == 0 || item.trimmed().isEmpty() || !std::isfinite(qty))
        return failed;
    const ItemInfo info = itemInfo(db, item);
    if (!info.found)
        return failed;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Must come before the variance: it creates the location's row and the location 0 row if they
    // are missing, and the updates of FBegDiff below need both.
    if (auto r = StoreOpeningStockTotals(db, stockId, item, qty, amount); !r)
        return r;
    auto old = db.scalar("SELECT FBegDiff FROM ICInitData WHERE FStockID = ? AND FItemID = ? AND FIdent = ?",
                         {stockId, item, kNoBatch});
    if (!old)
        return old.error();
    // A variance never entered is null and counts as zero, so the whole new variance is then the
    // change.
    const Money change = variance - (old->isNull() || old->isEmpty() ? Money() : old->toMoney());
    if (!db.exec("UPDATE ICInitData SET FBegDiff = ? WHERE FStockID = ? AND FItemID = ? AND FIdent = ?",
                 {Value(variance), stockId, item, kNoBatch}) ||
        !db.exec("UPDATE ICInitData SET FBegDiff = COALESCE(FBegDiff, 0) + ? WHERE FStockID = 0 AND FItemID = ? AND "
                 "FIdent = ?",
                 {Value(change), item, kNoBatch}))
        return failed;
    // Preference 27 names the account that takes the variance. With none set, or for an item not
    // on track 5, the variance stays in ICInitData alone.
    const QString diffAcct = db::GetPrefOfDatabase(db, 27).toText().trimmed();
    if (info.track == 5 && change != Money() && !diffAcct.isEmpty()) {
        const bool moneyColumns = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
        const QString base = db::GetPrefOfDatabase(db, 19).toText().trimmed();
        // The base currency row and the all-currency row both carry the amount, so both take the
        // same change.
        for (const QString& cy : {base, QStringLiteral("*")}) {
            if (!db.exec("UPDATE GLInitBal SET FBal = COALESCE(FBal, 0) + ? WHERE FAcctID = ? AND FClsID = 0 AND "
                         "FObjID = '*' AND FCyID = ?",
                         {AmountValue(change, moneyColumns), diffAcct, cy}))
                return failed;
        }
    }
    return tx.commit();
}

}  // namespace qb::opening
