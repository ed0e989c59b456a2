#pragma once
// The financial indices: nineteen figures of one period of the current year
// from the first-level accounts' balances and profit-and-loss amounts, laid
// out as the indices table (a heading row and nineteen blocks of three
// rows: the name and value in the middle row, the formula over all three).
#include "platform/money.h"

#include <QString>
#include <array>
#include <vector>

namespace qb {
class Db;
}

namespace qb::reports::analysis {

struct IndexFigures {
    Money CA, CAavg, LA, LAavg, CL, LL, TA, TAavg, TL, E, FAavg, S, G, P, N, PL, CE;
};

// The figures of period `period` of the current year (a period after the
// current one reads the current one); `computed` receives the period read.
// The status bar shows "正在汇总... " with a step per account read.
IndexFigures ReadIndexFigures(Db& db, int period, int* computed = nullptr);

struct IndexTable {
    // Body rows 1..57 (grid rows 2..58): name, value, formula line.
    std::vector<std::array<QString, 3>> rows;
    std::vector<bool> banded;  // the band colour of every other block
};
IndexTable BuildIndexTable(const IndexFigures& f);

// a / b as the block's format shows it, with its trailing blank; "- " when
// b is 0.  Formats: "Percent", "0.00次", "0.00倍".
QString IndexRatioText(Money a, Money b, const QString& format);

}  // namespace qb::reports::analysis
