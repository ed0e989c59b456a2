#pragma once
// The printed list of a report's cells: "A1 : " and the cell's content, for
// the kinds chosen (formulas, numbers, texts), in one column or folded into
// two.

#include <QString>
#include <QStringList>

namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

struct FormulaListOptions {
    bool formulas = true;
    bool values = false;
    bool texts = false;
    bool fold = false;
};

// The items in scan order (row by row, each row from its first column).
QStringList FormulaListItems(const spreadsheet::Sheet& sheet, const FormulaListOptions& options);
// "公式", then "/数值", then "/标识" as chosen.
QString FormulaListHeading(const FormulaListOptions& options);
// The list's rows: the heading and one per item, or per two items folded.
int FormulaListRows(int items, bool fold);
// The cells of list row r (from 1): the heading in every column of row 1;
// empty after the last item.
QStringList FormulaListRow(const QStringList& items, const FormulaListOptions& options, int row);

}  // namespace qb::reports
