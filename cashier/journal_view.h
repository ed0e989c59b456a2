#pragma once
// The view of a journal window: the balance pass over the stored rows and
// the display rows in the scratch database, and the cells of one display row.
//
// A view is built in two steps:
//   1. the balance pass recomputes FBalance, the running balance every row
//      of the account and currency stores, from the pass start on (the
//      latest of the range start, the year start and the cashier start:
//      a row's balance never depends on the range); rows of earlier years are
//      left alone, closed rows keep their stored balance (a closed row
//      without one gets it) but move the running one, and bank rows of periods before the cashier's start period get 0
//      and move nothing.  The pass writes only balances that changed, in one
//      transaction, so a second refresh writes nothing;
//   2. the display rows under the window's key in TRCashBankJnlShow: the
//      opening row, the rows the filter lets through (every value bound), a
//      total row after each day and each period, the grand total.  Total
//      rows sum only the rows shown; every balance is the account's running
//      balance, whatever the filter hides.
// The grid then reads one display row per painted row by (key, FID).

#include "cashier/journal_helpers.h"
#include "platform/money.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>
#include <memory>

namespace qb {
class Db;
class Query;
}  // namespace qb

namespace qb::cashier {

enum class RangeStyle { ByPeriod = 0, ByDate = 1, ByDays = 2 };

// What a journal filter dialog chooses.
struct JournalFilter {
    JournalKind kind = JournalKind::Cash;
    QString account;
    QString currency;
    RangeStyle style = RangeStyle::ByPeriod;
    int startYear = 0, startPeriod = 0, endYear = 0, endPeriod = 0;
    QDate startDate, endDate;
    QDate cutOff;  // by days: the cut-off date and the day count
    int days = 0;
    int direction = 2;  // 0 debit, 1 credit, 2 both
    Money lower, upper;  // 0: no bound
    // Bank only.
    int include = 2;       // 0 unreconciled, 1 reconciled, 2 both
    QString settleCode;    // empty: every method
    QString settleNoFrom;  // empty: no bound
    QString settleNoTo;
    bool carryRows = true;  // printed pages carry "承前页/过次页" rows
};

// The dates, caption and opening text the filter gives.
struct JournalRange {
    QDate start;
    QDate end;  // invalid for the by-days style
    // Where the balance pass starts: the range start, or for the by-days
    // style, whose list reaches back to any date up to `start`, the first
    // day of the current year, so every listed row of the year shows its
    // balance as it stands now.
    QDate balanceFrom;
    QString caption;
    QString openingText;
};
JournalRange ResolveJournalRange(Db& db, const JournalFilter& f);

// The conditions the bank journal and the statement lines share, appended
// to `where` with their values bound: the dates of the range (up to the
// cut-off alone when `byDays`), reconciled or not (f.include), the
// settlement method (when not empty) and the settlement numbers (from and to
// in either order).
void AppendBankRowConditions(const JournalFilter& f, const JournalRange& range, bool byDays, const QString& settleCode,
                             QString& where, std::vector<Value>& params);

inline constexpr char kDayTotalText[] = "  本日合计";
inline constexpr char kPeriodTotalText[] = "  本期合计";
inline constexpr char kGrandTotalText[] = "  合 计 ";
inline constexpr char kCheckingBalancesText[] = "正在检查记录余额...";
inline constexpr char kBuildingJournalText[] = "正在生成日记账...";

// Called with the phase text when a phase begins (done 0), then after each
// row; count is the phase's row count.
using JournalProgress = std::function<void(const QString& phase, int done, int count)>;

struct BalancePassResult {
    Money opening;        // the balance before the pass start
    QDate passStart;
    int rowsRead = 0;
    int balancesWritten = 0;
};
// The balance pass of one account and currency from the range start.
Result<BalancePassResult> RunBalancePass(Db& db, JournalKind kind, const QString& account, const QString& currency,
                                         const QDate& rangeStart, const JournalProgress& progress = {});

struct JournalViewResult {
    int displayRows = 0;  // rows written under the key
    int shownRows = 0;    // journal rows among them
    Money opening;
    int balancesWritten = 0;
    QString caption;
};

// A key for TRCashBankJnlShow: NewScratchKey of the kind "BankJnl", moved on
// while the display table holds rows under it (another window's).
std::int32_t NewJournalViewKey(Db& scratch);
// Deletes the key's rows in TRCashBankJnlShow and TRCashBankJnlTemp.
Result<void> DeleteJournalViewRows(Db& scratch, std::int32_t key);

// Runs the balance pass and writes the display rows of the filter under the
// key (its earlier rows deleted), the scratch rows in one transaction.
Result<JournalViewResult> BuildJournalView(Db& db, Db& scratch, std::int32_t key, const JournalFilter& f,
                                           const JournalProgress& progress = {});
// The bank journal's opening items (rows dated before the cashier start) of
// one account and currency as display rows, without opening or total rows;
// no balance is recomputed or written.
Result<JournalViewResult> BuildOpeningItemsView(Db& db, Db& scratch, std::int32_t key, const QString& account,
                                                const QString& currency);

// One display row as the grid and the pre-printed form read it.
struct JournalDisplayRow {
    bool found = false;
    QDate date;  // invalid on the opening and total rows
    Value order, period, number, entry;
    QString group, account, currency, settleCode, settleNo, handler, description;
    Money debit, credit;
    Value balance;  // may be Null
    bool checked = false, autoChecked = false, closed = false;
    QDate settleDate;
};

// Reads display rows of one key by position (0-based FID).
class JournalViewReader {
public:
    JournalViewReader(Db& scratch, std::int32_t key);
    ~JournalViewReader();
    JournalDisplayRow row(int fid);
    int count();

private:
    Db& m_scratch;
    std::int32_t m_key;
    std::unique_ptr<Query> m_query;
};

// Entry numbers of a voucher link are stored from 0, as GLVch numbers a
// voucher's entries, and shown from 1, as the voucher shows them: the first
// entry of 收-1 is entry 1.  A link without a voucher number shows the
// stored value as it is.
QString EntryNumberText(const Value& number, const Value& entry);
// The entry box of the entry dialogs: the number shown for a stored entry,
// and the entry stored for a number shown (0 and 1 both name the first), of
// a row naming voucher number `number` (0: none, the entry kept as it is).
int ShownEntryNumber(int number, int storedEntry);
int StoredEntryNumber(int number, int shownEntry);

// Whether a journal row names a voucher: its voucher group is not blank, or,
// in a set whose vouchers carry no group (GLPref FGroupVch off), its voucher
// number is above 0.  A row that names none (the entry dialogs leave the
// number box at 0 or 1 and count the entry box up) shows no voucher and no
// entry number.
bool NamesVoucher(const QString& group, const Value& number, bool voucherGroups);

// The cells of a display row: the cash journal's eleven (日期 ... 经手人) or
// the bank journal's fifteen (勾对 ... 经手人); amounts as plain numbers for
// the grid to format.  No direction before the cashier start date.
QStringList JournalRowCells(JournalKind kind, const JournalDisplayRow& r, const QDate& cashierStart,
                            bool voucherGroups);
// "借", "平" or "贷" by the balance's sign; "" before the cashier start.
QString BalanceDirectionText(const JournalDisplayRow& r, const QDate& cashierStart);

}  // namespace qb::cashier
