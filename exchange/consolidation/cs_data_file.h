#pragma once
// The consolidation data file (".PSS") a member company sends its parent
// for one consolidation period: a database with the values of its report
// items (ItemData), its equity data (Investment), its vouchers with other
// companies of the group (MMVch) and its balances with each of them
// (SpecialBalance).

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <array>
#include <vector>

namespace qb {
class Db;
}

namespace qb::exchange {

class CsReportValues;

// The nine special balances in column order.
inline constexpr int kSpecialBalances = 9;

struct CsExportChoice {
    std::vector<int> reportIds;  // the reports to send, in list order
    bool writeItems = true;      // false: ItemData stays empty (no report listed)
    std::array<QString, kSpecialBalances> special;  // first-level account codes
    Money invstAmt;
    double invstRate = 0;
    double badDebtsRate = 0;
    Money bondInvst;
    // The equity data is kept in the set (MMInvestment) when the file is
    // the one sent; a preview keeps nothing.
    bool keepInSet = true;
};

// The ItemData key of a cell exported in ledger period `period`: the year
// and consolidation period its relative year and period name.
struct CsItemKey {
    int year = 0;
    int csPeriod = 0;
};
CsItemKey CsCellKey(int currentYear, int periodsInYear, int periodsPerYear, int period, int cellYear,
                    int cellPeriod);

// Writes the data file at `path` for the ledger period of `values`: made
// beside it, then put in its place in one step; the account set's
// MMInvestment keeps the equity data.  A failure leaves no new file (an
// existing one stays) and names its step in the error text.
Result<void> WriteCsData(Db& db, CsReportValues& values, const CsExportChoice& choice, const QString& path);

}  // namespace qb::exchange
