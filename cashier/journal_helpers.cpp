/*
 * Reads what the cashier windows compute from the journal, statement and balance tables with short
 * SQL queries, and passes a failed read up as an error Result. JournalTable and BalanceTable turn
 * a kind into a table name, so one body serves cash, bank and statement; the money queries all end
 * in SumOfMoney. Dates become periods through db::ReadPeriodOfDate and go back to days through
 * db::PeriodDate with the current year of the preferences. Parameters are bound by position, so
 * each list must grow in the order of the question marks in its SQL. No state is kept here between
 * calls.
 */
#include "cashier/journal_helpers.h"

#include "cashier/cashier_prefs.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <algorithm>
#include <cmath>

namespace qb::cashier {

namespace {

// A code that begins the account codes it sums: "FAcctID beginning with it",
// letter case aside, as codes compare everywhere.
const char kUnderCode[] = "substr(FAcctID, 1, length(?)) = ? COLLATE NOCASE";

// Detail account: it exists and no account below it follows in key order.
Result<bool> isDetail(Db& db, const QString& code) {
    // A code without an account row of its own is no detail account, so JournalBalanceAt then
    // treats it as a prefix and sums what begins with it.
    auto own = db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {code});
    if (!own)
        return own.error();
    if (own->isMissing())
        return false;
    // Below 1001, the code 100101 passes and 1002 fails the prefix test. The code is bound four
    // times: for the order test, for the inequality and twice inside kUnderCode.
    auto below = db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID > ? AND FAcctID <> ? AND %1 LIMIT 1")
                               .arg(QLatin1String(kUnderCode)),
                           {code, code, code, code});
    if (!below)
        return below.error();
    return below->isMissing();
}

}  // namespace

// The list is handed out only after the last row was read; a failure halfway drops the texts
// gathered so far.
Result<QStringList> TextColumn(Db& db, const QString& sql, const std::vector<Value>& params) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    QStringList out;
    if (auto r = q->forEach([&] { out << q->getText(0); }); !r)
        return r.error();
    return out;
}

// SUM without GROUP BY yields one row even when nothing matches, so the branch without a row
// serves plain column reads such as the one in YearToDateBroughtForward.
Result<Money> SumOfMoney(Db& db, const QString& sql, const std::vector<Value>& params) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    auto row = q->next();
    if (!row)
        return row.error();
    return *row ? q->getMoney(0) : Money();
}

// Statement leaves the switch and takes the last return, which also gives every path a value.
QString JournalTable(JournalKind kind) {
    switch (kind) {
    case JournalKind::Cash:
        return QStringLiteral("TRCashJnl");
    case JournalKind::Bank:
        return QStringLiteral("TRBankJnl");
    case JournalKind::Statement:
        break;
    }
    return QStringLiteral("TRBankChkNote");
}

// Cash and bank rows share one balance table, and the queries here tell them apart by account
// code, not by kind.
QString BalanceTable(JournalKind kind) {
    return kind == JournalKind::Statement ? QStringLiteral("TRBankChkBal") : QStringLiteral("TRBankJnlBal");
}

Result<bool> HasBankJournalBalances(Db& db) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM TRBankJnlBal LIMIT 1"));
    if (!v)
        return v.error();
    return !v->isMissing();
}

// An empty preference is a success with an invalid date, so callers test the Result first and
// isValid() after it.
Result<QDate> CashierStartDate(Db& db) {
    auto v = PrefValue(db, "FBankStatement");
    if (!v)
        return v.error();
    return v->toDate();
}

QDate CashierStartOrNone(Db& db) {
    auto start = CashierStartDate(db);
    // Runs after a successful read too, so it also wipes an error that was pending before the
    // call. Don't call this function between a failure and the code that shows it.
    ClearCurrentError();
    return start ? *start : QDate();
}

Result<QDate> CashierClosedDate(Db& db) {
    auto v = PrefValue(db, "FTRClosedDate");
    if (!v)
        return v.error();
    return v->toDate();
}

