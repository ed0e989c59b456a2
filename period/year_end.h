#pragma once
// The year-end close and its helpers.
//
// CloseYear ends the fiscal year at its last period: the year's balance,
// budget, profit-and-loss and quantity rows go into the history tables, the
// non-zero closing balances become the opening rows of period 1, the open
// items are carried into GLTrans, the fixed assets roll into period 1, the
// year's vouchers and change records go (those of later periods move to the
// new year's numbering), the payroll of the last period stays as period 1,
// and the set moves to period 1 of the next year.  It is always one
// transaction (the stored switch for a run without one is not honoured),
// each step a savepoint of it, so a step skipped under the error mode
// "ignore" leaves nothing half done; the year archive made before it is the
// way back.

#include "period/closing_support.h"

#include <QSet>
#include <QString>

namespace qb::period {

// The archive name of a set closing `year`: the set's file name without its
// extension, ".A" and the year's last two digits, beside the set
// ("/data/Books/Sample.AIS", 2026 -> "/data/Books/Sample.A26").
QString YearArchivePath(const QString& setPath, int year);
// True when the file name's extension has the archive form A00 to A99.
bool IsYearArchiveFile(const QString& setPath);
// At the last period, an archive file is refused with its message; true
// when refused.
bool RefuseArchiveYearEnd(Db& db, const QString& setPath);
// Writes the archive with the database's own backup (a consistent copy
// while others write); an existing archive is replaced.  True when the copy
// FAILED, after "当前账套可能被其它应用程序打开，请关闭其它应用程序，再年结！".
// `archivePath` receives the name in any case.
bool CopyAccountSetForYearEnd(Db& db, const QString& setPath, QString* archivePath);

// The next year's GLPeriod rows of a custom calendar, inside the caller's
// transaction.
Result<void> BuildNewYearCalendar(Db& db);
// The cashier balances of the last period become period 1.  When they were
// moved before (no row of the current period), nothing moves and
// `alreadyDone` is set: the caller says "已经进行过出纳年末轧账！" once its
// transaction is over.
Result<void> CashierYearEnd(Db& db, bool* alreadyDone = nullptr);
// Cashier journal lines dated in the (new) current year take the period of
// their date.
Result<void> ReperiodCashierJournals(Db& db);
// The items the new year still works with, after the year-end has carried
// its balances into period 1, as "class<US>code" (code case folded): a
// balance or quantity in period 1, or a use in the set's code columns (the
// vouchers already entered for the new year, open items, templates,
// budgets, bank accounts, asset cards, employees, opening data).  The
// closed years' history is no use.
Result<QSet<QString>> ItemsInUseAfterYearEnd(Db& db);
// Deletes the detail customers the new year does not work with, with their
// own rows; a parent left without children becomes a detail item again.
Result<void> DeleteUnusedCustomers(Db& db);
// Empties the table when the set has it; false when it has not.
bool DropTableRows(Db& db, const QString& table);
// The year's posted, unsettled entries on open-item accounts appended to
// GLTrans after the rows each item already has, with running balances.
Result<void> CarryOpenItems(Db& db);

// The run, logged under "F005004".  `archivePath` goes into the register as
// the closed year's file.
RunOutcome CloseYear(Db& db, const QString& archivePath, const RunFeedback& feedback = {},
                     const std::function<bool()>& beforeWrite = {});

}  // namespace qb::period
