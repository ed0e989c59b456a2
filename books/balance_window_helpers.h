#pragma once
// What the balance-book windows share: the grid's row colour, copying the
// screen grid into the print grid (these books print every row the screen
// holds), number formats and the heading rows.

#include <QColor>
#include <QString>

namespace qb {
class Db;
class LedgerGrid;
}

namespace qb::books {

inline const QString kAmountFormat = QStringLiteral("#,###,###,##0.00;-#,###,###,##0.00; ");
inline const QString kWholeAmountFormat = QStringLiteral("###,###,###,###,###");

QColor RowColor(int row);
// Columns, merges, rows and their marks, text lines, fonts and page of `from`
// into `to`; the row request is the caller's.
void MirrorGrid(const LedgerGrid& from, LedgerGrid& to);
// Heading row 1 as shown: a cell merged down over row 2 shows its own
// caption followed by row 2's ("凭证" over "字号" reads "凭证字号"; an empty
// one shows row 2's), since the merged cell hides row 2.
QString MergedHeading(const LedgerGrid& grid, const QString& row1, const QString& row2);
// 12 times the body font's size in points, in twips.
int WidthUnit(const LedgerGrid& grid);
// Masks amounts too wide for their column from `firstCol` on when the
// option GL_MasOverLongNumInLdg is set.
void ApplyMaskOption(Db& db, LedgerGrid& grid, int firstCol);

}  // namespace qb::books

namespace qb {
class CommandBar;
}

namespace qb::books {

// Hides the shell's tools a balance book does not offer: the current page
// (the screen holds the whole book) and, with
// `cover` off the cover page.
void HideUnusedShellTools(CommandBar& bar, bool cover);
// The back colour of a total row.
inline QColor TotalRowColor() {
    return QColor(255, 255, 192);
}

}  // namespace qb::books
