#pragma once
// The pieces the line-writing books (the detail ledger and the
// counter-account summary) share: settings of a run, the per-currency
// accumulators, the balance rows an opening is read from, the period dates,
// the entry orders and the page index.  Each book keeps its own rules on top
// (which balance a line states, which lines a page gets).

#include "basedata/query_wizard.h"
#include "platform/money.h"
#include "platform/result.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qb::books {

// Appends SQL text and its bound values.
void AppendSql(basedata::BoundSql& to, const QString& sql, const Params& params = {});
void AppendSql(basedata::BoundSql& to, const basedata::BoundSql& part);

// A yes/no column read as set; NULL and a missing column read as not set.
bool IsOn(const Value& v);

// Below half a cent a balance reads as level.
bool IsLevel(Money m);

// The kinds of summary line, as both books number them.
inline constexpr int kSummaryOpening = 0;
inline constexpr int kSummaryDay = 1;
inline constexpr int kSummaryPeriod = 2;
inline constexpr int kSummaryYear = 3;

// One currency column's accumulators: the column's own currency (plain
// name) and the base currency (suffix B).  The last column of a run holds
// the base-currency sums of the real ones (see SumIntoLastColumn).
struct LedgerAcc {
    Money O, OB;    // opening of the range
    Money R, RB;    // running balance, debit positive
    Money YD, YDB;  // year to date
    Money YC, YCB;
    Money PD, PDB;  // period
    Money PC, PCB;
    Money DD, DDB;  // day
    Money DC, DCB;

    // One entry: `cur` in the column's currency, `base` in base currency.
    void post(bool debit, Money cur, Money base);
    void clearPeriod();  // period and day
    void clearDay();

    // Debit and credit of a day, period or year summary line; nothing for
    // the opening.
    struct Totals {
        std::optional<Money> debitFor, creditFor, debit, credit;
    };
    Totals totals(int kind) const;
};

// Sets the last column to the base-currency sums of the others; its own
// currency amounts equal them.
void SumIntoLastColumn(std::vector<LedgerAcc>& acc);

// The period's movement of every real column joins its running and
// year-to-date amounts (a period whose movement was seeded from its balance
// row), then the last column is summed again.
void FoldPeriodIntoYear(std::vector<LedgerAcc>& acc);

// What a balance line states: "借", "贷" or "平" and the amounts.
struct StatedBalance {
    QString dc;
    Money bal, balFor;
};

// The level statement.
StatedBalance LevelBalance();

// Adds an entry's effect to a debit-positive balance pair.
void AddEntryToBalance(Money& base, Money& cur, Money debit, Money credit, Money fcy);

// What a split line of a cash-like entry (one line per opposite entry, each
// with the balance after its own part) states for its debit-positive
// balance: level below half a cent; otherwise in the account's direction,
// turned over when that reads negative, whatever FAutoBalDC says.  A line
// that stands alone for its entry states its balance as any other line.
StatedBalance StateSplitLineBalance(Money base, Money cur, bool debitSide);

// One GLBal row; `present` false when there is none.
struct LedgerBalanceRow {
    Money beg, debit, credit, ytdDebit, ytdCredit, end;
    bool present = false;
    bool empty() const {
        return !present || (beg.isZero() && debit.isZero() && credit.isZero() && ytdDebit.isZero() &&
                            ytdCredit.isZero() && end.isZero());
    }
};

// Reads GLBal rows through one prepared statement.
class LedgerBalanceReader {
public:
    Result<void> prepare(Db& set);
    Result<LedgerBalanceRow> read(int period, const QString& acct, std::int32_t clsId, const QString& objId,
                                  const QString& cy, bool base);

private:
    std::optional<Query> m_q;
};

using BalanceRowSource = std::function<Result<LedgerBalanceRow>(int period, bool base)>;

// The opening and year-to-date amounts of a column from the start period's
// balance row; with `walkBack` (unposted vouchers count) from the latest
// earlier period holding amounts.  A base-currency or all-currencies column
// copies its amounts to the base side.  Sets the running balance to the
// opening.
Result<void> ReadOpening(LedgerAcc& a, bool baseOnly, int startPeriod, bool walkBack,
                         const BalanceRowSource& row);

// A set whose first year began after period 1 keeps that period's amounts
// in its balance row only: they stand as the period's movement.  With
// `skipEmpty` an empty own-currency row leaves the column alone.
Result<void> SeedPeriodOne(LedgerAcc& a, bool baseOnly, bool skipEmpty, const BalanceRowSource& row);

// Whether a column holds a movement of the period (debit or credit, in its
// currency or in base currency): a seeded period 1 counts as a period with
// entries.
bool HasPeriodMovement(const LedgerAcc& a);

// The settings every line-writing run reads first.
struct LedgerRunSettings {
    QString baseCy;      // FBaseCy
    QString cashAc;      // FCashAc
    QString bankColumn;  // the bank flag's column of GLAcct; empty when none
    bool autoBalDC = false;
    bool printJnl = false;
    bool byMonth = true;         // periods are calendar months
    bool periodOneRule = false;  // the first year began after period 1
    int firstPeriod = 1;         // with periodOneRule: the first period of use
    int year = 0;
    int sort = 1;  // GL_EntrySortOnSubLdg, 1 to 4
    int len1 = 4;  // level-1 code length
};
LedgerRunSettings ReadLedgerRunSettings(Db& set);

// Whether a range that starts at `startPeriod` opens from an earlier
// period's balance rows: in the first year of a set begun after period 1
// the periods between period 1 and the first period of use hold none (their
// movements stand in period 1's rows), so such a range opens at period 1's
// closing.
bool OpensBeforeFirstPeriod(const LedgerRunSettings& s, int startPeriod);

