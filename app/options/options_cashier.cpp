/*
 * Reads the stored cashier start, judges an entered one, and carries out the two changes that can
 * cost cashier data: a later start and the end of bank reconciliation. CashierStartOf,
 * CheckCashierStart, PlanCashierStart and BankCheckOffNeedsQuestion write nothing, so they can run
 * before the user has agreed. MoveCashierStartLater and ClearBankReconciliation do the writing,
 * each in its own WriteTransaction, and return on the first error without reaching the commit.
 */
#include "app/options/options_cashier.h"

#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/money.h"
#include "platform/sql/db.h"

#include <QStringList>

namespace qb::app {

namespace {

constexpr const char* kJournals[] = {"TRBankJnl", "TRBankChkNote", "TRCashJnl"};
constexpr const char* kOpenings[] = {"TRBankJnlBal", "TRBankChkBal"};

// Tells whether at least one row matches. A missing table and a failed query both count as no
// rows. The condition goes into the SQL as text, so values belong in params.
bool hasRows(Db& db, const QString& table, const QString& where = QString(), const Params& params = {}) {
    if (!db.tableExists(table))
        return false;
    auto n = db.scalar(QStringLiteral("SELECT 1 FROM %1 %2 LIMIT 1").arg(Db::quoteName(table), where), params);
    return n.ok() && !n->isMissing();
}

// Deletes the rows of one journal before the start and takes the balance of
// each account and currency's last deleted row off its remaining rows.
Result<void> cutJournal(Db& db, const QString& table, const QDate& start) {
    if (!db.tableExists(table))
        return {};
    const QString t = Db::quoteName(table);
    // Keeps a row only if no other row before the start has the same account and currency and a
    // later date, or the same date and a higher FOrderID. With rows 1 and 2 on 3 January and a
    // start of 1 February, only row 2 is returned. IS instead of = lets rows with a null account
    // or currency match each other.
    auto q = db.prepare(QStringLiteral(
        "SELECT FAcctID, FCyID, FBalance FROM %1 AS j WHERE FDate < ? AND NOT EXISTS ("
        "SELECT 1 FROM %1 AS k WHERE k.FAcctID IS j.FAcctID AND k.FCyID IS j.FCyID AND k.FDate < ? "
        "AND (k.FDate > j.FDate OR (k.FDate = j.FDate AND k.FOrderID > j.FOrderID)))")
                            .arg(t));
    if (!q.ok())
        return q.error();
    q->bind(1, start).bind(2, start);
    struct Cut {
        Value account, currency;
        Money balance;
    };
    // The balances must be collected before the delete, which removes the rows they come from.
    std::vector<Cut> cuts;
    while (true) {
        auto row = q->next();
        if (!row.ok())
            return row.error();
        if (!*row)
            break;
        cuts.push_back({q->value(0), q->value(1), q->getMoney(2)});
    }
    // Ends the read on the table before rows are deleted from it.
    q->reset();
    if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FDate < ?").arg(t), {start}); !r.ok())
        return r.error();
    for (const Cut& c : cuts) {
        if (c.balance == Money())
            continue;
        // No date condition is needed, since the rows before the start are already gone. If the
        // last deleted balance was 500, remaining balances of 520 and 470 become 20 and -30.
        if (auto r = db.exec(QStringLiteral("UPDATE %1 SET FBalance = FBalance - ? "
                                            "WHERE FAcctID IS ? AND FCyID IS ?")
                                 .arg(t),
                             {c.balance, c.account, c.currency});
            !r.ok())
            return r.error();
    }
    return {};
}

}  // namespace

std::optional<YearPeriod> CashierStartOf(Db& db) {
    const Value stored = db::GetPref(46);
    if (stored.isMissing() || !stored.toDate().isValid())
        return std::nullopt;
    YearPeriod yp{int(db::GetPref(5).toInt()), db::PeriodOfDate(db, stored.toDate())};
    // The period is counted from the current year and may fall outside it. With 12 periods and
    // current year 2024, period -2 becomes period 10 of 2023, and period 14 becomes period 2 of
    // 2025. A count of zero or less skips the loops, which would otherwise not end.
    const int n = int(db::GetPref(9).toInt());
    if (n > 0) {
        while (yp.period > n) {
            ++yp.year;
            yp.period -= n;
        }
        while (yp.period <= 0) {
            --yp.year;
            yp.period += n;
        }
    }
    return yp;
}

// An unchanged start passes even when it is not the current period. Otherwise the year is judged
// first: with 2024/3 current and 2023/5 loaded, 2023/3 gives RefuseYear and 2024/4 gives
// RefusePeriod.
CashierStartCheck CheckCashierStart(const YearPeriod& loaded, const YearPeriod& entered,
                                    const YearPeriod& current) {
    if (entered == loaded || entered == current)
        return CashierStartCheck::Accepted;
    return entered.year != current.year ? CashierStartCheck::RefuseYear
                                        : CashierStartCheck::RefusePeriod;
}

CashierStartPlan PlanCashierStart(Db& db, const YearPeriod& entered) {
    CashierStartPlan plan;
    plan.start = db::PeriodDate(db, entered.year, entered.period, 1);
    const Value stored = db::GetPref(46);
    // Without a valid stored date, or with a start on or before it, nothing has to be deleted, and
    // the plan carries just the date.
    if (stored.isMissing() || !stored.toDate().isValid() || !plan.start.isValid() ||
        plan.start <= stored.toDate())
        return plan;
    plan.moveLater = true;
    const QString before = QStringLiteral("WHERE FDate < ?");
    for (const char* t : kJournals)
        plan.needsQuestion = plan.needsQuestion || hasRows(db, QString::fromLatin1(t), before, {plan.start});
    // Tested without a date, because MoveCashierStartLater empties these tables completely.
    for (const char* t : kOpenings)
        plan.needsQuestion = plan.needsQuestion || hasRows(db, QString::fromLatin1(t));
    return plan;
}

Result<void> MoveCashierStartLater(Db& db, const QDate& start, bool deleteRows) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (deleteRows) {
        for (const char* t : kJournals)
            if (auto r = cutJournal(db, QString::fromLatin1(t), start); !r.ok())
                return r;
        for (const char* t : kOpenings)
            if (db.tableExists(QString::fromLatin1(t)))
                if (auto r = db.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t))); !r.ok())
                    return r.error();
    }
    // Done whether or not rows were deleted. A start of 1 April stores 31 March.
    if (auto r = db.exec(QStringLiteral("UPDATE GLPref SET FTRClosedDate = ?"), {start.addDays(-1)}); !r.ok())
        return r.error();
    if (auto r = db.exec(QStringLiteral("UPDATE GLOptions SET YesNoVal = 0 WHERE OptionName = ?"),
                         {QStringLiteral("GL_TRClosedCheck")});
        !r.ok())
        return r.error();
    return tx.commit();
}

