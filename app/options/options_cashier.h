#pragma once
// The cashier start period and bank reconciliation of the options dialog.
//
// The cashier start is stored as a date (GLPref FBankStatement) and shown as
// a year and a period relative to the current year.  It may only be set to
// the current period; moving it later deletes the cashier rows before the
// new start and re-bases the running balances of the rows that stay.

#include "platform/result.h"

#include <QDate>
#include <optional>

namespace qb {
class Db;
}

namespace qb::app {

struct YearPeriod {
    int year = 0;
    int period = 0;
    bool operator==(const YearPeriod&) const = default;
};

// The year and period of FBankStatement, the period brought into 1..N of its
// year (N = FPeriodsPerYear); nullopt when the start is not set.
std::optional<YearPeriod> CashierStartOf(Db& db);

// The refusal of a changed start that is not the current period.
enum class CashierStartCheck { Accepted, RefuseYear, RefusePeriod };
inline constexpr char kCashierStartText[] =
    "出纳系统启用期间必须是账套当前期间,如果已经启用出纳系统则指定出纳的启用期间。";
CashierStartCheck CheckCashierStart(const YearPeriod& loaded, const YearPeriod& entered,
                                    const YearPeriod& current);

// What the OK of the dialog does with the entered start.
struct CashierStartPlan {
    QDate start;               // the first day of the entered period
    bool moveLater = false;    // a start was stored and the new one is later
    bool needsQuestion = false;  // moveLater and cashier rows would go
};
CashierStartPlan PlanCashierStart(Db& db, const YearPeriod& entered);

inline constexpr char kCashierMoveQuestion[] =
    "警告：改变出纳系统启用期间，将删除新启用期间之前的现金日记账、银行日记账、银行对账单及初始余额，是否继续？";

// Moves the start later to `start`: with deleteRows the journal rows dated
// before it are deleted, the running balance each account and currency had
// on its last deleted row is taken off its remaining rows, and the opening
// balances are deleted; in every case the cashier closing date becomes the
// day before the start and GL_TRClosedCheck false.  Runs in one transaction
// (a savepoint inside the caller's).
Result<void> MoveCashierStartLater(Db& db, const QDate& start, bool deleteRows);

// Turning bank reconciliation off: the question is asked when cashier rows
// exist; the clearing empties the bank statement and clears the check marks
// of vouchers and bank journal rows.
inline constexpr char kBankCheckOffQuestion[] =
    "警告：已有出纳业务发生，如改为不启用出纳系统，则会丢失这些业务资料，继续吗？";
bool BankCheckOffNeedsQuestion(Db& db);
Result<void> ClearBankReconciliation(Db& db);

}  // namespace qb::app