// Whether the code names the base currency or all currencies ("*").
bool IsBaseOrAll(const QString& code, const QString& baseCy);

// First and last date of the periods of one year, read once each.
class PeriodDates {
public:
    PeriodDates(Db& set, int year) : m_set(set), m_year(year) {}
    QDate date(int period, bool end);

private:
    Db& m_set;
    int m_year;
    std::map<int, std::pair<QDate, QDate>> m_dates;
};

// " ORDER BY ..." of the entries query for the entry-order option (1 to 4).
QString EntryOrderBy(int sort);

// "本 期 合 计", with the period number when periods are not months.
QString PeriodTotalText(int period, bool byMonth);

// One line of a page as the line-writing books write it into GLSubLdg.
struct LedgerLine {
    Value period;
    QDate date;
    Value group, num, transId;
    Value exp;  // cut to 120 characters; missing: NULL
    Value sideAc;
    std::optional<Money> debit, credit, debitFor, creditFor;  // none: NULL
    StatedBalance balance;
    Value cy, fcy, rate, settCode, settNo, settDate;
};

// What both books read of a voucher entry, from the columns
// kLedgerEntryColumns names in this order.
struct LedgerEntry {
    int period = 0;
    QString group;
    int num = 0;
    int entryId = 0;
    QDate date;
    Value exp, transId;
    QString cy;
    Value rate;
    Money fcy, debit, credit;
    Value settCode, settNo;
};
inline constexpr char kLedgerEntryColumns[] =
    "GLVch.FPeriod, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID, GLVch.FDate, GLVch.FExp, GLVch.FTransID, "
    "GLVch.FCyID, GLVch.FExchRate, GLVch.FFcyAmt, GLVch.FDebit, GLVch.FCredit, GLVch.FSettleCode, GLVch.FSettleNo";
// Reads the entry from the row's columns `first` on.
void ReadLedgerEntry(const Query& q, int first, LedgerEntry& e);
// Steps the entries query and reads the next entry; false after the last.
Result<bool> NextLedgerEntry(Query& q, int first, LedgerEntry& e);
// The statement prepared with its values bound.
Result<Query> PrepareBound(Db& db, const basedata::BoundSql& sql);

// The line of an entry: its keys, explanation (`exp`) and currency, with
// `cur` (in its currency) and `base` on its own side (the debit side when
// its debit is not zero); the balance and opposite account are the book's.
LedgerLine EntryLine(const LedgerEntry& e, const Value& exp, Money cur, Money base);
// A summary line: explanation, period, date and the totals; `columns` (all
// currencies in columns) marks its opposite account "*".
LedgerLine SummaryLine(const QString& exp, const Value& period, const QDate& date, const LedgerAcc::Totals& t,
                       bool columns);

// The prepared insert of a run's lines under one scratch key, numbered from
// 0 in the order written.
class LedgerLineWriter {
public:
    Result<void> prepare(Db& scratch, std::int32_t key);
    // The page the next lines belong to.
    void setPage(const QString& acct, std::int32_t clsId, const QString& objId);
    Result<void> write(const LedgerLine& line);
    // The number the next line takes.
    std::int32_t nextRid() const { return m_nextRid; }

private:
    std::optional<Query> m_insert;
    std::int32_t m_key = 0;
    std::int32_t m_nextRid = 0;
    QString m_acct, m_obj;
    std::int32_t m_cls = 0;
};

// Runs `fn` for every currency column a run states: all of them when the
// chosen currency is "*" (all currencies), else the chosen one's.  `codes`
// are the columns' currency codes, the last one "*".
Result<void> ForStatedColumns(const QStringList& codes, const QString& chosen,
                              const std::function<Result<void>(int column, const QString& code)>& fn);

// Writes a run's pages one after the other under a progress bar
// (`caption`), each in a scratch transaction of its own, so Escape (read
// between pages) and a failure keep the pages written before.  A page
// `wanted` refuses is passed over.  The first failure ends the run;
// `cancelled` tells an Escape.
template <class Page>
Result<void> WriteLedgerPages(Db& scratch, const QString& caption, const std::vector<Page>& pages,
                              const std::function<bool(const Page&)>& wanted,
                              const std::function<Result<void>(const Page&)>& write, bool& cancelled);

// Adds the page to GLSLNav starting at `start`; true when it is new.
Result<bool> OpenNavPage(Db& scratch, std::int32_t key, const QString& acct, std::int32_t clsId,
                         const QString& objId, std::int32_t start);
Result<void> SetNavLength(Db& scratch, std::int32_t key, const QString& acct, std::int32_t clsId,
                          const QString& objId, std::int32_t length);

// Progress and Escape of WriteLedgerPages, apart from the template.
void BeginLedgerPages(const QString& caption, std::size_t count);
bool LedgerPagesEscaped();
void LedgerPageDone(int done);
void EndLedgerPages();

template <class Page>
Result<void> WriteLedgerPages(Db& scratch, const QString& caption, const std::vector<Page>& pages,
                              const std::function<bool(const Page&)>& wanted,
                              const std::function<Result<void>(const Page&)>& write, bool& cancelled) {
    BeginLedgerPages(caption, pages.size());
    Result<void> failed;
    int done = 0;
    for (const Page& p : pages) {
        if (LedgerPagesEscaped()) {
            cancelled = true;
            break;
        }
        if (wanted && !wanted(p)) {
            LedgerPageDone(++done);
            continue;
        }
        WriteTransaction tx(scratch);
        failed = write(p);
        if (auto c = tx.commit(); failed && !c)
            failed = c;
        if (!failed)
            break;
        LedgerPageDone(++done);
    }
    EndLedgerPages();
    return failed;
}

}  // namespace qb::books
