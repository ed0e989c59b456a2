/*
 * Builds the detail ledger into the scratch tables, page by page. go() lists the pages, clears the
 * key's old rows, has prepare() ready the settings and reusable queries, then runs page() over the
 * list. page() reads the opening balances, walks the entries period by period with one entry of
 * lookahead, and lets entry() and summary() write the lines. They share m_acc, one accumulator per
 * currency plus a last total column, so posting, writing and clearing must keep their order. Row
 * ids taken from the writer tie the lines to the navigation rows and the multi-currency balances.
 */
#include "books/subledger/subledger_generator.h"

#include "books/shell/book_settings.h"
#include "books/shell/ledger_helpers.h"
#include "books/shell/ledger_rows.h"
#include "books/subledger/side_account.h"
#include "books/subledger/subledger_pages.h"
#include "books/subledger/subledger_tables.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <algorithm>
#include <map>
#include <optional>

namespace qb::books {

namespace {

using basedata::BoundSql;
using Acc = LedgerAcc;
using Stated = StatedBalance;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

struct AccountInfo {
    bool found = false;
    bool debitSide = false;  // FDC "D"
    bool multiClass = false;
    // These say which of the classes 1, 2 and 3 the account carries; memberExpression indexes them
    // by class number less one.
    bool customer = false, department = false, employee = false;
    // Set from the journal flag, the configured bank column or a place under the cash account. It
    // turns on day totals and the splitting by opposite account, each subject to its own option.
    bool cashLike = false;
};

// One entry of the entries query.
struct Entry : LedgerEntry {
    std::int64_t fid = 0;
    Value settDate;
    QString module;
    bool member = true;
};

using Line = LedgerLine;

// Serves one run and is then dropped. The filter and the scope are held by reference and must
// outlive it; the page state is reset at the start of each page, while the settings and m_out last
// for the whole run.
class Run {
public:
    Run(Db& set, Db& scratch, std::int32_t key, const SubLedgerFilter& f, const PageScope& s)
        : m_set(set), m_scratch(scratch), m_key(key), m_f(f), m_s(s) {}

    Result<SubLedgerRun> go();

private:
    Result<void> prepare();
    Result<void> page(const LedgerPage& p);
    Result<AccountInfo> accountInfo(const QString& acct);
    BalanceRowSource balanceRows(const LedgerPage& p, const QString& cy);
    Result<void> opening(const LedgerPage& p);
    Result<void> periodOneRule(const LedgerPage& p, std::vector<Acc>& acc);
    Result<bool> periodOneMoves(const LedgerPage& p);
    Result<bool> memberInPeriod(int period);
    Result<bool> next(Entry& e);
    Result<void> entry(const Entry& e);
    Result<const std::vector<VoucherLine>*> voucherOf(const Entry& e);
    QStringList columnCodes() const;
    Result<void> summary(const QString& exp, Value period, const QDate& date, int kind);
    Result<void> dayTotal();
    Stated state(Money base, Money cur, bool zero) const;
    Stated runningState(int entryColumn) const;
    BoundSql entryConditions(bool accountsBounded = true) const;
    BoundSql memberExpression(const LedgerPage& p) const;

    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
    const SubLedgerFilter& m_f;
    const PageScope& m_s;
    SubLedgerRun m_out;

    // Settings of the run.
    LedgerRunSettings m_cfg;
    QString m_earnAc, m_cy;
    int m_periodsPerYear = 12;
    bool m_hasSettleDate = false;
    std::optional<PeriodDates> m_dates;
    std::optional<std::pair<QString, int>> m_last;  // key and period of the last entry of the run

