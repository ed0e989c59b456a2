// Printed carry rows ("承前页" / "过次页") with page sums, summary items
// (forced breaks) with their page numbering, and masked numbers.
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace qb {
namespace {

// Builds small ledgers whose row texts are worked out from the row number, lays them out page by
// page and compares the carry rows, page numbers and masked amounts with values computed the same
// way. The page capacity is measured first from a one-row ledger, and row counts are derived from
// it, so the expectations do not depend on how many lines a sheet holds. Grid settings and
// callbacks feed a LedgerPrintLayout, which asks the grid for rows as pages are requested. Some
// tests therefore reset their counters after building a layout, or build a fresh one, so that
// earlier requests do not count.
const QChar kNul(QChar::Null);

// Starts at 1 because the grid numbers its columns from 1; the values are passed straight to the
// grid and page calls.
enum Col { Date = 1, Summary, Debit, Credit, Balance };

// A ledger: date, summary (no page sum), debit r + 0.25 on row r, an empty
// credit column, balance (no page sum).
struct Ledger {
    LedgerGrid grid;
    // Counts every row request, the heading included, so a test can bound how much of the book a
    // page reads.
    int asked = 0;
    explicit Ledger(int bodyRows) {
        grid.setCols(5);
        grid.setFixedRows(1);
        // One more than the body rows for the heading: body rows are numbered 2 to bodyRows + 1,
        // which the row arithmetic in the tests relies on.
        grid.setRows(bodyRows + 1);
        grid.setDefaultRowHeight(300);
        for (int c = 1; c <= 5; ++c)
            grid.setColWidth(c, 1600);
        for (int c : {Debit, Credit, Balance}) {
            grid.setColFormat(c, "0.00");
            grid.setColAlignment(c, 1);
        }
        grid.setColNoPageSum(Summary, true);
        grid.setColNoPageSum(Balance, true);
        grid.setForwardLines(true);
        grid.setTextLineText(1, "明细账");
        grid.setTextLineText(2, "|第 &[页] 页");
        // The callback holds this object's address to count requests, so a Ledger must not be
        // copied or moved while its grid is in use.
        grid.setRowRequest([this](int row, QString& text, QColor&) {
            ++asked;
            if (row == 1) {
                // The heading's cells are divided by bars, while body rows below end each cell
                // with a NUL.
                text = "日期|摘要|借方|贷方|余额|";
                return;
            }
            // Two NULs in a row leave the credit cell empty. Row 3 gives debit 3.25, no credit and
            // balance 30.
            text = QString("2005-03-01") + kNul + "摘要" + QString::number(row) + kNul +
                   QString::number(row + 0.25, 'f', 2) + kNul + kNul +
                   QString::number(row * 10) + kNul;
        });
    }
    // The debit sum over rows a..b as the page prints it.
    static QString debitSum(int a, int b) {
        // Quarters are exact in binary, so the printed text can be compared without rounding
        // trouble: rows 2 to 10 give 54 + 9 * 0.25 = 56.25.
        double sum = 0;
        for (int r = a; r <= b; ++r)
            sum += r + 0.25;
        return QString::number(sum, 'f', 2);
    }
};

// Callers pass a one-row ledger with the same row height and text lines as the book under test.
// The result counts body lines, and carry rows take their lines out of it.
int PerPage(const LedgerGrid& grid) { return LedgerPrintLayout(grid).bodyRowsPerPage(); }

TEST(LedgerCarryRows, PagesEndWithTheirSumsAndTheNextPageStartsWithThem) {
    Ledger probe(1);
    const int per = PerPage(probe.grid);
    ASSERT_GE(per, 10);
    // Page 1 holds per - 1 rows, page 2 per - 2, page 3 the last 5.
    const int rows = (per - 1) + (per - 2) + 5;
    // With 10 lines a page this is 9 + 8 + 5 = 22 body rows: rows 2-10, 11-18 and 19-23.
    Ledger book(rows);
    LedgerPrintLayout layout(book.grid);
    ASSERT_EQ(layout.pageCount(), 3);

    const LedgerPage p1 = layout.page(0);
    EXPECT_FALSE(p1.hasCarryRow(CarryRow::In));
    EXPECT_EQ(p1.bodyLines, per);
    EXPECT_EQ(p1.firstRow, 2);
    EXPECT_EQ(p1.lastRow, per);
    EXPECT_EQ(p1.bodyCell(0, Summary), "摘要2");
    const int last1 = p1.bodyLines - 1;
    EXPECT_EQ(p1.bodyCell(last1, Summary), "过次页");
    EXPECT_EQ(p1.bodyCell(last1, Debit), Ledger::debitSum(2, per));
    EXPECT_EQ(p1.bodyCell(last1, Credit), "");   // a sum of 0 is left empty
    EXPECT_EQ(p1.bodyCell(last1, Balance), "");  // no page sum
    EXPECT_EQ(p1.bodyCell(last1, Date), "");

    const LedgerPage p2 = layout.page(1);
    EXPECT_EQ(p2.bodyCell(0, Summary), "承前页");
    EXPECT_EQ(p2.bodyCell(0, Debit), Ledger::debitSum(2, per));
    EXPECT_EQ(p2.bodyCell(0, Balance), "");
    EXPECT_EQ(p2.firstRow, per + 1);
    EXPECT_EQ(p2.bodyCell(1, Summary), QStringLiteral("摘要%1").arg(per + 1));
    EXPECT_EQ(p2.bodyLines, per);
    // The sum covers page 2's own rows only; it is not a running total that includes page 1.
    EXPECT_EQ(p2.carryCell(CarryRow::Out, Debit), Ledger::debitSum(p2.firstRow, p2.lastRow));
    EXPECT_EQ(p2.bodyCell(p2.bodyLines - 1, Summary), "过次页");

    const LedgerPage p3 = layout.page(2);
    EXPECT_EQ(p3.carryCell(CarryRow::In, Debit), Ledger::debitSum(p2.firstRow, p2.lastRow));
    EXPECT_FALSE(p3.hasCarryRow(CarryRow::Out));  // nothing follows
    EXPECT_EQ(p3.firstRow, p2.lastRow + 1);
    EXPECT_EQ(p3.lastRow, rows + 1);
    // Five ledger rows and the opening carry row.
    EXPECT_EQ(p3.bodyLines, 6);

    // The carry rows stay inside the table the page has room for.
    Ledger plain(rows);
    // Without carry rows the page still has the same number of lines, so a carry row replaces a
    // ledger row and never lengthens the table.
    plain.grid.setForwardLines(false);
    EXPECT_EQ(LedgerPrintLayout(plain.grid).page(0).bodyLines, per);
}

TEST(LedgerCarryRows, OffItPrintsNoCarryRowsAndAOnePageBookHasNone) {
    Ledger book(5);
    LedgerPrintLayout layout(book.grid);
    ASSERT_EQ(layout.pageCount(), 1);
    const LedgerPage page = layout.page(0);
    EXPECT_FALSE(page.hasCarryRow(CarryRow::In));
    EXPECT_FALSE(page.hasCarryRow(CarryRow::Out));
    EXPECT_EQ(page.bodyLines, 5);

    Ledger off(200);
    off.grid.setForwardLines(false);
    LedgerPrintLayout offLayout(off.grid);
    for (int i = 0; i < offLayout.pageCount(); ++i)
        EXPECT_FALSE(offLayout.page(i).hasCarryRow(CarryRow::In) ||
                     offLayout.page(i).hasCarryRow(CarryRow::Out));
}

TEST(LedgerCarryRows, TheWindowsTextsComeFirstAndItIsAskedPageByPage) {
    // The temporary ledger lives to the end of this statement, long enough for the layout that
    // reads its grid.
    const int per = PerPage(Ledger(1).grid);
    Ledger book(2 * per);
    struct Ask { int page, first, last; bool noCarry; };
    std::vector<Ask> asks;
    book.grid.setCarryRowRequest([&](int page, int first, int last, bool noCarry, QString& in,
                                     QString& out) {
        // The request gives printed page numbers from 1 and grid rows, both ends included.
        asks.push_back({page, first, last, noCarry});
        in = "|(承前页)|9.00|||";
        // Cells are divided by bars as in a heading: the leading bar leaves the date empty, so the
        // label falls in the summary column and 1.00 in the debit column.
        if (page == 1)
            out = "|(过次页)|1.00|||";  // later pages leave it to the grid
    });
    LedgerPrintLayout layout(book.grid);
    ASSERT_EQ(layout.pageCount(), 3);
    const LedgerPage p1 = layout.page(0);
    EXPECT_EQ(p1.carryCell(CarryRow::Out, Summary), "(过次页)");
    EXPECT_EQ(p1.carryCell(CarryRow::Out, Debit), "1.00");
    EXPECT_FALSE(p1.hasCarryRow(CarryRow::In));  // the first page is not continued
    const LedgerPage p2 = layout.page(1);
    EXPECT_EQ(p2.carryCell(CarryRow::In, Summary), "(承前页)");
    EXPECT_EQ(p2.carryCell(CarryRow::Out, Summary), "过次页");
    // Page 2 needs what page 1 carries over, yet page 1 is not asked about a second time by the
    // same layout.
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].page, 1);
    EXPECT_EQ(asks[0].first, 2);
    EXPECT_EQ(asks[0].last, p1.lastRow);
    EXPECT_FALSE(asks[0].noCarry);
    EXPECT_EQ(asks[1].page, 2);
    EXPECT_EQ(asks[1].first, p1.lastRow + 1);

    // A page laid out on its own still lets the window see the page before
    // first (it carries that page's sums over).
    asks.clear();
    // A new layout is needed because the first has already asked about page 2. Only one page back
    // is visited: page 1 is not asked.
    LedgerPrintLayout fresh(book.grid);
    (void)fresh.page(2);
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].page, 2);
    EXPECT_EQ(asks[1].page, 3);
}

