/*
 * Revalues the foreign-currency balances of the accounts marked for adjustment at new period-end
 * rates and books the difference against the exchange account. AdjustExchangeRates reads rates,
 * accounts and balances into an AdjustmentData under the key lock, compares each balance's stored
 * base equivalent with its value at the new rate, and collects the differences as table rows and,
 * if asked for, voucher entries. One write transaction then stores the rates, the table, the
 * voucher and its history, so they stand or fall together. The three queries before it answer
 * questions about the current state without starting a run.
 */
#include "period/period_end/rate_adjustment_run.h"

#include "admin/key_lock.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "period/period_end/period_end_support.h"
#include "period/period_end/pnl_transfer.h"
#include "period/posting_run.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_record.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/store/voucher_writer.h"

#include <QHash>
#include <cmath>
#include <map>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr char kLogId[] = "F005001";

// The rates of one foreign currency. endRate keeps the stored value during the run, so comparing
// it with newRate shows whether the currency's rate has changed.
struct Currency {
    double begRate = 0, endRate = 0;  // before the run
    double newRate = 0;               // after it
    bool multiply = true;             // FOper "*"
};

// An account marked for adjustment. Parents are kept too, with detail false, and the main loop
// passes over them.
struct AdjAccount {
    bool detail = false;
    bool multi = false;
    int cls = 0;
    std::vector<int> classes;  // of a multi-class account: 1, 2, 3 by its flags, then its own above 3
};

// One foreign closing balance. Item rows of multi-class accounts are kept along with the totals,
// because SplitAdjustment spreads a total over them.
struct BalanceRow {
    QString account;
    int cls = 0;
    QString item;
    QString currency;
    Money foreign;
};

// The 0x1f between the parts keeps them from running together, and upper-casing makes the match
// ignore case. The equivalents are stored and looked up through this function alone.
QString Key(const QString& account, int cls, const QString& item, const QString& currency) {
    return account.toUpper() + QChar(0x1f) + QString::number(cls) + QChar(0x1f) + item.toUpper() + QChar(0x1f) +
           currency.toUpper();
}

// One adjusted balance (a GLRateAdj row).
struct Adjusted {
    QString account;
    int cls = 0;
    QString item;
    QString currency;
    double rate = 0;
    // The balance in its own currency, then its rounded base equivalent as stored, then its base
    // value at the new rate.
    Money foreign, before, after;
};

// What the run reads under the key lock.
struct AdjustmentData {
    voucher::VoucherSettings settings;
    QHash<QString, Currency> currencies;  // foreign currencies by upper code
    QHash<QString, AdjAccount> accounts;  // accounts marked for adjustment
    std::vector<BalanceRow> rows;         // foreign rows, in key order
    QHash<QString, Money> twins;          // base-currency equivalents by Key
};

