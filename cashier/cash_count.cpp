#include "cashier/cash_count.h"

#include "cashier/cashier_prefs.h"
#include "cashier/journal_helpers.h"
#include "db/calendar.h"
#include "platform/sql/db.h"

#include <algorithm>

namespace qb::cashier {

namespace {

CashCountRow figures(Money open, Money beforeDebit, Money beforeCredit, Money dayDebit, Money dayCredit) {
    CashCountRow r;
    r[0] = open + beforeDebit - beforeCredit;
    r[1] = dayDebit;
    r[2] = dayCredit;
    r[3] = r[0] + dayDebit - dayCredit;
    r[4] = open;
    r[5] = beforeDebit + dayDebit;
    r[6] = beforeCredit + dayCredit;
    r[7] = r[4] + r[5] - r[6];
    return r;
}

// One side of the count: the opening, then the debit and credit sums before
// the day and on the day (those two statements take the column as %1).
Result<CashCountRow> countFigures(Db& db, const Result<Money>& open, const QString& beforeSql,
                                  const Params& beforeParams, const QString& daySql, const Params& dayParams) {
    if (!open)
        return open.error();
    Money sums[4];
    const char* sides[2] = {"FDebit", "FCredit"};
    for (int side = 0; side < 2; ++side) {
        auto before = SumOfMoney(db, beforeSql.arg(QLatin1String(sides[side])), beforeParams);
        auto day = SumOfMoney(db, daySql.arg(QLatin1String(sides[side])), dayParams);
        if (!before)
            return before.error();
        if (!day)
            return day.error();
        sums[side] = *before;
        sums[2 + side] = *day;
    }
    return figures(*open, sums[0], sums[1], sums[2], sums[3]);
}

}  // namespace

Result<CashCount> ComputeCashCount(Db& db, const QString& account, const QString& currency, const QDate& date) {
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    CashCount out;
    auto datePeriod = db::ReadPeriodOfDate(db, date);
    if (!datePeriod)
        return datePeriod.error();
    out.period = std::min(prefs->currentPeriod, *datePeriod);
    out.periodStart = db::PeriodDate(db, prefs->currentYear, prefs->currentPeriod, 1);
    // Period numbers count from the current year (0 is the last period of
    // the year before), so the date's own period starts at its number in
    // the current year: numbered in the date's calendar year instead, a date
    // of an earlier year would be placed a year further back.
    if (date < out.periodStart)
        out.periodStart = db::PeriodDate(db, prefs->currentYear, *datePeriod, 1);
    const int p = out.period;
    const QDate s = out.periodStart;

    // The cash journal.  Its opening is the journal's balance at the start
    // of the period used, by the journals' own rule: the opening of the last
    // period the cashier holds balances for, and the rows since.  The
    // cashier's close may lag the ledger's, and the period used then has no
    // balance row of its own yet.  Its movements are every row from that
    // start up to the day, by date as the journal takes them: the cashier
    // may enter the days after the ledger's current period.
    auto journal = countFigures(db, JournalBalanceAt(db, JournalKind::Cash, account, currency, s, -1),
                                QStringLiteral("SELECT SUM(%1) FROM TRCashJnl WHERE FAcctID = ? AND FCyID = ? AND "
                                               "FDate >= ? AND FDate < ?"),
                                {account, currency, s, date},
                                QStringLiteral("SELECT SUM(%1) FROM TRCashJnl WHERE FAcctID = ? AND FCyID = ? AND FDate = ?"),
                                {account, currency, date});
    if (!journal)
        return journal.error();
    out.journal = *journal;

    // The ledger: the account's own balance row and its posted vouchers in
    // the currency's own amounts.
    auto ledger = countFigures(
        db,
        SumOfMoney(db,
                   QStringLiteral("SELECT FBegBal FROM GLBal WHERE FPeriod = ? AND FAcctID = ? AND FClsID = 0 AND "
                                  "FObjID = '*' AND FCyID = ? AND IFNULL(FBase, 0) = 0"),
                   {p, account, currency}),
        QStringLiteral("SELECT SUM(FFcyAmt) FROM GLVch WHERE FAcctID = ? AND FCyID = ? AND "
                       "FPeriod = ? AND FDate < ? AND %1 <> 0 AND IFNULL(FPosted, 0) <> 0 AND "
                       "IFNULL(FDeleted, 0) = 0"),
        {account, currency, p, date},
        QStringLiteral("SELECT SUM(FFcyAmt) FROM GLVch WHERE FAcctID = ? AND FCyID = ? AND FDate = ? "
                       "AND %1 <> 0 AND IFNULL(FPosted, 0) <> 0 AND IFNULL(FDeleted, 0) = 0"),
        {account, currency, date});
    if (!ledger)
        return ledger.error();
    out.ledger = *ledger;
    return out;
}

}  // namespace qb::cashier
