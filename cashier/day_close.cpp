/*
 * Closes the cashier's days up to a date and takes such a close back, by writing the last close
 * date, the closed marks of three journal tables and the balance rows per period. ReadCloseState
 * gathers the dates that the date rules and CheckCashierClose work on, and the check's periodEnd
 * tells a period-end close from a plain one. Both closes recompute the running balances before
 * they mark rows, since a marked row keeps the balance it has. The period-end close also rebuilds
 * period p from the journals and rolls it into p + 1. Each run writes inside one WriteTransaction,
 * so a return before its commit leaves nothing behind.
 */
#include "cashier/day_close.h"

#include "cashier/cashier_lookups.h"
#include "cashier/cashier_prefs.h"
#include "cashier/journal_helpers.h"
#include "common/date_helpers.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace qb::cashier {

namespace {

// The literals here hold Chinese text in UTF-8, so they must be decoded as such before they are
// joined or shown.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Gives year-month-day text such as 2024-03-31 for the messages; an invalid date gives an empty
// string.
QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// Rows of a balance table whose account is no detail account (missing, or
// with an account beneath it).
const char kNotDetailTest[] =
    "NOT EXISTS (SELECT 1 FROM GLAcct a WHERE a.FAcctID = %1.FAcctID) OR EXISTS (SELECT 1 FROM GLAcct b WHERE "
    "b.FAcctID > %1.FAcctID AND b.FAcctID <> %1.FAcctID AND substr(b.FAcctID, 1, length(%1.FAcctID)) = %1.FAcctID "
    "COLLATE NOCASE)";


// The row "*" of GLCy is left out because it is no currency of its own: no balance row may be made
// for it.
Result<QStringList> allCurrencies(Db& db) {
    return TextColumn(db, QStringLiteral("SELECT FCyID FROM GLCy WHERE FCyID <> '*' ORDER BY FCyID"));
}

// The cashier accounts: detail cash accounts, then detail bank accounts
// (bank: IsFlaggedBankAccount), in code order.
struct CashierAccount {
    QString code;
    bool bank = false;
};
// Merges the two lists into one, sorted by code across both kinds. An account that is in both
// lists is taken from the bank list only, so it is handled once and as a bank account.
Result<std::vector<CashierAccount>> cashierAccounts(Db& db) {
    auto cash = CashAccountCodes(db);
    if (!cash)
        return cash.error();
    auto bank = BankAccountCodes(db);
    if (!bank)
        return bank.error();
    std::vector<CashierAccount> out;
    for (const QString& c : *cash)
        if (!bank->contains(c))
            out.push_back({c, false});
    for (const QString& c : *bank)
        out.push_back({c, true});
    std::sort(out.begin(), out.end(), [](const CashierAccount& a, const CashierAccount& b) { return a.code < b.code; });
    return out;
}

// For statements that give one number; a failed query comes back as an error, never as a count of
// 0.
Result<int> count(Db& db, const QString& sql, const Params& params = {}) {
    auto v = db.scalar(sql, params);
    if (!v)
        return v.error();
    return int(v->toInt());
}

// Swaps the database's error code for kClosedDateWriteError and keeps its text, so the caller can
// tell this failure from one in the marks. It opens no transaction: the caller must hold one, or
// the date could move without the marks.
Result<void> setClosedDate(Db& db, const QDate& date) {
    auto r = db.exec(QStringLiteral("UPDATE GLPref SET FTRClosedDate = ?"), {date});
    if (!r)
        return Error{kClosedDateWriteError, r.error().text};
    return {};
}

// The bound is inclusive, so rows of the close date itself are closed too. ReverseCashierClose
// clears the marks with FDate > date; the two tests together split the rows at the same day
// without overlap or gap.
Result<void> markClosed(Db& db, const QDate& date) {
    for (const char* t : {"TRBankJnl", "TRCashJnl", "TRBankChkNote"}) {
        auto r = db.exec(QStringLiteral("UPDATE %1 SET FBeenClosed = 1 WHERE FDate <= ?").arg(QLatin1String(t)), {date});
        if (!r)
            return Error{kClosingMarksWriteError, r.error().text};
    }
    return {};
}

}  // namespace

