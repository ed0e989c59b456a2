#pragma once
// The OK of the account-set options dialog after its questions: one
// transaction that moves the cashier start, turns bank reconciliation off,
// writes the values and saves the lists.  A failure rolls all of it back.

#include "app/options/options_cashier.h"
#include "app/options/options_values.h"
#include "platform/result.h"
#include "voucher/voucher_group_edit.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::app {

struct OptionsSave {
    OptionValues values;
    std::optional<QDate> bankStatement;  // the new cashier start, when changed
    bool moveCashierLater = false;       // the start moves after the stored one
    bool deleteCashierRows = false;      // ... and the user agreed to lose the rows before it
    bool clearBankReconciliation = false;

    voucher::VoucherGroupList groups;
    std::vector<voucher::VoucherGroup> loadedGroups;  // as read at load: no change, no rewrite

    QStringList settlements;
    QString settlementMark;
    std::optional<QString> chequeMethod;

    bool consolidationEnabled = false;
    bool attendCs = false;
    QString companyId;
    int csPeriodsPerYear = 12;
};

// The log id of a voucher-group list mark: "D010001" (M), "D010002" (D),
// "D010003" (S); empty for an unmarked list.
QString VoucherGroupLogId(const QString& mark);

// Runs the save on the current account set (SetPref and SetOption write
// there).  Returns the notices to show once the transaction is over (change
// methods moved to another voucher group).
Result<QStringList> SaveAccountSetOptions(Db& db, const OptionsSave& save);

}  // namespace qb::app
