/*
 * Loads, checks and saves the opening stock that an item keeps in layers or batches. Both saves
 * take the same path: they open a write transaction, require that the set is not enabled, read the
 * stored keys, match the typed lines to them by position, fill the derived columns, sum them and
 * commit. Matching by position works only while load and save sort alike. The saves do not call
 * CheckOpeningLayers or LayerTotalsAllowed, so a caller that needs those rules has to apply them
 * before saving.
 */
#include "opening/init_layers.h"

#include "db/glpref.h"
#include "opening/init_inventory.h"
#include "opening/init_rows.h"
#include "platform/sql/db_error.h"
#include "platform/text/gbk_text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qb::opening {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// ICIdentBal.FIdent is TEXT(20): the width the batch code may take.
constexpr int kBatchCodeBytes = 20;

int startPeriod(Db& db) {
    return int(db::GetPrefOfDatabase(db, 4).toInt());
}

// The query must give the quantity first and the amount second. A SUM over no rows still returns
// one row of nulls, and the quantity is then 0.
Result<OpeningStockTotals> sumTotals(Db& db, const QString& sql, const Params& params) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    auto has = q->next();
    if (!has)
        return has.error();
    OpeningStockTotals t;
    if (*has) {
        t.qty = q->isNull(0) ? 0.0 : q->getDouble(0);
        t.amount = q->getMoney(1);
    }
    return t;
}

Error tooWide(const QString& what) {
    return {kOpeningStockTooWide, what};
}

}  // namespace

// A set enabled meanwhile has a complete message of its own, which passes through unchanged. For
// the other codes the text carried in the error is not shown; a zero batch, for one, gets the
// general sentence with no reason in it.
QString OpeningStockErrorText(const Error& error) {
    if (error.code == kSetEnabledMeanwhile)
        return error.text;
    QString reason;
    if (error.code == DbErrc::DuplicateKey)
        reason = u("批号重复");
    else if (error.code == kOpeningStockTooWide)
        reason = u("数据太宽");
    return u("输入的数据错误, ") + reason + u("请重新输入!");
}

ItemDecimals ItemDecimalsOf(Db& db, const QString& item) {
    ItemDecimals d;
    // Sets of older layouts have no decimals columns: 2 decimals then.
    for (auto [column, out] : {std::pair{"FQtyDecimal", &d.qty}, std::pair{"FPriceDecimal", &d.price}}) {
        const QString name = QString::fromLatin1(column);
        if (!db.columnExists(QStringLiteral("ICItem"), name))
            continue;
        // The column name cannot be a bound parameter, so it is put into the statement text; it
        // comes only from the two literals above. A stored 12 becomes 10 and a negative value 0,
        // while a null or a failed query leaves the default of 2.
        auto v = db.scalar(QStringLiteral("SELECT %1 FROM ICItem WHERE FItemID = ?").arg(name), {item});
        if (v && !v->isEmpty() && !v->isNull())
            *out = std::clamp(int(v->toInt()), 0, 10);
    }
    return d;
}

// ---- layers ------------------------------------------------------------------

Result<std::vector<LayerLine>> LoadOpeningLayers(Db& db, const QString& item, int stockId) {
    // SaveOpeningLayers finds the layer of a line by its position in this order, so both queries
    // must sort by FSerial.
    auto q = db.prepare("SELECT FRsvQty, FRsvAmount FROM ICQueueInit WHERE FItemID = ? AND FStockID = ? "
                        "ORDER BY FSerial");
    if (!q)
        return q.error();
    q->bindAll({item, stockId});
    std::vector<LayerLine> out;
    auto r = q->forEach([&] { out.push_back({q->isNull(0) ? 0.0 : q->getDouble(0), q->getMoney(1)}); });
    if (!r.ok())
        return r.error();
    return out;
}

// Walks the lines once, holding each layer against the last non-empty one. With (10, 100), (0, 0),
// (5, -1) the second line is passed over and the third is refused as row 3, since a negative
// amount may not follow a positive one.
LayerCheck CheckOpeningLayers(std::span<const LayerLine> lines) {
    // Every layer the save keeps is walked: an empty line (no quantity, no
    // amount) is deleted or left out by the save, so it is passed over and
    // the next layer is held against the one before it.
    LayerCheck check;
    const LayerLine* running = nullptr;
    // Adding amounts can throw std::overflow_error; the set is then refused at its last line
    // instead of the exception reaching the dialog.
    try {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LayerLine& l = lines[i];
            if (l.qty == 0 && l.amount.isZero())
                continue;
            // The first non-empty layer has nothing before it and is accepted as it stands. If its
            // quantity is 0, whatever non-empty layer follows is refused, because both quantities
            // must share a sign.
            if (running) {
                const bool qtyFits = (running->qty > 0 && l.qty > 0) || (running->qty < 0 && l.qty < 0);
                // After a positive amount 0 is still accepted, but nothing may follow that 0: (10,
                // 100), (5, 0) passes, and a further (2, 20) is refused.
                const bool amountFits = running->amount > Money() ? !l.amount.isNegative()
                                        : running->amount.isNegative() ? l.amount.isNegative()
                                                                       : false;
                if (!qtyFits || !amountFits) {
                    // The row counts empty lines too, so it points at the line in the grid. The
                    // totals are cleared so that no partial sum is taken for a result.
                    check.refusedRow = int(i) + 1;
                    check.totals = {};
                    return check;
                }
            }
            running = &l;
            check.totals.qty += l.qty;
            check.totals.amount += l.amount;
        }
    } catch (const std::overflow_error&) {
        // Layers whose amounts add up beyond any amount the program holds.
        check.refusedRow = int(lines.size());
        check.totals = {};
    }
    return check;
}

