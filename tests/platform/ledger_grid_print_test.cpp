// The grid's print layout: pagination, text lines, headings, bands, page
// modes, and one PDF rendered from it.
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"

#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace qb {
namespace {

const QChar kNul(QChar::Null);

// A4 portrait, 567-twip margins, 300-twip rows: what is left for the table is
// fixed by the text lines, so tests compute pages from bodyRowsPerPage().
struct Book {
    LedgerGrid grid;
    int asked = 0;
    explicit Book(int bodyRows, int cols = 3) {
        grid.setCols(cols);
        grid.setFixedRows(1);
        grid.setRows(bodyRows + 1);
        grid.setDefaultRowHeight(300);
        for (int c = 1; c <= cols; ++c)
            grid.setColWidth(c, 1500);
        grid.setRowRequest([this, cols](int row, QString& text, QColor&) {
            ++asked;
            if (row == 1) {
                for (int c = 1; c <= cols; ++c)
                    text += QStringLiteral("H%1|").arg(c);
                return;
            }
            for (int c = 1; c <= cols; ++c)
                text += QStringLiteral("%1.%2").arg(row).arg(c) + kNul;
        });
        grid.setTextLineText(1, QStringLiteral("上机日志"));
        grid.setTextLineText(2, QStringLiteral("|第 &[页] 页"));
        grid.setTextLineText(6, QStringLiteral("||操作员：张三        |【Plume】"));
    }
};

TEST(LedgerPrintLayout, PagesCarryTitlePageNumberHeadingAndFooter) {
    Book book(100);
    LedgerPrintLayout layout(book.grid);
    const int per = layout.bodyRowsPerPage();
    ASSERT_GT(per, 10);
    ASSERT_EQ(layout.pageCount(), (100 + per - 1) / per);

    const LedgerPage first = layout.page(0);
    EXPECT_EQ(first.lineTexts(1), QStringList{"上机日志"});
    EXPECT_EQ(first.lineTexts(2), QStringList{"第 1 页"});
    EXPECT_EQ(first.lineTexts(6), (QStringList{"操作员：张三        ", "【Plume】"}));
    EXPECT_EQ(first.firstRow, 2);
    EXPECT_EQ(first.lastRow, 1 + per);
    EXPECT_EQ(first.cellText(1, 2), "H2");
    EXPECT_EQ(first.cellText(2, 3), "2.3");

    const LedgerPage last = layout.page(layout.pageCount() - 1);
    EXPECT_EQ(last.lineTexts(2), QStringList{QStringLiteral("第 %1 页").arg(layout.pageCount())});
    EXPECT_EQ(last.lastRow, 101);
    EXPECT_EQ(last.cellText(1, 1), "H1");  // heading repeats

    // Every row lies inside the printable area, above the footer.
    double footerTop = 1e9, lowestCell = 0;
    for (const auto& t : first.texts) {
        if (t.line == 6)
            footerTop = qMin(footerTop, t.rect.top());
        if (t.line == 0)
            lowestCell = qMax(lowestCell, t.rect.bottom());
    }
    EXPECT_LE(lowestCell, footerTop);
    EXPECT_LE(footerTop, first.paper.height() - 567);
}

TEST(LedgerPrintLayout, TitleLineAloneIsCentredAndPartsSpreadOverTheWidth) {
    Book book(1);
    const LedgerPage page = LedgerPrintLayout(book.grid).page(0);
    for (const auto& t : page.texts) {
        if (t.line == 1) {
            EXPECT_TRUE(t.align & Qt::AlignHCenter);
        }
        if (t.line == 2) {
            EXPECT_TRUE(t.align & Qt::AlignRight);
        }
    }
}

// A first or last part takes the room of the blank parts beside it: the
// general ledger's "period and account||" line is not cut at a third of the
// line.
TEST(LedgerPrintLayout, AnEdgePartSpreadsOverTheBlankPartsBesideIt) {
    Book book(1);
    book.grid.setTextLineText(3, QStringLiteral("会计期间：2026年1月            会计科目及编号: 1002 银行存款||"));
    book.grid.setTextLineText(4, QStringLiteral("左|中|右"));
    book.grid.setTextLineText(5, QStringLiteral("||右"));
    const LedgerPage page = LedgerPrintLayout(book.grid).page(0);
    std::map<QString, QRectF> rects;
    for (const auto& t : page.texts)
        if (t.line >= 3 && t.line <= 5)
            rects[QString::number(t.line) + t.text] = t.rect;
    const QRectF wide = rects.at(QStringLiteral("3会计期间：2026年1月            会计科目及编号: 1002 银行存款"));
    const QRectF left = rects.at(QStringLiteral("4左")), middle = rects.at(QStringLiteral("4中")),
                 right = rects.at(QStringLiteral("4右"));
    EXPECT_DOUBLE_EQ(wide.left(), left.left());
    EXPECT_DOUBLE_EQ(wide.width(), 3 * left.width());
    EXPECT_DOUBLE_EQ(middle.width(), left.width());  // three filled parts keep a third each
    EXPECT_DOUBLE_EQ(right.width(), left.width());
    const QRectF lone = rects.at(QStringLiteral("5右"));
    EXPECT_DOUBLE_EQ(lone.right(), right.right());
    EXPECT_DOUBLE_EQ(lone.width(), wide.width());
}

TEST(LedgerPrintLayout, ForcedBreaksStartPagesAndPageModesKeepOddOrEven) {
    Book book(30);
    book.grid.setRowPageBreak(10, true);
    book.grid.setRowPageBreak(11, true);
    LedgerPrintLayout layout(book.grid);
    ASSERT_EQ(layout.pageCount(), 3);
    EXPECT_EQ(layout.page(0).lastRow, 9);
    EXPECT_EQ(layout.page(1).firstRow, 10);
    EXPECT_EQ(layout.page(1).lastRow, 10);
    EXPECT_EQ(layout.page(2).firstRow, 11);
    EXPECT_EQ(layout.page(2).lastRow, 31);

    book.grid.setPageMode(1);
    LedgerPrintLayout odd(book.grid);
    ASSERT_EQ(odd.pageCount(), 2);
    EXPECT_EQ(odd.page(1).number, 3);
    EXPECT_EQ(odd.page(1).lineTexts(2), QStringList{"第 3 页"});
    book.grid.setPageMode(2);
    LedgerPrintLayout even(book.grid);
    ASSERT_EQ(even.pageCount(), 1);
    EXPECT_EQ(even.page(0).number, 2);
}

TEST(LedgerPrintLayout, HeadingsOnlyStillPrintOnePage) {
    Book book(0);
    LedgerPrintLayout layout(book.grid);
    ASSERT_EQ(layout.pageCount(), 1);
    const LedgerPage page = layout.page(0);
    EXPECT_EQ(page.firstRow, 0);
    EXPECT_EQ(page.cellText(1, 1), "H1");
    EXPECT_EQ(page.lineTexts(2), QStringList{"第 1 页"});
}

TEST(LedgerPrintLayout, MergedHeadingIsOneBoxAndHiddenLinesAreLeftOut) {
    Book book(6, 4);
    book.grid.setFixedRows(2);
    book.grid.setRows(8);
    book.grid.merge(1, 1, 2, 1);  // spans both heading rows
    book.grid.merge(1, 3, 1, 4);  // spans two columns
    book.grid.setRowHideHorzLine(3, true);
    const LedgerPage page = LedgerPrintLayout(book.grid).page(0);
    QRectF tall, wide;
    int h3 = 0, h4 = 0;
    for (const auto& t : page.texts) {
        if (t.line == 0 && t.row == 1 && t.col == 1) tall = t.rect;
        if (t.line == 0 && t.row == 1 && t.col == 3) wide = t.rect;
        if (t.line == 0 && t.row == 1 && t.col == 4) ++h4;
        if (t.line == 0 && t.row == 2 && t.col == 1) ++h3;
    }
    EXPECT_DOUBLE_EQ(tall.height(), 2.0 * book.grid.effectiveRowHeight());
    EXPECT_DOUBLE_EQ(wide.width(), 3000);
    EXPECT_EQ(h3, 0);  // covered by the tall merge
    EXPECT_EQ(h4, 0);  // covered by the wide merge

    // Row 3's line is hidden, the last row's always drawn.
    auto hasLineUnder = [&](int row) {
        const LedgerPageText* cell = nullptr;
        for (const auto& t : page.texts)
            if (t.line == 0 && t.row == row && t.col == 1) cell = &t;
        for (const QLineF& l : page.lines)
            if (l.y1() == l.y2() && qAbs(l.y1() - cell->rect.bottom()) < 0.5) return true;
        return false;
    };
    EXPECT_FALSE(hasLineUnder(3));
    EXPECT_TRUE(hasLineUnder(4));
    book.grid.setRowHideHorzLine(8, true);
    const LedgerPage again = LedgerPrintLayout(book.grid).page(0);
    EXPECT_EQ(again.lastRow, 8);
}

TEST(LedgerPrintLayout, WideTablesSplitIntoBandsRepeatingFrozenColumns) {
    Book book(3, 12);  // 12 x 1500 twips is wider than A4's 10772
    book.grid.setFrozenCols(1);
    book.grid.setColHidden(2, true);
    LedgerPrintLayout layout(book.grid);
    ASSERT_EQ(layout.bandCount(), 2);
    ASSERT_EQ(layout.pageCount(), 2);
    const LedgerPage left = layout.page(0), right = layout.page(1);
    EXPECT_EQ(right.cellText(2, 1), "2.1");  // frozen column again
    EXPECT_EQ(left.cellText(2, 2), "");      // hidden never prints
    EXPECT_EQ(right.cellText(2, 12), "2.12");
    EXPECT_EQ(left.cellText(2, 12), "");
    EXPECT_EQ(left.lineTexts(1), QStringList{"上机日志"});
    EXPECT_TRUE(right.lineTexts(1).isEmpty());  // only the page number repeats
    EXPECT_EQ(right.lineTexts(2), QStringList{"第 2 页"});
    book.grid.setWholeTextLineOnPage(true);
    EXPECT_EQ(LedgerPrintLayout(book.grid).page(1).lineTexts(1), QStringList{"上机日志"});
}

TEST(LedgerPrintLayout, ColumnsOffPaperShowOnScreenButTakeNoRoomInPrint) {
    Book book(3, 12);  // two bands while every column prints
    for (int c = 2; c <= 6; ++c)
        book.grid.setColPrint(c, false);
    EXPECT_FALSE(book.grid.colHidden(2));
    EXPECT_EQ(book.grid.cellText(2, 2), "2.2");  // the screen still has it
    LedgerPrintLayout layout(book.grid);
    EXPECT_EQ(layout.bandCount(), 1);  // 7 printed columns fit one sheet
    const LedgerPage page = layout.page(0);
    EXPECT_EQ(page.cellText(2, 1), "2.1");
    EXPECT_EQ(page.cellText(2, 2), "");
    EXPECT_EQ(page.cellText(2, 7), "2.7");
    // The carry row's label goes to the first printed text column.
    book.grid.setColPrint(1, false);
    book.grid.setForwardLines(true);
    book.grid.setRows(book.grid.fixedRows() + 3 * LedgerPrintLayout(book.grid).bodyRowsPerPage());
    const LedgerPage first = LedgerPrintLayout(book.grid).page(0);
    ASSERT_TRUE(first.hasCarryRow(CarryRow::Out));
    EXPECT_EQ(first.carryCell(CarryRow::Out, 7), "过次页");
    EXPECT_EQ(first.carryCell(CarryRow::Out, 1), "");
}

TEST(LedgerPrintLayout, LayingOutAPageOfAMillionRowsAsksOnlyForItsRows) {
    Book book(1000000);
    LedgerPrintLayout layout(book.grid);
    const int per = layout.bodyRowsPerPage();
    EXPECT_EQ(layout.pageCount(), (1000000 + per - 1) / per);
    book.asked = 0;
    const LedgerPage page = layout.page(layout.pageCount() / 2);
    EXPECT_LE(book.asked, per + 1);
    EXPECT_EQ(page.lastRow - page.firstRow + 1, per);
}

TEST(LedgerPrintLayout, TableExtendsToTheFooterWhenAsked) {
    Book book(2);
    const LedgerPage shortPage = LedgerPrintLayout(book.grid).page(0);
    book.grid.setTabExtBottom(true);
    const LedgerPage longPage = LedgerPrintLayout(book.grid).page(0);
    auto bodyBox = [](const LedgerPage& p) { return p.boxes.back().rect; };
    EXPECT_GT(bodyBox(longPage).height(), bodyBox(shortPage).height() * 5);
}

TEST(LedgerPrintLayout, PageStartIsAnnouncedBeforeThePageIsLaidOut) {
    Book book(100);
    std::vector<std::pair<int, int>> starts;
    book.grid.setPageStart([&](int page, int firstRow) {
        starts.emplace_back(page, firstRow);
        book.grid.setTextLineText(3, QStringLiteral("页首 %1").arg(firstRow));
    });
    book.grid.setTextLineText(3, QStringLiteral("x"));
    LedgerPrintLayout layout(book.grid);
    starts.clear();  // the layout asked each page's columns when it was made
    const LedgerPage second = layout.page(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].first, 2);
    EXPECT_EQ(second.lineTexts(3), QStringList{QStringLiteral("页首 %1").arg(second.firstRow)});
}