// Needs the settings in d to be filled first, since the base currency decides which currencies and
// balances are read as foreign.
Result<void> ReadAdjustmentData(Db& db, int period, const RateAdjustmentRequest& request, AdjustmentData& d) {
    {
        auto q = db.prepare("SELECT FCyID, FBegRate, FEndRate, coalesce(FOper, '*') FROM GLCy WHERE FCyID <> '*'");
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                const QString code = q->getText(0);
                if (code.compare(d.settings.baseCurrency, Qt::CaseInsensitive) == 0)
                    return;
                Currency c;
                c.begRate = q->isNull(1) ? 0.0 : q->getDouble(1);
                c.endRate = q->isNull(2) ? 0.0 : q->getDouble(2);
                // The new rate starts as an exact copy of the stored one, so a currency the
                // request does not mention counts as unchanged in StoreRates, yet its balances are
                // still compared at that rate.
                c.newRate = c.endRate;
                // A null operator is read as multiply by the query; text other than "*" means that
                // amounts are divided by the rate.
                c.multiply = q->getText(3).trimmed() == u("*");
                d.currencies.insert(code.toUpper(), c);
            });
            !r)
            return r.error();
    }
    // Rates for the base currency or an unknown code find no entry and are ignored. If a code is
    // listed twice, the later rate stands.
    for (const auto& [code, rate] : request.rates) {
        auto it = d.currencies.find(code.trimmed().toUpper());
        if (it != d.currencies.end())
            it->newRate = rate;
    }
    {
        // Detail flags along the chart: the next code in key order does not
        // lie under the code.
        auto q = db.prepare("SELECT FAcctID, coalesce(FRateAdj, 0), coalesce(FMutiCls, 0), coalesce(FClsID, 0), "
                            "coalesce(FCustomer, 0), coalesce(FDepartment, 0), coalesce(FEmployee, 0) "
                            "FROM GLAcct ORDER BY FAcctID");
        if (!q)
            return q.error();
        QString previous;
        AdjAccount previousAccount;
        bool previousMarked = false;
        // Settles the previous account once the next code is known. It is a detail account if the
        // next code does not lie under it, or if there is no next code.
        auto flush = [&](const QString& next) {
            if (!previousMarked)
                return;
            previousAccount.detail = next.isEmpty() || !db::IsUnderAccount(next, previous);
            d.accounts.insert(previous.toUpper(), previousAccount);
        };
        if (auto r = q->forEach([&] {
                const QString code = q->getText(0);
                flush(code);
                previous = code;
                previousMarked = q->getBool(1);
                // Must come after the flush above, which stores the previous account. Without the
                // reset, the class list would go on growing from one account to the next.
                previousAccount = {};
                previousAccount.multi = q->getBool(2);
                previousAccount.cls = int(q->getInt(3));
                // The three flag columns stand for classes 1, 2 and 3. An account with the first
                // and third flags set and an own class of 7 ends up with the list 1, 3, 7.
                for (int c = 0; c < 3; ++c) {
                    if (q->getBool(4 + c))
                        previousAccount.classes.push_back(c + 1);
                }
                if (previousAccount.cls > 3)
                    previousAccount.classes.push_back(previousAccount.cls);
            });
            !r)
            return r.error();
        // The last code has no successor to trigger the flush, so it is settled with an empty one.
        flush(QString());
    }
    // Total rows and item rows of all classes are read together; the main loop and SplitAdjustment
    // each pick out the ones they need.
    auto q = db.prepare("SELECT b.FAcctID, b.FClsID, b.FObjID, b.FCyID, b.FEndBal, b.FBase FROM GLBal b "
                        "JOIN GLAcct a ON a.FAcctID = b.FAcctID AND a.FRateAdj "
                        "WHERE b.FPeriod = ? AND b.FCyID <> '*' AND b.FCyID <> ? "
                        "ORDER BY b.FAcctID, b.FClsID, b.FObjID, b.FCyID");
    if (!q)
        return q.error();
    q->bind(1, period).bind(2, d.settings.baseCurrency);
    return q->forEach([&] {
        BalanceRow row{q->getText(0), int(q->getInt(1)), q->getText(2), q->getText(3), q->getMoney(4)};
        // For a row flagged FBase the amount just read is the base equivalent, not a foreign
        // amount, so it is filed under the key of the foreign row it belongs to.
        if (q->getBool(5))
            d.twins.insert(Key(row.account, row.cls, row.item, row.currency), row.foreign);
        else
            d.rows.push_back(std::move(row));
    });
}

// The foreign amount in the base currency at the rate, to four decimals.
Money Convert(Money foreign, double rate, bool multiply) {
    // A rate of zero values the balance at zero, which also keeps the division below from being
    // reached with a zero divisor.
    if (rate == 0)
        return Money();
    // The rate is a plain factor, so the result keeps the scale of the raw amount: 1000 at 7.1
    // gives 7100 when multiplying, and 1000 at 0.125 gives 8000 when dividing. llround takes
    // halves away from zero.
    const long double raw = multiply ? static_cast<long double>(foreign.raw()) * rate
                                     : static_cast<long double>(foreign.raw()) / rate;
    return Money::fromRaw(std::llround(static_cast<double>(raw)));
}