// Resolves FForCy in three steps: "*" gives the whole GLCy list, any other text is taken as a
// single code, and an empty one falls back to the preference FBaseCy. The text is trimmed first,
// so a field of blanks counts as empty.
Result<QStringList> AccountCurrencies(Db& db, const QString& account) {
    auto forCy = db.scalar(QStringLiteral("SELECT FForCy FROM GLAcct WHERE FAcctID = ?"), {account});
    if (!forCy)
        return forCy.error();
    const QString set = forCy->toText().trimmed();
    if (set == QLatin1String("*"))
        return allCurrencies(db);
    if (!set.isEmpty())
        return QStringList{set};
    auto base = PrefValue(db, "FBaseCy");
    if (!base)
        return base.error();
    return QStringList{base->toText().trimmed()};
}

// The inner arg puts the table name into each %1 of the test, and the outer one then sets table
// and test into the statement. With accounts 1002 and 100201 in GLAcct, rows of 1002 go and rows
// of 100201 stay, provided nothing lies beneath it. There is no period filter.
Result<void> DeleteNonDetailBalanceRows(Db& db, const QString& table) {
    auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, QString::fromLatin1(kNotDetailTest).arg(table)));
    if (!r)
        return r.error();
    return {};
}

// Adds what is missing, then removes what does not belong. INSERT OR IGNORE leaves a row that
// already exists with its figures, so calling this again for a period does not zero its opening
// balance. Only the plain row (FBase 0) is made. The table name goes into the SQL text as it
// stands and must come from the code, not from input.
Result<void> EnsureBalanceRows(Db& db, const QString& table, int period, const QString& account) {
    auto set = AccountCurrencies(db, account);
    if (!set)
        return set.error();
    for (const QString& cy : *set) {
        auto r = db.exec(QStringLiteral("INSERT OR IGNORE INTO %1 (FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, "
                                        "FCredit, FYtdDebit, FYtdCredit, FEndBal) VALUES (?, ?, ?, 0, 0, 0, 0, 0, 0, 0)")
                             .arg(table),
                         {period, account, cy});
        if (!r)
            return r.error();
    }
    return DropOtherCurrencyBalanceRows(db, table, period, account, *set);
}

// Builds one placeholder for each currency kept, so two currencies give "?,?". Rows under "*" or
// under a code that GLCy does not know are left alone. With an empty set the list is "NOT IN ()",
// which SQLite accepts and finds true for every row, so all the account's GLCy currencies of the
// period are deleted.
Result<void> DropOtherCurrencyBalanceRows(Db& db, const QString& table, int period, const QString& account,
                                          const QStringList& set) {
    // Rows of the period in the other currencies of GLCy go.
    QStringList placeholders;
    // The order must follow the question marks in the statement: period, account, then the
    // currencies.
    Params params{period, account};
    for (const QString& cy : set) {
        placeholders << QStringLiteral("?");
        params.emplace_back(cy);
    }
    auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod = ? AND FAcctID = ? AND FCyID <> '*' AND FCyID IN "
                                    "(SELECT FCyID FROM GLCy) AND FCyID NOT IN (%2)")
                         .arg(table, placeholders.join(QLatin1Char(','))),
                     params);
    if (!r)
        return r.error();
    return {};
}

// The order matters: FirstCloseDate reads s.lastClosed, and the period ends need the year and
// period set before them.
Result<CloseState> ReadCloseState(Db& db) {
    CloseState s;
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    s.cashierStart = *start;
    // A set never closed is treated as closed up to the day before the cashier start. With a start
    // of 1 March the first day to close is then 1 March itself. With neither date known it stays
    // invalid, and the checks on it are passed over.
    s.lastClosed = closed->isValid() ? *closed : (start->isValid() ? start->addDays(-1) : QDate());
    s.currentYear = prefs->currentYear;
    // A stored period of 0 or less is raised to 1, so that periodEnd is asked for a period that
    // can exist.
    s.currentPeriod = std::max(1, prefs->currentPeriod);
    s.startYear = prefs->startYear;
    int year = s.currentYear;
    s.periodsPerYear = db::PeriodsInYear(db, year);
    s.periodEnd = db::PeriodDate(db, s.currentYear, s.currentPeriod, 0);
    s.yearEnd = db::PeriodDate(db, s.currentYear, s.periodsPerYear, 0);
    if (const QDate first = FirstCloseDate(s); first.isValid()) {
        // A last close in an earlier year starts over in the year's first
        // period; a day the calendar cannot place proposes no end (the
        // close then says why).
        if (auto open = db::ReadPeriodOfDate(db, first))
            s.openPeriodEnd = db::PeriodDate(db, s.currentYear, std::max(1, *open), 0);
        else
            ClearCurrentError();
    }
    return s;
}

