#pragma once
// Note denominations: for each currency the notes and coins pay is handed
// out in (GLCyPlot) and the pay item paid in it (GLCy.FPayItem), and the
// table that splits each employee's value of that item into notes, largest
// first, counted per department.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

struct NoteDenomination {
    QString name;
    Money value;
};

struct PlotCurrency {
    QString code, name;
    int payItem = 0;
    QString payItemName;  // "" when the item does not exist
    bool payItemExists = false;
    std::vector<NoteDenomination> notes;  // largest value first
};

// Every currency but "*": the base currency first, then the others in the
// table's order, with their pay item and notes.
Result<std::vector<PlotCurrency>> ReadPlotCurrencies(Db& db);
// Those the table can show: a pay item that exists (also one taken out of
// the list) and at least one note.
std::vector<PlotCurrency> QualifyingPlotCurrencies(const std::vector<PlotCurrency>& all);

// Sorts by value, largest first (stable for equal values).
void SortDenominations(std::vector<NoteDenomination>& notes);

// The first fault of the setup: the currency (index), the row and whether
// the value cell is meant, and the message.
struct PlotFault {
    int currency = 0;
    int row = 0;
    bool valueCell = false;
    QString message;
};
std::optional<PlotFault> CheckPlotSetup(const std::vector<PlotCurrency>& currencies);
// Rewrites GLCyPlot and every listed currency's FPayItem in one transaction.
Result<void> SavePlotSetup(Db& db, const std::vector<PlotCurrency>& currencies);

// A value in the currency: divided by the rate for the operator "*", else
// multiplied by it; a rate of 0 counts as 1.
Money ConvertForPlot(Money value, const QString& oper, double rate);
// Counts per note from the largest down; the remainder that no note takes.
std::vector<std::int64_t> SplitIntoNotes(Money amount, const std::vector<NoteDenomination>& notes, Money* remainder);

struct PlotRow {
    QString department;
    Money amount;
    int employees = 0;
    std::vector<std::int64_t> counts;
};
struct PlotTable {
    std::vector<PlotRow> rows;  // every department not deleted, by code
    PlotRow total;
    bool cut = false;  // the question was answered No: nothing to show
};
// `askRemainder` is asked once per build when a value leaves a remainder;
// false stops the build (the table is cut to its header).
Result<PlotTable> BuildPlotTable(Db& db, int period, const PlotCurrency& currency,
                                 const std::function<bool()>& askRemainder);

inline constexpr char kPlotRemainderQuestion[] = "工资数据的最小金额小于定义的最小面值,是否继续?";

}  // namespace qb::payroll