// The voucher being built: the foreign entries with their item breakdowns.
struct AdjustmentVoucher {
    // entries and details run in parallel by index. adjusted lines up with them just while the
    // foreign entries are collected: the exchange entry is later inserted into the first two and
    // has no table row.
    std::vector<voucher::VoucherEntry> entries;
    std::vector<std::vector<basedata::ItemTransferDetail>> details;
    std::vector<int> adjusted;  // the GLRateAdj row of each entry
};

// The breakdown of a multi-class account's entry over its items; the last
// row of each class takes what rounding left over, and rows of 0 go.
std::vector<basedata::ItemTransferDetail> SplitAdjustment(const AdjustmentData& d, const AdjAccount& a,
                                                         const BalanceRow& total, const Currency& c, Money amount,
                                                         bool side, bool keepDecimals, bool byItemDifference) {
    std::vector<basedata::ItemTransferDetail> out;
    const Money totalForeign = total.foreign;
    // The proportional split divides by the total foreign balance, so with a zero total there is
    // no basis for it and the entry gets no breakdown. The difference method does not need the
    // total.
    if (!byItemDifference && totalForeign.isZero())
        return out;
    // The same rounding rule as the caller uses for the entry, so that shares and total have the
    // same number of decimals.
    auto round = [&](Money m) { return keepDecimals ? common::RoundMoney(m) : common::RoundToWhole(m); };
    // Each class is a complete breakdown of its own: its rows add up to the entry's amount,
    // independently of the other classes.
    for (int cls : a.classes) {
        Money sum;
        const std::size_t first = out.size();
        for (const BalanceRow& item : d.rows) {
            // Keeps the item rows of this account, class and currency. The "*" item is a total and
            // would count the items twice.
            if (item.account.compare(total.account, Qt::CaseInsensitive) != 0 || item.cls != cls ||
                item.item == u("*") || item.currency.compare(total.currency, Qt::CaseInsensitive) != 0)
                continue;
            Money share;
            if (byItemDifference) {
                // Each item is revalued by itself, new value less stored equivalent. An item going
                // from 700 to 710 gives 10, or -10 on the credit side, where the entry too holds
                // the old value less the new one.
                const Money converted = round(Convert(item.foreign, c.newRate, c.multiply));
                share = converted - d.twins.value(Key(item.account, item.cls, item.item, item.currency));
                if (side)
                    share = -share;
            } else {
                if (item.foreign.isZero())
                    continue;
                // The item's part of the foreign total, taken from the entry's amount. The product
                // is formed in long double because two raw amounts multiplied could exceed a
                // 64-bit integer.
                const long double raw = static_cast<long double>(amount.raw()) * item.foreign.raw() / totalForeign.raw();
                // Whole units where the set keeps no decimals, as the
                // entry is; the last row takes what rounding left.
                share = round(Money::fromRaw(std::llround(static_cast<double>(raw))));
            }
            if (share.isZero())
                continue;
            basedata::ItemTransferDetail row;
            row.FClsID = cls;
            row.FObjID = item.item;
            row.FAmt = share;
            out.push_back(std::move(row));
            sum += share;
        }
        // An amount of 100 over three equal items in whole units gives 33, 33 and 33, and the last
        // becomes 34. The test makes sure that the last row belongs to this class; a class without
        // shares gets no correction.
        if (out.size() > first)
            out.back().FAmt += amount - sum;
    }
    // Runs after the correction, since that can bring a row to zero: an amount of 2 over three
    // equal items rounds to 1, 1 and 1, and the last is corrected to 0.
    std::erase_if(out, [](const basedata::ItemTransferDetail& r) { return r.FAmt.isZero(); });
    return out;
}

