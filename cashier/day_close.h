#pragma once
// The cashier close (出纳轧账) and its reversal (出纳反轧账), free of widgets.
//
// A close marks every cash journal row, bank journal row and statement line
// dated on or before the close date closed (FBeenClosed) and makes the date
// the set's last cashier close date (GLPref FTRClosedDate).  A close on the
// last day of a period (期末轧账, also the year-end close) moreover:
//   - recomputes the running balances (FBalance) of every cashier account
//     and currency from the later of the period's first day and the cashier
//     start date, rows closed earlier keeping theirs;
//   - deletes the balance rows of period p + 1, rebuilds those of period p
//     for the cash journals, the bank journals and the statements, and rolls
//     them into new p + 1 rows (opening = closing, movement 0, year to date
//     carried);
// all in one transaction, which an interruption rolls back.  A plain close
// (date and marks) is one transaction too.  The close never moves the
// balances into a new fiscal year: that is the ledger's year-end close.
//
// Balance rows of an account and period are "made sure of" the same way
// everywhere: a zero row for each currency of the account's set (GLAcct
// FForCy: empty the base currency, "*" every currency but "*", else that
// one), and the account's rows of that period in any other currency of GLCy
// deleted.
//
// The reversal back to a date X reopens every row dated after X (X itself
// stays closed, as the panel says: "不包括指定日期"), makes X the last
// close date and deletes the balance rows of the periods after the one that
// follows X's period, or, when X is not its period's last day, after X's
// period (the next period's opening would be the taken-back close's), and
// those of period 0 or below, in one transaction; a cancel rolls it back.
// Reversing to the day before the cashier start reopens everything.

#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <functional>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kCloseLogId[] = "F005004";
inline constexpr char kCloseLauncherLogId[] = "F006056";

// The error codes of a close or reversal that failed writing the last close
// date (FTRClosedDate) or the closing marks: the windows say which of the two
// failed, each in its own words.  The database's own error stays the current
// error (platform/current_error.h), so a report with detail still names it.
inline constexpr int kClosedDateWriteError = 31901;
inline constexpr int kClosingMarksWriteError = 31902;
inline constexpr char kClosedDateWriteFailedText[] = "设置系统参数‘出纳最后轧账日期’出错！";
inline constexpr char kReverseDateWriteFailedText[] = "向前设置系统参数‘出纳轧账日期’出错！";
inline constexpr char kClosingMarksFailedText[] = "在设置出纳项目轧账标记操作过程中遇到错误。";
inline constexpr char kClosePeriodFailedText[] = "出纳结账过程中遇到错误，操作失败。";

// What the close dialog reads when it opens.
struct CloseState {
    QDate lastClosed;     // FTRClosedDate (the day before the start when never closed)
    QDate cashierStart;   // FBankStatement
    int currentYear = 0;
    int currentPeriod = 1;  // at least 1
    int startYear = 0;
    int periodsPerYear = 12;
    QDate periodEnd;      // last day of the current period
    QDate yearEnd;        // last day of the year's last period
    QDate openPeriodEnd;  // last day of the open cashier period (the one of the day after the last close)
};
Result<CloseState> ReadCloseState(Db& db);

// The date box: its first allowed day and its start value: today, but
// never after the last day of the open cashier period (a day of a later
// period could only be refused) nor before the first allowed day.
QDate FirstCloseDate(const CloseState& s);
QDate StartCloseDate(const CloseState& s, const QDate& today);

// The two check boxes as the date rules leave them for a date.
struct CloseOptions {
    QDate date;            // the date, moved to the first allowed day when earlier
    QString notice;        // shown when the date was moved
    bool monthEnd = false;
    bool yearEnd = false;
    bool yearEndShown = true;  // hidden while the date is 30 days or more before the year end
};
CloseOptions CloseDateRules(Db& db, const CloseState& s, const QDate& date);
// The date is the last day of its period.
bool IsPeriodLastDay(Db& db, const QDate& date);
// The boxes after a click on 期末轧账 (monthEnd now as clicked) or 年末轧账.
// `notice` gets the text to show, if any.
bool MonthEndAfterClick(Db& db, const CloseState& s, const QDate& date, bool monthEnd, bool yearEnd);
bool YearEndAfterClick(const CloseState& s, const QDate& date, bool yearEnd, QString* notice);