TEST(LedgerCarryRows, SummaryItemsStartPagesWithoutCarryAndRestartTheirNumbers) {
    const int per = PerPage(Ledger(1).grid);
    // Item A runs over two pages and a bit; item B fits one page.
    const int itemA = 2 * per;
    Ledger book(itemA + 4);
    // Item A fills rows 2 to itemA + 1. With 10 lines a page its 20 rows take pages of 9, 8 and 3,
    // and item B's 4 rows start at row 22 on the fourth page.
    const int itemBFirst = 2 + itemA;
    book.grid.setRowPageBreak(itemBFirst, true);
    book.grid.setRenumberPages(true);
    LedgerPrintLayout layout(book.grid);
    ASSERT_EQ(layout.pageCount(), 4);
    QStringList numbers;
    for (int i = 0; i < layout.pageCount(); ++i)
        numbers << layout.page(i).lineTexts(2).join("");
    EXPECT_EQ(numbers, (QStringList{"第 1 页", "第 2 页", "第 3 页", "第 1 页"}));
    EXPECT_EQ(layout.page(3).number, 1);

    const LedgerPage endOfA = layout.page(2);
    EXPECT_TRUE(endOfA.hasCarryRow(CarryRow::In));
    // A forced break ends the item, so nothing is carried out here or into the next page, although
    // more rows follow.
    EXPECT_FALSE(endOfA.hasCarryRow(CarryRow::Out));
    EXPECT_EQ(endOfA.lastRow, itemBFirst - 1);
    const LedgerPage itemB = layout.page(3);
    EXPECT_FALSE(itemB.hasCarryRow(CarryRow::In));
    EXPECT_EQ(itemB.firstRow, itemBFirst);
    EXPECT_EQ(itemB.bodyCell(0, Summary), QStringLiteral("摘要%1").arg(itemBFirst));

    // Page starts report the printed (renumbered) page.
    std::vector<int> started;
    // Set after the layout was made, so starts announced during its construction are not recorded
    // and each page call below adds one entry.
    book.grid.setPageStart([&](int page, int) { started.push_back(page); });
    for (int i = 0; i < layout.pageCount(); ++i)
        (void)layout.page(i);
    EXPECT_EQ(started, (std::vector<int>{1, 2, 3, 1}));

    book.grid.setRenumberPages(false);
    LedgerPrintLayout straight(book.grid);
    EXPECT_EQ(straight.page(3).lineTexts(2), QStringList{"第 4 页"});
}

