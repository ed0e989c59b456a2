#pragma once
// Item values from the books: an account's value, or a range of sibling
// accounts, for one report column (a year, a run of periods and a value
// kind), read from the balances, the profit-and-loss table and the budget;
// and the column computation that evaluates every row for one column.
#include "reports/analysis/analysis_model.h"

#include <QDate>
#include <QHash>
#include <array>
#include <map>
#include <optional>
#include <tuple>

namespace qb::reports::analysis {

// Value kinds of a column.
enum ValueKind {
    KindOpening = 0,     // FBegBal, first period only
    KindClosing = 1,     // FEndBal, first period only
    KindDebit = 2,       // FDebit, summed
    KindCredit = 3,      // FCredit, summed
    KindYtdDebit = 4,    // FYtdDebit, first period only
    KindYtdCredit = 5,   // FYtdCredit, first period only
    KindProfit = 6,      // GLPnL fAmt, summed
    KindYtdProfit = 7,   // GLPnL FYTD, first period only
    KindBudget = 8,      // GLBudget FBudget + FAdjust, summed, always the current year
};

struct ColumnContext {
    int year = 0;
    int firstPeriod = 1;
    int lastPeriod = 1;
    int kind = KindClosing;
};

// Write modes of a column.
enum WriteMode { WriteValues = 0, WriteValuesKeepBase = 1, WriteChange = 2, WriteChangeKeepBase = 3 };

class AnalysisBooks {
public:
    AnalysisBooks(Db& db, const AccountChart& chart);
    int currentYear() const { return m_currentYear; }
    int currentPeriod() const { return m_currentPeriod; }
    const AccountChart& chart() const { return m_chart; }

    Money accountValue(const QString& code, bool creditSide, const ColumnContext& column);
    Money accountRangeValue(const QString& first, const QString& last, const ColumnContext& column);

    // The start or end date of a period from GLPeriod (the current year's
    // row of that period when the year has none); invalid when neither.
    QDate periodBoundaryDate(int year, int period, bool end);

private:
    // The stored value of every account (all items and currencies, base
    // currency) for one table, year and period: code -> the kind's field.
    const QHash<QString, Money>& periodValues(int kind, int year, int period);
    bool readsFirstPeriodOnly(int kind) const;

    Db& m_db;
    const AccountChart& m_chart;
    int m_currentYear = 0;
    int m_currentPeriod = 0;
    int m_startYear = 0, m_startPeriod = 0;
    bool m_budgetAdjust = false;
    std::map<std::tuple<int, int, int>, QHash<QString, Money>> m_cache;
};

// One computed column: the cell of each row (none: left empty) and, with a
// base row, the share column to its right.
struct ColumnCells {
    std::vector<std::optional<double>> cells;
    std::vector<std::optional<double>> shares;  // empty without a base row
};

// Evaluates every row of `report` for the column and writes by the mode;
// the rows' Amount (and BaseAmount by the mode) change.
ColumnCells FillAnalysisColumn(AnalysisReport& report, AnalysisBooks& books, const ColumnContext& column,
                               int baseRow, int writeMode);

}  // namespace qb::reports::analysis
