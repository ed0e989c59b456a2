#pragma once
// Account tests and lists of the cashier and of the bank reconciliation,
// cheque and fund windows, free of widgets (the list fillers over them are in
// cashier_combos.h).
//
// Cash accounts are the accounts whose first-level code is GLPref FCashAc;
// bank accounts carry GLAcct FIsBankAc.  The lists hold detail accounts only.
// The tests fail closed: a read that fails answers false.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::cashier {

bool AccountExists(Db& db, const QString& code);
bool IsCashAccount(Db& db, const QString& code);
bool IsFlaggedBankAccount(Db& db, const QString& code);
// The first cash account and the last bank account in code order; "" when
// none (or the chart cannot be read).
QString FirstCashAccount(Db& db);
QString LastBankAccountId(Db& db);

// The detail cash (bank) accounts in code order.
Result<QStringList> CashAccountCodes(Db& db);
Result<QStringList> BankAccountCodes(Db& db);

// A cheque number against a bank account's ranges text: pieces separated by
// commas, each a number, "a-b", "-b" or "a-" (both bounds included); numbers
// are the leading number of a text (0 when it has none).  Empty pieces are
// skipped; an empty text holds no number.
bool IsChequeNoInRanges(const QString& chequeNo, const QString& ranges);

// The five sort keys of the reconciliation sorters ("日期" 0 ... "结算日期" 4).
struct SortKey {
    const char* caption;
    std::int32_t data;
};
std::vector<SortKey> BankSortKeys();

}  // namespace qb::cashier
