#pragma once
// What every cashier window, the entry dialogs, the imports, the opening
// balances and the close compute over the cashier tables of the account set:
// balances of a journal up to a row, the next order number of a day, the date
// proposed for a new row, period and year-to-date sums, unreconciled sums,
// the rate factor of a currency and the voucher entry a row names.
//
// The tables:
//   TRCashJnl      cash journal rows     (account, currency, date, order)
//   TRBankJnl      bank journal rows     (same key, settlement columns,
//                                         reconciliation marks)
//   TRBankChkNote  bank statement lines  (FDC "D" the bank debited us, "C"
//                                         it credited us; FAmount positive)
//   TRBankJnlBal   period balances of both journals (FBase always 0)
//   TRBankChkBal   period balances of the statements
// The row of the highest FPeriod in a balance table is the open cashier
// period: balances start from it.
//
// Every helper works on the database it is given and reports a failed read
// as an error: no caller shows or stores a figure built from part of the
// rows.

#include "cashier/cashier_prefs.h"
#include "platform/money.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace qb {
class Db;
}

namespace qb::cashier {

enum class JournalKind { Cash = 0, Bank = 1, Statement = 2 };

// "TRCashJnl", "TRBankJnl" or "TRBankChkNote".
QString JournalTable(JournalKind kind);
// "TRBankJnlBal" for both journals, "TRBankChkBal" for the statements.
QString BalanceTable(JournalKind kind);

inline constexpr char kCashierNotEnabledText[] = "请在当前期间启用出纳系统后再执行本操作。";

// TRBankJnlBal holds a row.
Result<bool> HasBankJournalBalances(Db& db);
// The cashier start date (GLPref FBankStatement) is the first day of the
// current period; false when it is empty.
Result<bool> IsBankStatementStartAtCurrentPeriod(Db& db);
// The cashier counts as enabled once it has balances or starts in the
// current period (tested in that order).
Result<bool> CashierEnabled(Db& db);

// The money in the first column of the statement's first row (a sum, as
// stored); 0 when there is no row.
Result<Money> SumOfMoney(Db& db, const QString& sql, const std::vector<Value>& params);
// The texts of the first column of the statement's rows, in their order.
Result<QStringList> TextColumn(Db& db, const QString& sql, const std::vector<Value>& params = {});

// The cashier start date (FBankStatement) and the last cashier close date
// (FTRClosedDate); invalid when empty.
Result<QDate> CashierStartDate(Db& db);
// The start date for a window's display: invalid also when it cannot be
// read (the error is cleared).
QDate CashierStartOrNone(Db& db);
Result<QDate> CashierClosedDate(Db& db);

// Where a balance pass from `rangeStart` starts: the range start, never
// before the first day of the year nor the cashier start date (the running
// balance of a row must not depend on the range a view asked for); with the
// first day of the year and the cashier start date (invalid when empty).
struct BalancePassBounds {
    QDate passStart;
    QDate yearStart;
    QDate cashierStart;
};
Result<BalancePassBounds> ReadBalancePassBounds(Db& db, const QDate& rangeStart);

// The period of a date (db::ReadPeriodOfDate); 0 for no date, as the start
// or close date of a cashier not started or never closed.
Result<int> PeriodOfDateOrNone(Db& db, const QDate& date);

// The cashier's preferences, its start date (invalid when empty) and the
// period of `date`, read together.
struct CashierDateFacts {
    CashierPrefs prefs;
    QDate start;
    int period = 0;
};
Result<CashierDateFacts> ReadCashierDateFacts(Db& db, const QDate& date);

// The balance of a journal (or of the statement lines) of one account and
// currency up to a date: the opening balance of the base period plus the
// rows from the base period's first day.  The base period is the smaller of
// the last balance period (the highest FPeriod of the balance table, over all
// accounts) and the period of the date, at least 1; for a day before the
// base period's first day (a year before the current one) the opening less
// the rows from that point up to that first day.  With `order` of 1 or
// more the date's rows up to that order number count; below 1 none of the
// date's rows count.  A code that is not a detail account sums every account
// beginning with it.  Rows are chosen by date alone.
Result<Money> JournalBalanceAt(Db& db, JournalKind kind, const QString& account, const QString& currency,
                               const QDate& date, int order);

// The highest order number of the date over all accounts and currencies of
// the journal, plus 1; 1 for a date without rows.
Result<int> NextJournalOrderId(Db& db, JournalKind kind, const QDate& date);

// The date proposed for a new row: the journal's latest date kept inside the
// current period (the first day when earlier, the last day when later; the
// first day when the journal is empty).  For opening items the latest date
// before the cashier start date, else the first day of the period before the
// current one.
Result<QDate> DefaultJournalDate(Db& db, JournalKind kind, bool openingItems);

// Whether journal 1 (cash) or 2 (bank) has no open row in the period (a
// period without rows counts as closed).
Result<bool> IsCashierPeriodClosed(Db& db, int period, int journal);

// Debits (debitSide) or credits of the bank journal (statementLines false) or
// of the statement lines dated on or before the date that are still open at
// that date: unmarked, or marked after the date.
Result<Money> SumUnreconciledAmount(Db& db, bool statementLines, const QString& account, const QString& currency,
                                    const QDate& date, bool debitSide);

// Debits or credits of one journal (or of the statement lines) of the
// account itself (no roll-up): on the date, or, with byPeriod, over the
// date's period.
Result<Money> SumJournalMovement(Db& db, bool byPeriod, JournalKind kind, const QString& account,
                                 const QString& currency, const QDate& date, bool debitSide);

// The year-to-date debits or credits carried into the date's period: those
// of the period's own balance row in period 1 or in the cashier's first
// period of the set's first year, else those of the row of the period before.
Result<Money> YearToDateBroughtForward(Db& db, JournalKind kind, const QString& account, const QString& currency,
                                       const QDate& date, bool debitSide);

// The factor that turns an amount of the currency into base currency: 1 /
// rate (0 for a rate of 0) when the currency divides, the rate itself when
// it multiplies ("*") or is unknown.
Result<double> RateFactor(Db& db, const QString& currency, double rate);

// The voucher entry a journal row names.  A missing entry, or one of a
// voided voucher, gives zeros and empty texts and `found` false.  A blank
// group names the voucher without group of a set without voucher groups,
// whichever blanks its group is stored with.  In a foreign currency the
// foreign amount stands on the side where the entry has its base amount.
struct LinkedVoucherEntry {
    Money debit;
    Money credit;
    QString preparer;
    QString description;
    QString settleCode;
    QString settleNo;
    bool found = false;
};
Result<LinkedVoucherEntry> ReadLinkedVoucherEntry(Db& db, const QString& currency, int period, const QString& group,
                                                  int number, int entry);

// Every blank a voucher word column (eight characters) may hold, as an SQL
// list: a blank word compares with the list, so the key indexes serve.
inline constexpr char kBlankGroupList[] =
    "('', ' ', '  ', '   ', '    ', '     ', '      ', '       ', '        ')";

// The group a voucher is stored with: for a blank group the stored blanks of
// the voucher of that period and number (the vouchers of a set without
// voucher groups keep four, the journal rows one or none), else the group
// as given.
QString StoredVoucherGroup(Db& db, int period, const QString& group, int number);

}  // namespace qb::cashier
