/*
 * Turns a ledger grid into a new custom report and has it saved. SaveGridAsCustomReport checks the
 * right, resets the sheet, has CopyLedgerGridToSheet size and fill it, and turns the outcome of
 * the save into a message. The reset has to come first, because the copy writes only sizes, cells,
 * merges and page lines and leaves the other settings as it finds them. Hidden grid columns are
 * dropped, so a list of the shown ones maps grid columns to sheet columns.
 */
#include "reports/grid_report.h"

#include "admin/rights.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/report_storage.h"

namespace qb::reports {

namespace {

spreadsheet::CellFont fontOf(const QFont& f) {
    // Qt gives a point size of -1 for a font sized in pixels; such a size is passed on as 0.
    return spreadsheet::CellFont{f.family(), f.pointSizeF() > 0 ? f.pointSizeF() : 0, f.bold(), f.italic(),
                                 f.underline()};
}

int alignOf(int ledgerAlignment) {
    switch (ledgerAlignment) {
    case 1: return spreadsheet::Align::Right;
    case 2: return spreadsheet::Align::Centre;
    default: return spreadsheet::Align::Left;
    }
}

}  // namespace

void PrepareNewReportSheet(spreadsheet::Sheet& sheet, int rows, int cols) {
    sheet.clear(3);
    sheet.setReportId(0);
    sheet.setSpreadName(QString::fromUtf8(kUnnamedReport));
    // Sizes below 1 are raised, so 0 or -5 rows become one row.
    sheet.setRowCount(rows < 1 ? 1 : rows);
    sheet.setColCount(cols < 1 ? 1 : cols);
    sheet.setNewSheetSetting(55);
    sheet.setHeaderFooterText(1, QStringLiteral("|&[报表]|"));
    sheet.setHeaderFooterFontName(1, QStringLiteral("黑体"));
    sheet.setHeaderFooterFontSize(1, 20);
    sheet.setHeaderFooterText(3, QStringLiteral("单位名称：") + db::GetPref(2).toText().trimmed() +
                                     QStringLiteral("|第&[页]页"));
}

bool CopyLedgerGridToSheet(const LedgerGrid& grid, spreadsheet::Sheet& sheet) {
    std::vector<int> cols;  // the grid's shown columns, in order
    for (int c = 1; c <= grid.cols(); ++c)
        if (!grid.colHidden(c))
            cols.push_back(c);
    // Tested before the first write, so a grid with nothing to show leaves the sheet as it was.
    if (grid.rows() < 1 || cols.empty())
        return false;
    sheet.setColCount(int(cols.size()));
    sheet.setRowCount(grid.rows());
    sheet.setHeaderRowCount(grid.fixedRows());
    for (size_t i = 0; i < cols.size(); ++i)
        sheet.setColWidth(int(i) + 1, grid.colWidth(cols[i]));
    const spreadsheet::CellFont body = fontOf(grid.bodyFont());
    for (int r = 1; r <= grid.rows(); ++r) {
        const bool heading = r <= grid.fixedRows();
        for (size_t i = 0; i < cols.size(); ++i) {
            // Here c is the grid column and k the sheet column. With column 2 of four hidden, cols
            // is {1, 3, 4}, so grid column 3 is written to sheet column 2.
            const int c = cols[i];
            const int k = int(i) + 1;
            QString text = grid.cellText(r, c);
            // A constant that starts like a formula stays a text.
            if (text.startsWith(u'='))
                text.prepend(u' ');
            sheet.setCellFormula(r, k, text);
            sheet.setCellFont(r, k, body);
            if (heading) {
                sheet.setCellAlign(r, k, spreadsheet::Align::Centre);
            } else {
                sheet.setCellAlign(r, k, alignOf(grid.colAlignment(c)));
                // The number format goes to body cells only; heading cells are centred and get
                // none.
                if (grid.colIsNumeric(c))
                    sheet.setCellFormat(r, k, grid.colFormat(c));
            }
        }
    }
    // Merged headings, on the columns that are shown.
    for (const LedgerMerge& m : grid.merges()) {
        // Finds the first and last shown column inside the merge. With column 2 hidden, a merge
        // over columns 2 to 3 becomes sheet column 2 alone. If all its columns are hidden, first
        // stays 0 and the merge is dropped. Rows need no mapping, as none are left out.
        int first = 0, last = 0;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (cols[i] >= m.col1 && cols[i] <= m.col2) {
                if (!first)
                    first = int(i) + 1;
                last = int(i) + 1;
            }
        }
        if (first)
            sheet.mergeCells(m.row1, first, m.row2, last);
    }
    for (int line = 1; line <= LedgerGrid::kTextLines; ++line) {
        const QString text = grid.textLineText(line);
        if (text.isEmpty())
            continue;
        spreadsheet::PageLine p;
        p.text = text;
        p.font = fontOf(grid.textLineFont(line));
        sheet.setPageLine(line, p);
    }
    return true;
}

bool SaveGridAsCustomReport(LedgerGrid& grid, spreadsheet::Sheet& sheet) {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(115, 3, 4, true))
        return false;
    // From here on the sheet's former content is gone, even if the copy or the save then fails.
    PrepareNewReportSheet(sheet, 1, 1);
    if (!CopyLedgerGridToSheet(grid, sheet))
        return false;
    const int period = int(db::GetPref(6).toInt());
    // A save the user gave up ends without a message; success and failure each show one.
    switch (AskAndSaveReportOutcome(*db, sheet, true, period)) {
    case SaveOutcome::Saved:
        common::ShowMessageBox(QString::fromUtf8(kGridReportSavedText), common::MsgStyle::Information,
                               QStringLiteral("信息提示"));
        return true;
    case SaveOutcome::Failed:
        common::ShowInfo(QString::fromUtf8(kGridReportFailedText));
        return false;
    case SaveOutcome::NotSaved:
        return false;
    }
    // Reached only by a value outside the three outcomes.
    return false;
}

}  // namespace qb::reports