// The period rates a run changes, as they were before it.
struct OldPeriodRates {
    Value endRate;      // GLRate FEndRate of the period; Null without the row
    Value nextBegRate;  // GLRate FBegRate of the next period; Null without the row
};

// Stores the changed rates and hands back the previous ones in old, keyed by upper-case currency.
// It belongs inside the caller's transaction, since a failure part way leaves some currencies
// already updated.
Result<void> StoreRates(Db& db, int period, const AdjustmentData& d, QHash<QString, OldPeriodRates>& old) {
    for (auto it = d.currencies.cbegin(); it != d.currencies.cend(); ++it) {
        // Exact comparison is sound here because an untouched newRate is a copy of endRate.
        // Currencies skipped have no entry in old.
        if (it->newRate == it->endRate)
            continue;
        OldPeriodRates& kept = old[it.key()];
        // Both old values must be read before the updates below overwrite them.
        auto end = db.scalar("SELECT FEndRate FROM GLRate WHERE upper(FCyID) = ? AND FPeriod = ?", {it.key(), period});
        if (!end)
            return end.error();
        auto next = db.scalar("SELECT FBegRate FROM GLRate WHERE upper(FCyID) = ? AND FPeriod = ?",
                              {it.key(), period + 1});
        if (!next)
            return next.error();
        // A period without a rate row is recorded as Null, to tell it apart from a stored rate.
        kept.endRate = end->isMissing() ? Value::null() : *end;
        kept.nextBegRate = next->isMissing() ? Value::null() : *next;
        if (auto r = db.exec("UPDATE GLCy SET FEndRate = ? WHERE upper(FCyID) = ?", {it->newRate, it.key()}); !r)
            return r.error();
        if (auto r = db.exec("UPDATE GLRate SET FEndRate = ? WHERE upper(FCyID) = ? AND FPeriod = ?",
                             {it->newRate, it.key(), period});
            !r)
            return r.error();
        // The closing rate of this period is also the opening rate of the next. If the next period
        // has no row yet, the statement changes nothing.
        if (auto r = db.exec("UPDATE GLRate SET FBegRate = ? WHERE upper(FCyID) = ? AND FPeriod = ?",
                             {it->newRate, it.key(), period + 1});
            !r)
            return r.error();
    }
    return {};
}

