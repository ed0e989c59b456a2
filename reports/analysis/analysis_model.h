#pragma once
// The model of the financial analysis: the rows of an analysis (items with
// captions and formulas), the chart of accounts as the layouts and ranges
// read it, the generated balance-sheet and profit layouts, and the item
// formula (the item dialect of the formula engine).  Plain values and
// functions, no widgets.
#include "platform/money.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}
namespace qb::formula {
struct AccountRef;
}

namespace qb::reports::analysis {

// Where a report's amounts come from.
enum DataSource { SourceBalance = 0, SourceDebit = 1, SourceCredit = 2, SourceActual = 3 };

// Analysis kinds and their type ids (custom reports: 4 + list position).
inline constexpr int kBalanceSheetTypeId = 1;
inline constexpr int kProfitTypeId = 2;
inline constexpr int kFirstCustomTypeId = 4;

struct AnalysisItem {
    QString ItemName;
    QString ShortName;  // generated rows: the graph legend
    QString Formula;
    QString AcctID;     // an account row's account, else ""
    bool CreditSide = false;
    QString SecondFormula;  // evaluated in the second pass of a column
    int GraphGroup = 0;
    Money Amount;
    Money BaseAmount;
    // The row's formula has no value in the column (a division by zero, or
    // a row without a value read): its cells stay empty and later rows
    // reading it have none either.  Amount is then 0.
    bool NoAmount = false;
    bool NoBaseAmount = false;
};

struct AnalysisReport {
    std::int32_t id = 0;  // FAnaRptID; 0 for a report not saved
    QString name;
    int dataSource = SourceBalance;
    int baseItem = 0;  // row of the structure base, 1-based; 0 none
    std::vector<AnalysisItem> items;
    // The balance-sheet layout's total rows (1-based; 0 elsewhere).
    int assetsTotalRow = 0;
    int liabilitiesTotalRow = 0;
    int equityTotalRow = 0;
    int itemCount() const { return int(items.size()); }
};

// The chart of accounts in code order, read once per window.
struct ChartAccount {
    QString code;
    QString name;
    int group = 0;      // FGroup
    bool credit = false;  // FDC "C"
    int level = 0;
    QString parent;
};

class AccountChart {
public:
    static AccountChart load(Db& db);
    // For tests and callers holding their own rows; sorted here.
    explicit AccountChart(std::vector<ChartAccount> accounts = {}, int firstLevelLength = 0);
    const std::vector<ChartAccount>& accounts() const { return m_accounts; }
    const ChartAccount* find(const QString& code) const;
    // Index of the first account whose code is not below `code`.
    std::size_t lowerBound(const QString& code) const;
    int firstLevelLength() const { return m_firstLevelLength; }
    bool isDetail(const QString& code) const;

private:
    std::vector<ChartAccount> m_accounts;
    QHash<QString, std::size_t> m_index;
    int m_firstLevelLength = 0;
};

// The account-row rule: a formula of exactly one account token naming an
// account of the chart makes the row an account row.
void NormalizeAnalysisItem(AnalysisItem& item, const AccountChart& chart);

// Where an item formula stops reading as the language has it (1-based; see
// formula::ParseResult::looseAt), or where it is nested too deep; 0 when it
// reads whole or is blank.  The design view refuses to save such a formula.
int ItemFormulaErrorAt(const QString& formula);

// The value of an item formula over the rows' current amounts; account
// tokens ask `account` (a single account or a range).  Rounded to cents;
// nullopt when the formula has no value (a division by zero, a row read
// that has none, a formula that does not read whole or is nested too deep).
std::optional<Money> EvaluateItemFormula(const QString& formula, const std::vector<AnalysisItem>& items,
                          const std::function<Money(const formula::AccountRef&)>& account);

// The generated layouts, from the first-level accounts of the chart.
AnalysisReport BuildProfitLayout(const AccountChart& chart);
AnalysisReport BuildBalanceSheetLayout(const AccountChart& chart, const QString& earningsAccount);

}  // namespace qb::reports::analysis
