/*
 * Turns the budget, balance and profit-and-loss tables into per-period rows for one account and
 * scope, and writes the budget and adjustment of such rows back. The account's group and credit
 * side are read first, because they decide which table, column and sign an actual figure comes
 * from. Loading, child sums, the rate search and saving share one six-part key and so address the
 * same rows. Saving keeps the currency's own row, its base twin and the all-currency row in step.
 * Nothing is held between calls.
 */
#include "reports/budget/budget_store.h"

#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "reports/warnings/warning_support.h"
#include "voucher/entry_currency.h"

#include <cmath>

namespace qb::reports {

namespace {

// The placeholders stand in the order in which Key() lists its values, so the two must change
// together. A statement with further placeholders in front of this text, such as a year or a new
// amount, must bind those values first.
const QString kKey = QStringLiteral("FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ? AND FBase = ?");

Params Key(int p, const QString& account, std::int64_t cls, const QString& item, const QString& cy, bool base) {
    return {p, account, cls, item, cy, base};
}

// The actual figure of a period from the balance tables (this year, or
// with `year` the closed year's history), the figure the caption names:
// a profit-and-loss account's actual amount and any other account's
// balance, each turned for a credit-side account; a cost account's debit
// or, on the credit side, credit amount as it stands.
Money Actual(Db& db, const BudgetAccount& a, const BudgetScope& s, int period, std::optional<int> year) {
    // Groups other than these two ranges fall through to the closing balance. A debit-side account
    // of group 450 reads FDebit from GLBal, while group 501 reads fAmt from GLPnL.
    const bool pnl = a.group >= 500 && a.group <= 599;
    const bool cost = a.group >= 400 && a.group <= 499;
    const QString table = QString::fromLatin1(pnl ? "GLPnL" : "GLBal") + (year ? QStringLiteral("Hist") : QString());
    const QString column = pnl    ? QStringLiteral("fAmt")
                           : cost ? (a.creditSide ? QStringLiteral("FCredit") : QStringLiteral("FDebit"))
                                  : QStringLiteral("FEndBal");
    Params params = Key(period, a.code, s.rowClass(), s.item, s.currency, false);
    QString where = kKey;
    if (year) {
        where = QStringLiteral("FYear = ? AND ") + where;
        params.insert(params.begin(), *year);
    }
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(column, table, where), params);
    Money m = v && !v->isMissing() ? v->toMoney() : Money{};
    // The turn makes a credit-side figure of -500 show as 500. Cost accounts are left out because
    // their column was already picked to suit the side. A missing row and a failed query both end
    // as zero.
    return a.creditSide && !cost ? -m : m;
}

// Without the column, readers select NULL in its place and the save leaves the adjustment out, so
// each use of FAdjust has to be guarded by this test.
bool HasAdjust(Db& db) { return db.columnExists(QStringLiteral("GLBudget"), QStringLiteral("FAdjust")); }

struct StoredBudget {
    bool found = false;
    Money budget, adjust;
};
StoredBudget ReadBudget(Db& db, int p, const QString& account, std::int64_t cls, const QString& item,
                        const QString& cy, bool base) {
    StoredBudget b;
    auto q = db.prepare(QStringLiteral("SELECT FBudget, %1 FROM GLBudget WHERE ")
                            .arg(HasAdjust(db) ? QStringLiteral("FAdjust") : QStringLiteral("NULL")) +
                        kKey);
    if (!q)
        return b;
    q->bindAll(Key(p, account, cls, item, cy, base));
    if (!NextRow(*q))
        return b;
    b.found = true;
    b.budget = q->getMoney(0);
    b.adjust = q->getMoney(1);
    return b;
}

// A foreign budget's stored amounts beside their base twins.
struct RatePairs {
    bool foreign = false;
    bool multiply = true;
    std::vector<std::pair<Money, std::optional<Money>>> pairs;  // own, base (missing: nullopt)
};
// Pairs the own and base amounts of each period that has a row in the scope's currency. The
// all-currency scope and the base currency return early with foreign false, since neither has a
// converted twin. A period adds one pair for the budget and, where the column exists, one for the
// adjustment.
RatePairs ReadRatePairs(Db& db, const BudgetScope& scope, int periods) {
    RatePairs out;
    if (scope.currency == QLatin1String("*") ||
        scope.currency.compare(ReadSetCalendar(db).baseCurrency, Qt::CaseInsensitive) == 0)
        return out;
    out.foreign = true;
    auto oper = db.scalar(QStringLiteral("SELECT FOper FROM GLCy WHERE FCyID = ?"), {scope.currency});
    // Anything but a readable "*" means divide. SaveBudget finds the direction by the same test;
    // if the two differed, freshly saved rows would not match their own rate.
    out.multiply = oper && oper->toText().trimmed() == QLatin1String("*");
    const bool adjust = HasAdjust(db);
    for (int p = 1; p <= periods; ++p) {
        const StoredBudget own = ReadBudget(db, p, scope.account, scope.rowClass(), scope.item, scope.currency, false);
        const StoredBudget base = ReadBudget(db, p, scope.account, scope.rowClass(), scope.item, scope.currency, true);
        if (!own.found)
            continue;
        out.pairs.emplace_back(own.budget, base.found ? std::optional<Money>(base.budget) : std::nullopt);
        if (adjust)
            out.pairs.emplace_back(own.adjust, base.found ? std::optional<Money>(base.adjust) : std::nullopt);
    }
    return out;
}

// Converts each own amount and demands exactly the stored base amount. A zero amount whose base is
// zero or missing proves nothing and is passed over, so an empty list agrees with any rate. A
// non-zero amount without a base row counts as a disagreement.
bool PairsAgree(const RatePairs& r, double rate) {
    for (const auto& [own, base] : r.pairs) {
        if (own.isZero() && (!base || base->isZero()))
            continue;
        const std::optional<Money> converted = voucher::ConvertByRate(own, rate, r.multiply);
        if (!base || !converted || *converted != *base)
            return false;
    }
    return true;
}

}  // namespace

