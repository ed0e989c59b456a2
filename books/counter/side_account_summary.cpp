/*
 * Builds the counter-account summary in the scratch database: it writes ledger pages for the cash
 * and bank accounts of a filter and then, if asked, folds their entry lines by day and opposite
 * account. Run::go drives the work; WriteLedgerPages hands it one account at a time, and page()
 * sends opening, entries and totals through m_writer. The writer's running line number links each
 * stored line to data kept in memory: the currency columns' amounts and the balances before each
 * day. Folding changes those numbers, so CollectSideAcctSum returns a map from old to new, which
 * Remap and then restateFolded need to bring memory and lines back together.
 */
#include "books/counter/side_account_summary.h"

#include "books/shell/book_settings.h"
#include "books/shell/ledger_helpers.h"
#include "books/shell/ledger_rows.h"
#include "books/subledger/subledger_pages.h"
#include "books/subledger/subledger_tables.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

#include <map>
#include <optional>
#include <set>

namespace qb::books {

namespace {

using basedata::BoundSql;
using Acc = LedgerAcc;
using Stated = StatedBalance;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using Entry = LedgerEntry;

// One other entry of a voucher, as the opposite list reads it.
struct Other {
    int entryId = 0;
    QString acct;
    // fcy has no side of its own; whichever of debit and credit is not zero tells which side it
    // belongs to.
    Money debit, credit, fcy;
    Value exp;
};

using Line = LedgerLine;

// One build under one key. The object is made for a single go(): m_out and m_dayBefore grow
// through the run and are not cleared in between. It keeps a reference into the caller's filter,
// so that filter must outlive it.
class Run {
public:
    Run(Db& set, Db& scratch, std::int32_t key, const SideAcctSumFilter& f)
        : m_set(set), m_scratch(scratch), m_key(key), m_f(f.base), m_sideLength(f.sideCodeLength) {}

    Result<SideAcctSumRun> go(bool fold);

private:
    Result<std::vector<QString>> pages();
    Result<void> prepare();
    Result<void> page(const QString& acct);
    BalanceRowSource balanceRows(const QString& cy);
    Result<void> opening();
    Result<void> seedPeriodOne(std::vector<Acc>& acc);
    Result<bool> periodOneMoves();
    Result<bool> next(Entry& e);
    Result<void> entry(const Entry& e);
    Result<void> summary(const QString& exp, Value period, const QDate& date, int kind);
    Stated rule(Money base, Money cur) const;
    Stated ruleFor(bool debitSide, Money base, Money cur) const;
    Result<void> restateFolded(const std::vector<std::int32_t>& renumbered);
    Stated openingState() const;
    QStringList columnCodes() const;
    BoundSql periodClause(const QString& column) const;
    std::vector<Money> runningBalances() const;

    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
    const SubLedgerFilter& m_f;
    int m_sideLength;
    SideAcctSumRun m_out;

    LedgerRunSettings m_cfg;
    // "*" stands for no restriction to one currency; page() then leaves the currency condition out
    // of its query.
    QString m_cy;
    bool m_columns = false;
    std::optional<PeriodDates> m_dates;

