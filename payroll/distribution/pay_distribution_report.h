#pragma once
// The pay-cost distribution table of a period: per employee category (every
// category but 0) and distributed pay item, the expense account the item is
// charged to and the amount, with the category's total and a total row.
// Only items some mapping row names get columns; their number decides how
// many columns each item has (3 up to 20 items, 2 up to 30, else 1).

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

struct DistributionReportCell {
    bool mapped = false;
    QString code;  // account, "-" and item when the mapping names one
    QString name;  // the account's full name with the item
    Money amount;
};

struct DistributionReportRow {
    QString category;
    std::vector<DistributionReportCell> cells;  // one per item
    Money total;
};

struct DistributionReport {
    enum class State { Ok, NoMapping, NoItems, NoCategories } state = State::Ok;
    int kind = 1;  // columns per item: 3, 2, 1 for kinds 1, 2, 3
    struct Item {
        int id = 0;
        QString name;
    };
    std::vector<Item> items;
    std::vector<DistributionReportRow> rows;
    std::vector<Money> itemTotals;
    Money total;

    int columnsPerItem() const { return kind == 1 ? 3 : kind == 2 ? 2 : 1; }
};

// The refusal of a state ("" for Ok), as shown (not wrapped).
QString DistributionReportRefusal(DistributionReport::State state);

// The amount of (category, item) sums the item's values of the period over
// the category's employees whose item is not deleted now.  `progress` is
// told (0, steps) before the rows are made and (done, steps) after each
// category: a step per category but 0 and payroll item.
Result<DistributionReport> ReadDistributionReport(Db& db, int period,
                                                  const std::function<void(int done, int steps)>& progress = {});

}  // namespace qb::payroll