std::optional<double> StoredBudgetRate(Db& db, const BudgetScope& scope, int periods) {
    const RatePairs r = ReadRatePairs(db, scope, periods);
    // The largest amount with its twin gives the rate most closely.
    const std::pair<Money, std::optional<Money>>* best = nullptr;
    for (const auto& pair : r.pairs)
        if (!pair.first.isZero() && pair.second && !pair.second->isZero() &&
            (!best || std::abs(pair.first.raw()) > std::abs(best->first.raw())))
            best = &pair;
    if (!best)
        return std::nullopt;
    const double own = best->first.toDouble(), base = best->second->toDouble();
    const double rough = r.multiply ? base / own : own / base;
    if (!(rough > 0))
        return std::nullopt;
    for (int decimals = 0; decimals <= 10; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        const double rate = std::round(rough * scale) / scale;
        if (rate > 0 && PairsAgree(r, rate))
            return rate;
    }
    // Reached when no candidate fits every pair, for instance when one base row is missing. The
    // result is then an estimate from the largest pair alone.
    return std::round(rough * 1e10) / 1e10;
}

bool BudgetBaseRowsAgree(Db& db, const BudgetScope& scope, double rate, int periods) {
    const RatePairs r = ReadRatePairs(db, scope, periods);
    return !r.foreign || PairsAgree(r, rate);
}

std::optional<BudgetAccount> ReadBudgetAccount(Db& db, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FGroup, FDC, FClsID FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, code.trimmed());
    if (!NextRow(*q))
        return std::nullopt;
    BudgetAccount a;
    a.code = q->getText(0);
    a.group = int(q->getInt(1));
    a.creditSide = q->getText(2).trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
    a.cls = q->isNull(3) || q->getText(3).trimmed().isEmpty() ? 0 : q->getInt(3);
    a.detail = db::IsDetailAccount(db, a.code);
    return a;
}

bool BudgetMeasuresBalance(const BudgetAccount& a) {
    return a.group < 400 || a.group > 599;
}

QString BudgetFigureName(const BudgetAccount& a) {
    if (a.group >= 500 && a.group <= 599)
        return QStringLiteral("实际发生额");
    if (a.group >= 400 && a.group <= 499)
        return a.creditSide ? QStringLiteral("贷方发生额") : QStringLiteral("借方发生额");
    return QStringLiteral("余额");
}

