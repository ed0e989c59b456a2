#pragma once
// Saving the item lines of the item-balance dialog: each line is stored in
// the item's rows of GLInitBal (its currency, and "*" with the base amounts
// summed over the item's currencies) and rolled up at once into the class
// total, the account rows and the rows of every ancestor, for the line's
// currency and for "*".

#include "platform/money.h"
#include "platform/sql/db.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qb::opening {

// One line, balances in the account's own direction as the user enters
// them (a credit balance of a credit account is positive).
struct ItemBalLine {
    QString acct;
    int cls = 0;
    QString obj;
    QString cy;
    Money debitFor, creditFor, debit, credit, balFor, fcyYtd, bal, ytd;
    double qtyDebit = 0, qtyCredit = 0, qtyBal = 0;
};

// Stores one line and rolls it up, inside the caller's transaction.  Only
// rows that exist are written (the rebuild keeps the table dense).
Result<void> SaveItemBal(Db& db, const ItemBalLine& line);

struct ItemBalSaveResult {
    bool saved = false;
    // The lines that were not stored: "<class>/<item>" of a blank, "*",
    // unknown or non-detail item.
    QStringList skipped;
};

// The dialog's save: under the key lock and in one transaction, the
// account's rows in the currency are zeroed and every line is saved.  A
// refused lock saves nothing (its message was shown); a failure rolls all
// back and reports "保存核算项目初始余额时发生错误。".
ItemBalSaveResult SaveItemBalances(Db& db, const QString& acct, const QString& cy,
                                   const std::vector<ItemBalLine>& lines);

}  // namespace qb::opening