Result<BalancePassBounds> ReadBalancePassBounds(Db& db, const QDate& rangeStart) {
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    auto cashierStart = CashierStartDate(db);
    if (!cashierStart)
        return cashierStart.error();
    BalancePassBounds b;
    b.cashierStart = *cashierStart;
    b.yearStart = db::PeriodDate(db, prefs->currentYear, 1, 1);
    // The latest of the three dates wins: a range from 1 March, a year from 1 January and a
    // cashier start of 1 April give 1 April. An invalid QDate sorts before every valid one, so an
    // empty range start gives way to the year start.
    b.passStart = std::max(rangeStart, b.yearStart);
    if (b.cashierStart.isValid())
        b.passStart = std::max(b.passStart, b.cashierStart);
    return b;
}

// The 0 lets YearToDateBroughtForward compare periods without a separate test for a missing start
// date, as it equals no period from 1 up.
Result<int> PeriodOfDateOrNone(Db& db, const QDate& date) {
    return date.isValid() ? db::ReadPeriodOfDate(db, date) : Result<int>(0);
}

// The first failing read ends the call, so a returned struct has all three parts filled from
// successful reads.
Result<CashierDateFacts> ReadCashierDateFacts(Db& db, const QDate& date) {
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    auto period = db::ReadPeriodOfDate(db, date);
    if (!period)
        return period.error();
    return CashierDateFacts{std::move(*prefs), *start, *period};
}

Result<bool> IsBankStatementStartAtCurrentPeriod(Db& db) {
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    // Two invalid QDates compare equal, so an empty start date must be ruled out before the
    // comparison below.
    if (!start->isValid())
        return false;
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    return *start == db::PeriodDate(db, prefs->currentYear, prefs->currentPeriod, 1);
}

// A balance row settles the question without looking at the start date, so a cashier that has
// moved past its starting period stays enabled.
Result<bool> CashierEnabled(Db& db) {
    auto balances = HasBankJournalBalances(db);
    if (!balances)
        return balances.error();
    if (*balances)
        return true;
    return IsBankStatementStartAtCurrentPeriod(db);
}

// Works in two steps: the opening sum of a base period, then the journal rows between that
// period's first day and the date, added or taken off depending on which comes first. The account
// test and its parameters are built once and shared by the queries, so a roll-up code covers the
// same accounts in the opening and in the rows.
Result<Money> JournalBalanceAt(Db& db, JournalKind kind, const QString& account, const QString& currency,
                               const QDate& date, int order) {
    const QString balances = BalanceTable(kind);
    auto last = db.scalar(QStringLiteral("SELECT MAX(FPeriod) FROM %1").arg(balances));
    if (!last)
        return last.error();
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    auto datePeriod = db::ReadPeriodOfDate(db, date);
    if (!datePeriod)
        return datePeriod.error();
    // With a last balance period of 5, a date in period 3 starts from the opening of 3. A date in
    // period 8 starts from the opening of 5, and the rows from period 5 on make up the difference.
    int p = std::min(int(last->toInt()), *datePeriod);
    // Keeps the base period valid when the balance table has no rows yet; the opening sum then
    // finds nothing and the balance comes from the rows.
    if (p < 1)
        p = 1;
    auto detail = isDetail(db, account);
    if (!detail)
        return detail.error();
    // The prefix test holds two question marks and the exact test one, which is why the account
    // goes into the parameters twice or once.
    const QString acctTest = *detail ? QStringLiteral("FAcctID = ?") : QString::fromLatin1(kUnderCode);
    const Params acctParams = *detail ? Params{account} : Params{account, account};

    Params openingParams{p};
    openingParams.insert(openingParams.end(), acctParams.begin(), acctParams.end());
    openingParams.emplace_back(currency);
    // A missing FBase counts as 0, so such rows belong to the opening as well.
    auto opening = SumOfMoney(db,
                         QStringLiteral("SELECT SUM(FBegBal) FROM %1 WHERE FPeriod = ? AND %2 AND FCyID = ? AND "
                                        "IFNULL(FBase, 0) = 0")
                             .arg(balances, acctTest),
                         openingParams);
    if (!opening)
        return opening.error();

    const QDate from = db::PeriodDate(db, prefs->currentYear, p, 1);
    // Both forms make money coming in positive. Statement lines store positive amounts with a
    // side, so a C line of 100 and a D line of 30 give 70.
    const QString amount = kind == JournalKind::Statement
                               ? QStringLiteral("CASE WHEN FDC = 'D' THEN -IFNULL(FAmount, 0) ELSE IFNULL(FAmount, 0) END")
                               : QStringLiteral("IFNULL(FDebit, 0) - IFNULL(FCredit, 0)");
    Params rowParams = acctParams;
    rowParams.emplace_back(currency);
    // If the opening is 500 and the rows from the date up to the base period's first day come to
    // 120, the balance is 380.
    if (date < from) {
        // A day of a year before the current one: the opening carries that
        // year's rows, so the balance then is the opening less the rows
        // after that point up to the base period's first day.
        QString after = QStringLiteral("FDate >= ?");
        rowParams.emplace_back(date);
        // With order 3 the day's rows numbered 4 and up are taken off and 1 to 3 stay in the
        // balance. Below 1 the test FDate >= ? takes off the whole day.
        if (order >= 1) {
            after = QStringLiteral("(FDate > ? OR (FDate = ? AND FOrderID > ?))");
            rowParams.emplace_back(date);
            rowParams.emplace_back(order);
        }
        // Goes in last because FDate < ? closes the SQL; rows on the first day itself are not in
        // the opening and must not be taken off.
        rowParams.emplace_back(from);
        auto since = SumOfMoney(db,
                                QStringLiteral("SELECT SUM(%1) FROM %2 WHERE %3 AND FCyID = ? AND %4 AND FDate < ?")
                                    .arg(amount, JournalTable(kind), acctTest, after),
                                rowParams);
        if (!since)
            return since.error();
        return *opening - *since;
    }
    QString upTo = QStringLiteral("FDate < ?");
    rowParams.emplace_back(from);
    rowParams.emplace_back(date);
    // The date bound just above serves the first question mark of either form, so the longer test
    // adds only two values. Order 2 counts rows 1 and 2 of the day, while rows of earlier days
    // count whatever their number.
    if (order >= 1) {
        upTo = QStringLiteral("(FDate < ? OR (FDate = ? AND FOrderID <= ?))");
        rowParams.emplace_back(date);
        rowParams.emplace_back(order);
    }
    auto moves = SumOfMoney(db,
                       QStringLiteral("SELECT SUM(%1) FROM %2 WHERE %3 AND FCyID = ? AND FDate >= ? AND %4")
                           .arg(amount, JournalTable(kind), acctTest, upTo),
                       rowParams);
    if (!moves)
        return moves.error();
    return *opening + *moves;
}