std::vector<BudgetPeriod> LoadBudgetPeriods(Db& db, const BudgetAccount& account, const BudgetScope& scope,
                                            int periods) {
    const SetCalendar calendar = ReadSetCalendar(db);
    std::vector<BudgetPeriod> rows(std::size_t(std::max(periods, 0)));
    const bool history = db.tableExists(QStringLiteral("GLBudgetHist"));
    // In the year a set was enabled after period 1, the periods before the
    // first period of use have no rows: period 1's rows hold the year's
    // earlier movements, and a balance carries period 1's closing.
    const int startYear = int(db::GetPrefOfDatabase(db, 3).toInt());
    const int startPeriod = int(db::GetPrefOfDatabase(db, 4).toInt());
    // With a first period of use of 4, periods 2 and 3 of that year copy period 1, while period 4
    // is read from its own row. The bound p >= 2 also keeps the index p - 2 valid, and the copying
    // relies on the loop running upwards.
    const auto carried = [&](int year, int p) {
        return BudgetMeasuresBalance(account) && year == startYear && p >= 2 && p < startPeriod;
    };
    for (int p = 1; p <= periods; ++p) {
        BudgetPeriod& r = rows[std::size_t(p - 1)];
        r.lastYearActual = carried(calendar.year - 1, p) ? rows[std::size_t(p - 2)].lastYearActual
                                                         : Actual(db, account, scope, p, calendar.year - 1);
        if (history) {
            auto v = db.scalar(QStringLiteral("SELECT FBudget FROM GLBudgetHist WHERE FYear = ? AND ") + kKey,
                               [&] {
                                   Params k = Key(p, account.code, scope.rowClass(), scope.item, scope.currency, false);
                                   k.insert(k.begin(), calendar.year - 1);
                                   return k;
                               }());
            r.lastYearBudget = v && !v->isMissing() ? v->toMoney() : Money{};
        }
        // The order of the tests matters: periods before first use, then those up to the current
        // one, then the future. If the current period is 5, a balance account repeats period 5's
        // balance from period 6 on, while a profit-and-loss or cost account stays at zero there.
        if (carried(calendar.year, p))
            r.actual = rows[std::size_t(p - 2)].actual;
        else if (p <= calendar.period)
            r.actual = Actual(db, account, scope, p, std::nullopt);
        else if (BudgetMeasuresBalance(account) && p > 1)
            r.actual = rows[std::size_t(p - 2)].actual;
        const StoredBudget b = ReadBudget(db, p, account.code, scope.rowClass(), scope.item, scope.currency, false);
        r.budget = b.budget;
        r.adjust = b.adjust;
    }
    return rows;
}

// Adds up what the direct children have stored in the scope's currency. A detail account sums its
// items, and only while the scope is the whole account; without an item class it yields nullopt. A
// parent sums the accounts below it. Rows holding only zeros do not count as a budget.
std::optional<ChildSums> SumChildBudgets(Db& db, const BudgetAccount& account, const BudgetScope& scope, int periods) {
    ChildSums sums;
    sums.budget.assign(std::size_t(periods), Money{});
    sums.adjust.assign(std::size_t(periods), Money{});
    bool counted = false;
    const auto add = [&](const QString& code, std::int64_t cls, const QString& item) {
        for (int p = 1; p <= periods; ++p) {
            const StoredBudget b = ReadBudget(db, p, code, cls, item, scope.currency, false);
            if (!b.found || (b.budget.isZero() && b.adjust.isZero()))
                continue;
            counted = true;
            sums.budget[std::size_t(p - 1)] += b.budget;
            sums.adjust[std::size_t(p - 1)] += b.adjust;
        }
    };
    if (account.detail) {
        if (account.cls == 0 || scope.item != QLatin1String("*"))
            return std::nullopt;
        auto q = db.prepare(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? AND FObjID <> '*' ORDER BY FObjID"));
        if (!q)
            return std::nullopt;
        q->bind(1, account.cls);
        std::vector<QString> items;
        while (NextRow(*q))
            items.push_back(q->getText(0));
        for (const QString& item : items)
            add(account.code, account.cls, item);
    } else {
        const int level = db::AccountLevelOfCode(account.code);
        auto q = db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE ") + UnderPrefixSql(QStringLiteral("FAcctID")) +
                            QStringLiteral(" ORDER BY FAcctID"));
        if (!q)
            return std::nullopt;
        q->bindAll({account.code, PrefixHigh(account.code)});
        std::vector<QString> children;
        while (NextRow(*q)) {
            const QString code = q->getText(0);
            // The prefix range can return accounts of several depths. With deeper ones included,
            // an amount budgeted both on a child and on that child's own children would enter
            // twice.
            if (db::IsUnderAccount(code, account.code) && db::AccountLevelOfCode(code) == level + 1)
                children.push_back(code);
        }
        for (const QString& code : children)
            add(code, 0, QStringLiteral("*"));
    }
    if (!counted)
        return std::nullopt;
    return sums;
}

// Budget and adjustment are compared as one total, so 100 + 20 in the grid against 110 + 10 below
// counts as equal. Periods beyond the shorter list are not compared.
QString DifferingPeriods(const std::vector<BudgetPeriod>& grid, const ChildSums& sums) {
    QStringList periods;
    for (std::size_t i = 0; i < grid.size() && i < sums.budget.size(); ++i)
        if (grid[i].budget + grid[i].adjust != sums.budget[i] + sums.adjust[i])
            periods << QString::number(i + 1);
    return periods.join(QStringLiteral("、"));
}