// Days are closed without a gap, so the first day open is the one after the last close. An invalid
// result means there is no lower limit.
QDate FirstCloseDate(const CloseState& s) {
    return s.lastClosed.isValid() ? s.lastClosed.addDays(1) : QDate();
}

// The upper limit is applied first and the lower one last, so the lower one wins if they clash.
// With an open period ending 31 March, a today of 10 April gives 31 March; with a last close on 10
// March, a today of 5 March gives 11 March.
QDate StartCloseDate(const CloseState& s, const QDate& today) {
    QDate d = today;
    if (s.openPeriodEnd.isValid() && d > s.openPeriodEnd)
        d = s.openPeriodEnd;
    const QDate first = FirstCloseDate(s);
    return first.isValid() && d < first ? first : d;
}

namespace {

// Compares the period of the date with that of the following day, so it needs no table of period
// lengths and the calendar must be able to place both days. An invalid date is simply not a last
// day.
Result<bool> periodLastDay(Db& db, const QDate& date) {
    if (!date.isValid())
        return false;
    auto p = db::ReadPeriodOfDate(db, date);
    if (!p)
        return p.error();
    auto next = db::ReadPeriodOfDate(db, date.addDays(1));
    if (!next)
        return next.error();
    return *p != *next;
}

}  // namespace

// For the check boxes, where a calendar error only means "no". CheckCashierClose calls
// periodLastDay itself, because there the error has to reach the user.
bool IsPeriodLastDay(Db& db, const QDate& date) {
    return periodLastDay(db, date).valueOr(false);
}

// All rules after the first work on o.date, the date as moved, not on the date passed in; the
// caller must take the date back from the result.
CloseOptions CloseDateRules(Db& db, const CloseState& s, const QDate& date) {
    CloseOptions o;
    o.date = date;
    if (s.lastClosed.isValid() && date <= s.lastClosed) {
        o.date = s.lastClosed.addDays(1);
        o.notice = u("轧账日期必须大于上次轧账日期[") + iso(s.lastClosed) + u("]");
    }
    o.monthEnd = o.date >= s.periodEnd || IsPeriodLastDay(db, o.date);
    // With a year end of 31 December the limit is 1 December: on that day the year-end box is
    // still hidden, from 2 December on it shows. It is ticked only once the year end itself is
    // reached.
    if (o.date <= s.yearEnd.addDays(-30)) {
        o.yearEndShown = false;
        o.yearEnd = false;
    } else {
        o.yearEnd = o.date >= s.yearEnd;
    }
    // A year-end close is a period-end close as well, so the two boxes may not disagree.
    if (o.yearEnd)
        o.monthEnd = true;
    return o;
}

// Called with the box already as clicked. Taking the tick away is undone when the date reaches the
// current period's end and that end is not closed yet. It is also undone on the last day of any
// period and while the year-end box is ticked.
bool MonthEndAfterClick(Db& db, const CloseState& s, const QDate& date, bool monthEnd, bool yearEnd) {
    if (!monthEnd && s.lastClosed < s.periodEnd && date >= s.periodEnd)
        return true;
    return monthEnd || yearEnd || IsPeriodLastDay(db, date);
}

// Unticking is undone, with a notice, when the date has reached the year end and the last close
// lies before it. Once the year end is closed the box follows the click. The notice pointer may be
// null.
bool YearEndAfterClick(const CloseState& s, const QDate& date, bool yearEnd, QString* notice) {
    if (!yearEnd && date >= s.yearEnd && s.yearEnd > s.lastClosed) {
        if (notice)
            *notice = u("当前会计年度已经结束, 必须进行年末轧账! ");
        return true;
    }
    return yearEnd;
}