    // Page state.
    QString m_acct;
    bool m_debitSide = false, m_cashLike = false;
    // One accumulator per currency column: indexes 0 to m_star - 1 are real currencies, index
    // m_star is the sum over them. page() replaces the whole vector for each account.
    std::vector<Acc> m_acc;
    // The column whose totals and balance the opening and total lines state.
    int m_sel = 0;
    int m_star = 0;
    // Number of the page's first line; the page length is counted from here.
    std::int32_t m_navStart = 0;
    // Day of the last entry read in the current period, invalid before the first one. It decides
    // when a day total is due, while m_lastEntryDay decides when a day's starting balances are
    // stored.
    QDate m_day;
    // m_entries is the open cursor over one account's entries and is replaced for each page;
    // m_voucher is prepared once and bound again for each entry.
    std::optional<Query> m_entries, m_voucher;
    // The running balances (own currency, base) of the real columns before
    // the first entry of each day, under the number of its first line; the
    // balance direction of each page's account.
    std::map<std::int32_t, std::vector<std::pair<Money, Money>>> m_dayBefore;
    QDate m_lastEntryDay;
    std::map<QString, bool> m_debitSides;
    LedgerLineWriter m_writer;
    LedgerBalanceReader m_balance;
};

// The number of placeholders varies with the range, so text and values must be appended together.
// Periods 3 to 5 give two placeholders bound to 3 and 5; 3 to 3 gives one equality.
BoundSql Run::periodClause(const QString& column) const {
    if (m_f.startPeriod == m_f.endPeriod)
        return {QStringLiteral(" %1 = ? ").arg(column), {Value(m_f.startPeriod)}};
    return {QStringLiteral(" %1 >= ? AND %1 <= ? ").arg(column), {Value(m_f.startPeriod), Value(m_f.endPeriod)}};
}

// With m_star 2 the result is the first two currency codes followed by "*", in the same order as
// m_acc, so a position in this list is also an index there.
QStringList Run::columnCodes() const {
    QStringList codes = m_f.currencies;
    codes.resize(m_star);
    codes << QStringLiteral("*");
    return codes;
}

// The cash and bank accounts of the range with a balance row of the
// currency in the periods and a right of the user; with unposted vouchers
// also those that have vouchers but no balance row yet (listed from memory,
// the balance table stays as it is).
Result<std::vector<QString>> Run::pages() {
    BoundSql cashOrBank{QStringLiteral(" AND ("), {}};
    // Both conditions continue the parenthesis opened above, and the bank branch below closes it.
    // The prefix test compares the first len1 characters: with len1 4 and cash account 1001,
    // account 100101 matches.
    if (!m_cfg.cashAc.isEmpty())
        AppendSql(cashOrBank, QStringLiteral("substr(%1, 1, ?) = ? OR ").arg(QStringLiteral("X.FAcctID")),
                  {Value(m_cfg.len1), m_cfg.cashAc});
    // Without a bank column a constant 0 ends the OR chain. If the cash account is empty too, the
    // condition reads AND (0) and no account is listed.
    if (m_cfg.bankColumn.isEmpty())
        AppendSql(cashOrBank, QStringLiteral("0) "));
    else
        AppendSql(cashOrBank, QStringLiteral("X.FAcctID IN (SELECT FAcctID FROM GLAcct WHERE COALESCE(%1, 0) <> 0)) ")
                                  .arg(m_cfg.bankColumn));
    // A blank bound leaves that end of the range open. The clause names its table X because the
    // same text and values are used in both halves of the union below.
    BoundSql range;
    if (!m_f.acctFrom.trimmed().isEmpty())
        AppendSql(range, QStringLiteral(" AND X.FAcctID >= ? "), {m_f.acctFrom.trimmed()});
    if (!m_f.acctTo.trimmed().isEmpty())
        AppendSql(range, QStringLiteral(" AND X.FAcctID <= ? "), {m_f.acctTo.trimmed()});
    AppendSql(range, AccountRightsClause(m_set, QStringLiteral("X.FAcctID")));
    AppendSql(range, cashOrBank);

    BoundSql sql{QStringLiteral("SELECT DISTINCT X.FAcctID FROM GLBal AS X WHERE X.FClsID = 0 AND X.FCyID = ? AND "),
                 {m_cy}};
    AppendSql(sql, periodClause(QStringLiteral("X.FPeriod")));
    AppendSql(sql, range);
    if (m_f.includeUnposted) {
        AppendSql(sql, QStringLiteral(" UNION SELECT X.FAcctID FROM GLAcct AS X WHERE EXISTS (SELECT 1 FROM GLVch "
                                      "WHERE GLVch.FAcctID = X.FAcctID) "));
        // The range goes in a second time with its values, since the placeholders of the second
        // SELECT need their own bindings.
        AppendSql(sql, range);
    }
    AppendSql(sql, QStringLiteral(" ORDER BY 1"));
    auto q = m_set.prepare(sql.sql);
    if (!q)
        return q.error();
    q->bindAll(sql.params);
    std::vector<QString> out;
    std::set<QString> seen;
    // Codes that differ only in case count as one account, and the first in sort order gives the
    // spelling. Without this the account would get two pages.
    auto read = q->forEach([&] {
        const QString acct = q->getText(0);
        if (seen.insert(acct.toUpper()).second)
            out.push_back(acct);
    });
    if (!read)
        return read.error();
    return out;
}

Result<void> Run::prepare() {
    // The settings come first: the calendar takes the year from them, and later steps read the
    // cash account, bank column and sort order.
    m_cfg = ReadLedgerRunSettings(m_set);
    m_dates.emplace(m_set, m_cfg.year);
    m_cy = m_f.currencyCode();
    m_star = m_f.currencyCount() - 1;
    // A currency that has no column gives a negative index here, which go() checks before it uses
    // m_acc.
    m_sel = m_f.currencyColumnIndex(m_cy);
    m_columns = m_f.currencyMode == CurrencyMode::AllInColumns;

    // The settlement date is left empty in this book.
    if (auto r = m_writer.prepare(m_scratch, m_key); !r)
        return r;
    if (auto r = m_balance.prepare(m_set); !r)
        return r;
    auto vch = m_set.prepare(QStringLiteral("SELECT FEntryID, FAcctID, FDebit, FCredit, FFcyAmt, FExp FROM GLVch "
                                            "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? ORDER BY FEntryID"));
    if (!vch)
        return vch.error();
    m_voucher.emplace(std::move(*vch));
    return {};
}

// The code is captured by value but m_acct is read when the function is called, so m_acct must
// already hold the page's account. The returned function must not outlive this object.
BalanceRowSource Run::balanceRows(const QString& cy) {
    return [this, cy](int period, bool base) {
        return m_balance.read(period, m_acct, 0, QStringLiteral("*"), cy, base);
    };
}

// Posted only, the start period's row; with unposted vouchers the walk goes
// back to the latest period holding amounts, and so does a range starting
// before the first period of use.
Result<void> Run::opening() {
    const bool walkBack = m_f.includeUnposted || OpensBeforeFirstPeriod(m_cfg, m_f.startPeriod);
    return ForStatedColumns(columnCodes(), m_cy, [&](int c, const QString& code) {
        return ReadOpening(m_acc[std::size_t(c)], IsBaseOrAll(code, m_cfg.baseCy), m_f.startPeriod, walkBack,
                           balanceRows(code));
    });
}

// The period-1 movement of a set whose first year began later; a column
// without a balance row keeps none.
Result<void> Run::seedPeriodOne(std::vector<Acc>& acc) {
    return ForStatedColumns(columnCodes(), m_cy, [&](int c, const QString& code) {
        return SeedPeriodOne(acc[std::size_t(c)], IsBaseOrAll(code, m_cfg.baseCy), true, balanceRows(code));
    });
}

// Whether that movement is there: period 1 then writes its lines as a
// period with entries does, so an account without entries in the range
// keeps its page.
Result<bool> Run::periodOneMoves() {
    if (!m_cfg.periodOneRule || m_f.startPeriod != 1)
        return false;
    // The movement is read into spare accumulators, so the opening balances in m_acc stay
    // untouched; page() seeds the real ones later, when it writes period 1.
    std::vector<Acc> probe(m_acc.size());
    if (auto r = seedPeriodOne(probe); !r)
        return r.error();
    for (const Acc& a : probe)
        if (HasPeriodMovement(a))
            return true;
    return false;
}

// The stated balance of a row from its debit-positive balance: one foreign
// currency follows the account's direction and is level only when both
// amounts are; the other modes may follow the sign (FAutoBalDC).
Stated Run::rule(Money base, Money cur) const {
    return ruleFor(m_debitSide, base, cur);
}

// Both amounts come in debit-positive, and a credit statement flips their signs. For a debit-side
// account at -300, autoBalDC gives 贷 300 and without it 借 -300; in Foreign mode the result is 借
// -300 whatever the setting.
Stated Run::ruleFor(bool debitSide, Money base, Money cur) const {
    if (m_f.currencyMode == CurrencyMode::Foreign) {
        if (IsLevel(base) && IsLevel(cur))
            return LevelBalance();
        return debitSide ? Stated{u("借"), base, cur} : Stated{u("贷"), -base, -cur};
    }
    if (IsLevel(base))
        return LevelBalance();
    const bool debit = m_cfg.autoBalDC ? !base.isNegative() : debitSide;
    return debit ? Stated{u("借"), base, cur} : Stated{u("贷"), -base, -cur};
}

Stated Run::openingState() const {
    // Uses the opening amounts OB and O, not the running RB and R that the other lines state.
    const Acc& a = m_acc[std::size_t(m_sel)];
    return rule(a.OB, a.O);
}

std::vector<Money> Run::runningBalances() const {
    std::vector<Money> out;
    for (const Acc& a : m_acc)
        out.push_back(a.R);
    return out;
}

// kind: 0 opening, 1 day, 2 period, 3 year.
Result<void> Run::summary(const QString& exp, Value period, const QDate& date, int kind) {
    // The line itself shows the selected column only; the other columns' amounts go to the
    // multi-column store further down.
    const Acc& a = m_acc[std::size_t(m_sel)];
    Line l = SummaryLine(exp, period, date, a.totals(kind), m_columns);
    l.balance = kind == 0 ? openingState() : rule(a.RB, a.R);
    // Taken before the write, because writing moves the counter on and the column amounts below
    // must be stored under this line's number.
    const std::int32_t rid = m_writer.nextRid();
    if (auto r = m_writer.write(l); !r)
        return r;
    if (m_columns) {
        // Real columns in their own currency, the last one in base currency
        // summed over the real ones.
        const std::size_t n = std::size_t(m_star) + 1;
        std::vector<Money> debit(n), credit(n), bal(n);
        // The loop stops before the last column and adds each real column's base amounts into it.
        // Two currencies with debits worth 700 and 800 in base currency show their own amounts in
        // columns 0 and 1 and 1500 in the last. A missing total counts as zero.
        for (std::size_t c = 0; c + 1 < n; ++c) {
            const Acc& x = m_acc[c];
            const LedgerAcc::Totals t = x.totals(kind);
            debit[c] = t.debitFor.value_or(Money());
            credit[c] = t.creditFor.value_or(Money());
            debit[n - 1] += t.debit.value_or(Money());
            credit[n - 1] += t.credit.value_or(Money());
            bal[c] = kind == 0 ? x.O : x.R;
            bal[n - 1] += kind == 0 ? x.OB : x.RB;
        }
        m_out.multiColumn.addSummary(rid, std::move(debit), std::move(credit));
        m_out.multiColumn.setBalances(rid, std::move(bal));
    }
    return {};
}

Result<bool> Run::next(Entry& e) {
    return NextLedgerEntry(*m_entries, 0, e);
}

// Writes the line or lines of one entry. It reads the voucher to find the opposite entries, posts
// the amounts to the accumulators, and then writes with the balance that results, so each entry
// must pass here once and in reading order.
Result<void> Run::entry(const Entry& e) {
    // The voucher's other entries, in entry order.
    std::vector<Other> all;
    Query& v = *m_voucher;
    v.bind(1, e.period).bind(2, e.group).bind(3, e.num);
    auto read = v.forEach([&] {
        all.push_back({int(v.getInt(0)), v.getText(1), v.getMoney(2), v.getMoney(3), v.getMoney(4), v.value(5)});
    });
    // Reset before the result is checked, so that the shared statement can be bound again for the
    // next entry even if this read failed.
    v.reset();
    if (!read)
        return read.error();
    // These pointers lead into all, which must not grow or move from here on.
    std::vector<const Other*> others;
    for (const Other& o : all)
        if (o.entryId != e.entryId)
            others.push_back(&o);

    // The opposite list: the first entry that exactly balances this one on
    // the other side stands alone; else every other entry.
    std::vector<const Other*> listed;
    // Matching is by exact base amount and skips zero sides, so a zero amount never counts as a
    // match. For a debit of 100, the first other entry with a credit of 100 is taken alone, even
    // if more entries follow.
    for (const Other* o : others) {
        if ((!o->debit.isZero() && o->debit == e.credit) || (!o->credit.isZero() && o->credit == e.debit)) {
            listed.push_back(o);
            break;
        }
    }
    if (listed.empty())
        listed = others;

    const int c = m_f.currencyColumnIndex(e.cy);
    // Leaves before anything is posted or written: an entry whose currency has no real column is
    // counted but moves no balance and takes no line number.
    if (c < 0 || c == m_star) {
        ++m_out.passedOverEntries;
        return {};
    }
    const Money f = e.fcy;
    // An entry whose debit is zero is treated as a credit. Only one side is posted.
    const Money b = e.debit.isZero() ? e.credit : e.debit;
    const bool debit = !e.debit.isZero();
    Acc& a = m_acc[std::size_t(c)];
    if (!m_lastEntryDay.isValid() || e.date != m_lastEntryDay) {
        std::vector<std::pair<Money, Money>> before;
        for (int k = 0; k < m_star; ++k)
            before.emplace_back(m_acc[std::size_t(k)].R, m_acc[std::size_t(k)].RB);
        m_dayBefore[m_writer.nextRid()] = std::move(before);
    }
    m_lastEntryDay = e.date;
    a.post(debit, f, b);
    // Must follow each post, because in All mode the balance stated below is read from the last
    // column.
    SumIntoLastColumn(m_acc);

    // An entry without explanation takes the nearest earlier one of its
    // voucher; the first entry keeps none.
    Value exp = e.exp;
    if (exp.isMissing() || exp.toText().isEmpty()) {
        if (e.entryId != 0) {
            // If no earlier entry has an explanation, the text stays empty, while the entry
            // numbered 0 gets null. In a voucher with "rent" on entry 0 and blanks on 1 and 2,
            // both blanks take "rent".
            exp = QString();
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                if (it->entryId < e.entryId && !it->exp.isMissing() && !it->exp.toText().isEmpty()) {
                    exp = it->exp;
                    break;
                }
            }
        } else {
            exp = Value::null();
        }
    }

