/*
 * Sets up a LedgerGrid to print the ledger lines stored in the scratch database under one key, on
 * a page sized for a chosen number of body rows. Layout, page breaks and row count are fixed when
 * FillPrintGrid runs, but the text of each row is fetched from GLSubLdg only when the grid asks
 * for it. The ledger must therefore be generated beforehand, and the grid and the scratch database
 * must both outlive those requests.
 */
#include "tests/books/ledger_print_grid.h"

#include "platform/ledger_grid/ledger_grid.h"
#include "platform/money.h"
#include "platform/sql/db.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace qb::test {

namespace {

constexpr int kRowHeight = 300;
// The third section is for zero and holds just a space, so zero amounts print blank; Amount does
// the same by returning an empty text.
constexpr char kAmountFormat[] = "#,###,###,##0.00;-#,###,###,##0.00; ";

QString Amount(const Money& m) {
    return m.isZero() ? QString() : m.toString(2);
}

}  // namespace

void FillPrintGrid(LedgerGrid& grid, Db& scratch, std::int32_t key, int bodyRows) {
    grid.setCols(21);
    grid.setFixedRows(1);
    grid.setDefaultRowHeight(kRowHeight);
    for (int c = 1; c <= 3; ++c)
        grid.setColHidden(c, true);
    for (int c = 7; c <= 14; ++c)
        grid.setColHidden(c, true);
    // Column 19 holds the debit or credit mark between the amounts, so it gets no number format,
    // another alignment and a narrow width.
    for (int c = 15; c <= 21; ++c) {
        grid.setColFormat(c, c == 19 ? QString() : QString::fromLatin1(kAmountFormat));
        grid.setColAlignment(c, c == 19 ? 2 : 1);
        grid.setColWidth(c, c == 19 ? 400 : 1400);
    }
    QFont lineFont = grid.textLineFont(1);
    lineFont.setPointSize(10);
    for (int line : {1, 4}) {
        grid.setTextLineFont(line, lineFont);
        grid.setTextLineText(line, QStringLiteral("A"));
    }
    // Margins 567, two text lines of 320, the heading row and the body rows.
    const int rh = grid.effectiveRowHeight();
    // A low, wide sheet (landscape), so that every column fits one band.
    grid.setPageOrientation(2);
    grid.setPageWidth(30000);
    // The extra half row gives slack for the last body row without making room for another. With
    // rh 300 and 10 body rows this is 1134 + 640 + 3300 + 150 = 5224.
    grid.setPageHeight(567 * 2 + 640 + rh * (1 + bodyRows) + rh / 2);

    auto nav = scratch.prepare("SELECT FStart FROM GLSLNav WHERE FUID = ? ORDER BY FAcctID, FClsID, FObjID");
    ASSERT_TRUE(nav.ok());
    nav->bind(1, key);
    // FStart counts from 0 and grid rows from 1 after the heading, so a start of 0 breaks at row
    // 2. Each account or object thus begins a new page.
    while (nav->next().valueOr(false))
        grid.setRowPageBreak(int(nav->getInt(0)) + grid.fixedRows() + 1, true);
    auto count = scratch.scalar("SELECT count(*) FROM GLSubLdg WHERE FUID = ?", {key});
    ASSERT_TRUE(count.ok());
    grid.setRows(grid.fixedRows() + int(count->toInt()));

    Db* db = &scratch;
    grid.setRowRequest([db, key, &grid](int row, QString& text, QColor&) {
        if (row <= grid.fixedRows()) {
            text = QStringLiteral("|||日期|凭证字号|摘要|结算方式|结算号|结算日期|对方科目|业务编号|"
                                  "币别|汇率|原币金额|借方金额||贷方金额||余额|||");
            return;
        }
        auto q = db->prepare("SELECT FPeriod, FGroup, FNum, fDate, FExp, FDebitFor, FDebit, FCreditFor, FCredit, FDC, "
                             "FBalFor, FBal FROM GLSubLdg WHERE FUID = ? AND FRID = ?");
        if (!q)
            return;
        // The reverse of the page break sum: with one fixed row, grid row 2 reads FRID 0.
        q->bindAll({Value(key), Value(row - grid.fixedRows() - 1)});
        if (!q->next().valueOr(false))
            return;
        // Cells count from 0 and columns from 1, so cells[14] fills column 15. Cells 6 to 13 stay
        // empty, as their columns are hidden.
        QStringList cells(21);
        cells[0] = q->getText(0);
        cells[1] = q->getText(1);
        cells[2] = q->getText(2);
        cells[3] = q->isNull(3) ? QString() : q->getDate(3).toString(QStringLiteral("yyyy/MM/dd"));
        // Group and number are joined as in 记-5; a blank group leaves the number alone, without a
        // dash.
        cells[4] = q->getText(1).trimmed().isEmpty() ? q->getText(2) : q->getText(1) + u'-' + q->getText(2);
        cells[5] = q->getText(4);
        cells[14] = Amount(q->getMoney(5));
        cells[15] = Amount(q->getMoney(6));
        cells[16] = Amount(q->getMoney(7));
        cells[17] = Amount(q->getMoney(8));
        cells[18] = q->getText(9);
        cells[19] = Amount(q->getMoney(10));
        cells[20] = Amount(q->getMoney(11));
        text = cells.join(QChar::Null) + QChar::Null;
    });
}

}  // namespace qb::test