// Refusals are ordinary results with a message; an Error means that something could not be read or
// written. The order is: date after the last close, no period skipped, then the demands of the
// ticked box. The state is taken by reference because the Reset branch changes lastClosed.
Result<CloseCheck> CheckCashierClose(Db& db, CloseState& s, const QDate& date, bool monthEnd, bool yearEnd) {
    CloseCheck c;
    const auto refuse = [&](const QString& text, bool warning = false) {
        c.outcome = CloseCheck::Outcome::Refused;
        c.message = text;
        c.warning = warning;
        return c;
    };
    if (!date.isValid())
        return refuse(u("轧账日期必须大于上次轧账日期[") + iso(s.lastClosed) + u("]"));
    if (s.lastClosed.isValid() && date <= s.lastClosed)
        return refuse(common::FormatDate(s.lastClosed) + u(" 日以前（包括该日）的出纳项目已经轧账, ") +
                      QStringLiteral("\r\r") + u("下次轧账的日期必须大于这个日期! "));
    auto lastPeriod = PeriodOfDateOrNone(db, s.lastClosed);
    if (!lastPeriod)
        return lastPeriod.error();
    // Period 0 is taken as period 1. So if the last close lies in period 0 and the date in period
    // 2, the end of period 1 is missing and the message names period 1.
    int c0 = *lastPeriod;
    if (c0 == 0)
        c0 = 1;
    auto datePeriod = db::ReadPeriodOfDate(db, date);
    if (!datePeriod)
        return datePeriod.error();
    const int p = *datePeriod;
    const auto skipped = [&](int period) {
        return refuse(u("第") + QString::number(period) + u("期期末还未轧账，请轧账！") + QStringLiteral("\r\n") +
                      u("提示：不能隔期轧账。"));
    };
    // A close inside the period of the last one needs no end close first. With monthly periods:
    // last close 15 March and a date in April names period 3; last close 31 March and a date in
    // May names period 4; last close 31 March and a date in April goes on.
    if (p != c0) {
        // A negative period puts the last close before the current year. The close date and the
        // deletion of later balance rows are committed together, and the caller's state is changed
        // only after the commit, so it never shows a date that was not written.
        if (c0 < 0) {
            const QDate first = db::PeriodDate(db, s.currentYear, 1, 1);
            WriteTransaction tx(db);
            if (!tx.active())
                return tx.beginError();
            if (auto r = setClosedDate(db, first.addDays(-1)); !r)
                return r.error();
            if (auto r = db.exec(QStringLiteral("DELETE FROM TRBankJnlBal WHERE FPeriod > 1")); !r)
                return r.error();
            if (auto r = tx.commit(); !r)
                return r.error();
            // The close date is the last closed day: the year's first day is
            // still open.
            s.lastClosed = first.addDays(-1);
            c.outcome = CloseCheck::Outcome::Reset;
            c.message = u("最后一次出纳轧账日期与当前会计年度不符！") + QStringLiteral("\r\n") + u("请从当前年度第一期开始轧账。");
            return c;
        }
        // Leaving a period takes its end close first, and reaches the next
        // period only.
        if (s.lastClosed != db::PeriodDate(db, s.currentYear, c0, 0))
            return skipped(c0);
        if (p != c0 + 1)
            return skipped(c0 + 1);
    }
    // The year end is tested first and alone, so the month-end box has no say when both are
    // ticked. Both ways set periodEnd; with neither box ticked it stays false and the close is a
    // plain one.
    if (yearEnd) {
        if (date < s.yearEnd)
            return refuse(u("只有到达本年年末(") + iso(s.yearEnd) + u(")，才可以进行年末轧账！"), true);
        c.periodEnd = true;
    } else if (monthEnd) {
        auto lastDay = periodLastDay(db, date);
        if (!lastDay)
            return lastDay.error();
        if (!*lastDay)
            return refuse(u("只有选择期末日期，才可以进行期末轧账。"), true);
        if (date < s.periodEnd && c0 == s.currentPeriod)
            return refuse(u("只有到达本期期末(") + iso(s.periodEnd) + u(")，才可以进行期末轧账！"), true);
        c.periodEnd = true;
    }
    return c;
}

// Only an earlier period asks: with current period 5 a date in period 3 does, one in period 5 or 6
// does not.
bool ClosePeriodBeforeCurrent(Db& db, const CloseState& s, const QDate& date) {
    // A period that cannot be read asks nothing: the close then reports it.
    return db::ReadPeriodOfDate(db, date).valueOr(s.currentPeriod) < s.currentPeriod;
}

// The recalculation has to come before markClosed. Date and marks share the transaction, so
// FTRClosedDate cannot name a day whose rows are still open.
Result<void> CloseJournals(Db& db, const QDate& date) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The rows are frozen with their running balances: a closed row keeps
    // the balance it has, and one that no journal window had computed yet
    // would have none.
    if (auto r = RecalcJournalBalances(db, date); !r)
        return r;
    if (auto r = setClosedDate(db, date); !r)
        return r;
    if (auto r = markClosed(db, date); !r)
        return r;
    return tx.commit();
}

