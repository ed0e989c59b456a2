/*
 * Lists a sheet's filled cells as text in reading order and lays the list out in rows, so that a
 * caller can ask for the row count and then for each row by number.
 */
#include "reports/formula_list.h"

#include "platform/formula/formula.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/report_check.h"

namespace qb::reports {

QStringList FormulaListItems(const spreadsheet::Sheet& sheet, const FormulaListOptions& options) {
    QStringList items;
    for (int r = 1; r <= sheet.rowCount(); ++r) {
        for (int c = 1; c <= sheet.colCount(); ++c) {
            const QString content = sheet.cellFormula(r, c);
            if (content.trimmed().isEmpty())
                continue;
            const bool formula = content.startsWith(u'=');
            // A leading "=" is tested first and makes a formula; other content is a number if
            // ReadDecimalText accepts it, else a text, so a cell has exactly one kind.
            const bool number = !formula && ReadDecimalText(content, nullptr, nullptr, nullptr);
            const bool listed = (options.texts && !formula && !number) || (options.values && number) ||
                                (options.formulas && formula);
            if (listed)
                items << formula::CellAddress(r, c) + QStringLiteral(" : ") + content;
        }
    }
    return items;
}

QString FormulaListHeading(const FormulaListOptions& options) {
    QString heading;
    if (options.formulas)
        heading = QStringLiteral("公式");
    if (options.values)
        heading += QStringLiteral("/数值");
    if (options.texts)
        heading += QStringLiteral("/标识");
    return heading;
}

int FormulaListRows(int items, bool fold) {
    // Five items folded need 1 + 6 / 2 = 4 rows.
    return fold ? 1 + (items + 1) / 2 : items + 1;
}

QStringList FormulaListRow(const QStringList& items, const FormulaListOptions& options, int row) {
    const int n = int(items.size());
    if (row < 1 || row > FormulaListRows(n, options.fold))
        return {};
    if (row == 1) {
        const QString heading = FormulaListHeading(options);
        return options.fold ? QStringList{heading, heading} : QStringList{heading};
    }
    if (!options.fold)
        return {items.value(row - 2)};
    // Folded row 2 holds items 0 and 1, row 4 items 4 and 5. After an odd count value() gives an
    // empty text for the last cell.
    return {items.value(2 * row - 4), items.value(2 * row - 3)};
}

}  // namespace qb::reports