    // Page state.
    LedgerPage m_page;
    AccountInfo m_acct;
    // Indexed like columnCodes(): one accumulator per listed currency, with the all-currency total
    // at m_star.
    std::vector<Acc> m_acc;
    int m_sel = 0;  // selected column
    int m_star = 0;
    // Row id of the page's first line; the length of the navigation row is counted from here.
    std::int32_t m_navStart = -1;
    // The day whose entries are being totalled, or an invalid date when no day is open.
    QDate m_day;
    bool m_entriesInDay = false;
    std::optional<Query> m_entries;
    LedgerLineWriter m_writer;
    LedgerBalanceReader m_balance;
    std::optional<Query> m_voucher;
    std::optional<Query> m_detailAmount;
    // Left empty when each entry of the page's query counts as a member, so that no extra query is
    // run.
    std::optional<Query> m_memberExists;
    std::optional<Entry> m_pending;
    // The period of -1 matches no real voucher, so the first request reads from the database.
    std::tuple<int, QString, int> m_voucherKey{-1, {}, 0};
    std::vector<VoucherLine> m_voucherLines;
};

// With the accounts bounded the period terms carry "+", which keeps the
// planner on the account index: a period index would walk the whole year.
BoundSql Run::entryConditions(bool accountsBounded) const {
    // The text opens with a bare period term and no AND, so a caller must end its own part with
    // WHERE or AND. It reads m_cy, which prepare() has to set first.
    BoundSql c;
    const QString period = accountsBounded ? QStringLiteral("+GLVch.FPeriod") : QStringLiteral("GLVch.FPeriod");
    if (m_f.startPeriod == m_f.endPeriod)
        AppendSql(c, QStringLiteral(" %1 = ? ").arg(period), {Value(m_f.startPeriod)});
    else
        AppendSql(c, QStringLiteral(" %1 >= ? AND %1 <= ? ").arg(period),
                  {Value(m_f.startPeriod), Value(m_f.endPeriod)});
    AppendSql(c, AccountRightsClause(m_set, QStringLiteral("GLVch.FAcctID")));
    if (m_cy != QLatin1String("*"))
        AppendSql(c, QStringLiteral(" AND GLVch.FCyID = ? "), {m_cy});
    // Class 0 stands for every class, so it adds no item clause even when items are wanted.
    if (m_s.withItem && m_s.clsId > 0)
        AppendSql(c, SubLedgerItemClause(m_s.clsId, m_s.objFrom, m_s.objTo));
    AppendSql(c, m_f.condition);
    if (!m_f.includeUnposted)
        AppendSql(c, QStringLiteral(" AND GLVch.FPosted <> 0 "));
    // A null deletion mark counts as not deleted; without COALESCE the NOT would yield null and
    // drop the entry.
    AppendSql(c, QStringLiteral(" AND NOT COALESCE(GLVch.FDeleted, 0) "));
    return c;
}

// Whether an entry belongs to an item page; 1 for every other page.
BoundSql Run::memberExpression(const LedgerPage& p) const {
    // page() compares this exact text "1" to decide whether a membership probe is needed, so both
    // places must change together.
    if (!m_s.detail || p.clsId == 0 || p.objId == QLatin1String("*"))
        return {QStringLiteral("1"), {}};
    const BoundSql own{QStringLiteral("(COALESCE(GLVch.FClsID, 0) = ? AND COALESCE(GLVch.FObjID, '*') = ?)"),
                       {Value(p.clsId), p.objId}};
    if (!m_acct.multiClass)
        return own;
    // On an account with several classes, an entry that names a module is matched through its
    // detail rows, the others through the columns of the entry itself. Parameters are appended in
    // the order of their question marks, the EXISTS pair first.
    BoundSql e{QStringLiteral("CASE WHEN COALESCE(GLVch.FModule, '') <> '' THEN EXISTS (SELECT 1 FROM GLVchDetail "
                              "AS d WHERE d.FID = GLVch.FID AND d.FClsID = ? AND d.FObjID = ?) ELSE "),
               {Value(p.clsId), p.objId}};
    const bool flags[] = {m_acct.customer, m_acct.department, m_acct.employee};
    static const char* const columns[] = {"FCustID", "FDeptID", "FEmplID"};
    // Classes 1 to 3 have columns of their own: class 2 tests flags[1] and reads FDeptID. If the
    // account doesn't carry the class, the branch is a constant 0 and the entry is no member.
    if (p.clsId <= 3) {
        if (flags[p.clsId - 1])
            AppendSql(e, QStringLiteral("(COALESCE(GLVch.%1, '') <> '' AND GLVch.%1 = ?)")
                             .arg(QString::fromLatin1(columns[p.clsId - 1])),
                      {p.objId});
        else
            AppendSql(e, QStringLiteral("0"));
    } else {
        AppendSql(e, own);
    }
    AppendSql(e, QStringLiteral(" END"));
    return e;
}

// The order matters: the settings and m_cy must be in place before entryConditions() is called for
// the last-entry query below.
Result<void> Run::prepare() {
    m_cfg = ReadLedgerRunSettings(m_set);
    m_dates.emplace(m_set, m_cfg.year);
    m_earnAc = PrefColumn(m_set, "FEarnAc").toText().trimmed();
    int year = m_cfg.year;
    m_periodsPerYear = db::PeriodsInYear(m_set, year);
    m_cy = m_f.currencyCode();
    m_star = m_f.currencyCount() - 1;
    // This is -1 when the chosen currency is not in the list; go() tests for it before m_sel is
    // used as an index.
    m_sel = m_f.currencyColumnIndex(m_cy);
    // The settlement date column may be absent from a set. page() then selects NULL in its place,
    // so the column positions read by next() don't shift.
    m_hasSettleDate = m_set.columnExists(QStringLiteral("GLVch"), QStringLiteral("FSettleDate"));

    if (auto r = m_writer.prepare(m_scratch, m_key); !r)
        return r;
    if (auto r = m_balance.prepare(m_set); !r)
        return r;
    // The entry order is part of the contract: FindSideAccount speaks of first and last entries,
    // and the search for an earlier explanation walks backwards through the same list.
    auto vch = m_set.prepare(QStringLiteral(
        "SELECT FEntryID, FAcctID, FDebit, FCredit, FCyID, FFcyAmt, FExp, FModule FROM GLVch WHERE FPeriod = ? "
        "AND FGroup = ? AND FNum = ? ORDER BY FEntryID"));
    if (!vch)
        return vch.error();
    m_voucher.emplace(std::move(*vch));
    // If several detail rows fit the same item, the one with the lowest rowid supplies the
    // amounts.
    auto detail = m_set.prepare(QStringLiteral(
        "SELECT FFcyAmt, FAmt FROM GLVchDetail WHERE FID = ? AND FClsID = ? AND FObjID = ? ORDER BY rowid LIMIT 1"));
    if (!detail)
        return detail.error();
    m_detailAmount.emplace(std::move(*detail));

    // Where the run's ordered entries end: the carry-over line of the last
    // period of the year depends on it.
    const QString key = m_s.detail ? QStringLiteral("GLVch.FAcctID")
                                   : QStringLiteral("substr(GLVch.FAcctID, 1, %1)")
                                         .arg(m_s.generalAcct.isEmpty() ? m_cfg.len1 : int(m_s.generalAcct.size()));
    BoundSql last{QStringLiteral("SELECT %1, GLVch.FPeriod FROM GLVch WHERE ").arg(key), {}};
    AppendSql(last, entryConditions(m_s.detail ? !(m_s.acctFrom.isEmpty() && m_s.acctTo.isEmpty())
                                               : !m_s.generalAcct.isEmpty()));
    if (m_s.detail) {
        if (!m_s.acctFrom.isEmpty())
            AppendSql(last, QStringLiteral(" AND GLVch.FAcctID >= ? "), {m_s.acctFrom});
        if (!m_s.acctTo.isEmpty())
            AppendSql(last, QStringLiteral(" AND GLVch.FAcctID <= ? "), {m_s.acctTo});
    } else if (!m_s.generalAcct.isEmpty()) {
        // The upper bound appends the highest Unicode code point, which makes this a prefix range:
        // 1001 takes in 1001 and 100101 but not 1002. Unlike a LIKE test, it is a plain
        // comparison.
        AppendSql(last, QStringLiteral(" AND GLVch.FAcctID >= ? AND GLVch.FAcctID < ? || char(1114111) "),
                  {m_s.generalAcct, m_s.generalAcct});
    }
    // Highest account first, then latest period, so the single row returned is where the run's
    // entries end.
    AppendSql(last, QStringLiteral(" ORDER BY 1 DESC, 2 DESC LIMIT 1"));
    auto q = m_set.prepare(last.sql);
    if (!q)
        return q.error();
    q->bindAll(last.params);
    auto more = q->next();
    if (!more)
        return more.error();
    // With no entry at all m_last stays empty, and page() then treats any position as the end.
    if (*more)
        m_last = std::make_pair(q->getText(0), int(q->getInt(1)));
    return {};
}

Result<AccountInfo> Run::accountInfo(const QString& acct) {
    AccountInfo info;
    // Without a bank column a literal 0 is selected, so the flag can be read at index 6 either
    // way.
    const QString bank =
        m_cfg.bankColumn.isEmpty() ? QStringLiteral("0") : QStringLiteral("COALESCE(%1, 0)").arg(m_cfg.bankColumn);
    auto q = m_set.prepare(QStringLiteral("SELECT FDC, FMutiCls, FJrnl, FCustomer, FDepartment, FEmployee, %1 "
                                          "FROM GLAcct WHERE FAcctID = ?")
                               .arg(bank));
    if (!q)
        return q.error();
    q->bind(1, acct);
    auto more = q->next();
    if (!more)
        return more.error();
    // An account that isn't found keeps the defaults and is therefore stated on the credit side,
    // without classes.
    if (*more) {
        info.found = true;
        info.debitSide = q->getText(0).trimmed().compare(QStringLiteral("D"), Qt::CaseInsensitive) == 0;
        info.multiClass = q->getBool(1);
        ReadColumns(*q, 3, info.customer, info.department, info.employee);
        info.cashLike = q->getBool(2) || q->getBool(6);
    }
    if (!m_cfg.cashAc.isEmpty() && db::IsUnderAccount(acct, m_cfg.cashAc))
        info.cashLike = true;
    return info;
}

// The page and the currency code are copied into the returned function, so it doesn't depend on
// the caller's variables; it does capture this run and reads through m_balance.
BalanceRowSource Run::balanceRows(const LedgerPage& p, const QString& cy) {
    return [this, p, cy](int period, bool base) {
        return m_balance.read(period, p.acctId, p.clsId, p.objId, cy, base);
    };
}

// The order must match m_acc, since the position in this list is used as the column index there.
QStringList Run::columnCodes() const {
    QStringList codes = m_f.currencies;
    codes.resize(m_star);
    codes << QStringLiteral("*");
    return codes;
}

Result<void> Run::opening(const LedgerPage& p) {
    // With unposted vouchers the walk goes back to the latest period holding
    // amounts; so does a range starting before the first period of use.
    const bool walkBack = m_f.includeUnposted || OpensBeforeFirstPeriod(m_cfg, m_f.startPeriod);
    // The lambda receives a column index together with its code and fills that accumulator; m_acc
    // must already have its full size, which page() sees to before calling.
    return ForStatedColumns(columnCodes(), m_cy, [&](int c, const QString& code) {
        return ReadOpening(m_acc[std::size_t(c)], IsBaseOrAll(code, m_cfg.baseCy), m_f.startPeriod, walkBack,
                           balanceRows(p, code));
    });
}

// The accumulators are a parameter so that the same seeding can fill either the page's own or a
// throwaway set.
Result<void> Run::periodOneRule(const LedgerPage& p, std::vector<Acc>& acc) {
    return ForStatedColumns(columnCodes(), m_cy, [&](int c, const QString& code) {
        return SeedPeriodOne(acc[std::size_t(c)], IsBaseOrAll(code, m_cfg.baseCy), false, balanceRows(p, code));
    });
}

// Whether period 1 of a set begun later holds a movement of the page in its
// balance rows (the year's movements before the first period of use): the
// period then writes its lines as one with entries does, so a page without
// entries in the range keeps them.
Result<bool> Run::periodOneMoves(const LedgerPage& p) {
    if (!m_cfg.periodOneRule || m_f.startPeriod != 1)
        return false;
    // The probe keeps m_acc untouched: at this point the page hasn't written its opening line, and
    // seeding the real accumulators would alter it.
    std::vector<Acc> probe(m_acc.size());
    if (auto r = periodOneRule(p, probe); !r)
        return r.error();
    for (const Acc& a : probe)
        if (HasPeriodMovement(a))
            return true;
    return false;
}

// Amounts come in debit positive. On a credit account a base of -500 reads as credit 500, and one
// of 200 as credit -200, which automatic direction turns into debit 200. Whether the balance is
// level is the caller's decision, as it differs by currency mode.
Stated Run::state(Money base, Money cur, bool zero) const {
    if (zero)
        return LevelBalance();
    Stated s = m_acct.debitSide ? Stated{u("借"), base, cur} : Stated{u("贷"), -base, -cur};
    if (m_cfg.autoBalDC && s.bal.isNegative()) {
        s.dc = s.dc == u("借") ? u("贷") : u("借");
        s.bal = -s.bal;
        s.balFor = -s.balFor;
    }
    return s;
}

// The running balance of a line by currency mode; entryColumn is the
// entry's own column on entry lines, -1 on summary lines.
Stated Run::runningState(int entryColumn) const {
    const Acc& sel = m_acc[std::size_t(m_sel)];
    const Acc& star = m_acc[std::size_t(m_star)];
    // Foreign mode calls a balance level only when both the base and the currency amount are, so a
    // remainder in either still shows a direction. All mode pairs the base total with the currency
    // balance of the entry's own column.
    switch (m_f.currencyMode) {
    case CurrencyMode::Base: return state(sel.RB, sel.R, IsLevel(sel.RB));
    case CurrencyMode::Foreign: return state(sel.RB, sel.R, IsLevel(sel.RB) && IsLevel(sel.R));
    case CurrencyMode::All:
        return state(star.RB, entryColumn >= 0 ? m_acc[std::size_t(entryColumn)].R : star.R, IsLevel(star.RB));
    case CurrencyMode::AllInColumns: return state(star.RB, star.R, IsLevel(star.RB));
    }
    return {};
}

// kind: 0 opening, 1 day, 2 period, 3 year, 4 carry-over.
Result<void> Run::summary(const QString& exp, Value period, const QDate& date, int kind) {
    const bool columns = m_f.currencyMode == CurrencyMode::AllInColumns;
    const Acc& a = m_acc[std::size_t(m_sel)];
    Line l = SummaryLine(exp, period, date, a.totals(kind), columns);
    // The opening line states the opening fields of the accumulators; the other kinds state the
    // running balance as it stands when they are written.
    if (kind == 0) {
        const Acc& star = m_acc[std::size_t(m_star)];
        switch (m_f.currencyMode) {
        case CurrencyMode::Base: l.balance = state(a.OB, a.O, IsLevel(a.OB)); break;
        case CurrencyMode::Foreign: l.balance = state(a.OB, a.O, IsLevel(a.OB) && IsLevel(a.O)); break;
        default: l.balance = state(star.OB, star.O, IsLevel(star.OB)); break;
        }
    } else {
        l.balance = runningState(-1);
    }
    // The id is taken before the write, so the column balances below are filed under the line just
    // written.
    const std::int32_t rid = m_writer.nextRid();
    if (auto r = m_writer.write(l); !r)
        return r;
    if (columns) {
        MultiColumnState& mc = m_out.multiColumn;
        const std::size_t n = std::size_t(m_star) + 1;
        // This works because the carry-over directly follows the year total, whose row id is one
        // lower. No summary amounts are recorded for it; if there is no such row, zeros are
        // stored.
        if (kind == 4) {
            // The carry-over repeats the year total's balances.
            mc.setBalances(rid, rid > 0 && std::size_t(rid - 1) < mc.balanceByCy.size()
                                    ? mc.balanceByCy[std::size_t(rid - 1)]
                                    : std::vector<Money>(n));
            return {};
        }
        std::vector<Money> debit(n), credit(n), bal(n);
        for (std::size_t c = 0; c < n; ++c) {
            const Acc& x = m_acc[c];
            // The last column takes the base-currency fields, because amounts of different
            // currencies can't be summed. On an opening line the debits and credits stay at zero.
            const bool star = c == n - 1;
            if (kind == 1) {
                debit[c] = star ? x.DDB : x.DD;
                credit[c] = star ? x.DCB : x.DC;
            } else if (kind == 2) {
                debit[c] = star ? x.PDB : x.PD;
                credit[c] = star ? x.PCB : x.PC;
            } else if (kind == 3) {
                debit[c] = star ? x.YDB : x.YD;
                credit[c] = star ? x.YCB : x.YC;
            }
            bal[c] = kind == 0 ? (star ? x.OB : x.O) : (star ? x.RB : x.R);
        }
        mc.addSummary(rid, std::move(debit), std::move(credit));
        mc.setBalances(rid, std::move(bal));
    }
    return {};
}

// The day amounts are cleared only once the line is written. m_day is left alone, so the callers
// set it to the next day or make it invalid.
Result<void> Run::dayTotal() {
    if (auto r = summary(u(kDayTotalText), Value::null(), m_day, 1); !r)
        return r;
    for (Acc& a : m_acc)
        a.clearDay();
    return {};
}

Result<bool> Run::next(Entry& e) {
    if (m_pending) {
        e = *m_pending;
        m_pending.reset();
        return true;
    }
    Query& q = *m_entries;
    // The shared reader fills the common fields starting at column 1. A false result is the end of
    // the entries, and the fields read below are then left untouched.
    auto more = NextLedgerEntry(q, 1, e);
    if (!more || !*more)
        return more;
    // Positions 0 and 15 to 17 belong to the select list built in page(): entry id, settlement
    // date, module and membership. A change to that list has to be repeated here.
    e.fid = q.getInt(0);
    e.settDate = q.value(15);
    e.module = q.getText(16).trimmed();
    e.member = q.getBool(17);
    return true;
}

Result<bool> Run::memberInPeriod(int period) {
    if (!m_memberExists)
        return true;
    Query& q = *m_memberExists;
    // Only the period changes between calls; the other parameters stay as page() bound them. The
    // reset below frees the statement for the next period.
    q.bind(1, period);
    auto more = q.next();
    q.reset();
    if (!more)
        return more.error();
    return *more;
}

Result<const std::vector<VoucherLine>*> Run::voucherOf(const Entry& e) {
    // One voucher is cached, so neighbouring entries of the same voucher cost a single read. The
    // returned pointer refers to that cache, and its contents change when another voucher is asked
    // for.
    const auto key = std::make_tuple(e.period, e.group, e.num);
    if (key == m_voucherKey)
        return &m_voucherLines;
    m_voucherLines.clear();
    Query& q = *m_voucher;
    q.bind(1, e.period).bind(2, e.group).bind(3, e.num);
    auto read = q.forEach([&] {
        m_voucherLines.push_back({int(q.getInt(0)), q.getText(1), q.getMoney(2), q.getMoney(3), q.getText(4),
                                  q.getMoney(5), q.isNull(6) ? QString() : q.getText(6), q.getText(7).trimmed()});
    });
    q.reset();
    if (!read)
        return read.error();
    // The key is recorded only after a complete read, so a voucher whose read failed isn't taken
    // for a cached one.
    m_voucherKey = key;
    return &m_voucherLines;
}

Result<void> Run::entry(const Entry& e) {
    if (m_cfg.printJnl && m_acct.cashLike) {
        // A change of date closes the previous day, and this must happen before the new entry is
        // posted, or its amount would fall into the wrong day's total.
        if (m_day.isValid() && e.date != m_day) {
            if (auto r = dayTotal(); !r)
                return r;
        }
        m_day = e.date;
    }
    auto voucher = voucherOf(e);
    if (!voucher)
        return voucher.error();
    const std::vector<VoucherLine>& lines = **voucher;
    std::size_t self = 0;
    // If the entry isn't among the lines read, self ends up equal to the size; the search is then
    // skipped and the side account stays blank.
    while (self < lines.size() && lines[self].entryId != e.entryId)
        ++self;
    SideAccount side;
    if (self < lines.size())
        side = FindSideAccount(lines, self, m_earnAc, m_acct.cashLike, m_f.splitSideAccounts);

    const int c = m_f.currencyColumnIndex(e.cy);
    // An entry whose currency has no column of its own is counted but neither posted nor written.
    // go() reports the count at the end of the run.
    if (c < 0 || c == m_star) {
        ++m_out.passedOverEntries;
        return {};
    }
    Money f = e.fcy;
    Money b = e.debit.isZero() ? e.credit : e.debit;
    // On an item page the entry's amounts may cover several items, so the detail row of this item
    // replaces them. Without such a row the entry's own amounts stand; the side is taken from the
    // entry in either case.
    if (m_acct.multiClass && !e.module.isEmpty() && m_page.clsId > 0 && m_page.objId != QLatin1String("*")) {
        Query& d = *m_detailAmount;
        d.bind(1, e.fid).bind(2, m_page.clsId).bind(3, m_page.objId);
        auto more = d.next();
        if (!more)
            return more.error();
        if (*more) {
            f = d.getMoney(0);
            b = d.getMoney(1);
        }
        d.reset();
    }
    const bool debit = !e.debit.isZero();
    Acc& a = m_acc[std::size_t(c)];
    a.post(debit, f, b);
    // The total column is refreshed right after posting, because runningState() and the row
    // balances below read it.
    SumIntoLastColumn(m_acc);

    // The explanation; an entry without one takes the nearest earlier
    // entry's of its voucher (never the first entry).
    QString exp = e.exp.isMissing() ? QString() : e.exp.toText();
    if (exp.isEmpty() && e.entryId != 0) {
        // The walk starts just above the entry and goes backwards. When self is the size of the
        // list it covers the whole voucher, which is why the entry id is tested as well.
        for (std::size_t i = self; i-- > 0;) {
            if (lines[i].entryId <= e.entryId && !lines[i].exp.isEmpty()) {
                exp = lines[i].exp;
                break;
            }
        }
    }

    Line l = EntryLine(e, exp, f, b);
    // A blank business number is stored as none.
    const QString transId = e.transId.isMissing() ? QString() : e.transId.toText();
    l.transId = transId.isEmpty() ? Value::null() : Value(transId);
    l.settDate = e.settDate;
    // Passing the column lets All mode show the balance of the entry's own currency rather than
    // that of the total.
    l.balance = runningState(c);

    const bool columns = m_f.currencyMode == CurrencyMode::AllInColumns;
    std::vector<Money> rowBalances;
    if (columns) {
        for (int k = 0; k <= m_star; ++k)
            rowBalances.push_back(m_acc[std::size_t(k)].R);
    }

    if (!SplitsIntoLines(side, m_acct.cashLike, m_f.splitSideAccounts)) {
        // A blank side account is stored as null, like a blank business number.
        l.sideAc = side.acctId.isEmpty() ? Value::null() : Value(side.acctId);
        const std::int32_t rid = m_writer.nextRid();
        if (auto r = m_writer.write(l); !r)
            return r;
        if (columns)
            m_out.multiColumn.setBalances(rid, rowBalances);
        return {};
    }

    // One line per opposite entry, each with that entry's amounts mirrored
    // and the balance after its own part of the entry.
    const Acc& sel = m_acc[std::size_t(m_sel)];
    const Acc& star = m_acc[std::size_t(m_star)];
    // Both start from the balance after the whole entry, since the accumulators were posted above.
    // The split lines work back from there.
    Money baseRun, curRun;
    switch (m_f.currencyMode) {
    case CurrencyMode::Base:
    case CurrencyMode::Foreign: baseRun = sel.RB; curRun = sel.R; break;
    case CurrencyMode::All: baseRun = star.RB; curRun = a.R; break;
    case CurrencyMode::AllInColumns: baseRun = star.RB; curRun = star.R; break;
    }
    const bool several = side.listed.size() > 1;
    for (int index : side.listed) {
        const VoucherLine& em = lines[std::size_t(index)];
        Line part = l;
        part.sideAc = em.acctId;
        if (several) {
            // Mirroring puts the opposite entry's credit on this account's debit: a counter entry
            // crediting 60 becomes a line debiting 60, with its foreign amount on the same side.
            part.debitFor = em.debit.isZero() ? em.fcyAmt : Money();
            part.creditFor = em.debit.isZero() ? Money() : em.fcyAmt;
            part.debit = em.credit;
            part.credit = em.debit;
            // The opposite entry's explanation replaces the one already found only if it isn't
            // blank.
            if (!em.exp.trimmed().isEmpty())
                part.exp = em.exp;
        }
        // A single opposite entry keeps the entry's own amounts and the
        // running balance of an ordinary line.
        Money base = baseRun, cur = curRun;
        // ownBase is there only because the helper needs a base amount to work on; its result is
        // dropped and just the currency balance is kept.
        Money ownBase, own = a.R;  // the entry's own currency column
        if (several) {
            // The parts still to come are taken back out of the final balance. For a debit of 100
            // from zero, against credits of 60 and then 40, the first line drops the later 40 and
            // shows 60, and the second has nothing later and shows 100.
            for (std::size_t k = 0; k < lines.size(); ++k) {
                const VoucherLine& later = lines[k];
                if (k == self || later.entryId <= em.entryId)
                    continue;
                AddEntryToBalance(base, cur, later.debit, later.credit, later.fcyAmt);
                AddEntryToBalance(ownBase, own, later.debit, later.credit, later.fcyAmt);
            }
            part.balance = StateSplitLineBalance(base, cur, m_acct.debitSide);
        }
        const std::int32_t rid = m_writer.nextRid();
        if (auto r = m_writer.write(part); !r)
            return r;
        if (columns) {
            // The columns keep balances debit positive, as on every line:
            // the grid states them by the account's direction.
            std::vector<Money> bals = rowBalances;
            // Just the entry's own column and the total change from one part to the next; the
            // other currencies keep the balances copied from the whole entry.
            if (several) {
                bals[std::size_t(c)] = own;
                bals[std::size_t(m_star)] = base;
            }
            m_out.multiColumn.setBalances(rid, bals);
        }
    }
    return {};
}

// A page writes nothing until a period has a movement or a balance to show, so a page with neither
// leaves no lines and no navigation row.
Result<void> Run::page(const LedgerPage& p) {
    m_page = p;
    m_writer.setPage(p.acctId, p.clsId, p.objId);
    auto info = accountInfo(p.acctId);
    if (!info)
        return info.error();
    m_acct = *info;
    // Fresh accumulators are needed before opening(), which writes into them by index.
    m_acc.assign(std::size_t(m_star) + 1, Acc{});
    m_day = QDate();
    m_navStart = -1;
    m_pending.reset();
    if (auto r = opening(p); !r)
        return r;

    // The page's entries, in the order the option asks.
    BoundSql sql{QStringLiteral("SELECT GLVch.FID, %1, %2, GLVch.FModule, ")
                     .arg(QLatin1String(kLedgerEntryColumns),
                          m_hasSettleDate ? QStringLiteral("GLVch.FSettleDate") : QStringLiteral("NULL")),
                 {}};
    const BoundSql member = memberExpression(p);
    // The membership text stands in the select list, ahead of the WHERE part. Its parameters must
    // therefore be appended first, as binding goes by position.
    AppendSql(sql, member);
    AppendSql(sql, QStringLiteral(" FROM GLVch LEFT JOIN GLVchGroup ON GLVchGroup.FGroup = GLVch.FGroup WHERE "));
    BoundSql where;
    // A detail page wants exactly one account; a general page takes the account and what lies
    // beneath it by prefix range.
    if (m_s.detail)
        AppendSql(where, QStringLiteral("GLVch.FAcctID = ? AND "), {p.acctId});
    else
        AppendSql(where, QStringLiteral("GLVch.FAcctID >= ? AND GLVch.FAcctID < ? || char(1114111) AND "),
                  {p.acctId, p.acctId});
    AppendSql(where, entryConditions());
    AppendSql(sql, where);
    AppendSql(sql, EntryOrderBy(m_cfg.sort));
    auto q = PrepareBound(m_set, sql);
    if (!q)
        return q.error();
    m_entries.emplace(std::move(*q));
    m_memberExists.reset();
    // The period loop needs to know in advance whether a period holds a member, because the
    // lookahead entry may be one that isn't. This query answers that without moving the main
    // cursor.
    if (member.sql != QLatin1String("1")) {
        BoundSql exists{QStringLiteral("SELECT 1 FROM GLVch WHERE GLVch.FPeriod = ? AND "), {}};
        AppendSql(exists, where);
        AppendSql(exists, QStringLiteral(" AND "));
        AppendSql(exists, member);
        AppendSql(exists, QStringLiteral(" LIMIT 1"));
        auto e = m_set.prepare(exists.sql);
        if (!e)
            return e.error();
        // The period is the first parameter, bound per period.
        e->bindAll([&] {
            // The 0 merely holds the first position until memberInPeriod() binds the real period.
            Params all{Value(0)};
            all.insert(all.end(), exists.params.begin(), exists.params.end());
            return all;
        }());
        m_memberExists.emplace(std::move(*e));
    }

    const auto pageKey = p.acctId;
    // Tells whether the run has no entries beyond this page and period. If the last one is account
    // 1002 in period 9, page 1002 is at the end from period 9 on, page 1003 in any period and page
    // 1001 in none.
    const auto cursorAtEnd = [&](int period) {
        if (!m_last)
            return true;
        const int c = pageKey.compare(m_last->first, Qt::CaseInsensitive);
        return c > 0 || (c == 0 && period >= m_last->second);
    };
    // Year movements count besides the balance, so an account that moved and came back to zero
    // still gets its page. With currencies in columns, one column that isn't zero is enough.
    const auto openingZero = [&] {
        if (m_f.currencyMode == CurrencyMode::AllInColumns) {
            for (const Acc& a : m_acc)
                if (!a.RB.isZero() || !a.YDB.isZero() || !a.YCB.isZero())
                    return false;
            return true;
        }
        const Acc& a = m_acc[std::size_t(m_sel)];
        return a.RB.isZero() && a.YDB.isZero() && a.YCB.isZero();
    };
    auto updateNav = [&]() -> Result<void> {
        return SetNavLength(m_scratch, m_key, p.acctId, p.clsId, p.objId, m_writer.nextRid() - m_navStart);
    };

    // Asked before the loop, so that a seeded first period can open the page even when no entry
    // falls in it.
    auto seededOne = periodOneMoves(p);
    if (!seededOne)
        return seededOne.error();
    Entry e;
    auto has = next(e);
    if (!has)
        return has.error();
    bool opened = false;
    for (int period = m_f.startPeriod; period <= m_f.endPeriod; ++period) {
        // e is the first entry not yet handled, so comparing its period shows whether the current
        // one has entries.
        bool entriesInP = *has && e.period == period;
        if (entriesInP && member.sql != QLatin1String("1")) {
            auto any = memberInPeriod(period);
            if (!any)
                return any.error();
            entriesInP = *any;
        }
        if (period == 1 && *seededOne)
            entriesInP = true;
        bool firstPeriod = false;
        if (!opened && (entriesInP || !openingZero())) {
            // The navigation row is opened with the id of the line about to be written, so it must
            // come before the opening summary.
            auto added = OpenNavPage(m_scratch, m_key, p.acctId, p.clsId, p.objId, m_writer.nextRid());
            if (!added)
                return added.error();
            if (*added)
                ++m_out.pagesWritten;
            m_navStart = m_writer.nextRid();
            const QString opening = period == 1 ? u(kCarriedInText) : u(kOpeningText);
            if (auto w = summary(opening, period, m_dates->date(period, false), 0); !w)
                return w;
            opened = firstPeriod = true;
        }
        // The first period shown writes its totals even without entries; after that, periods
        // without any are left out.
        if (opened && (firstPeriod || entriesInP)) {
            for (Acc& a : m_acc)
                a.clearPeriod();
            if (m_cfg.periodOneRule && period == 1) {
                // Seeding has to follow clearPeriod(), which would otherwise wipe the seeded
                // amounts.
                if (auto r = periodOneRule(p, m_acc); !r)
                    return r;
            }
            m_day = QDate();
            while (*has && e.period == period) {
                // Entries of other items are read past here, so they neither post nor produce a
                // line.
                if (e.member) {
                    if (auto r = entry(e); !r)
                        return r;
                }
                has = next(e);
                if (!has)
                    return has.error();
            }
            // The last day of a period has no later entry to close it, so its total is written
            // here, ahead of the period total.
            if (m_cfg.printJnl && m_acct.cashLike && m_day.isValid()) {
                if (auto r = dayTotal(); !r)
                    return r;
                m_day = QDate();
            }
            if (m_cfg.periodOneRule && period == 1) {
                // This runs after the period's entries are posted and before the year total is
                // written, so that total includes the seeded amounts.
                FoldPeriodIntoYear(m_acc);
            }
            const QString total = PeriodTotalText(period, m_cfg.byMonth);
            const QDate end = m_dates->date(period, true);
            if (auto r = summary(total, period, end, 2); !r)
                return r;
            if (auto r = summary(u(kYearTotalText), period, end, 3); !r)
                return r;
            // The carry-over falls in the year's last period, or earlier when the run's entries
            // end and the range reaches that period. With 12 periods, a range of 1 to 12 and the
            // last entry in period 9, it is written after period 9 but dated the end of period 12.
            if (period == m_periodsPerYear || (cursorAtEnd(period) && m_f.endPeriod == m_periodsPerYear)) {
                if (auto r = summary(u(kCarryOverText), period, m_dates->date(m_f.endPeriod, true), 4); !r)
                    return r;
            }
            // The length is stored again after each period written, so it covers the lines so far.
            if (auto r = updateNav(); !r)
                return r;
        }
        // Entries of this period that wrote nothing are passed.
        while (*has && e.period <= period) {
            has = next(e);
            if (!has)
                return has.error();
        }
        // Without entries left, later periods would add nothing, so the loop ends. A page that has
        // none from the outset is thus judged by the first period of the range alone.
        if (!*has)
            break;
    }
    m_entries.reset();
    m_memberExists.reset();
    return {};
}

Result<SubLedgerRun> Run::go() {
    const common::WaitScope wait;
    auto pages = BuildSubLedgerPageList(m_set, m_f, m_s);
    if (!pages)
        return pages.error();
    // An empty page list returns before any scratch table is touched, so the rows of the key's
    // previous run stay.
    if (pages->empty())
        return m_out;
    if (auto r = EnsureSubLedgerTables(m_scratch); !r)
        return r.error();
    // Old rows are removed before prepare() readies the writer for the same key.
    if (auto r = DeleteSubLedgerRows(m_scratch, m_key); !r)
        return r.error();
    if (auto r = prepare(); !r)
        return r.error();
    if (m_sel < 0)
        return m_out;  // the chosen currency is no column: nothing can be stated

    // Despite its name this holds the outcome of the writing, so !failed below is the error
    // branch. m_out.cancelled is handed over as well, which lets the caller tell a stopped run
    // from a complete one.
    const Result<void> failed = WriteLedgerPages<LedgerPage>(
        m_scratch, u("生成明细账(按ESC取消)..."), *pages, {}, [this](const LedgerPage& p) { return page(p); },
        m_out.cancelled);
    m_entries.reset();
    m_memberExists.reset();
    // Row ids start at 0, so the next free id equals the number of lines written.
    m_out.linesWritten = m_writer.nextRid();
    if (!failed) {
        common::ReportError(u("生成明细账时发生错误。"));
        return failed.error();
    }
    ShowQueryRowCount(m_out.linesWritten);
    if (m_out.passedOverEntries > 0)
        common::ShowInfo(u("有") + QString::number(m_out.passedOverEntries) +
                         u("条分录的币别不在币别列表中，未列入明细账。"));
    return m_out;
}

}  // namespace

void MultiColumnState::setBalances(std::int32_t rid, std::vector<Money> balances) {
    // The list is indexed by row id and grows as needed; ids skipped on the way keep an empty
    // vector.
    if (balanceByCy.size() <= std::size_t(rid))
        balanceByCy.resize(std::size_t(rid) + 1);
    balanceByCy[std::size_t(rid)] = std::move(balances);
}

void MultiColumnState::addSummary(std::int32_t rid, std::vector<Money> debit, std::vector<Money> credit) {
    // The three lists run in parallel: position i in each belongs to the same summary line, so
    // they must grow together.
    summaryRowIds.push_back(rid);
    summaryDebitByCy.push_back(std::move(debit));
    summaryCreditByCy.push_back(std::move(credit));
}

SubLedgerGenerator::SubLedgerGenerator(Db& set, Db& scratch, std::int32_t key)
    : m_set(set), m_scratch(scratch), m_key(key) {}

Result<SubLedgerRun> SubLedgerGenerator::run(const SubLedgerFilter& filter, const PageScope& scope) {
    // Each call gets a new Run, so no balances, cached voucher or prepared statements carry over
    // from one run to the next.
    Run r(m_set, m_scratch, m_key, filter, scope);
    return r.go();
}

}  // namespace qb::books
