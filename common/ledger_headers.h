#pragma once
// Two-row column headings with merged cells, a column's caption, printed row
// lines every n rows, and the footer and print-time lines of printed books.
#include <QString>
#include <cstdint>

namespace qb {
class LedgerGrid;
}

namespace qb::common {

// The per-user print settings (settings store, application "Corvane财务软件",
// section "PrintSetting") that the page-setup dialog and ApplyPrintFooter share.
inline constexpr char kPrintSettingsApp[] = "Corvane财务软件";
inline constexpr char kPrintSettingsSection[] = "PrintSetting";

// Reads the markers of a caption list ("日期$|凭证$|金额+|数量|"): "$" merges
// a cell with the one below it (and makes row r + 1 a heading row), "+"
// opens or continues a group merged across up to the next caption without a
// marker or an empty caption.  Grows Cols to the number of captions.
// Returns the list without its markers.
QString FillTwoRowHeader(LedgerGrid& ledger, int row, const QString& captions);
// The three heading rows of a multi-column ledger, one call per row (2 and
// 3): "$" merges the column over heading rows 1 to 3, "%" over rows 2 to 3,
// "+" opens a run of this row merged up to the next caption without a mark
// (an empty one too).  Merges of earlier calls stay; Cols grows to the
// number of captions.  Returns the list without its marks.
QString FillThreeRowHeader(LedgerGrid& ledger, int row, const QString& captions);
// The caption of a column: with two heading rows the upper caption (taken
// from the left while blank, the text of a merged group standing in its first
// column) followed by the lower one.
QString GetColumnCaption(LedgerGrid& ledger, int col);
// Shows the line under every n-th row from `first` and under `last`, hides
// the others.  A first row inside the headings means the first body row; a
// last row inside the headings means the last row.
void GroupRowLines(LedgerGrid& ledger, int first, int last, int n);
// White background and the footer line of kind 0 or 1 (an empty line otherwise).
void SetLedgerFooter(LedgerGrid& ledger, std::int16_t kind);
// Just before printing: the user's own footer or the window's, and the print time.
void ApplyPrintFooter(LedgerGrid& ledger);

}  // namespace qb::common
