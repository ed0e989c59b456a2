/*
 * Fills a caller's sheet with one fixed report, so that each benchmark calling it measures the
 * same cells. Sizes come first, then headings, then the body row by row; no recalculation is
 * called here.
 */
#pragma once
// The report of the spreadsheet benchmarks: 300 rows x 20 columns, rows 1-2
// headings, 4,000 account formulas in columns 1-14 of the body, sums and
// arithmetic over them in columns 15-20.

#include "platform/spreadsheet/sheet.h"

#include <QString>

namespace qb::bench {

inline void FillBenchReport(spreadsheet::Sheet& s) {
    s.setCalcMode(2);
    s.setRowCount(300);
    s.setColCount(20);
    s.setHeaderRowCount(2);
    s.setSpreadName(QStringLiteral("基准报表"));
    const char* types[] = {"", ".JF", ".DF", ".C", ".SY@-1", "$USD.TY", ".JL@(0,3)"};
    int made = 0;
    for (int c = 1; c <= 20; ++c) {
        s.setCellFormula(1, c, QStringLiteral("项目%1").arg(c));
        s.setCellFormula(2, c, QStringLiteral("金额"));
    }
    for (int r = 3; r <= 300; ++r) {
        // The count runs on across rows: rows 3 to 287 take 3,990 formulas, row 288 the last ten,
        // and later rows only the sums.
        for (int c = 1; c <= 14 && made < 4000; ++c, ++made) {
            // Item class and suffix cycle by 3 and 7, so pairs repeat every 21 cells: the first is
            // =<1001|客户|001:009>, the second =<1002>.JF.
            s.setCellFormula(r, c, QStringLiteral("=<%1%2>%3")
                                       .arg(1001 + (made % 900))
                                       .arg(made % 3 == 0 ? QStringLiteral("|客户|001:009") : QString())
                                       .arg(QLatin1String(types[made % 7])));
            s.setCellFormat(r, c, QStringLiteral("#,##0.00;-#,##0.00; "));
        }
        s.setCellFormula(r, 15, QStringLiteral("=SUM(A%1:N%1)").arg(r));
        s.setCellFormula(r, 16, QStringLiteral("=O%1*2-A%1/3").arg(r));
        s.setCellFormula(r, 17, QStringLiteral("=MAX(A%1:N%1)-MIN(A%1:N%1)").arg(r));
        // Running total of column O: R4 is R3+O4. Row 3 starts it, as R2 holds a heading.
        s.setCellFormula(r, 18, r > 3 ? QStringLiteral("=R%1+O%2").arg(r - 1).arg(r) : QStringLiteral("=O3"));
        s.setCellName(r, 19, QStringLiteral("%1(0,0)").arg(100 + r));
        s.setCellFormula(r, 19, QStringLiteral("=P%1").arg(r));
    }
    s.mergeCells(1, 1, 1, 4);
}

}  // namespace qb::bench
