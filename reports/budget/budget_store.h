#pragma once
// Budgets of the current year (GLBudget) as the budget window reads and
// writes them: one account, one item choice ("*" for the account as a
// whole) and one currency ("*" for all currencies in base currency) at a
// time, for every period of the year.
//
// A save writes, per period and for the budget and the adjustment, the
// row of the currency, for a foreign currency its base-currency twin
// (FBase, converted at the rate: times the rate when the currency's FOper
// is "*", else divided, to two decimals) and moves the all-currency row
// "*" by the change of the base amount.  Zeros are stored.  Everything is
// one transaction.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::reports {

struct BudgetScope {
    QString account;
    std::int64_t accountClass = 0;   // GLAcct FClsID, 0 when none
    QString item = QStringLiteral("*");
    QString currency;               // "*" for all currencies
    // The row key's class: the account's class for an item, else 0.
    std::int64_t rowClass() const { return item == QLatin1String("*") ? 0 : accountClass; }
};

// One period of the grid: columns 1 to 5.
struct BudgetPeriod {
    Money lastYearActual, lastYearBudget, actual, budget, adjust;
};

// The account facts the window needs.
struct BudgetAccount {
    QString code;
    int group = 0;
    bool creditSide = false;
    std::int64_t cls = 0;
    bool detail = false;
};
std::optional<BudgetAccount> ReadBudgetAccount(Db& db, const QString& code);

// "实际发生额" (groups 500 to 599), "借方发生额"/"贷方发生额" (400 to 499), "余额".
QString BudgetFigureName(const BudgetAccount& a);
// Whether the budget measures a balance: every group but the cost (400 to
// 499) and profit-and-loss (500 to 599) accounts, the off-balance ones
// (600) among them.
bool BudgetMeasuresBalance(const BudgetAccount& a);

// The grid's figures for periods 1..periods.
std::vector<BudgetPeriod> LoadBudgetPeriods(Db& db, const BudgetAccount& account, const BudgetScope& scope,
                                            int periods);

// The sums of the children's budgets (an item account's items for "*", a
// parent's accounts one level down) per period; nullopt when no child row
// counts.
struct ChildSums {
    std::vector<Money> budget, adjust;
};
std::optional<ChildSums> SumChildBudgets(Db& db, const BudgetAccount& account, const BudgetScope& scope, int periods);

// The periods (1-based) whose budget plus adjustment differs from the
// children's, joined by "、"; empty when none differs.
QString DifferingPeriods(const std::vector<BudgetPeriod>& grid, const ChildSums& sums);

// The rate a foreign budget's stored base-currency rows were converted at
// (every save converts every period at one rate): the one with the fewest
// decimals, up to ten, that gives each stored base row from its own row.
// nullopt for the base currency and "*", and when no period holds an amount.
std::optional<double> StoredBudgetRate(Db& db, const BudgetScope& scope, int periods);
// Whether each stored base row of a foreign budget is its own row converted
// at `rate` (true for the base currency and "*").
bool BudgetBaseRowsAgree(Db& db, const BudgetScope& scope, double rate, int periods);

// Saves the budget and adjustment of every period.  A rate of 0 or less is
// refused for a foreign currency before anything is written; the currency
// "*" is read-only.
Result<void> SaveBudget(Db& db, const BudgetScope& scope, double rate, const std::vector<BudgetPeriod>& grid);

}  // namespace qb::reports
