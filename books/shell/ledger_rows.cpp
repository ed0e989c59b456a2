/*
 * Builds ledger lines from balance rows and voucher entries and stores them in the scratch tables
 * GLSubLdg and GLSLNav. ReadOpening and SeedPeriodOne fill a column's accumulator through a row
 * source, LedgerAcc::post adds entries to it, and its totals go into summary lines. The
 * accumulators come as a vector whose last element is rebuilt from the others, so it has to be
 * summed again after they change. LedgerBalanceReader and LedgerLineWriter each keep one prepared
 * statement and must be prepared before their first read or write.
 */
#include "books/shell/ledger_rows.h"

#include "books/shell/book_settings.h"
#include "books/subledger/subledger_generator.h"
#include "common/app_session.h"
#include "common/progress.h"
#include "db/calendar.h"

#include <algorithm>

namespace qb::books {

// Placeholders are matched by position, so the text and its values have to be appended together
// and in the same order.
void AppendSql(basedata::BoundSql& to, const QString& sql, const Params& params) {
    to.sql += sql;
    to.params.insert(to.params.end(), params.begin(), params.end());
}

void AppendSql(basedata::BoundSql& to, const basedata::BoundSql& part) {
    AppendSql(to, part.sql, part.params);
}

bool IsOn(const Value& v) {
    return !v.isMissing() && v.toBool();
}

// Both bounds are exclusive: raw 49 and -49 are level, 50 and -50 are not.
bool IsLevel(Money m) {
    return m.raw() < 50 && m.raw() > -50;
}

// Day, period and year move together, while the opening O and OB stay as read. The running balance
// is debit positive: from zero, a debit of 100 and a credit of 30 leave R at 70, YD at 100 and YC
// at 30.
void LedgerAcc::post(bool debit, Money cur, Money base) {
    if (debit) {
        PD += cur; YD += cur; DD += cur; R += cur;
        PDB += base; YDB += base; DDB += base; RB += base;
    } else {
        PC += cur; YC += cur; DC += cur; R -= cur;
        PCB += base; YCB += base; DCB += base; RB -= base;
    }
}

// The running and year-to-date amounts are kept, since they carry on into the next period.
void LedgerAcc::clearPeriod() {
    PD = PDB = PC = PCB = Money();
    clearDay();
}

void LedgerAcc::clearDay() {
    DD = DDB = DC = DCB = Money();
}

LedgerAcc::Totals LedgerAcc::totals(int kind) const {
    switch (kind) {
    // The braces fill Totals by position: own currency debit and credit first, then base. All four
    // have the same type, so a swapped pair would still compile.
    case kSummaryDay: return {DD, DC, DDB, DCB};
    case kSummaryPeriod: return {PD, PC, PDB, PCB};
    case kSummaryYear: return {YD, YC, YDB, YCB};
    // Empty optionals differ from zero amounts: LedgerLineWriter::write stores them as NULL.
    default: return {};
    }
}

// Only base amounts are added, because the columns' own currencies cannot be summed with each
// other. The last column starts from zero, so repeated calls give the same result: RB of 700 and
// 300 make both RB and R 1000 there. Its O and OB are not touched.
void SumIntoLastColumn(std::vector<LedgerAcc>& acc) {
    if (acc.empty())
        return;
    LedgerAcc& s = acc.back();
    s.RB = s.YDB = s.YCB = s.PDB = s.PCB = s.DDB = s.DCB = Money();
    for (std::size_t c = 0; c + 1 < acc.size(); ++c) {
        const LedgerAcc& a = acc[c];
        s.RB += a.RB;
        s.YDB += a.YDB;
        s.YCB += a.YCB;
        s.PDB += a.PDB;
        s.PCB += a.PCB;
        s.DDB += a.DDB;
        s.DCB += a.DCB;
    }
    s.R = s.RB;
    s.YD = s.YDB;
    s.YC = s.YCB;
    s.PD = s.PDB;
    s.PC = s.PCB;
    s.DD = s.DDB;
    s.DC = s.DCB;
}

// Adds on every call, so it may run only once for a seeded period. With R 500, PD 200 and PC 50
// the running balance becomes 650; PD and PC themselves stay for the period's summary line.
void FoldPeriodIntoYear(std::vector<LedgerAcc>& acc) {
    // Written as c + 1 < size because size() - 1 would wrap around for an empty vector.
    for (std::size_t c = 0; c + 1 < acc.size(); ++c) {
        LedgerAcc& a = acc[c];
        a.R += a.PD - a.PC;
        a.YD += a.PD;
        a.YC += a.PC;
        a.RB += a.PDB - a.PCB;
        a.YDB += a.PDB;
        a.YCB += a.PCB;
    }
    SumIntoLastColumn(acc);
}

StatedBalance LevelBalance() {
    return {QStringLiteral("平"), Money(), Money()};
}

// The currency amount takes its sign from the side, not from the base difference: a credit of 700
// with fcy 100 changes base by -700 and cur by -100. An entry whose debit is zero counts as a
// credit.
void AddEntryToBalance(Money& base, Money& cur, Money debit, Money credit, Money fcy) {
    base += debit - credit;
    cur += debit.isZero() ? -fcy : fcy;
}

// The base amount alone decides whether the line is level; the currency amount is then stated as
// zero too. For a debit account, base -300 and cur -40 first give "借" with -300 and end as "贷"
// with 300 and 40.
StatedBalance StateSplitLineBalance(Money base, Money cur, bool debitSide) {
    if (IsLevel(base))
        return LevelBalance();
    StatedBalance s = debitSide ? StatedBalance{QStringLiteral("借"), base, cur}
                                : StatedBalance{QStringLiteral("贷"), -base, -cur};
    // Both amounts change sign together, so balFor can still be negative when its sign differed
    // from that of the base balance.
    if (s.bal.isNegative()) {
        s.dc = debitSide ? QStringLiteral("贷") : QStringLiteral("借");
        s.bal = -s.bal;
        s.balFor = -s.balFor;
    }
    return s;
}

Result<void> LedgerBalanceReader::prepare(Db& set) {
    auto q = set.prepare(QStringLiteral(
        "SELECT FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal WHERE FPeriod = ? AND "
        "FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ? AND FBase = ?"));
    if (!q)
        return q.error();
    m_q.emplace(std::move(*q));
    return {};
}

Result<LedgerBalanceRow> LedgerBalanceReader::read(int period, const QString& acct, std::int32_t clsId,
                                                   const QString& objId, const QString& cy, bool base) {
    Query& q = *m_q;
    q.bind(1, period).bind(2, acct).bind(3, clsId).bind(4, objId).bind(5, cy).bind(6, base);
    // Stays not present when the query finds no row, which a caller can tell from a failure.
    LedgerBalanceRow row;
    auto more = q.next();
    if (!more)
        return more.error();
    // The order of the values follows both the SELECT list and the fields of LedgerBalanceRow.
    // They are copied out before the statement is reset for the next read.
    if (*more)
        row = {q.getMoney(0), q.getMoney(1), q.getMoney(2), q.getMoney(3), q.getMoney(4), q.getMoney(5), true};
    q.reset();
    return row;
}

// If no period holds amounts, the opening and year-to-date fields keep the values the caller
// passed in, and the running balance is still set from the opening.
Result<void> ReadOpening(LedgerAcc& a, bool baseOnly, int startPeriod, bool walkBack, const BalanceRowSource& source) {
    auto read = [&](bool base, Money& o, Money& yd, Money& yc) -> Result<void> {
        for (int period = startPeriod; period >= 1; --period) {
            auto row = source(period, base);
            if (!row)
                return row.error();
            if (!row->empty()) {
                // The start period's own movement is taken out of the year-to-date amounts,
                // because post adds it again entry by entry. With a year-to-date debit of 900 and
                // a period debit of 200, YD opens at 700.
                if (period == startPeriod) {
                    o = row->beg;
                    yd = row->ytdDebit - row->debit;
                    yc = row->ytdCredit - row->credit;
                } else {
                    // An earlier period lies wholly before the range, so its closing balance and
                    // full year-to-date amounts are the opening.
                    o = row->end;
                    yd = row->ytdDebit;
                    yc = row->ytdCredit;
                }
                return {};
            }
            if (!walkBack)
                break;
        }
        return {};
    };
    if (auto r = read(false, a.O, a.YD, a.YC); !r)
        return r;
    if (baseOnly) {
        a.OB = a.O;
        a.YDB = a.YD;
        // The base side is searched separately, so with walkBack it may come from a different
        // period than the own-currency side.
        a.YCB = a.YC;
    } else if (auto r = read(true, a.OB, a.YDB, a.YCB); !r) {
        return r;
    }
    a.R = a.O;
    a.RB = a.OB;
    return {};
}

// Sets the period amounts only; FoldPeriodIntoYear is what brings them into the running and
// year-to-date amounts. The amounts are assigned, not added, so seeding has to come before any
// entry of the period is posted.
Result<void> SeedPeriodOne(LedgerAcc& a, bool baseOnly, bool skipEmpty, const BalanceRowSource& source) {
    auto row = source(1, false);
    if (!row)
        return row.error();
    if (skipEmpty && row->empty())
        return {};
    a.PD = row->debit;
    a.PC = row->credit;
    if (baseOnly) {
        a.PDB = a.PD;
        a.PCB = a.PC;
        return {};
    }
    auto b = source(1, true);
    if (!b)
        return b.error();
    a.PDB = b->debit;
    a.PCB = b->credit;
    return {};
}

// Debit and credit are tested apart, so a period with 50 on each side counts although its balance
// did not change.
bool HasPeriodMovement(const LedgerAcc& a) {
    return !a.PD.isZero() || !a.PC.isZero() || !a.PDB.isZero() || !a.PCB.isZero();
}

LedgerRunSettings ReadLedgerRunSettings(Db& set) {
    LedgerRunSettings s;
    s.baseCy = PrefColumn(set, "FBaseCy").toText().trimmed();
    s.autoBalDC = IsOn(PrefColumn(set, "FAutoBalDC"));
    s.printJnl = IsOn(PrefColumn(set, "FPrintJnl"));
    s.cashAc = PrefColumn(set, "FCashAc").toText().trimmed();
    const db::CalendarSettings cal = db::ReadCalendarSettings(set);
    s.year = cal.currentYear;
    s.byMonth = cal.mode == db::kCalendarNaturalMonths;
    const int firstPeriod = int(PrefColumn(set, "FstartPeriod").toInt());
    // Holds only while the set is still in its starting year. With a first period of 7 in that
    // year firstPeriod is 7; in any other year it is 1. A stored value below 1 is raised to 1, and
    // OpensBeforeFirstPeriod is then false for every start period.
    s.periodOneRule = PrefColumn(set, "FStartYear").toInt() == s.year && firstPeriod != 1;
    s.firstPeriod = s.periodOneRule ? std::max(1, firstPeriod) : 1;
    s.sort = int(OptionValue(set, "GL_EntrySortOnSubLdg", 1).toInt());
    if (s.sort < 1 || s.sort > 4)
        s.sort = 1;
    s.len1 = common::CurrentSession.codeLengths[0] > 0 ? common::CurrentSession.codeLengths[0] : 4;
    // FIsBankAc wins when both columns exist, since FBank is tried only while no name has been
    // found.
    for (const char* c : {"FIsBankAc", "FBank"}) {
        if (s.bankColumn.isEmpty() && set.columnExists(QStringLiteral("GLAcct"), QString::fromLatin1(c)))
            s.bankColumn = QString::fromLatin1(c);
    }
    return s;
}

// With a first period of 7, start periods 2 to 6 qualify, while 1 and 7 do not.
bool OpensBeforeFirstPeriod(const LedgerRunSettings& s, int startPeriod) {
    return s.periodOneRule && startPeriod > 1 && startPeriod < s.firstPeriod;
}

bool IsBaseOrAll(const QString& code, const QString& baseCy) {
    return code == QLatin1String("*") || code.compare(baseCy, Qt::CaseInsensitive) == 0;
}

// The first request for a period looks up both its ends, so the other end needs no second lookup.
// The period alone is enough as key because the year is fixed for the object.
QDate PeriodDates::date(int period, bool end) {
    auto it = m_dates.find(period);
    if (it == m_dates.end())
        it = m_dates
                 .emplace(period, std::make_pair(db::PeriodDate(m_set, m_year, period, 1),
                                                 db::PeriodDate(m_set, m_year, period, 31)))
                 .first;
    return end ? it->second.second : it->second.first;
}

// Every order begins with the period, which keeps a period's entries together for its totals. The
// query must also join GLVchGroup, as all four orders name it. A value outside 1 to 4 gets the
// first order.
QString EntryOrderBy(int sort) {
    static const char* const orders[] = {
        "GLVch.FPeriod, GLVch.FDate, GLVchGroup.FOrder, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID",
        "GLVch.FPeriod, GLVch.FDate, GLVch.FSerialNum, GLVchGroup.FOrder, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID",
        "GLVch.FPeriod, GLVchGroup.FOrder, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID, GLVch.FDate",
        "GLVch.FPeriod, GLVchGroup.FOrder, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID, GLVch.FSerialNum, GLVch.FDate"};
    const int k = sort >= 1 && sort <= 4 ? sort - 1 : 0;
    return QStringLiteral(" ORDER BY ") + QString::fromLatin1(orders[k]);
}

QString PeriodTotalText(int period, bool byMonth) {
    QString total = QString::fromUtf8(kPeriodTotalText);
    if (!byMonth)
        total += QStringLiteral(" (") + QString::number(period) + QStringLiteral(")");
    return total;
}

// When the row collides with a unique key, OR IGNORE leaves the earlier row and its FStart as they
// are; no row is counted and the result is false. FLen stays 0 until SetNavLength sets it.
Result<bool> OpenNavPage(Db& scratch, std::int32_t key, const QString& acct, std::int32_t clsId,
                         const QString& objId, std::int32_t start) {
    auto r = scratch.exec(QStringLiteral("INSERT OR IGNORE INTO GLSLNav (FUID, FAcctID, FClsID, FObjID, FStart, FLen) "
                                         "VALUES (?, ?, ?, ?, ?, 0)"),
                          {Value(key), acct, Value(clsId), objId, Value(start)});
    if (!r)
        return r.error();
    return *r > 0;
}

Result<void> SetNavLength(Db& scratch, std::int32_t key, const QString& acct, std::int32_t clsId,
                          const QString& objId, std::int32_t length) {
    auto r = scratch.exec(QStringLiteral("UPDATE GLSLNav SET FLen = ? WHERE FUID = ? AND FAcctID = ? AND FClsID = ? "
                                         "AND FObjID = ?"),
                          {Value(length), Value(key), acct, Value(clsId), objId});
    if (!r)
        return r.error();
    return {};
}

// Numbering starts again at 0 here but not in setPage, so line numbers run on across the pages of
// a run.
Result<void> LedgerLineWriter::prepare(Db& scratch, std::int32_t key) {
    auto ins = scratch.prepare(QStringLiteral(
        "INSERT INTO GLSubLdg (FUID, FRID, FAcctID, FClsID, FObjID, FPeriod, fDate, FGroup, FNum, FTransID, FExp, "
        "FSideAc, FDebit, FCredit, FDebitFor, FCreditFor, FDC, FBal, FBalFor, FCyID, FFcyAmt, FExchRate, FSettCode, "
        "FSettNo, FSettleDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!ins)
        return ins.error();
    m_insert.emplace(std::move(*ins));
    m_key = key;
    m_nextRid = 0;
    return {};
}

void LedgerLineWriter::setPage(const QString& acct, std::int32_t clsId, const QString& objId) {
    m_acct = acct;
    m_cls = clsId;
    m_obj = objId;
}

Result<void> LedgerLineWriter::write(const LedgerLine& l) {
    Query& q = *m_insert;
    auto money = [](const std::optional<Money>& m) { return m ? Value(*m) : Value::null(); };
    // The 25 positions follow the column list in prepare; a column added there needs its value at
    // the same place here.
    q.bind(1, m_key)
        .bind(2, m_nextRid)
        .bind(3, m_acct)
        .bind(4, m_cls)
        .bind(5, m_obj)
        .bind(6, l.period)
        .bind(7, l.date.isValid() ? Value(l.date) : Value::null())
        .bind(8, l.group)
        .bind(9, l.num)
        .bind(10, l.transId)
        .bind(11, l.exp.isMissing() ? Value::null() : Value(l.exp.toText().left(120)))
        .bind(12, l.sideAc)
        .bind(13, money(l.debit))
        .bind(14, money(l.credit))
        .bind(15, money(l.debitFor))
        .bind(16, money(l.creditFor))
        .bind(17, l.balance.dc)
        .bind(18, l.balance.bal)
        .bind(19, l.balance.balFor)
        .bind(20, l.cy)
        .bind(21, l.fcy)
        .bind(22, l.rate)
        .bind(23, l.settCode)
        .bind(24, l.settNo)
        .bind(25, l.settDate);
    if (auto r = q.exec(); !r)
        return r.error();
    // Counted only after a successful insert, so a failed line uses up no number.
    ++m_nextRid;
    return {};
}

// The callback gets the position in `codes`, not a running count: with codes RMB, USD and "*",
// choosing "usd" calls it once with column 1. A choice that matches no code runs nothing and still
// succeeds. The first failure stops the loop.
Result<void> ForStatedColumns(const QStringList& codes, const QString& chosen,
                              const std::function<Result<void>(int column, const QString& code)>& fn) {
    for (int c = 0; c < codes.size(); ++c) {
        if (chosen != QLatin1String("*") && codes[c].compare(chosen, Qt::CaseInsensitive) != 0)
            continue;
        if (auto r = fn(c, codes[c]); !r)
            return r;
    }
    return {};
}

void BeginLedgerPages(const QString& caption, std::size_t count) {
    // At least 1, so that a run without pages does not give the progress bar an empty range.
    common::BeginProgress(caption, 0, std::max<std::int32_t>(1, std::int32_t(count)));
}

bool LedgerPagesEscaped() {
    return common::EscapePressed();
}

void LedgerPageDone(int done) {
    common::SetProgress(done);
}

void EndLedgerPages() {
    common::EndProgress();
}

// The offsets 0 to 13 follow kLedgerEntryColumns, and `first` leaves room for a query's own
// columns ahead of them.
void ReadLedgerEntry(const Query& q, int first, LedgerEntry& e) {
    e.period = int(q.getInt(first));
    e.group = q.getText(first + 1);
    e.num = int(q.getInt(first + 2));
    e.entryId = int(q.getInt(first + 3));
    e.date = q.getDate(first + 4);
    e.exp = q.value(first + 5);
    e.transId = q.value(first + 6);
    e.cy = q.getText(first + 7);
    e.rate = q.value(first + 8);
    e.fcy = q.getMoney(first + 9);
    e.debit = q.getMoney(first + 10);
    e.credit = q.getMoney(first + 11);
    e.settCode = q.value(first + 12);
    e.settNo = q.value(first + 13);
}

// After the last row `e` still holds the previous entry, so the result has to be checked before it
// is used.
Result<bool> NextLedgerEntry(Query& q, int first, LedgerEntry& e) {
    auto more = q.next();
    if (!more)
        return more.error();
    if (*more)
        ReadLedgerEntry(q, first, e);
    return *more;
}

Result<Query> PrepareBound(Db& db, const basedata::BoundSql& sql) {
    auto q = db.prepare(sql.sql);
    if (!q)
        return q.error();
    q->bindAll(sql.params);
    return std::move(*q);
}

// The entry's debit only picks the side; the amounts come from `cur` and `base`, so a caller can
// pass part of an entry. The other side gets zero, not NULL: a credit entry with cur 10 and base
// 70 has creditFor 10, credit 70 and both debits 0.
LedgerLine EntryLine(const LedgerEntry& e, const Value& exp, Money cur, Money base) {
    LedgerLine l;
    l.period = e.period;
    l.date = e.date;
    l.group = e.group;
    l.num = e.num;
    l.transId = e.transId;
    l.exp = exp;
    l.cy = e.cy;
    l.fcy = cur;
    l.rate = e.rate;
    l.settCode = e.settCode;
    l.settNo = e.settNo;
    const bool debit = !e.debit.isZero();
    l.debitFor = debit ? cur : Money();
    l.debit = debit ? base : Money();
    l.creditFor = debit ? Money() : cur;
    l.credit = debit ? Money() : base;
    return l;
}

// The balance is left for the caller to fill in. Empty totals, as for an opening line, stay empty
// and are stored as NULL.
LedgerLine SummaryLine(const QString& exp, const Value& period, const QDate& date, const LedgerAcc::Totals& t,
                       bool columns) {
    LedgerLine l;
    l.period = period;
    l.date = date;
    l.exp = exp;
    if (columns)
        l.sideAc = QStringLiteral("*");
    l.debitFor = t.debitFor;
    l.creditFor = t.creditFor;
    l.debit = t.debit;
    l.credit = t.credit;
    return l;
}

}  // namespace qb::books