// Without a cashier start date or without accounts there is nothing to open, and that counts as
// success. Each account gets rows in TRBankJnlBal; bank accounts get them in TRBankChkBal too, for
// the statement side.
Result<void> InitJournalBalanceRows(Db& db) {
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    if (!start->isValid())
        return {};
    auto startPeriod = db::ReadPeriodOfDate(db, *start);
    if (!startPeriod)
        return startPeriod.error();
    const int period = *startPeriod;
    auto accounts = cashierAccounts(db);
    if (!accounts)
        return accounts.error();
    if (accounts->empty())
        return {};
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    for (const CashierAccount& a : *accounts) {
        if (auto r = EnsureBalanceRows(db, QStringLiteral("TRBankJnlBal"), period, a.code); !r)
            return r;
        if (a.bank)
            if (auto r = EnsureBalanceRows(db, QStringLiteral("TRBankChkBal"), period, a.code); !r)
                return r;
    }
    return tx.commit();
}

// Walks the account's rows in date and FOrderID order from the start day, adding debit less credit
// to the opening. From an opening of 100, a debit of 50 gives 150 and a credit of 30 then 120. The
// query has no upper date, so rows after the close date are brought up to date as well.
Result<void> RecalcAccountJournalBalance(Db& db, const QDate& closeDate, bool bank, const QString& account,
                                         const QString& currency) {
    auto facts = ReadCashierDateFacts(db, closeDate);
    if (!facts)
        return facts.error();
    // The balance begins at the period's first day, or at the cashier start when that falls later,
    // as movements before the start do not count here.
    QDate s = db::PeriodDate(db, facts->prefs.currentYear, facts->period, 1);
    if (facts->start.isValid() && facts->start > s)
        s = facts->start;
    const JournalKind kind = bank ? JournalKind::Bank : JournalKind::Cash;
    auto opening = JournalBalanceAt(db, kind, account, currency, s, 0);
    if (!opening)
        return opening.error();
    const QString table = JournalTable(kind);
    auto q = db.prepare(QStringLiteral("SELECT rowid, FDebit, FCredit, FBalance, IFNULL(FBeenClosed, 0) FROM %1 "
                                       "WHERE FDate >= ? AND FAcctID = ? AND FCyID = ? ORDER BY FDate, FOrderID")
                            .arg(table));
    if (!q)
        return q.error();
    q->bindAll({s, account, currency});
    // The new balances are collected while reading and written afterwards, so the table is not
    // changed under the open query.
    std::vector<std::pair<std::int64_t, Money>> changes;
    Money running = *opening;
    if (auto r = q->forEach([&] {
            // The movement is added before the closed test: a closed row that keeps its own
            // balance still counts towards the rows after it.
            running += q->getMoney(1) - q->getMoney(2);
            // A closed row keeps its balance; one closed without a balance
            // gets it.
            if (q->getInt(4) != 0 && !q->isNull(3))
                return;
            // Only rows without a balance or with a different one are written, so a second run
            // over unchanged rows writes nothing.
            if (q->isNull(3) || q->getMoney(3) != running)
                changes.emplace_back(q->getInt(0), running);
        });
        !r)
        return r.error();
    if (changes.empty())
        return {};
    auto up = db.prepare(QStringLiteral("UPDATE %1 SET FBalance = ? WHERE rowid = ?").arg(table));
    if (!up)
        return up.error();
    for (const auto& [rowid, balance] : changes) {
        up->reset();
        up->bindAll({balance, rowid});
        if (auto r = up->exec(); !r)
            return r.error();
    }
    return {};
}

// Goes through each currency of an account's set. It opens no transaction of its own; both closes
// call it inside theirs.
Result<void> RecalcJournalBalances(Db& db, const QDate& closeDate) {
    auto accounts = cashierAccounts(db);
    if (!accounts)
        return accounts.error();
    for (const CashierAccount& a : *accounts) {
        auto set = AccountCurrencies(db, a.code);
        if (!set)
            return set.error();
        for (const QString& cy : *set)
            if (auto r = RecalcAccountJournalBalance(db, closeDate, a.bank, a.code, cy); !r)
                return r;
    }
    return {};
}