// With 7 as the day's highest number the result is 8, and gaps below 7 are not filled. The number
// is not reserved: two calls without an insert between them return the same one.
Result<int> NextJournalOrderId(Db& db, JournalKind kind, const QDate& date) {
    auto v = db.scalar(QStringLiteral("SELECT MAX(FOrderID) FROM %1 WHERE FDate = ?").arg(JournalTable(kind)), {date});
    if (!v)
        return v.error();
    return int(v->toInt()) + 1;
}

Result<QDate> DefaultJournalDate(Db& db, JournalKind kind, bool openingItems) {
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    Result<Value> latest = Value();
    if (openingItems) {
        auto start = CashierStartDate(db);
        if (!start)
            return start.error();
        // Without a start date NULL is bound; FDate < NULL holds for no row, so MAX finds nothing
        // and the fallback date below is used.
        latest = db.scalar(QStringLiteral("SELECT MAX(FDate) FROM %1 WHERE FDate < ?").arg(JournalTable(kind)),
                           {start->isValid() ? Value(*start) : Value::null()});
    } else {
        latest = db.scalar(QStringLiteral("SELECT MAX(FDate) FROM %1").arg(JournalTable(kind)));
    }
    if (!latest)
        return latest.error();
    const QDate last = latest->toDate();
    if (openingItems) {
        if (last.isValid())
            return last;
        return db::PeriodDate(db, prefs->currentYear, prefs->currentPeriod - 1, 1);
    }
    const QDate first = db::PeriodDate(db, prefs->currentYear, prefs->currentPeriod, 1);
    // Day 31 asks for the last day of the period, as it does in SumJournalMovement.
    const QDate end = db::PeriodDate(db, prefs->currentYear, prefs->currentPeriod, 31);
    // For a period from 1 to 31 March, a latest row of 20 February gives 1 March, one of 5 April
    // gives 31 March, and 12 March stays.
    if (!last.isValid() || last < first)
        return first;
    if (last > end)
        return end;
    return last;
}