TEST(LedgerCarryRows, RenumberingCountsTheColumnBandsOfAnItem) {
    Ledger book(10);
    // The columns now add up to 17800 twips, too wide for one sheet. Rows 2-6 and 7-11 each print
    // on two sheets, which makes four pages.
    book.grid.setColWidth(Summary, 9000);  // two bands on A4 portrait
    book.grid.setColWidth(Debit, 4000);
    book.grid.setRowPageBreak(7, true);
    book.grid.setRenumberPages(true);
    LedgerPrintLayout layout(book.grid);
    ASSERT_EQ(layout.bandCount(), 2);
    ASSERT_EQ(layout.pageCount(), 4);
    std::vector<int> numbers;
    for (int i = 0; i < layout.pageCount(); ++i)
        numbers.push_back(layout.page(i).number);
    // Both sheets of an item come before the next item, and the second sheet takes a number of its
    // own.
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 1, 2}));
}

TEST(LedgerCarryRows, LayingOutAPageOfAMillionRowsAsksOnlyForItAndThePageBefore) {
    Ledger book(1000000);
    LedgerPrintLayout layout(book.grid);
    const int per = layout.bodyRowsPerPage();
    // Cleared here so that rows read while the layout was built and measured do not count against
    // the page.
    book.asked = 0;
    const LedgerPage page = layout.page(5000);
    EXPECT_TRUE(page.hasCarryRow(CarryRow::In));
    // Two pages of rows and the heading are the limit; summing from the start of the book would
    // exceed it by far.
    EXPECT_LE(book.asked, 2 * per + 1);
    // The carried sum is the previous page's: rows before this page's first.
    const int prevLast = page.firstRow - 1;
    // A page with carry rows at both ends holds per - 2 ledger rows. With 10 lines, page index
    // 5000 starts at row 40003 and the one before holds 39995 to 40002.
    const int prevFirst = prevLast - (per - 2) + 1;
    EXPECT_EQ(page.carryCell(CarryRow::In, Debit), Ledger::debitSum(prevFirst, prevLast));
}

