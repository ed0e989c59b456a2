#pragma once
// The graphs of an analysis: composition pies of the balance-sheet groups,
// of income and expense and of a custom report's rows, the two bars of a
// comparison and the line of a trend.  Plain functions from the built
// analysis to the chart view's data; a graph without data has no points.
#include "platform/chart/chart_data.h"
#include "reports/analysis/analysis_build.h"

namespace qb::reports::analysis {

// Balance-sheet groups and profit groups of the structure graph.
enum BalanceGroup { GroupAssets = 0, GroupLiabilities = 1, GroupEquity = 2 };
enum ProfitGroup { GroupIncome = 0, GroupExpense = 1 };

// A share as the legends show it: "60.00%".
QString ShareText(double share);

ChartData BalanceSheetComposition(const AnalysisReport& report, int group);
ChartData IncomeExpenseComposition(const AnalysisReport& report, int group);
ChartData CustomComposition(const AnalysisReport& report);
// `row` is 0-based among the items.
ChartData ComparisonGraph(const AnalysisReport& report, const AnalysisTable& table, int row, bool custom);
ChartData TrendGraph(const AnalysisReport& report, const AnalysisTable& table, int row, bool custom);

// The graph of the built analysis: the structure graph of the kind (type
// id 1 balance sheet, 2 profit, else custom) with its group, or the
// comparison or trend graph of the row.
ChartData AnalysisGraph(const AnalysisReport& report, const AnalysisTable& table, int typeId, int group, int row);

}  // namespace qb::reports::analysis