bool BankCheckOffNeedsQuestion(Db& db) {
    return hasRows(db, QStringLiteral("TRBankChkNote")) || hasRows(db, QStringLiteral("TRBankJnl"));
}

Result<void> ClearBankReconciliation(Db& db) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (db.tableExists(QStringLiteral("TRBankChkNote")))
        if (auto r = db.exec(QStringLiteral("DELETE FROM TRBankChkNote")); !r.ok())
            return r.error();
    // The check marks a table has (an older file may lack the automatic one).
    for (const char* table : {"GLVch", "TRBankJnl"}) {
        const QString t = QString::fromLatin1(table);
        QStringList set, any;
        for (const char* column : {"FChecked", "FAutoChecked"}) {
            if (!db.columnExists(t, QString::fromLatin1(column)))
                continue;
            // The two lists grow together. With both columns present the statement sets both to 0
            // where FChecked OR FAutoChecked holds, so rows without a mark are not touched.
            set << QString::fromLatin1(column) + QStringLiteral(" = 0");
            any << QString::fromLatin1(column);
        }
        // With neither column there would be nothing to put after SET, and the statement would be
        // invalid.
        if (set.isEmpty())
            continue;
        if (auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                 .arg(t, set.join(QStringLiteral(", ")), any.join(QStringLiteral(" OR "))));
            !r.ok())
            return r.error();
    }
    return tx.commit();
}

}  // namespace qb::app