namespace {

// The balance rows of period p of one kind rebuilt from the journal.
Result<void> recalcPeriodBalances(Db& db, JournalKind kind, int p, const QDate& periodEnd, const CashierPrefs& prefs,
                                  const QDate& cashierStart) {
    // Rows of non-detail accounts go first, so that the rebuilding and the later roll do not carry
    // them on. EnsureBalanceRows then sees to it that an account without movement has a row to
    // close too.
    const QString table = BalanceTable(kind);
    if (auto r = DeleteNonDetailBalanceRows(db, table); !r)
        return r;
    auto codes = kind == JournalKind::Cash ? CashAccountCodes(db) : BankAccountCodes(db);
    if (!codes)
        return codes.error();
    if (codes->empty())
        return {};
    for (const QString& code : *codes)
        if (auto r = EnsureBalanceRows(db, table, p, code); !r)
            return r;
    QString select;
    Params params;
    // Cash rows are picked by the prefix of the cash account from the preferences, which is why it
    // is bound twice; the others are picked by the FIsBankAc flag of the account.
    if (kind == JournalKind::Cash) {
        select = QStringLiteral("SELECT rowid, FAcctID, FCyID, FBegBal, FYtdDebit, FYtdCredit FROM TRBankJnlBal WHERE "
                                "substr(FAcctID, 1, length(?)) = ? COLLATE NOCASE AND FPeriod = ? ORDER BY FAcctID, FCyID");
        params = {prefs.cashAccount, prefs.cashAccount, p};
    } else {
        select = QStringLiteral("SELECT a.rowid, a.FAcctID, a.FCyID, a.FBegBal, a.FYtdDebit, a.FYtdCredit FROM %1 a "
                                "INNER JOIN GLAcct b ON a.FAcctID = b.FAcctID WHERE IFNULL(b.FIsBankAc, 0) <> 0 AND "
                                "a.FPeriod = ? ORDER BY a.FAcctID, a.FCyID")
                     .arg(table);
        params = {p};
    }
    struct Row {
        std::int64_t rowid;
        QString account, currency;
        Money beg, ytdD, ytdC;
    };
    // The rows are read in full before the first update, since the loop below writes to the same
    // table.
    std::vector<Row> rows;
    {
        auto q = db.prepare(select);
        if (!q)
            return q.error();
        q->bindAll(params);
        if (auto r = q->forEach([&] {
                rows.push_back({q->getInt(0), q->getText(1), q->getText(2), q->getMoney(3), q->getMoney(4),
                                q->getMoney(5)});
            });
            !r)
            return r.error();
    }
    auto startPeriod = PeriodOfDateOrNone(db, cashierStart);
    if (!startPeriod)
        return startPeriod.error();
    // The first period has no earlier one to bring year-to-date figures forward from. That is
    // period 1, or the period of the cashier start if the start year is the current year.
    const bool firstPeriod =
        p == 1 || (cashierStart.isValid() && p == *startPeriod && prefs.startYear == prefs.currentYear);
    auto up = db.prepare(QStringLiteral("UPDATE %1 SET FDebit = ?, FCredit = ?, FYtdDebit = ?, FYtdCredit = ?, "
                                        "FEndBal = ? WHERE rowid = ?")
                             .arg(table));
    if (!up)
        return up.error();
    for (const Row& row : rows) {
        auto debit = SumJournalMovement(db, true, kind, row.account, row.currency, periodEnd, true);
        if (!debit)
            return debit.error();
        auto credit = SumJournalMovement(db, true, kind, row.account, row.currency, periodEnd, false);
        if (!credit)
            return credit.error();
        Money ytdD, ytdC;
        if (firstPeriod) {
            // The opening part: a positive opening stands in FYtdDebit, a
            // negative one (negated) in FYtdCredit; the period's movement
            // comes on top.  Read from the opening itself, so a second close
            // of the period (after a reversal) gives the same figures.
            const Money opening = row.beg;
            // An opening of -200 with debits of 50 and credits of 30 gives FYtdDebit 50 and
            // FYtdCredit 230. Their difference, -180, is also the closing balance of a journal.
            ytdD = (opening.isNegative() ? Money() : opening) + *debit;
            ytdC = (opening.isNegative() ? -opening : Money()) + *credit;
        } else {
            auto d = YearToDateBroughtForward(db, kind, row.account, row.currency, periodEnd, true);
            if (!d)
                return d.error();
            auto c = YearToDateBroughtForward(db, kind, row.account, row.currency, periodEnd, false);
            if (!c)
                return c.error();
            ytdD = *debit + *d;
            ytdC = *credit + *c;
        }
        // A statement is seen from the bank's side, so credits raise it. From 100 with a debit of
        // 20 and a credit of 50 it closes at 130, where a journal would close at 70.
        const Money end = kind == JournalKind::Statement ? row.beg + *credit - *debit : row.beg + *debit - *credit;
        up->reset();
        up->bindAll({*debit, *credit, ytdD, ytdC, end, row.rowid});
        if (auto r = up->exec(); !r)
            return r.error();
    }
    return {};
}

}  // namespace

