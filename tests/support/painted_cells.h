#pragma once
// Checks on what a ledger grid has painted: the number and date cells of
// the rows on screen (the current row left out: it is painted on the
// highlight), grabbed from the viewport and compared with the same
// text painted without any clip.
#include <QString>
#include <QStringList>

namespace qb {
class LedgerGrid;
}

namespace qb::test {

// The number and date cells (IsNumberLikeText) of the body rows on screen
// whose painted text is cut or whose column is narrower than the text, as
// "row,col 'text' ..." lines; empty when every one shows whole.  Repaints
// the grid first.  `checked` receives how many cells were looked at.
QStringList CutNumberCells(LedgerGrid& grid, int* checked = nullptr);

// Sets the grid's font as the font command does, at 9 and then 14 points,
// and expects no number or date cell of the rows on screen cut
// (CutNumberCells), at least `minimumChecked` of them looked at each time.
void ExpectWholeNumbersAtSmallAndLargeFonts(LedgerGrid& grid, int minimumChecked);

// The width in pixels of the ink of the text painted in the font of the
// grid, unclipped.
int InkWidth(const LedgerGrid& grid, const QString& text);

}  // namespace qb::test