// Checks currency and rate before opening the transaction. Then each column and period is written
// in a fixed order: own row, base twin for a foreign currency, all-currency row. Every error
// returns before commit() is reached. The FBudget pass creates missing rows, and the FAdjust pass
// then finds and updates them.
Result<void> SaveBudget(Db& db, const BudgetScope& scope, double rate, const std::vector<BudgetPeriod>& grid) {
    if (scope.currency == QLatin1String("*"))
        return Error::data(QStringLiteral("综合本位币的预算不能修改。"));
    const QString base = ReadSetCalendar(db).baseCurrency;
    const bool foreign = scope.currency.compare(base, Qt::CaseInsensitive) != 0;
    bool multiply = true;
    if (foreign) {
        if (!(rate > 0))
            return Error::data(QStringLiteral("汇率必须大于零。"));
        auto oper = db.scalar(QStringLiteral("SELECT FOper FROM GLCy WHERE FCyID = ?"), {scope.currency});
        multiply = oper && oper->toText().trimmed() == QLatin1String("*");
    }
    const bool adjustColumn = HasAdjust(db);
    const std::int64_t cls = scope.rowClass();
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Stores `amount` into `column` of the row, adding the row when missing;
    // returns the amount it held before (0 for a new row or Null).
    const auto store = [&](const QString& column, int p, const QString& cy, bool isBase, Money amount) -> Result<Money> {
        // The old amount must be read before the write, because the all-currency row is moved by
        // the difference.
        auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLBudget WHERE ").arg(column) + kKey);
        if (!q)
            return q.error();
        q->bindAll(Key(p, scope.account, cls, scope.item, cy, isBase));
        auto found = q->next();
        if (!found)
            return found.error();
        const Money before = *found ? q->getMoney(0) : Money{};
        if (!*found) {
            auto r = db.exec(QStringLiteral("INSERT INTO GLBudget (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, %1) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?)")
                                 .arg(column),
                             {p, scope.account, cls, scope.item, cy, isBase, amount});
            if (!r)
                return r.error();
            return Money{};
        }
        auto r = db.exec(QStringLiteral("UPDATE GLBudget SET %1 = ? WHERE ").arg(column) + kKey,
                         {amount, p, scope.account, cls, scope.item, cy, isBase});
        if (!r)
            return r.error();
        return before;
    };
    for (const QString& column : {QStringLiteral("FBudget"), QStringLiteral("FAdjust")}) {
        if (column == QLatin1String("FAdjust") && !adjustColumn)
            continue;
        for (int p = 1; p <= int(grid.size()); ++p) {
            const Money amount = column == QLatin1String("FBudget") ? grid[std::size_t(p - 1)].budget
                                                                    : grid[std::size_t(p - 1)].adjust;
            auto previous = store(column, p, scope.currency, false, amount);
            if (!previous)
                return previous.error();
            Money newBase = amount;
            Money change = amount - *previous;
            if (foreign) {
                const std::optional<Money> converted = voucher::ConvertByRate(amount, rate, multiply);
                if (!converted)
                    return Error::data(QStringLiteral("预算数按汇率折算后超出范围。"));
                newBase = *converted;
                auto previousBase = store(column, p, scope.currency, true, newBase);
                if (!previousBase)
                    return previousBase.error();
                // Taking the difference between base amounts lets a changed rate move the total
                // too. If 100.00 was stored as 700.00 and is now saved at 7.25, the base row
                // becomes 725.00 and the all-currency row rises by 25.00, leaving the shares of
                // other currencies as they were.
                change = newBase - *previousBase;
            }
            auto all = db.scalar(QStringLiteral("SELECT count(*) FROM GLBudget WHERE ") + kKey,
                                 Key(p, scope.account, cls, scope.item, QStringLiteral("*"), false));
            if (!all)
                return all.error();
            // With no all-currency row yet there is nothing to move, so the whole base amount is
            // inserted instead of the change.
            if (all->toInt() == 0) {
                auto r = db.exec(QStringLiteral("INSERT INTO GLBudget (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, "
                                                "%1) VALUES (?, ?, ?, ?, '*', 0, ?)")
                                     .arg(column),
                                 {p, scope.account, cls, scope.item, newBase});
                if (!r)
                    return r.error();
            } else {
                // The row may have been created by the budget pass with FAdjust still NULL, and
                // NULL plus a number stays NULL in SQL.
                auto r = db.exec(QStringLiteral("UPDATE GLBudget SET %1 = coalesce(%1, 0) + ? WHERE ").arg(column) + kKey,
                                 {change, p, scope.account, cls, scope.item, QStringLiteral("*"), false});
                if (!r)
                    return r.error();
            }
        }
    }
    return tx.commit();
}

}  // namespace qb::reports