    Line l = EntryLine(e, exp, f, b);

    // The debit-positive balance the row states: the entry's column, with
    // several currencies in base currency the sum over all.
    const Money runBase = m_f.currencyMode == CurrencyMode::All ? m_acc[std::size_t(m_star)].RB : a.RB;
    // Always the balance of the entry's own currency, also when the base balance beside it is
    // summed over several currencies.
    const Money runCur = a.R;
    l.balance = rule(runBase, runCur);

    // The column balances are stored once per entry, under its first line, even if the entry is
    // split into several lines below.
    const std::int32_t first = m_writer.nextRid();
    if (m_columns)
        m_out.multiColumn.setBalances(first, runningBalances());

    if (!m_cashLike || listed.size() <= 1) {
        // On a page that is not cash-like the line names the first listed account even if several
        // stand opposite; the amounts remain those of the entry itself.
        l.sideAc = listed.empty() ? QString() : listed.front()->acct;
        return m_writer.write(l);
    }

    // A cash-like page shows one row per opposite entry, with that entry's
    // amounts mirrored and the balance before the later opposite entries.
    for (const Other* o : listed) {
        Line part = l;
        part.sideAc = o->acct;
        // The sides swap because the opposite entry's debit is this account's credit. Cash paid
        // out as 1000 against debits of 600 and 400 becomes two lines with credits of 600 and 400.
        const bool oDebit = !o->debit.isZero();
        part.debitFor = oDebit ? Money() : o->fcy;
        part.creditFor = oDebit ? o->fcy : Money();
        part.debit = o->credit;
        part.credit = o->debit;
        if (!o->exp.isMissing() && !o->exp.toText().trimmed().isEmpty())
            part.exp = o->exp;
        // Starts from the balance after the whole entry and takes the later opposite entries back
        // out. If 1000 is paid down to 0 as 600 and 400, the first line adds the later 400 and
        // states 400; the second has nothing later and states 0.
        Money base = runBase, cur = runCur;
        for (const Other* later : others) {
            if (later->entryId <= o->entryId)
                continue;
            AddEntryToBalance(base, cur, later->debit, later->credit, later->fcy);
        }
        // Split lines do not go through rule(). Once lines are folded, restateFolded replaces this
        // balance using ruleFor.
        part.balance = StateSplitLineBalance(base, cur, m_debitSide);
        if (auto r = m_writer.write(part); !r)
            return r;
    }
    return {};
}

Result<void> Run::page(const QString& acct) {
    // Set before opening() and the period 1 seeding, whose balance readers look up this member.
    m_acct = acct;
    m_writer.setPage(acct, 0, QStringLiteral("*"));
    // The bank column is a name and cannot be bound, so it is put into the text; if there is none,
    // a constant 0 makes the bank test below false.
    auto info = m_set.prepare(QStringLiteral("SELECT FDC, FJrnl, %1 FROM GLAcct WHERE FAcctID = ?")
                                  .arg(m_cfg.bankColumn.isEmpty()
                                           ? QStringLiteral("0")
                                           : QStringLiteral("COALESCE(%1, 0)").arg(m_cfg.bankColumn)));
    if (!info)
        return info.error();
    info->bind(1, acct);
    auto found = info->next();
    if (!found)
        return found.error();
    // An account missing from GLAcct gets no page, and the build goes on with the next one.
    if (!*found)
        return {};
    m_debitSide = info->getText(0).trimmed().compare(QStringLiteral("D"), Qt::CaseInsensitive) == 0;
    // A journal account, a bank account or anything under the cash account counts as cash-like.
    // This decides both the split into one line per opposite entry and the day totals.
    m_cashLike = info->getBool(1) || info->getBool(2) ||
                 (!m_cfg.cashAc.isEmpty() && db::IsUnderAccount(acct, m_cfg.cashAc));
    info->reset();
    m_debitSides[acct.toUpper()] = m_debitSide;
    m_lastEntryDay = QDate();

    m_acc.assign(std::size_t(m_star) + 1, Acc{});
    if (auto r = opening(); !r)
        return r;

    BoundSql sql{QStringLiteral("SELECT %1 FROM GLVch LEFT JOIN GLVchGroup ON GLVchGroup.FGroup = GLVch.FGroup "
                                "WHERE GLVch.FAcctID = ? AND ")
                     .arg(QLatin1String(kLedgerEntryColumns)),
                 {acct}};
    // The unary plus keeps SQLite from using an index on FPeriod for this condition, without
    // changing which rows match.
    AppendSql(sql, periodClause(QStringLiteral("+GLVch.FPeriod")));
    if (m_cy != QLatin1String("*"))
        AppendSql(sql, QStringLiteral(" AND GLVch.FCyID = ? "), {m_cy});
    // The filter's condition brings its own values, so it has to be appended at the place where
    // its placeholders stand.
    AppendSql(sql, m_f.condition);
    if (!m_f.includeUnposted)
        AppendSql(sql, QStringLiteral(" AND GLVch.FPosted <> 0 "));
    // A null FDeleted counts as not deleted.
    AppendSql(sql, QStringLiteral(" AND NOT COALESCE(GLVch.FDeleted, 0) "));
    AppendSql(sql, EntryOrderBy(m_cfg.sort));
    auto q = PrepareBound(m_set, sql);
    if (!q)
        return q.error();
    m_entries.emplace(std::move(*q));

    // With currency columns each one must be zero in base currency, since opposite amounts in two
    // currencies could cancel out in the sum.
    const auto openingZero = [&] {
        if (m_columns) {
            for (const Acc& a : m_acc)
                if (!a.RB.isZero())
                    return false;
            return true;
        }
        return m_acc[std::size_t(m_sel)].RB.isZero();
    };

    auto seededOne = periodOneMoves();
    if (!seededOne)
        return seededOne.error();
    // e is always one entry ahead: it holds the next entry not yet written, and *has tells whether
    // there is one.
    Entry e;
    auto has = next(e);
    if (!has)
        return has.error();
    bool opened = false;
    // The page opens at the first period that has an opening balance or movement; after that,
    // periods without either movement or entries write nothing. With a zero opening and the first
    // entry in period 2 of 1 to 3, the opening line is dated to period 2.
    for (int period = m_f.startPeriod; period <= m_f.endPeriod; ++period) {
        const bool rows = (*has && e.period == period) || (period == 1 && *seededOne);
        bool show = rows;
        if (!opened) {
            if (openingZero() && !rows)
                show = false;
            else {
                // The page is registered before its first line, with the number that line will
                // get. Only a page newly added to the index raises the count.
                auto added = OpenNavPage(m_scratch, m_key, acct, 0, QStringLiteral("*"), m_writer.nextRid());
                if (!added)
                    return added.error();
                if (*added)
                    ++m_out.pagesWritten;
                m_navStart = m_writer.nextRid();
                if (auto w = summary(period == 1 ? u(kYearOpeningText) : u(kOpeningText), period,
                                     m_dates->date(period, false), 0);
                    !w)
                    return w;
                opened = show = true;
            }
        }
        if (show) {
            for (Acc& a : m_acc)
                a.clearPeriod();
            // Seeding follows clearPeriod, which would otherwise wipe the seeded period amounts.
            const bool seeded = m_cfg.periodOneRule && period == 1;
            if (seeded) {
                if (auto r = seedPeriodOne(m_acc); !r)
                    return r;
            }
            m_day = QDate();
            // Cleared for each period, not just each page, because folding groups by date and
            // period. If two periods share a date, each needs its own starting balances.
            m_lastEntryDay = QDate();
            const bool dayTotals = m_cfg.printJnl && m_cashLike;
            // Day amounts are cleared only after the line has been written from them, so the next
            // day starts at zero.
            auto dayTotal = [&]() -> Result<void> {
                if (auto r = summary(u(kDayTotalText), Value::null(), m_day, 1); !r)
                    return r;
                for (Acc& a : m_acc)
                    a.clearDay();
                return {};
            };
            while (*has && e.period == period) {
                // Checked before entry() runs, since the new day's entry would otherwise be posted
                // into the previous day's total.
                if (dayTotals && m_day.isValid() && e.date != m_day) {
                    if (auto r = dayTotal(); !r)
                        return r;
                }
                if (auto r = entry(e); !r)
                    return r;
                m_day = e.date;
                has = next(e);
                if (!has)
                    return has.error();
            }
            // The loop writes a day's total only when another day follows, so the last day of the
            // period is closed here.
            if (dayTotals && m_day.isValid()) {
                if (auto r = dayTotal(); !r)
                    return r;
            }
            // Runs before the total lines, because summary() reads the accumulators as they stand
            // at that moment.
            if (seeded) {
                FoldPeriodIntoYear(m_acc);
            }
            const QString total = PeriodTotalText(period, m_cfg.byMonth);
            const QDate end = m_dates->date(period, true);
            if (auto r = summary(total, period, end, 2); !r)
                return r;
            if (auto r = summary(u(kYearTotalText), period, end, 3); !r)
                return r;
            if (auto r = SetNavLength(m_scratch, m_key, acct, 0, QStringLiteral("*"), m_writer.nextRid() - m_navStart); !r)
                return r;
        }
        // Entries at or before this period can no longer be placed. Dropping them keeps an entry
        // that sorts out of period order from staying at the head and holding back those behind
        // it.
        while (*has && e.period <= period) {
            has = next(e);
            if (!has)
                return has.error();
        }
        // With no entries left, the remaining periods write no lines, not even totals.
        if (!*has)
            break;
    }
    m_entries.reset();
    return {};
}

// Moves the multi-column store from the numbers the lines were written
// under to their numbers after folding.  The lines of a folded group all
// move to the group's line; the last of them gives it its balances.
void Remap(MultiColumnState& mc, const std::vector<std::int32_t>& renumbered) {
    // Gives -1 for a number the map does not cover; callers then drop that line's amounts.
    auto newOf = [&](std::int32_t rid) {
        return rid >= 0 && std::size_t(rid) < renumbered.size() ? renumbered[std::size_t(rid)] : -1;
    };
    MultiColumnState out;
    for (std::size_t k = 0; k < mc.summaryRowIds.size(); ++k) {
        const std::int32_t n = newOf(mc.summaryRowIds[k]);
        if (n < 0)
            continue;
        out.summaryRowIds.push_back(n);
        out.summaryDebitByCy.push_back(std::move(mc.summaryDebitByCy[k]));
        out.summaryCreditByCy.push_back(std::move(mc.summaryCreditByCy[k]));
    }
    for (std::size_t rid = 0; rid < mc.balanceByCy.size(); ++rid) {
        const std::int32_t n = newOf(std::int32_t(rid));
        if (n < 0 || mc.balanceByCy[rid].empty())
            continue;
        if (out.balanceByCy.size() <= std::size_t(n))
            out.balanceByCy.resize(std::size_t(n) + 1);
        out.balanceByCy[std::size_t(n)] = std::move(mc.balanceByCy[rid]);
    }
    mc = std::move(out);
}

// A folded line stands at the place of its first line, so a day whose
// opposite accounts interleave shows its folded lines in another order than
// the entries ran.  Each folded line states the running balance of the page
// as it reads: the day's balance before its first entry and the amounts of
// the folded lines of that day down to this one.
Result<void> Run::restateFolded(const std::vector<std::int32_t>& renumbered) {
    std::vector<std::int32_t> firstOf;  // new number -> the first old line standing for it
    for (std::size_t old = 0; old < renumbered.size(); ++old) {
        const std::int32_t n = renumbered[old];
        if (n < 0)
            continue;
        if (firstOf.size() <= std::size_t(n))
            firstOf.resize(std::size_t(n) + 1, -1);
        if (firstOf[std::size_t(n)] < 0)
            firstOf[std::size_t(n)] = std::int32_t(old);
    }
    // The grouped text with empty FGroup and FNum is how the fold marks its lines. The order by
    // FRID matters, because the balances are added up in display order.
    auto q = m_scratch.prepare(QStringLiteral(
        "SELECT FRID, FAcctID, fDate, FPeriod, FCyID, FDebit, FCredit, FDebitFor, FCreditFor FROM GLSubLdg WHERE "
        "FUID = ? AND FExp = ? AND FGroup IS NULL AND FNum IS NULL ORDER BY FRID"));
    if (!q)
        return q.error();
    q->bindAll({Value(m_key), u(kGroupedExp)});
    struct Folded {
        std::int32_t rid;
        QString acct, cy;
        QDate date;
        int period;
        Money debit, credit, debitFor, creditFor;
    };
    // All lines are read before the first update, so the table is not changed under an open
    // cursor.
    std::vector<Folded> rows;
    auto read = q->forEach([&] {
        rows.push_back({std::int32_t(q->getInt(0)), q->getText(1), q->getText(4), q->getDate(2), int(q->getInt(3)),
                        q->getMoney(5), q->getMoney(6), q->getMoney(7), q->getMoney(8)});
    });
    q->reset();
    if (!read)
        return read.error();
    auto update = m_scratch.prepare(
        QStringLiteral("UPDATE GLSubLdg SET FDC = ?, FBal = ?, FBalFor = ? WHERE FUID = ? AND FRID = ?"));
    if (!update)
        return update.error();
    WriteTransaction tx(m_scratch);
    if (!tx.active())
        return tx.beginError();
    // Balance so far for each account, date and period, one pair per real currency: own currency
    // first, base second, both debit-positive.
    std::map<std::tuple<QString, QDate, int>, std::vector<std::pair<Money, Money>>> running;
    for (const Folded& row : rows) {
        const auto key = std::make_tuple(row.acct.toUpper(), row.date, row.period);
        auto it = running.find(key);
        if (it == running.end()) {
            // The first folded line met for a day stands for that day's first entry line, so its
            // first old number is the key under which entry() stored the starting balances.
            const std::int32_t first =
                std::size_t(row.rid) < firstOf.size() ? firstOf[std::size_t(row.rid)] : std::int32_t(-1);
            const auto before = m_dayBefore.find(first);
            if (before == m_dayBefore.end())
                continue;  // not a line of this run's entries: left as folded
            it = running.emplace(key, before->second).first;
        }
        const int c = m_f.currencyColumnIndex(row.cy);
        if (c < 0 || c >= m_star || std::size_t(c) >= it->second.size())
            continue;
        std::pair<Money, Money>& col = it->second[std::size_t(c)];
        // A day that starts at 1000 and has folded credits of 600 and then 400 comes to 400 after
        // the first line and 0 after the second.
        col.first += row.debitFor - row.creditFor;
        col.second += row.debit - row.credit;
        Money sum;
        for (const auto& k : it->second)
            sum += k.second;
        // Matches entry(): All mode states the base balance over all currencies, the other modes
        // that of the line's own currency.
        const Money base = m_f.currencyMode == CurrencyMode::All ? sum : col.second;
        const auto side = m_debitSides.find(row.acct.toUpper());
        const Stated stated = ruleFor(side != m_debitSides.end() && side->second, base, col.first);
        update->bindAll({stated.dc, stated.bal, stated.balFor, Value(m_key), Value(row.rid)});
        if (auto r = update->exec(); !r)
            return r.error();
        update->reset();
        // Replaces the balances Remap moved here, which belong to the group's last entry and not
        // to the folded line's place. Remap must therefore run first.
        if (m_columns) {
            std::vector<Money> balances;
            for (const auto& k : it->second)
                balances.push_back(k.first);
            balances.push_back(sum);
            m_out.multiColumn.setBalances(row.rid, std::move(balances));
        }
    }
    return tx.commit();
}

Result<SideAcctSumRun> Run::go(bool fold) {
    const common::WaitScope wait;
    auto fail = [](const Error& e) -> Result<SideAcctSumRun> {
        // A lock another user holds past the wait is the caller's to report.
        if (!DbErrc::isLock(e.code))
            common::ReportError(u("生成对应科目汇总表时发生错误。"));
        return e;
    };
    // The tables must exist before the old rows can be deleted, and the rows go before the filter
    // is checked. A build that ends early then leaves no lines of the previous one under this key.
    if (auto r = EnsureSubLedgerTables(m_scratch); !r)
        return fail(r.error());
    if (auto r = DeleteSubLedgerRows(m_scratch, m_key); !r)
        return fail(r.error());
    if (auto r = prepare(); !r)
        return fail(r.error());
    // An unusable currency or period range is no failure: the caller gets a result with no pages.
    if (m_sel < 0 || m_f.startPeriod < 1 || m_f.endPeriod < m_f.startPeriod)
        return m_out;
    auto list = pages();
    if (!list)
        return fail(list.error());
    if (list->empty())
        return m_out;

    const Result<void> failed = WriteLedgerPages<QString>(
        m_scratch, u("生成对应科目汇总表(按ESC取消)..."), *list,
        [this](const QString& acct) { return db::IsDetailAccount(m_set, acct); },
        [this](const QString& acct) { return page(acct); }, m_out.cancelled);
    // An error inside page() can leave the entry cursor open, so it is closed here too, before the
    // result is looked at.
    m_entries.reset();
    // Numbers start at 0 without gaps, so the next number equals the count of lines. It is set
    // before the failure check.
    m_out.linesWritten = m_writer.nextRid();
    if (!failed)
        return fail(failed.error());
    if (!fold)
        return m_out;

    std::vector<std::int32_t> renumbered;
    // The map is needed even without currency columns, because restateFolded uses it to find each
    // day's starting balances.
    auto left = CollectSideAcctSum(m_scratch, m_key, m_sideLength, &renumbered);
    if (!left)
        return fail(left.error());
    m_out.linesAfterGrouping = *left;
    if (m_columns)
        Remap(m_out.multiColumn, renumbered);
    if (auto r = restateFolded(renumbered); !r)
        return fail(r.error());
    ShowQueryRowCount(*left);
    return m_out;
}

}  // namespace