TEST(LedgerMaskedColumns, NumbersTooWideForAMaskedColumnPrintAsHashes) {
    Ledger book(3);
    book.grid.setColWidth(Debit, 600);
    book.grid.setColWidth(Balance, 500);
    book.grid.setColMaskOverflow(Debit, true);
    // Masking is switched on for a narrow text column too, to show that the setting alone does not
    // hide words.
    book.grid.setColMaskOverflow(Summary, true);
    book.grid.setColWidth(Summary, 300);
    book.grid.setRowRequest([](int row, QString& text, QColor&) {
        if (row == 1) {
            text = "日期|摘要|借方|贷方|余额|";
            return;
        }
        const QString debit = row == 2 ? "1234567890.00" : "1";
        text = QString("2005-03-01") + kNul + "很长很长的摘要" + kNul + debit + kNul + kNul +
               "1234567890.00" + kNul;
    });
    const LedgerPage page = LedgerPrintLayout(book.grid).page(0);
    const QString masked = page.cellText(2, Debit);
    ASSERT_FALSE(masked.isEmpty());
    // Compared with hashes of its own length, so the font's width does not matter; the check above
    // keeps an empty cell from passing.
    EXPECT_EQ(masked, QString(masked.size(), QLatin1Char('#')));
    EXPECT_EQ(page.cellText(3, Debit), "1.00");              // fits
    EXPECT_EQ(page.cellText(2, Summary), "很长很长的摘要");  // text is never masked
    EXPECT_EQ(page.cellText(2, Balance), "1234567890.00");  // column not masked

    QFont font("宋体");
    font.setPixelSize(180);
    const QFontMetricsF metrics(font);
    EXPECT_EQ(MaskedNumber("-1,234.50", metrics, 1e6), "-1,234.50");
    // Room for three and a half hashes gives three, as only whole ones are printed. The sign and
    // the thousands comma still count as part of a number.
    EXPECT_EQ(MaskedNumber("-1,234.50", metrics, metrics.horizontalAdvance('#') * 3.5), "###");
    EXPECT_EQ(MaskedNumber("abc", metrics, 1), "abc");
}

}  // namespace
}  // namespace qb