// The steps build on each other: running balances, clearing p + 1, rebuilding p, rolling p into p
// + 1, then date and marks. Returning false or an error before the commit drops all of it. Each
// hook may be left empty.
Result<bool> ClosePeriodEnd(Db& db, const QDate& date, const CloseRunHooks& hooks) {
    auto facts = ReadCashierDateFacts(db, date);
    if (!facts)
        return facts.error();
    const int p = facts->period;
    const QDate periodEnd = db::PeriodDate(db, facts->prefs.currentYear, p, 0);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (hooks.status)
        hooks.status(u("正在准备出纳结账..."));
    if (auto r = RecalcJournalBalances(db, date); !r)
        return r.error();
    // Rows of p + 1 left by an earlier close of this period go first, so an account or currency
    // that is no longer rolled does not keep an old opening.
    for (const char* t : {"TRBankJnlBal", "TRBankChkBal"})
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod = ?").arg(QLatin1String(t)), {p + 1}); !r)
            return r.error();
    for (JournalKind k : {JournalKind::Cash, JournalKind::Bank, JournalKind::Statement})
        if (auto r = recalcPeriodBalances(db, k, p, periodEnd, facts->prefs, facts->start); !r)
            return r.error();
    if (hooks.status)
        hooks.status(u("正在进行出纳结账..."));
    auto n1 = count(db, QStringLiteral("SELECT COUNT(*) FROM TRBankJnlBal WHERE FPeriod = ?"), {p});
    if (!n1)
        return n1.error();
    auto n2 = count(db, QStringLiteral("SELECT COUNT(*) FROM TRBankChkBal WHERE FPeriod = ?"), {p});
    if (!n2)
        return n2.error();
    // At least 1, so a progress display that divides by the total is not given 0 when there are no
    // rows.
    const int total = std::max(1, *n1 + *n2);
    int done = 0;
    for (const char* t : {"TRBankJnlBal", "TRBankChkBal"}) {
        const QString table = QString::fromLatin1(t);
        struct Row {
            QString account, currency;
            bool base;
            Money end, ytdD, ytdC;
        };
        std::vector<Row> rows;
        {
            auto q = db.prepare(QStringLiteral("SELECT FAcctID, FCyID, FBase, FEndBal, FYtdDebit, FYtdCredit FROM %1 "
                                               "WHERE FPeriod = ? ORDER BY FAcctID, FCyID, FBase")
                                    .arg(table));
            if (!q)
                return q.error();
            q->bindAll({p});
            if (auto r = q->forEach([&] {
                    rows.push_back({q->getText(0), q->getText(1), q->getBool(2), q->getMoney(3), q->getMoney(4),
                                    q->getMoney(5)});
                });
                !r)
                return r.error();
        }
        // The rolled row takes FBase from its source; it is sought with
        // FBase false, so a base row lands on (or makes) the plain one.
        auto roll = db.prepare(QStringLiteral("INSERT INTO %1 (FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                                              "FYtdDebit, FYtdCredit, FEndBal) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, ?6, ?7, ?5) "
                                              "ON CONFLICT (FPeriod, FAcctID, FCyID, FBase) DO UPDATE SET FBegBal = ?5, "
                                              "FDebit = 0, FCredit = 0, FYtdDebit = ?6, FYtdCredit = ?7, FEndBal = ?5")
                                   .arg(table));
        if (!roll)
            return roll.error();
        for (const Row& row : rows) {
            if (hooks.interrupted && hooks.interrupted())
                return false;
            roll->reset();
            roll->bindAll({p + 1, row.account, row.currency, row.base, row.end, row.ytdD, row.ytdC});
            if (auto r = roll->exec(); !r)
                return r.error();
            if (hooks.progress)
                hooks.progress(++done, total);
        }
    }
    // The last point at which an interruption is noticed; after it the date and the marks are
    // written and committed.
    if (hooks.interrupted && hooks.interrupted())
        return false;
    if (hooks.progress)
        hooks.progress(total, total);
    if (auto r = setClosedDate(db, date); !r)
        return r.error();
    if (auto r = markClosed(db, date); !r)
        return r.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return true;
}

// --- the reversal ----------------------------------------------------------