Result<void> StoreTable(Db& db, const std::vector<Adjusted>& table, const QHash<QString, OldPeriodRates>& old) {
    // The table holds the rows of the latest run alone, so it is emptied first. That is why the
    // caller can later stamp the voucher's key on all its rows without a condition.
    if (auto r = db.exec("DELETE FROM GLRateAdj"); !r)
        return r.error();
    auto q = db.prepare("INSERT INTO GLRateAdj (FAcctID, FClsID, FObjID, FCyID, FExchRate, FBalFor, FBalBase, FBalAdj, "
                        "FOldEndRate, FOldNextBegRate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!q)
        return q.error();
    for (const Adjusted& a : table) {
        // A currency whose rate did not change has no kept rates, and its rows get Null in both
        // old-rate columns.
        const auto kept = old.constFind(a.currency.toUpper());
        q->reset();
        q->bindAll({a.account, a.cls, a.item, a.currency, a.rate, a.foreign, a.before, a.after,
                    kept == old.cend() ? Value::null() : kept->endRate,
                    kept == old.cend() ? Value::null() : kept->nextBegRate});
        if (auto r = q->exec(); !r)
            return r.error();
    }
    return {};
}

// Goes by the indexes in adjusted, so the exchange entry is left out. The header must already have
// its number, which is part of each row.
Result<void> StoreHistory(Db& db, const voucher::VoucherHeader& h, const AdjustmentVoucher& v,
                          const std::vector<Adjusted>& table, const AdjustmentData& d) {
    auto q = db.prepare("INSERT OR REPLACE INTO GLRateAdjHist (FPeriod, FGroup, FNum, FAcctID, FClsID, FObjID, FCyID, "
                        "FBalFor, FBalBase, FBalAdj, FBegRate, FEndRate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!q)
        return q.error();
    for (int index : v.adjusted) {
        const Adjusted& a = table[std::size_t(index)];
        const Currency c = d.currencies.value(a.currency.toUpper());
        q->reset();
        // The two rates written are those read before the run, not the new one. The new rate is in
        // the GLRateAdj row.
        q->bindAll({h.FPeriod, h.FGroup, h.FNum, a.account, a.cls, a.item, a.currency, a.foreign, a.before, a.after,
                    c.begRate, c.endRate});
        if (auto r = q->exec(); !r)
            return r.error();
    }
    return {};
}

}  // namespace

Result<bool> HasOpenRateAdjustmentVoucher(Db& db, int period) {
    // A voided adjustment voucher keeps the rates it set until it goes for
    // good, and may be restored: it holds the run back as well.
    auto v = db.scalar("SELECT EXISTS (SELECT 1 FROM GLVch WHERE FPeriod = ? AND FModule = 'RA' "
                       "AND NOT coalesce(FPosted, 0))",
                       {period});
    if (!v)
        return v.error();
    return v->toBool();
}

// Asks whether a foreign balance row exists on a marked account in the current period. The amount
// is not looked at, so a row with a zero balance counts too.
bool HasRateAdjustmentBalances(Db& db) {
    common::BeginWait();
    auto v = db.scalar("SELECT EXISTS (SELECT 1 FROM GLBal b JOIN GLAcct a ON a.FAcctID = b.FAcctID AND a.FRateAdj "
                       "WHERE b.FPeriod = (SELECT FCurrPeriod FROM GLPref) AND b.FCyID <> '*' "
                       "AND b.FCyID <> (SELECT FBaseCy FROM GLPref) AND NOT b.FBase)");
    common::EndWait();
    // A failed query answers true, so a read error is not taken to mean that there is nothing to
    // adjust.
    return !v || v->toBool();
}

// Null flags count as not posted and not deleted. Here a failed query answers false, the opposite
// of HasRateAdjustmentBalances.
bool HasUnpostedRateAdjustmentEntries(Db& db) {
    auto v = db.scalar("SELECT EXISTS (SELECT 1 FROM GLVch v JOIN GLAcct a ON a.FAcctID = v.FAcctID AND a.FRateAdj "
                       "WHERE v.FPeriod = (SELECT FCurrPeriod FROM GLPref) AND IFNULL(v.FPosted, 0) = 0 AND "
                       "IFNULL(v.FDeleted, 0) = 0 AND v.FCyID <> (SELECT FBaseCy FROM GLPref))");
    return v && v->toBool();
}

RateAdjustmentResult AdjustExchangeRates(Db& db, const RateAdjustmentRequest& request, const RunFeedback& feedback) {
    RateAdjustmentResult result;
    // Ends before the start is logged, so a request with neither output leaves no trace in the
    // log.
    if (!request.makeVoucher && !request.showTable) {
        common::ShowInfo(u("您必须选择生成转账凭证或输出汇率调整表。"));
        return result;
    }
    const QString logId = QString::fromLatin1(kLogId);
    db::WriteLog(db, logId, 1);
    feedback.say(u("正在计算汇兑损益..."));
    admin::KeyLockGuard* held = nullptr;
    // Every way out but the commit: the message (after the lock is given
    // back), log 4, nothing stored.
    auto refuse = [&](const QString& text) {
        // The lock goes back before the message, so that other users are not held up while the box
        // is open. held is null until the lock has been taken.
        if (held)
            held->release();
        if (!text.isEmpty())
            common::ShowInfo(text);
        db::WriteLog(db, logId, 4);
        result.outcome = RunOutcome::Refused;
        return result;
    };
    auto fail = [&](const Error& error) {
        // A failure is recorded as the current error and then leaves by the same way as a refusal,
        // so callers see the outcome Refused in both cases.
        SetCurrentError(error);
        return refuse(error.code == Error::SetupError ? u("“汇兑损益”科目设置错误。")
                                                      : u("汇率调整过程中发现错误，操作失败。"));
    };

    auto settings = voucher::LoadVoucherSettings(db);
    if (!settings)
        return fail(settings.error());
    const int p = settings->currentPeriod;
    result.period = p;
    const auto adjustmentOpen = [&db, p] { return HasOpenRateAdjustmentVoucher(db, p); };
    // Asked before the lock to answer early, and once more under it, because another user may have
    // made the voucher in between.
    auto open = adjustmentOpen();
    if (!open)
        return fail(open.error());
    if (*open)
        return refuse(u(kRateAdjRerunText));

    // The exchange account: a detail account; its side decides the entries.
    const QString exchange = request.exchangeAccount.trimmed();
    if (exchange.isEmpty() || !db::IsDetailAccount(db, exchange))
        return fail(Error{Error::SetupError, QString()});
    bool exchangeDebit = true;
    int exchangeClass = 0;
    {
        auto q = db.prepare("SELECT coalesce(FDC, ''), coalesce(FClsID, 0), coalesce(FMutiCls, 0) FROM GLAcct "
                            "WHERE FAcctID = ?");
        if (!q)
            return fail(q.error());
        q->bind(1, exchange);
        auto row = q->next();
        if (!row)
            return fail(row.error());
        if (!*row)
            return fail(Error{Error::SetupError, QString()});
        // Anything other than "D" makes it a credit account. This one flag decides the side of
        // each entry and the place of the exchange entry.
        exchangeDebit = q->getText(0).trimmed().compare(u("D"), Qt::CaseInsensitive) == 0;
        // A multi-class exchange account is treated as having no class, so its entry is written
        // without an item.
        exchangeClass = q->getBool(2) ? 0 : int(q->getInt(1));
    }

    admin::KeyLockGuard lock(true);
    // No text is passed, so a lock that was not obtained ends the run without a further message
    // from here.
    if (!lock)
        return refuse(QString());
    held = &lock;
    if (auto again = adjustmentOpen(); !again || *again)
        return again ? refuse(u(kRateAdjRerunText)) : fail(again.error());

    AdjustmentData d;
    // Has to be set before the read, which compares currencies with the base currency in these
    // settings.
    d.settings = *settings;
    common::Ui().setWaitCursor(true);
    auto read = ReadAdjustmentData(db, p, request, d);
    common::Ui().setWaitCursor(false);
    if (!read)
        return fail(read.error());

    // Whether vouchers keep decimals. Both sides of the comparison below go through the same
    // rounding, so a difference smaller than the rounding unit does not create an entry.
    const bool keep = d.settings.vchNeedDecimal;
    auto round = [&](Money m) { return keep ? common::RoundMoney(m) : common::RoundToWhole(m); };
    const bool byItemDifference = db::GetOption(u("GL_MultiClsAccuAdjER")).toBool();
    std::vector<Adjusted> table;
    AdjustmentVoucher v;
    Money total;  // T: the sum of B - A
    const int rows = int(d.rows.size());
    for (int i = 0; i < rows; ++i) {
        const BalanceRow& row = d.rows[std::size_t(i)];
        feedback.show(i + 1, std::max(1, rows));
        const auto found = d.accounts.constFind(row.account.toUpper());
        if (found == d.accounts.cend() || !found->detail)
            continue;
        const AdjAccount& a = *found;
        // A multi-class account is adjusted through its class 0 "*" total, and its item rows serve
        // for the breakdown. Other accounts are adjusted row by row under their own class.
        if (a.multi ? (row.cls != 0 || row.item != u("*")) : row.cls != a.cls)
            continue;
        const auto cy = d.currencies.constFind(row.currency.toUpper());
        if (cy == d.currencies.cend())
            continue;
        const Money f = row.foreign;
        const Money b = round(d.twins.value(Key(row.account, row.cls, row.item, row.currency)));
        // Both must be zero to skip the row. A foreign balance of zero with a base value left over
        // is still adjusted, down to zero.
        if (f.isZero() && b.isZero())
            continue;
        const Money after = round(Convert(f, cy->newRate, cy->multiply));
        if (after == b)
            continue;
        Adjusted adj{row.account, a.multi ? 0 : row.cls, a.multi ? u("*") : row.item, row.currency, cy->newRate,
                     f, b, after};
        table.push_back(adj);
        // Summed for table-only runs as well, because the question about a zero total below
        // depends on it.
        total += b - after;
        if (!request.makeVoucher)
            continue;
        voucher::VoucherEntry e;
        e.FAcctID = row.account;
        if (!a.multi && a.cls != 0) {
            e.FClsID = row.cls;
            e.FObjID = row.item;
        }
        e.FCyID = row.currency;
        // Take 1000 foreign stored at 7000 and a new rate of 7.1, giving 7100. With a debit
        // exchange account the entry is a credit of -100; with a credit one it is a debit of 100.
        // Just the base value moves, so no foreign amount is set.
        e.FExchRate = cy->newRate;
        e.FDebit = exchangeDebit ? Money() : after - b;
        e.FCredit = exchangeDebit ? b - after : Money();
        e.FModule = u("RA");
        std::vector<basedata::ItemTransferDetail> details;
        if (a.multi) {
            // The two values differ at this point, so exactly one side of the entry is non-zero
            // and a zero debit means credit.
            const bool credit = e.FDebit.isZero();
            details = SplitAdjustment(d, a, row, *cy, credit ? e.FCredit : e.FDebit, credit, keep, byItemDifference);
        }
        v.entries.push_back(std::move(e));
        v.details.push_back(std::move(details));
        v.adjusted.push_back(int(table.size()) - 1);
    }

    // A total of zero arises when differences cancel out and also when nothing was adjusted, so
    // the question comes in both cases. Any answer but Yes ends the run without a further message.
    if (total.isZero() &&
        common::ShowMessageBox(u("外币调汇金额合计数为零，是否继续进行期末调汇并生成凭证？"),
                               common::MsgStyle::YesNo | common::MsgStyle::Question | common::MsgStyle::DefaultButton2,
                               u("系统提示")) != common::MsgResult::Yes)
        return refuse(QString());
    if (request.makeVoucher && v.entries.empty())
        return refuse(u("期末外币汇差已经不需要调整，没有生成转账凭证。"));

    voucher::VoucherHeader header;
    header.FPeriod = p;
    header.FDate = db::PeriodDate(db, d.settings.currentYear, p, db::kPeriodEnd);
    if (request.makeVoucher) {
        header.FGroup = GeneratedVoucherGroup(db, d.settings.groupVch, request.group);
        voucher::VoucherEntry e;
        e.FAcctID = exchange;
        if (exchangeClass > 0) {
            e.FClsID = exchangeClass;
            e.FObjID = request.exchangeItem.trimmed();
        }
        e.FCyID = d.settings.baseCurrency;
        e.FExchRate = 1;
        // Balances the foreign entries. In the example of 7000 becoming 7100 the total is -100: a
        // debit account is debited -100 against the credit of -100, and a credit account is
        // credited 100 against the debit of 100.
        e.FFcyAmt = exchangeDebit ? total : -total;
        e.FDebit = exchangeDebit ? total : Money();
        e.FCredit = exchangeDebit ? Money() : -total;
        e.FModule = u("RA");
        // The exchange entry goes first when it is on the debit side and last when on the credit
        // side. The position is fixed before either insert, and both vectors use it so that they
        // stay in step.
        const auto at = exchangeDebit ? 0 : v.entries.size();
        v.entries.insert(v.entries.begin() + std::ptrdiff_t(at), std::move(e));
        v.details.insert(v.details.begin() + std::ptrdiff_t(at), std::vector<basedata::ItemTransferDetail>());
        // Every entry carries the summary, as the entries of a typed voucher do.
        for (voucher::VoucherEntry& entry : v.entries)
            entry.FExp = request.summary;
    }

    Error error;
    QString refusal;
    // The transaction ends with this closure, before the lock is released and a message shown.
    // Returning before the commit leaves the rates as unwritten as the voucher.
    const RunOutcome outcome = [&] {
        WriteTransaction tx(db);
        if (!tx.active()) {
            error = tx.beginError();
            return RunOutcome::Failed;
        }
        // Keeps the error of a failed step for the message. The chained conditions stop at the
        // first failure, so a later step cannot overwrite it.
        auto step = [&](Result<void> r) {
            if (!r)
                error = r.error();
            return r.ok();
        };
        QHash<QString, OldPeriodRates> oldRates;
        // StoreRates comes first because it collects the old rates that StoreTable writes into its
        // rows. These three steps also run without a voucher, so a table-only run changes the
        // stored rates too.
        if (!step(StoreRates(db, p, d, oldRates)) || !step(SetPrefColumn(db, "FExchAc", exchange)) ||
            !step(StoreTable(db, table, oldRates)))
            return RunOutcome::Failed;
        if (request.makeVoucher) {
            auto number = voucher::NextFreeVoucherNumber(db, p, header.FGroup);
            if (!number) {
                error = number.error();
                return RunOutcome::Failed;
            }
            header.FNum = *number;
            voucher::VoucherWriter writer(db);
            writer.setKeepNumbers(true);
            const voucher::SaveOutcome o =
                writer.save({voucher::VoucherMode::New, p, header.FGroup, header.FNum}, header, v.entries);
            if (!o.saved()) {
                // With an error code the save has failed; without one, the writer turned the
                // voucher down and its own message goes to the user.
                if (o.error.code != 0) {
                    error = o.error;
                    return RunOutcome::Failed;
                }
                refusal = o.message;
                return RunOutcome::Refused;
            }
            // The FIDs are available only after the save. The exchange entry has an empty
            // breakdown at the same index, so the pairing holds for it as well.
            for (std::size_t i = 0; i < v.entries.size(); ++i) {
                if (!step(InsertVoucherDetails(db, v.entries[i].FID, v.details[i])))
                    return RunOutcome::Failed;
            }
            if (!step(StoreHistory(db, header, v, table, d)) ||
                !step(UpdateNumberCounter(db, p, header.FGroup)))
                return RunOutcome::Failed;
            // The table's rows belong to the voucher: deleting it gives
            // their old period rates back.
            if (auto r = db.exec("UPDATE GLRateAdj SET FPeriod = ?, FGroup = ?, FNum = ?",
                                 {header.FPeriod, header.FGroup, header.FNum});
                !r) {
                error = r.error();
                return RunOutcome::Failed;
            }
        }
        if (!step(tx.commit()))
            return RunOutcome::Failed;
        return RunOutcome::Done;
    }();
    if (outcome == RunOutcome::Failed)
        return fail(error);
    if (outcome != RunOutcome::Done)
        return refuse(refusal);
    // Released by hand before the success message, which waits for the user.
    lock.release();

    result.outcome = RunOutcome::Done;
    result.showTable = request.showTable;
    if (request.makeVoucher) {
        result.group = header.FGroup;
        result.number = header.FNum;
        common::ShowMessageBox(common::WrapText(u("已生成了一张期末调汇转账凭证，凭证字号为：") +
                                                    VoucherWordText(header.FGroup) + u("第") +
                                                    QString::number(header.FNum) + u("号。"),
                                                34),
                               common::MsgStyle::Information, u("信息提示"));
        RefreshVoucherWindows(false);
    }
    // Written after the commit and before automatic posting, so the log shows the adjustment as
    // finished whatever posting does.
    db::WriteLog(db, logId, 3);
    AutoPost(db);
    return result;
}

}  // namespace qb::period
