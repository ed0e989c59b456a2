#pragma once
// The warning definitions of GLAcctWarning as the list and the editor work
// with them: reading, the list's texts, the copy to every period, the
// checks and the save of the editor.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::reports {

struct WarningKey {
    QString account;
    std::int64_t cls = 0;
    QString item = QStringLiteral("*");
    QString currency;
    int period = 0;
    bool operator==(const WarningKey&) const = default;
};

// The sixteen limits in column order (FDStartBal, FDEndBal, FStartDebit ...
// FPnlEndYtdAmt); nullopt for Null.
inline constexpr std::array<const char*, 16> kWarningLimitColumns = {
    "FDStartBal", "FDEndBal", "FStartDebit", "FEndDebit", "FStartYtdDebit", "FEndYtdDebit",
    "FCStartBal", "FCEndBal", "FStartCredit", "FEndCredit", "FStartYtdCredit", "FEndYtdCredit",
    "FPnlStartAmt", "FPnlEndAmt", "FPnlStartYtdAmt", "FPnlEndYtdAmt"};

struct WarningDefinition {
    WarningKey key;
    std::array<std::optional<Money>, 16> limits;
};

// Every definition in key order (account, class, item, currency, period).
std::vector<WarningDefinition> ReadWarningDefinitions(Db& db);
std::optional<WarningDefinition> FindWarningDefinition(Db& db, const WarningKey& key);

// "借方发生额(100,900);贷方余额 >= 0": the pairs that are set.
QString WarningConditionText(const WarningDefinition& d);
// The list's row: account, item ("" for "*"), currency, period, condition,
// class, each followed by a TAB.
QString WarningRowText(const WarningDefinition& d);

Result<void> DeleteWarningDefinition(Db& db, const WarningKey& key);

// Copies the definition to every other period of the year.  `overwrite` is
// asked for each period that already has one (period number; true to
// replace); every question comes first, then one transaction writes.
// Returns the number of periods written.
Result<int> CopyWarningToAllPeriods(Db& db, const WarningKey& source, int periodsPerYear,
                                    const std::function<bool(int period)>& overwrite);

// What the editor holds.  An empty lower box, and an empty upper box or
// one holding "*", are no limit.
struct WarningForm {
    QString account;
    QString item;
    std::int64_t itemClass = 0;  // the item box's class
    QString currency;           // the currency code
    int period = 0;
    std::array<QString, 12> boxes;  // lower, upper of the six pairs
};

// Which field a refused form points at.
enum class WarningField { None, Account, Item, Period, Box };
struct WarningCheck {
    QString message;
    WarningField field = WarningField::None;
    int box = -1;  // the lower box of a refused pair
};
// The checks of the editor's save, in order; an empty message passes.
WarningCheck CheckWarningForm(Db& db, const WarningForm& form);

// Saves a checked form: a new definition (oldKey empty) or the replacement
// of oldKey in one transaction.  A key that another definition holds is
// refused with "已有同科目、同核算项目、同币别、同期间的记录存在！".
// Returns the key written.
Result<WarningKey> SaveWarningForm(Db& db, const WarningForm& form, const std::optional<WarningKey>& oldKey);

inline constexpr char kWarningDuplicate[] = "已有同科目、同核算项目、同币别、同期间的记录存在！";

}  // namespace qb::reports