// The checks after the password, in order.  A close that leaves the
// period of the last close must follow that period's end close and go no
// further than the next period ("第c期期末还未轧账，请轧账！…不能隔期轧账。"):
// a period closed past without its end close would have no balance rows
// and the periods after it no opening.  `Refused` shows `message` (an
// information box, or a warning box titled "信息提示" when `warning`);
// `Reset` showed nothing yet: the last close date lay in an earlier fiscal
// year and was put back to the year's first day (written), with its message.
struct CloseCheck {
    enum class Outcome { Go, Refused, Reset } outcome = Outcome::Go;
    QString message;
    bool warning = false;
    bool periodEnd = false;  // Go: a period-end (or year-end) close
};
Result<CloseCheck> CheckCashierClose(Db& db, CloseState& s, const QDate& date, bool monthEnd, bool yearEnd);

// A period-end close before the current period asks first.
inline constexpr char kClosePeriodQuestion[] = "指定轧账日期所在期间与当前会计期间不相等，是否继续？";
bool ClosePeriodBeforeCurrent(Db& db, const CloseState& s, const QDate& date);

// The plain close: the running balances (as the period-end close computes
// them), FTRClosedDate and the marks, one transaction.
Result<void> CloseJournals(Db& db, const QDate& date);

// The period-end close.  `progress(done, total)` after each rolled row;
// `interrupted()` polled before each; an interruption rolls back and gives
// false.  Errors roll back too.
struct CloseRunHooks {
    std::function<void(const QString& status)> status;
    std::function<void(int done, int total)> progress;
    std::function<bool()> interrupted;
};
Result<bool> ClosePeriodEnd(Db& db, const QDate& date, const CloseRunHooks& hooks);

// The zero balance rows of the cashier start period, when the cashier has no
// balance row at all (the close dialog's first activation).
Result<void> InitJournalBalanceRows(Db& db);

// The running balances of every cashier account and currency (the close's
// first step), and of one account and currency.
Result<void> RecalcJournalBalances(Db& db, const QDate& closeDate);
Result<void> RecalcAccountJournalBalance(Db& db, const QDate& closeDate, bool bank, const QString& account,
                                         const QString& currency);

// The currencies of an account's set, in GLCy order.
Result<QStringList> AccountCurrencies(Db& db, const QString& account);
// Makes sure of the account's rows of a period in a balance table.
Result<void> EnsureBalanceRows(Db& db, const QString& table, int period, const QString& account);
// The second half of it: deletes the account's rows of the period in the
// currencies of GLCy (but "*") outside `set`.  An empty set is no currency.
Result<void> DropOtherCurrencyBalanceRows(Db& db, const QString& table, int period, const QString& account,
                                          const QStringList& set);
// Deletes the rows of a balance table, in every period, whose account is no
// detail account (missing, or with an account beneath it).
Result<void> DeleteNonDetailBalanceRows(Db& db, const QString& table);

// --- the reversal ----------------------------------------------------------

inline constexpr char kReverseAdminOnlyText[] = "请由管理员来执行反轧账操作。";
inline constexpr char kReverseFailedText[] = "反轧账没有成功。";
inline constexpr char kReverseDoneText[] = "已成功执行了反轧账操作。";

// Checks 1 to 4: an empty message passes.  `unreadable` is set when the
// balance table cannot be read (the failure ending follows the message).
struct ReverseCheck {
    QString message;
    bool unreadable = false;
};
Result<ReverseCheck> CheckReverseClose(Db& db, const QDate& date);
// The run: false when interrupted (rolled back).  `progress(done, total)`
// per visited row.
Result<bool> ReverseCashierClose(Db& db, const QDate& date, const CloseRunHooks& hooks);

}  // namespace qb::cashier
