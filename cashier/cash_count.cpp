#include "cashier/cash_count.h"

#include "cashier/cashier_prefs.h"
#include "db/calendar.h"
#include "platform/sql/db.h"

#include <algorithm>

namespace qb::cashier {

namespace {

// A sum of a money column (ten-thousandths as stored); 0 for no row.
Result<Money> sumOf(Db& db, const QString& sql, const Params& params) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    auto row = q->next();
    if (!row)
        return row.error();
    return *row ? q->getMoney(0) : Money();
}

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

    // The cash journal.
    auto jOpen = sumOf(db,
                       QStringLiteral("SELECT FBegBal FROM TRBankJnlBal WHERE FPeriod = ? AND FAcctID = ? AND "
                                      "FCyID = ? AND IFNULL(FBase, 0) = 0"),
                       {p, account, currency});
    if (!jOpen)
        return jOpen.error();
    Money jb[4];
    const char* sides[2] = {"FDebit", "FCredit"};
    for (int side = 0; side < 2; ++side) {
        auto before = sumOf(db,
                            QStringLiteral("SELECT SUM(%1) FROM TRCashJnl WHERE FAcctID = ? AND FCyID = ? AND "
                                           "FPeriod = ? AND FDate >= ? AND FDate < ?")
                                .arg(QLatin1String(sides[side])),
                            {account, currency, p, s, date});
        auto day = sumOf(db,
                         QStringLiteral("SELECT SUM(%1) FROM TRCashJnl WHERE FAcctID = ? AND FCyID = ? AND FDate = ?")
                             .arg(QLatin1String(sides[side])),
                         {account, currency, date});
        if (!before)
            return before.error();
        if (!day)
            return day.error();
        jb[side] = *before;
        jb[2 + side] = *day;
    }
    out.journal = figures(*jOpen, jb[0], jb[1], jb[2], jb[3]);

    // The ledger: the account's own balance row and its posted vouchers in
    // the currency's own amounts.
    auto lOpen = sumOf(db,
                       QStringLiteral("SELECT FBegBal FROM GLBal WHERE FPeriod = ? AND FAcctID = ? AND FClsID = 0 AND "
                                      "FObjID = '*' AND FCyID = ? AND IFNULL(FBase, 0) = 0"),
                       {p, account, currency});
    if (!lOpen)
        return lOpen.error();
    Money lb[4];
    for (int side = 0; side < 2; ++side) {
        auto before = sumOf(db,
                            QStringLiteral("SELECT SUM(FFcyAmt) FROM GLVch WHERE FAcctID = ? AND FCyID = ? AND "
                                           "FPeriod = ? AND FDate < ? AND %1 <> 0 AND IFNULL(FPosted, 0) <> 0 AND "
                                           "IFNULL(FDeleted, 0) = 0")
                                .arg(QLatin1String(sides[side])),
                            {account, currency, p, date});
        auto day = sumOf(db,
                         QStringLiteral("SELECT SUM(FFcyAmt) FROM GLVch WHERE FAcctID = ? AND FCyID = ? AND FDate = ? "
                                        "AND %1 <> 0 AND IFNULL(FPosted, 0) <> 0 AND IFNULL(FDeleted, 0) = 0")
                             .arg(QLatin1String(sides[side])),
                         {account, currency, date});
        if (!before)
            return before.error();
        if (!day)
            return day.error();
        lb[side] = *before;
        lb[2 + side] = *day;
    }
    out.ledger = figures(*lOpen, lb[0], lb[1], lb[2], lb[3]);
    return out;
}

}  // namespace qb::cashier