SideAcctSumGenerator::SideAcctSumGenerator(Db& set, Db& scratch, std::int32_t key)
    : m_set(set), m_scratch(scratch), m_key(key) {}

Result<SideAcctSumRun> SideAcctSumGenerator::run(const SideAcctSumFilter& filter) {
    Run r(m_set, m_scratch, m_key, filter);
    return r.go(true);
}

// Leaves the lines under the numbers they were written with; linesAfterGrouping is not filled in.
Result<SideAcctSumRun> SideAcctSumGenerator::writePages(const SideAcctSumFilter& filter) {
    Run r(m_set, m_scratch, m_key, filter);
    return r.go(false);
}

// Folds the key's entry lines in one transaction and renumbers what is left. Opposite accounts are
// cut to codeLength characters first: with 4, lines against 100201 and 100202 on the same day and
// in the same currency merge under 1002. A length below 1 is taken as 1. Returns the number of
// lines left; renumbered may be null.
Result<std::int32_t> CollectSideAcctSum(Db& scratch, std::int32_t key, int codeLength,
                                        std::vector<std::int32_t>* renumbered) {
    const int n = std::max(1, codeLength);
    WriteTransaction tx(scratch);
    if (!tx.active())
        return tx.beginError();
    // Opening and total lines have no voucher group and number, so this condition leaves them out
    // of the fold. It holds one placeholder, the key.
    const QString entryRows =
        QStringLiteral(" FUID = ? AND COALESCE(FGroup, '') <> '' AND FNum IS NOT NULL ");
    // Amounts are summed over the group; a running balance summed is no
    // balance, so the folded line states the balance after the group's
    // last line, with that line's direction.
    static const char* const sums =
        "FFcyAmt, FDebitFor, FDebit, FDebitQty, FDebitPrice, FCreditFor, FCredit, FCreditQty, FCreditPrice";
    static const char* const balances = "FBalFor, FBal, FBalQty, FBalPrice, FDC";
    QString sumList;
    for (const QString& c : QString::fromLatin1(sums).split(QStringLiteral(", ")))
        sumList += QStringLiteral(", SUM(%1)").arg(c);
    // Temporary tables live as long as the connection, so any left there are dropped before new
    // ones are made.
    const QStringList steps = {
        QStringLiteral("DROP TABLE IF EXISTS temp.SideSumFold"),
        QStringLiteral("DROP TABLE IF EXISTS temp.SideSumNum"),
        QStringLiteral("CREATE TEMP TABLE SideSumFold (FRID INTEGER, fDate DATE, FPeriod SMALLINT, FAcctID TEXT, "
                       "FCyID TEXT, FSideAc TEXT, FFcyAmt MONEY, FDebitFor MONEY, FDebit MONEY, FDebitQty DOUBLE, "
                       "FDebitPrice DOUBLE, FCreditFor MONEY, FCredit MONEY, FCreditQty DOUBLE, FCreditPrice DOUBLE, "
                       "FBalFor MONEY, FBal MONEY, FBalQty DOUBLE, FBalPrice DOUBLE, FDC TEXT, FLast INTEGER)"),
        QStringLiteral("CREATE TEMP TABLE SideSumNum (FOld INTEGER PRIMARY KEY, FNew INTEGER)"),
    };
    for (const QString& s : steps) {
        if (auto r = scratch.exec(s); !r)
            return r.error();
    }
    // One pass collects every group with its first line's number; the
    // groups then replace their lines in two set statements.
    const QString cut = QStringLiteral("substr(COALESCE(FSideAc, ''), 1, %1)").arg(n);
    // Currency is part of the group, so own-currency sums never mix two currencies. The lowest
    // FRID becomes the group's place and the highest is kept in FLast for the balance lookup that
    // follows.
    if (auto r = scratch.exec(QStringLiteral("INSERT INTO SideSumFold (FRID, fDate, FPeriod, FAcctID, FCyID, FSideAc, "
                                             "%4, FLast) SELECT MIN(FRID), fDate, FPeriod, FAcctID, FCyID, %1%2, "
                                             "MAX(FRID) FROM GLSubLdg WHERE %3 GROUP BY fDate, FPeriod, FAcctID, "
                                             "FCyID, %1")
                                  .arg(cut, sumList, entryRows, QString::fromLatin1(sums)),
                              {Value(key)});
        !r)
        return r.error();
    // Reads from the original lines and must therefore run before they are deleted below.
    if (auto r = scratch.exec(QStringLiteral("UPDATE SideSumFold SET (%1) = (SELECT %1 FROM GLSubLdg WHERE FUID = ? "
                                             "AND FRID = SideSumFold.FLast)")
                                  .arg(QString::fromLatin1(balances)),
                              {Value(key)});
        !r)
        return r.error();
    // Every line of a group stands at the group's first line from now on.
    std::vector<std::pair<std::int32_t, std::int32_t>> folded;
    // Notes for every entry line the first line of its group, using the same grouping as the fold.
    // It has to be read now, while the single lines still exist.
    if (renumbered) {
        auto q = scratch.prepare(QStringLiteral("SELECT FRID, MIN(FRID) OVER (PARTITION BY fDate, FPeriod, FAcctID, "
                                                "FCyID, %1) FROM GLSubLdg WHERE %2")
                                     .arg(cut, entryRows));
        if (!q)
            return q.error();
        q->bind(1, key);
        auto read = q->forEach([&] { folded.emplace_back(std::int32_t(q->getInt(0)), std::int32_t(q->getInt(1))); });
        q->reset();
        if (!read)
            return read.error();
    }
    if (auto r = scratch.exec(QStringLiteral("DELETE FROM GLSubLdg WHERE") + entryRows, {Value(key)}); !r)
        return r.error();
    // Each folded line takes over its group's first number, which the delete has just freed, so it
    // keeps its place between the opening and total lines. FGroup and FNum stay empty, and class 0
    // and object '*' are the values the page index is matched on.
    if (auto r = scratch.exec(QStringLiteral("INSERT INTO GLSubLdg (FUID, FRID, fDate, FPeriod, FAcctID, FCyID, FExp, "
                                             "FClsID, FObjID, FSideAc, %1, %2) SELECT ?, FRID, fDate, FPeriod, "
                                             "FAcctID, FCyID, ?, 0, '*', FSideAc, %1, %2 FROM SideSumFold")
                                  .arg(QString::fromLatin1(sums), QString::fromLatin1(balances)),
                              {Value(key), u(kGroupedExp)});
        !r)
        return r.error();

    // Renumbering from 0 without gaps: first to negative numbers, which no
    // line holds, then back, so no two lines ever share a key.
    if (auto r = scratch.exec(QStringLiteral("INSERT INTO SideSumNum SELECT FRID, ROW_NUMBER() OVER (ORDER BY FRID) "
                                             "- 1 FROM GLSubLdg WHERE FUID = ?"),
                              {Value(key)});
        !r)
        return r.error();
    // New number 0 becomes -1 and 4 becomes -5; the next statement turns them back with the same
    // formula. Subtracting from -1 makes 0 negative as well.
    if (auto r = scratch.exec(QStringLiteral("UPDATE GLSubLdg SET FRID = -1 - (SELECT FNew FROM SideSumNum WHERE "
                                             "FOld = GLSubLdg.FRID) WHERE FUID = ?"),
                              {Value(key)});
        !r)
        return r.error();
    if (auto r = scratch.exec(QStringLiteral("UPDATE GLSubLdg SET FRID = -1 - FRID WHERE FUID = ? AND FRID < 0"),
                              {Value(key)});
        !r)
        return r.error();

    // The page index: first line and line count of every page that has one,
    // from one grouped pass over the key's lines (a lookup per page would
    // walk all of them again for every page).
    if (auto r = scratch.exec(
            QStringLiteral("UPDATE GLSLNav SET FStart = g.FFirst, FLen = g.FLast - g.FFirst + 1 FROM (SELECT FAcctID, "
                           "FClsID, FObjID, MIN(FRID) AS FFirst, MAX(FRID) AS FLast FROM GLSubLdg WHERE FUID = ? "
                           "GROUP BY FAcctID, FClsID, FObjID) AS g WHERE GLSLNav.FUID = ? AND GLSLNav.FAcctID = "
                           "g.FAcctID AND GLSLNav.FClsID = g.FClsID AND GLSLNav.FObjID = g.FObjID"),
            {Value(key), Value(key)});
        !r)
        return r.error();

    std::int32_t left = 0;
    auto q = scratch.prepare(QStringLiteral("SELECT FOld, FNew FROM SideSumNum ORDER BY FOld"));
    if (!q)
        return q.error();
    if (renumbered)
        renumbered->clear();
    // Each surviving line is counted, also when the caller wants no map. Old numbers that no
    // longer exist are filled with -1.
    auto read = q->forEach([&] {
        ++left;
        if (!renumbered)
            return;
        const auto old = std::size_t(q->getInt(0));
        if (renumbered->size() <= old)
            renumbered->resize(old + 1, -1);
        (*renumbered)[old] = std::int32_t(q->getInt(1));
    });
    // Reset before the tables are dropped, since SQLite refuses to drop a table that a statement
    // is still reading.
    q->reset();
    if (!read)
        return read.error();
    if (renumbered) {
        for (const auto& [line, first] : folded) {
            if (renumbered->size() <= std::size_t(line))
                renumbered->resize(std::size_t(line) + 1, -1);
            (*renumbered)[std::size_t(line)] = (*renumbered)[std::size_t(first)];
        }
    }
    for (const QString& s : {QStringLiteral("DROP TABLE temp.SideSumFold"), QStringLiteral("DROP TABLE temp.SideSumNum")}) {
        if (auto r = scratch.exec(s); !r)
            return r.error();
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return left;
}

}  // namespace qb::books
