#pragma once
// The account-set parameters the cashier reads, from the database it is
// given, with a failed read reported instead of read as 0.

#include "platform/result.h"
#include "platform/value.h"

#include <QString>

namespace qb {
class Db;
}

namespace qb::cashier {

struct CashierPrefs {
    int startYear = 0;       // FStartYear
    int currentYear = 0;     // FCurrYear
    int currentPeriod = 0;   // FCurrPeriod
    int periodsPerYear = 0;  // of the current year (12 for calendar months)
    QString baseCurrency;    // FBaseCy
    QString cashAccount;     // FCashAc: the first-level code of the cash accounts
    bool voucherGroups = false;  // FGroupVch
    QString company;         // FCompany
};

// One GLPref column; Empty when the row is missing.
Result<Value> PrefValue(Db& db, const char* column);
Result<CashierPrefs> ReadCashierPrefs(Db& db);

}  // namespace qb::cashier