// A failed lookup is answered like an unknown item. Totals of 0 or more pass without regard to the
// method.
bool LayerTotalsAllowed(Db& db, const QString& item, const OpeningStockTotals& totals) {
    auto track = db.scalar("SELECT FTrack FROM ICItem WHERE FItemID = ?", {item});
    if (!track || track->isEmpty())
        return true;  // an item that is gone has no method to answer for
    if (totals.qty >= 0 && !totals.amount.isNegative())
        return true;
    // Method 2 and the bit are both needed once either total is negative. Quantity 5 with amount
    // -10 therefore passes only for such an item, and an item with a null method is refused.
    return !track->isNull() && track->toInt() == 2 && NegCheckBitSet(db, 1);
}

// The lines are compared with the layers as they are now, not as they were loaded; loadedRows only
// tells which lines came from the load. Each return before the commit leaves the transaction
// uncommitted, so no part of the typed lines is kept.
Result<OpeningStockTotals> SaveOpeningLayers(Db& db, const QString& item, int stockId, int loadedRows,
                                             std::span<const LayerLine> lines) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto open = RequireSetNotEnabled(db); !open)
        return open.error();
    // The layer numbers are read inside the write transaction and before the first change. The
    // list is not altered by the deletes below, so position i keeps meaning the same layer
    // throughout the loop.
    std::vector<int> stored;
    {
        auto q = db.prepare("SELECT FSerial FROM ICQueueInit WHERE FItemID = ? AND FStockID = ? ORDER BY FSerial");
        if (!q)
            return q.error();
        q->bindAll({item, stockId});
        if (auto r = q->forEach([&] { stored.push_back(int(q->getInt(0))); }); !r.ok())
            return r.error();
    }
    for (int i = 1; i <= int(lines.size()); ++i) {
        const LayerLine& l = lines[std::size_t(i - 1)];
        // An infinite or undefined quantity is stopped here, before it can enter a sum.
        if (!std::isfinite(l.qty))
            return tooWide(u("期初数量"));
        // A layer another workstation deleted since the load is a new one.
        if (i <= loadedRows && i <= int(stored.size())) {
            const int serial = stored[std::size_t(i - 1)];
            // What is typed is stored, an amount without a quantity too, as
            // a new line would be; only an emptied line deletes its layer.
            Result<int> r = 0;
            if (l.qty != 0 || !l.amount.isZero())
                r = db.exec("UPDATE ICQueueInit SET FRsvQty = ?, FRsvAmount = ? WHERE FItemID = ? AND FSerial = ? "
                            "AND FStockID = ?",
                            {l.qty, Value(l.amount), item, serial, stockId});
            else
                r = db.exec("DELETE FROM ICQueueInit WHERE FItemID = ? AND FSerial = ?", {item, serial});
            if (!r)
                return r.error();
            continue;
        }
        if (l.qty == 0 && l.amount.isZero())
            continue;
        // Layer numbers never repeat in the table, whatever the item or location.
        auto next = db.scalar("SELECT COALESCE(MAX(FSerial), 0) + 1 FROM ICQueueInit");
        // The number is asked for again before each insert, so two new lines after a highest
        // number of 12 receive 13 and 14.
        if (!next)
            return next.error();
        auto r = db.exec("INSERT INTO ICQueueInit (FItemID, FSerial, FStockID, FRsvQty, FRsvAmount) "
                         "VALUES (?, ?, ?, ?, ?)",
                         {item, next->toInt(), stockId, l.qty, Value(l.amount)});
        if (!r)
            return r.error();
    }
    // This covers all layers of the item at the location, also those no typed line touched. It
    // must run before the sums, which read FQty and FAmount.
    if (auto r = db.exec("UPDATE ICQueueInit SET FQty = FRsvQty, FAmount = FRsvAmount WHERE FItemID = ? AND "
                         "FStockID = ?",
                         {item, stockId});
        !r)
        return r.error();
    auto totals = sumTotals(db, "SELECT SUM(FQty), SUM(FAmount) FROM ICQueueInit WHERE FItemID = ? AND FStockID = ?",
                            {item, stockId});
    if (!totals)
        return totals.error();
    if (auto c = tx.commit(); !c.ok())
        return c.error();
    return totals;
}

// ---- batches -----------------------------------------------------------------