// A printed date or amount is never cut: columns print as wide as the first
// and the last page need, and a wider number elsewhere prints smaller inside
// its cell.
TEST(LedgerPrintLayout, NumbersAndDatesFitTheirPrintedCells) {
    Book book(200, 3);
    book.grid.setColWidth(1, 500);  // too narrow for a date
    book.grid.setColWidth(3, 600);  // too narrow for the amounts
    book.grid.setColFormat(3, QStringLiteral("#,##0.00"));
    book.grid.setColAlignment(3, 1);
    const int wide = 120;  // a row of a middle page with a far larger amount
    book.grid.setRowRequest([&](int row, QString& text, QColor&) {
        if (row == 1) {
            text = QStringLiteral("日期|摘要|金额|");
            return;
        }
        text = QStringLiteral("2026/12/28") + kNul + QStringLiteral("摘要") + kNul +
               (row == wide ? QStringLiteral("987654321098.75") : QString::number(row * 1000.5, 'f', 2)) + kNul;
    });
    LedgerPrintLayout layout(book.grid);
    QFont twips = book.grid.bodyFont();
    twips.setPixelSize(int(twips.pointSizeF() * 20 + 0.5));
    const QFontMetricsF metrics(twips);
    int cells = 0, shrunk = 0;
    for (int i = 0; i < layout.pageCount(); ++i) {
        const LedgerPage page = layout.page(i);
        for (const LedgerPageText& t : page.texts) {
            if (t.line != 0 || t.row <= 1 || t.col == 2)
                continue;
            ++cells;
            QFont font = t.font;
            font.setPixelSize(int(font.pointSizeF() * 20 + 0.5));
            const double width = QFontMetricsF(font).horizontalAdvance(t.text);
            EXPECT_LE(width, t.rect.width()) << t.row << "," << t.col << " " << t.text.toStdString();
            if (t.font.pointSizeF() < book.grid.bodyFont().pointSizeF())
                ++shrunk;
        }
    }
    EXPECT_EQ(cells, 2 * 200);
    EXPECT_EQ(shrunk, 1);  // only the far larger amount of the middle page
    // The first page set the widths: a date whole at the body size.
    const LedgerPage first = layout.page(0);
    const LedgerPageText* date = first.findText(QStringLiteral("2026/12/28"));
    ASSERT_NE(date, nullptr);
    EXPECT_GE(date->rect.width(), metrics.horizontalAdvance(date->text));
    EXPECT_EQ(date->font.pointSizeF(), book.grid.bodyFont().pointSizeF());
}