// Looks for one row that is still open; a missing FBeenClosed counts as open. Any journal number
// other than 1 reads the bank journal.
Result<bool> IsCashierPeriodClosed(Db& db, int period, int journal) {
    const QString table = journal == 1 ? QStringLiteral("TRCashJnl") : QStringLiteral("TRBankJnl");
    auto v = db.scalar(
        QStringLiteral("SELECT 1 FROM %1 WHERE FPeriod = ? AND IFNULL(FBeenClosed, 0) = 0 LIMIT 1").arg(table), {period});
    if (!v)
        return v.error();
    return v->isMissing();
}

Result<Money> SumUnreconciledAmount(Db& db, bool statementLines, const QString& account, const QString& currency,
                                    const QDate& date, bool debitSide) {
    // AND binds tighter than OR, so the outer brackets are needed for the test to join the rest of
    // each WHERE as one condition. At 31 March, a row marked on 5 April still counts as open,
    // while one marked on 20 March with FChecked set does not.
    const QString open = QStringLiteral(
        "((FCheckedDate IS NULL OR FCheckedDate <= ?) AND IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0 "
        "OR FCheckedDate > ?)");
    // The date is bound three times, once for the row's own date and twice inside the open test;
    // here the side stands between them.
    if (statementLines)
        return SumOfMoney(db,
                     QStringLiteral("SELECT SUM(FAmount) FROM TRBankChkNote WHERE FAcctID = ? AND FCyID = ? AND "
                                    "FDate <= ? AND FDC = ? AND %1")
                         .arg(open),
                     {account, currency, date, debitSide ? QStringLiteral("D") : QStringLiteral("C"), date, date});
    const QString column = debitSide ? QStringLiteral("FDebit") : QStringLiteral("FCredit");
    return SumOfMoney(db,
                 QStringLiteral("SELECT SUM(%1) FROM TRBankJnl WHERE FAcctID = ? AND FCyID = ? AND FDate <= ? AND "
                                "IFNULL(%1, 0) <> 0 AND %2")
                     .arg(column, open),
                 {account, currency, date, date, date});
}

// Each variant binds account and currency first, then the date test, and for statement lines the
// side last.
Result<Money> SumJournalMovement(Db& db, bool byPeriod, JournalKind kind, const QString& account,
                                 const QString& currency, const QDate& date, bool debitSide) {
    QString when = QStringLiteral("FDate = ?");
    Params params{account, currency};
    if (byPeriod) {
        auto prefs = ReadCashierPrefs(db);
        if (!prefs)
            return prefs.error();
        auto datePeriod = db::ReadPeriodOfDate(db, date);
        if (!datePeriod)
            return datePeriod.error();
        const int p = *datePeriod;
        // The journals also keep rows of earlier years, in which the same period numbers occur, so
        // the day range ties the period to the current year.
        when = QStringLiteral("FPeriod = ? AND FDate >= ? AND FDate <= ?");
        params.emplace_back(p);
        params.emplace_back(db::PeriodDate(db, prefs->currentYear, p, 1));
        params.emplace_back(db::PeriodDate(db, prefs->currentYear, p, 31));
    } else {
        params.emplace_back(date);
    }
    if (kind == JournalKind::Statement) {
        params.emplace_back(debitSide ? QStringLiteral("D") : QStringLiteral("C"));
        return SumOfMoney(db,
                     QStringLiteral("SELECT SUM(FAmount) FROM TRBankChkNote WHERE FAcctID = ? AND FCyID = ? AND %1 "
                                    "AND FDC = ?")
                         .arg(when),
                     params);
    }
    const QString column = debitSide ? QStringLiteral("FDebit") : QStringLiteral("FCredit");
    return SumOfMoney(db,
                 QStringLiteral("SELECT SUM(%1) FROM %2 WHERE FAcctID = ? AND FCyID = ? AND %3 AND IFNULL(%1, 0) <> 0")
                     .arg(column, JournalTable(kind), when),
                 params);
}

