#pragma once
// Enabling the account set: under the key lock, the opening data is rebuilt,
// checked and turned, in one transaction, into the balance rows of period 1
// and of the enabling period (GLBal, GLPnL, GLQtyBal, ICBal, FABal); the
// same transaction empties the initial tables and sets FClosed (and
// FICClosed with the inventory module in use).  A refusal, a cancel or a
// failure leaves the set as it was.

#include "opening/init_rebuild.h"
#include "platform/sql/db.h"

#include <QColor>
#include <QString>

namespace qb::opening {

// What the enabling dialog shows: its label with its colour, the progress
// bar, and its cancel flag.
class EnableReporter : public InitProgress {
public:
    virtual void setMessage(const QString& text, const QColor& colour) = 0;
};

inline constexpr char kEnableFailedText[] = "准备启用账套的过程中遇到错误，操作失败。";
inline constexpr char kTrialBalanceText[] = "初始数据试算表不平衡，不能启用此账套。";

// True when the set was enabled.
bool EnableAccountSet(Db& db, EnableReporter& reporter);

// The current period's quantity totals in GLQtyBal (account rows and class
// totals) set to the sums of their account's item rows (of its first item
// class); runs inside the caller's transaction.
Result<void> SumItemQuantitiesToAccounts(Db& db);

// 0 to go on, non-zero to stop (the user refused after the question).
int CheckInitProfitAndLoss(Db& db);

}  // namespace qb::opening