// A detail ledger on A4 portrait, two accounts of a page each: the cash
// account shows its counter-account column, the other does not; the page
// start sets the columns, as the ledger window does.  The balance heading
// spans the direction and the balance columns.  The cash page is a little
// wider than the sheet and is narrowed onto it, the other needs nothing,
// and neither prints another account's columns.  A table far wider goes
// across sheets, and never between the columns of one heading.
TEST(LedgerPrintLayout, EachPagePrintsItsOwnColumnsOnItsSheetAndAHeadingIsNeverCut) {
    enum { Date = 1, Voucher, Summary, Counter, Debit, Credit, Direction, Spare, Balance };
    LedgerGrid grid;
    grid.setCols(Balance);
    grid.setFixedRows(1);
    grid.setRows(1 + 6);
    grid.setDefaultRowHeight(300);
    const int widths[] = {972, 810, 2160, 2592, 1512, 1512, 270, 1512, 1512};
    for (int c = Date; c <= Balance; ++c)
        grid.setColWidth(c, widths[c - 1]);
    grid.setColHidden(Spare, true);
    grid.merge(1, Direction, 1, Balance);  // 余额 over 方向, the spare and 余额
    grid.setRowPageBreak(5, true);           // rows 2-4 cash, 5-7 the other account
    grid.setRowRequest([](int row, QString& text, QColor&) {
        if (row == 1) {
            text = QStringLiteral("日期|凭证字号|摘要|对方科目|借方|贷方|余额|||");
            return;
        }
        text = QStringLiteral("2024-01-0%1").arg(row) + kNul + QStringLiteral("记-%1").arg(row) + kNul +
               QStringLiteral("摘要") + kNul + QStringLiteral("1002") + kNul + QStringLiteral("10.00") + kNul + kNul +
               QStringLiteral("借") + kNul + kNul + QStringLiteral("%1.00").arg(row * 10) + kNul;
    });
    grid.setPageStart([&](int, int firstRow) { grid.setColHidden(Counter, firstRow >= 5); });
    grid.setColHidden(Counter, true);  // as the screen last left it: the other account's columns

    LedgerPrintLayout layout(grid);
    ASSERT_EQ(layout.pageCount(), 2);
    const LedgerPage cash = layout.page(0), other = layout.page(1);
    EXPECT_EQ(cash.cellText(2, Counter), QStringLiteral("1002"));
    EXPECT_EQ(cash.cellText(2, Balance), QStringLiteral("20.00"));
    EXPECT_EQ(other.cellText(5, Counter), QString());
    EXPECT_EQ(other.cellText(5, Balance), QStringLiteral("50.00"));
    EXPECT_LT(layout.widthScale(), 1.0);
    // Everything inside the sheet's printable width.
    const double right = cash.paper.width() - grid.rightMargin();
    for (const LedgerPage* page : {&cash, &other})
        for (const LedgerPageBox& box : page->boxes)
            EXPECT_LE(box.rect.right(), right + 0.5);
    const LedgerPageText* heading = cash.findText(QStringLiteral("余额"));
    ASSERT_NE(heading, nullptr);
    EXPECT_GT(heading->rect.width(), grid.colWidth(Balance) * layout.widthScale());

    // Twice as wide: across sheets, 余额 whole on one of them with its
    // direction column.
    for (int c = Date; c <= Balance; ++c)
        grid.setColWidth(c, widths[c - 1] * 2);
    grid.setPageStart({});
    grid.setColHidden(Counter, false);
    LedgerPrintLayout wide(grid);
    ASSERT_GE(wide.bandCount(), 2);
    int headings = 0;
    for (int i = 0; i < wide.pageCount(); ++i) {
        const LedgerPage page = wide.page(i);
        if (const LedgerPageText* t = page.findText(QStringLiteral("余额"))) {
            ++headings;
            EXPECT_EQ(page.cellText(2, Direction).isEmpty(), page.cellText(2, Balance).isEmpty()) << i;
            EXPECT_GE(t->rect.width(), grid.colWidth(Direction) + grid.colWidth(Balance));
        }
    }
    EXPECT_EQ(headings, wide.pageCount() / wide.bandCount());  // one sheet of each page holds it
}

TEST(LedgerPrintPdf, RendersEveryLaidOutPage) {
    Book book(120);
    QTemporaryDir dir;
    const QString path = dir.filePath("log.pdf");
    int pages = 0;
    ASSERT_TRUE(PrintLedgerToPdf(book.grid, path, &pages));
    EXPECT_EQ(pages, LedgerPrintLayout(book.grid).pageCount());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), pages);
}

}  // namespace
}  // namespace qb