Result<Money> YearToDateBroughtForward(Db& db, JournalKind kind, const QString& account, const QString& currency,
                                       const QDate& date, bool debitSide) {
    auto facts = ReadCashierDateFacts(db, date);
    if (!facts)
        return facts.error();
    auto startPeriod = PeriodOfDateOrNone(db, facts->start);
    if (!startPeriod)
        return startPeriod.error();
    const int p = facts->period;
    const int s = *startPeriod;
    // In period 5 of a cashier started in period 3, the row of period 4 is read. In period 3 of
    // the first year the period's own row is read, since the one before lies ahead of the start;
    // period 1 has none before it in the year.
    const int period = (p == 1 || (facts->prefs.currentYear == facts->prefs.startYear && p == s)) ? p : p - 1;
    const QString column = debitSide ? QStringLiteral("FYtdDebit") : QStringLiteral("FYtdCredit");
    return SumOfMoney(db,
                 QStringLiteral("SELECT %1 FROM %2 WHERE FPeriod = ? AND FAcctID = ? AND FCyID = ? AND "
                                "IFNULL(FBase, 0) = 0")
                     .arg(column, BalanceTable(kind)),
                 {period, account, currency});
}

Result<double> RateFactor(Db& db, const QString& currency, double rate) {
    auto q = db.prepare(QStringLiteral("SELECT FOper FROM GLCy WHERE FCyID = ?"));
    if (!q)
        return q.error();
    q->bind(1, currency.trimmed());
    auto row = q->next();
    if (!row)
        return row.error();
    // A rate of 8 gives 0.125 for a currency that divides and 8 for one marked "*". Any other
    // FOper text, an empty one included, counts as dividing. The test for 0 keeps the division
    // from giving infinity.
    if (*row && q->getText(0) != QLatin1String("*"))
        return rate == 0 ? 0.0 : 1.0 / rate;
    return rate;
}

Result<LinkedVoucherEntry> ReadLinkedVoucherEntry(Db& db, const QString& currency, int period, const QString& group,
                                                  int number, int entry) {
    LinkedVoucherEntry out;
    auto base = PrefValue(db, "FBaseCy");
    if (!base)
        return base.error();
    const bool blank = group.trimmed().isEmpty();
    // The list for a blank group is written into the SQL and takes no parameter, so the group is
    // bound below only when it is not blank.
    auto q = db.prepare(QStringLiteral("SELECT FDebit, FCredit, FFcyAmt, FPreparer, FExp, FSettleCode, FSettleNo "
                                       "FROM GLVch WHERE FPeriod = ? AND %1 AND FNum = ? AND FEntryID = ? AND "
                                       "IFNULL(FDeleted, 0) = 0")
                            .arg(blank ? QStringLiteral("FGroup IN ") + QLatin1String(kBlankGroupList)
                                       : QStringLiteral("FGroup = ?")));
    if (!q)
        return q.error();
    Params params{period};
    if (!blank)
        params.emplace_back(group);
    params.insert(params.end(), {number, entry});
    q->bindAll(params);
    auto row = q->next();
    if (!row)
        return row.error();
    // A missing entry is a success with default values; callers tell it from zero amounts by
    // `found`.
    if (!*row)
        return out;
    out.found = true;
    const Money debit = q->getMoney(0), credit = q->getMoney(1), foreign = q->getMoney(2);
    if (currency.compare(base->toText(), Qt::CaseInsensitive) == 0) {
        out.debit = debit;
        out.credit = credit;
    } else {
        // FFcyAmt has no side of its own. A base debit of 700 with a foreign amount of 100 gives a
        // debit of 100 and a credit of 0. Rounding to cents first makes a base remainder such as
        // 0.004 count as no amount.
        out.debit = debit.rounded(2).isZero() ? Money() : foreign;
        out.credit = credit.rounded(2).isZero() ? Money() : foreign;
    }
    // Fills the four texts from column 3 on, in the order of the SELECT; change both together.
    ReadColumns(*q, 3, out.preparer, out.description, out.settleCode, out.settleNo);
    return out;
}

QString StoredVoucherGroup(Db& db, int period, const QString& group, int number) {
    if (!group.trimmed().isEmpty())
        return group;
    auto v = db.scalar(QStringLiteral("SELECT FGroup FROM GLVch WHERE FPeriod = ? AND FGroup IN %1 AND FNum = ? LIMIT 1")
                           .arg(QLatin1String(kBlankGroupList)),
                       {period, number});
    if (!v) {
        // The lookup is a convenience: on a failed read the caller gets its own group back, and
        // the error must not surface later in an unrelated message.
        ClearCurrentError();
        return group;
    }
    return v->isMissing() ? group : v->toText();
}

}  // namespace qb::cashier