Result<std::vector<BatchLine>> LoadOpeningBatches(Db& db, const QString& item, int stockId) {
    // The order by FIdent is the one SaveOpeningBatches uses to match lines to batches. Codes are
    // trimmed for display here, while the save keeps the stored form.
    auto q = db.prepare("SELECT FIdent, FBegQty, FPrice FROM ICIdentBal WHERE FItemID = ? AND FPeriod = ? AND "
                        "FStockID = ? ORDER BY FIdent");
    if (!q)
        return q.error();
    q->bindAll({item, startPeriod(db), stockId});
    std::vector<BatchLine> out;
    auto r = q->forEach([&] {
        out.push_back({q->getText(0).trimmed(), q->isNull(1) ? 0.0 : q->getDouble(1),
                       q->isNull(2) ? 0.0 : q->getDouble(2)});
    });
    if (!r.ok())
        return r.error();
    return out;
}

Result<OpeningStockTotals> SaveOpeningBatches(Db& db, const QString& item, int stockId, int loadedRows,
                                              std::span<const BatchLine> lines) {
    const int period = startPeriod(db);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto open = RequireSetNotEnabled(db); !open)
        return open.error();
    QStringList stored;
    {
        auto q = db.prepare("SELECT FIdent FROM ICIdentBal WHERE FItemID = ? AND FPeriod = ? AND FStockID = ? "
                            "ORDER BY FIdent");
        if (!q)
            return q.error();
        q->bindAll({item, period, stockId});
        // The codes are kept untrimmed, because they serve in the conditions below to find the
        // very row they came from.
        if (auto r = q->forEach([&] { stored << q->getText(0); }); !r.ok())
            return r.error();
    }
    for (int i = 1; i <= int(lines.size()); ++i) {
        const BatchLine& l = lines[std::size_t(i - 1)];
        const QString code = l.code.trimmed();
        // The width is counted in bytes, so a code with Chinese characters can be too wide with
        // fewer than 21 characters.
        if (ByteLen(code) > kBatchCodeBytes)
            return tooWide(u("批次"));
        if (!std::isfinite(l.qty) || !std::isfinite(l.price))
            return tooWide(u("期初数量"));
        // A new line with an empty code runs no statement; this initial value lets it pass as a
        // success.
        Result<int> r = 0;
        if (i <= loadedRows && i <= int(stored.size())) {
            const QString old = stored[i - 1];
            r = code.isEmpty()
                    ? db.exec("DELETE FROM ICIdentBal WHERE FItemID = ? AND FPeriod = ? AND FStockID = ? AND FIdent = ?",
                              {item, period, stockId, old})
                    : db.exec("UPDATE ICIdentBal SET FIdent = ?, FBegQty = ?, FPrice = ? WHERE FItemID = ? AND "
                              "FPeriod = ? AND FStockID = ? AND FIdent = ?",
                              {code, l.qty, l.price, item, period, stockId, old});
        } else if (!code.isEmpty()) {
            r = db.exec("INSERT INTO ICIdentBal (FItemID, FIdent, FPeriod, FStockID, FBegQty, FPrice) "
                        "VALUES (?, ?, ?, ?, ?, ?)",
                        {item, code, period, stockId, l.qty, l.price});
        }
        if (!r)
            return r.error();
    }
    // Only this item's batches here count: another item's unfinished batch
    // is no reason to refuse these.
    auto zero = db.scalar("SELECT COUNT(*) FROM ICIdentBal WHERE FItemID = ? AND FPeriod = ? AND FStockID = ? AND "
                          "(FBegQty IS NULL OR FBegQty = 0 OR FPrice IS NULL OR FPrice = 0)",
                          {item, period, stockId});
    if (!zero)
        return zero.error();
    // Tested after all lines are written, so it judges the batches as they would remain, including
    // those outside the typed lines. The return leaves the transaction uncommitted and the changes
    // above are dropped with it.
    if (zero->toInt() > 0)
        return Error{kOpeningStockZeroBatch, u("批次的数量或单价为零")};
    // FBegAmt is a money column: the product goes in as ten-thousandths.
    if (auto r = db.exec("UPDATE ICIdentBal SET FBegAmt = CAST(round(FBegQty * FPrice * 10000) AS INTEGER) "
                         "WHERE FItemID = ? AND FPeriod = ? AND FStockID = ?",
                         {item, period, stockId});
        !r)
        return r.error();
    // Copies FBegAmt and so has to follow the statement that fills it. A batch of 3 at 1.25 holds
    // 37500 ten-thousandths in both columns.
    if (auto r = db.exec("UPDATE ICIdentBal SET FQty = FBegQty, FAmount = FBegAmt WHERE FItemID = ? AND FPeriod = ? "
                         "AND FStockID = ?",
                         {item, period, stockId});
        !r)
        return r.error();
    auto totals = sumTotals(db,
                            "SELECT SUM(FQty), SUM(FAmount) FROM ICIdentBal WHERE FItemID = ? AND FPeriod = ? AND "
                            "FStockID = ?",
                            {item, period, stockId});
    if (!totals)
        return totals.error();
    // The totals were read inside the transaction, and they are handed out only once the commit
    // has succeeded.
    if (auto c = tx.commit(); !c.ok())
        return c.error();
    return totals;
}

}  // namespace qb::opening