Result<ReverseCheck> CheckReverseClose(Db& db, const QDate& date) {
    ReverseCheck c;
    auto m = db.scalar(QStringLiteral("SELECT MIN(FPeriod) FROM TRBankJnlBal"));
    if (!m) {
        c.message = u("出纳系统尚未进行过任何轧账操作，故不能执行反轧账操作。");
        c.unreadable = true;
        return c;
    }
    const int minPeriod = int(m->toInt());
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    int y = 0, q = 0;
    if (start->isValid()) {
        int year = prefs->currentYear;
        const int n = db::PeriodsInYear(db, year);
        // Without this test the loops below would not end, as they step by n.
        if (n < 1) {
            c.message = u("会计期间设置错误，不能执行反轧账操作。");
            return c;
        }
        auto startPeriod = db::ReadPeriodOfDate(db, *start);
        if (!startPeriod)
            return startPeriod.error();
        q = *startPeriod;
        y = prefs->currentYear;
        // Brings the start period into the range 1 to n and moves the year along. With 12 periods,
        // 14 becomes period 2 of the next year and 0 becomes period 12 of the year before.
        while (q > n) {
            q -= n;
            ++y;
        }
        while (q < 1) {
            q += n;
            --y;
        }
    }
    // The day after X is the first day reopened.
    const QDate firstOpen = date.addDays(1);
    auto datePeriod = db::ReadPeriodOfDate(db, firstOpen);
    if (!datePeriod)
        return datePeriod.error();
    const int px = *datePeriod;
    if (start->isValid() && ((firstOpen.year() == y && px < q) || firstOpen.year() < y)) {
        c.message = u("不能反轧账到启用期间之前的期间。");
        return c;
    }
    // With a lowest balance period of 4, the first reopened day may lie in period 3 or later; one
    // in period 2 is refused.
    if (px < minPeriod - 1) {
        c.message = u("不能反轧账到日期") + iso(date) + u("，只能反轧账到第") + QString::number(minPeriod) +
                    u("期的前一期的某日。");
        return c;
    }
    return c;
}

// Date, marks and balance rows change in one transaction, and an interruption before the commit
// gives false with nothing changed. It does not repeat the tests of CheckReverseClose, which
// therefore has to be called first.
Result<bool> ReverseCashierClose(Db& db, const QDate& date, const CloseRunHooks& hooks) {
    auto m = db.scalar(QStringLiteral("SELECT MIN(FPeriod) FROM TRBankJnlBal"));
    if (!m)
        return m.error();
    const int minPeriod = int(m->toInt());
    // X stays closed: it is the new last close date.  The balance rows of
    // the period after X's stay when X ends its period (they open with its
    // closing, still closed); after a day inside a period they go too: they
    // hold the opening of the end close taken back, while the reopened days
    // may change, and the period's next end close makes them again.
    auto closedPeriod = db::ReadPeriodOfDate(db, date);
    if (!closedPeriod)
        return closedPeriod.error();
    auto lastDay = periodLastDay(db, date);
    if (!lastDay)
        return lastDay.error();
    // For a date inside period 3, k is 4 and the rows of period 4 go as well. For the last day of
    // period 3, k is 5 and period 4 keeps its opening.
    const int k = *closedPeriod + (*lastDay ? 2 : 1);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    int total = 0;
    for (const char* t : {"TRBankJnl", "TRCashJnl", "TRBankChkNote"}) {
        auto n = count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
        if (!n)
            return n.error();
        total += *n;
    }
    if (auto r = setClosedDate(db, date); !r)
        return r.error();
    int done = 0;
    for (const char* t : {"TRBankJnl", "TRCashJnl", "TRBankChkNote"}) {
        if (hooks.interrupted && hooks.interrupted())
            return false;
        const QString table = QString::fromLatin1(t);
        auto n = count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        if (!n)
            return n.error();
        auto r = db.exec(QStringLiteral("UPDATE %1 SET FBeenClosed = 0 WHERE FDate > ?").arg(table), {date});
        if (!r)
            return r.error();
        // The count covers all rows of the table, reopened or not, matching the way total was
        // summed, so done ends equal to total.
        done += *n;
        if (hooks.progress)
            hooks.progress(done, total);
    }
    if (hooks.interrupted && hooks.interrupted())
        return false;
    // The deletion starts at k, but never at or below the lowest period, so the earliest balance
    // rows remain as a base. With a lowest period of 4 and k of 4 it starts at 5; with a lowest
    // period of 1 and k of 4 it starts at 4.
    const int r0 = minPeriod < k ? k : minPeriod + 1;
    for (const char* t : {"TRBankJnlBal", "TRBankChkBal"}) {
        const QString table = QString::fromLatin1(t);
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod >= ?").arg(table), {r0}); !r)
            return r.error();
    }
    for (const char* t : {"TRBankJnlBal", "TRBankChkBal"})
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod <= 0").arg(QLatin1String(t))); !r)
            return r.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return true;
}

}  // namespace qb::cashier
