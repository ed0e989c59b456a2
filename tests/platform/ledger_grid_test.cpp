// The ledger grid on screen: virtual rows, cell texts and formats, merges,
// row marks and print actions.
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/support/painted_cells.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace qb {
namespace {

const QChar kNul(QChar::Null);

// A grid of `rows` rows (one heading row) whose body rows are "r<row>", row*1.5.
void FillVirtual(LedgerGrid& grid, int rows, std::vector<int>* asked = nullptr) {
    grid.setCols(2);
    grid.setFixedRows(1);
    grid.setRows(rows);
    grid.setRowRequest([asked](int row, QString& text, QColor&) {
        if (asked)
            asked->push_back(row);
        if (row == 1)
            text = QStringLiteral("名称|金额|");
        else
            text = QStringLiteral("r%1").arg(row) + kNul + QString::number(row * 1.5) + kNul;
    });
}

TEST(LedgerGridVirtual, AsksOnlyForThePaintedRowsOfAMillionRowBook) {
    LedgerGrid grid;
    std::vector<int> asked;
    FillVirtual(grid, 1000001, &asked);
    grid.resize(400, 300);
    grid.show();
    QApplication::processEvents();
    grid.repaint();
    ASSERT_FALSE(asked.empty());
    const int screen = grid.visibleBodyRows() + grid.fixedRows() + 2;
    EXPECT_LE(int(grid.rowRequestCount()), screen);
    for (int row : asked)
        EXPECT_LE(row, screen);

    // Jumping to the end asks for the last screen only.
    asked.clear();
    grid.setCurrentRow(grid.rows());
    grid.repaint();
    ASSERT_FALSE(asked.empty());
    for (int row : asked)
        EXPECT_TRUE(row == 1 || row > grid.rows() - screen) << row;
    EXPECT_EQ(grid.topRow() + grid.visibleBodyRows() - 1, grid.rows());
}

TEST(LedgerGridVirtual, CellsSplitAtTheRowsOwnSeparatorAndFormatThroughTheRequest) {
    LedgerGrid grid;
    FillVirtual(grid, 5);
    grid.setColFormat(2, QStringLiteral("#,##0.00"));
    EXPECT_EQ(grid.cellText(1, 2), "金额");        // heading: "|" separated
    EXPECT_EQ(grid.cellText(3, 1), "r3");          // body: NUL separated
    EXPECT_EQ(grid.cellText(3, 2), "4.5");
    EXPECT_EQ(grid.displayText(3, 2), "4.50");     // VbFormat by default
    EXPECT_EQ(grid.displayText(1, 2), "金额");     // headings never formatted
    EXPECT_EQ(grid.cellText(9, 1), "");            // beyond the rows
    EXPECT_EQ(grid.cellText(3, 7), "");            // beyond the cells

    QStringList asked;
    grid.setFormatRequest([&](double value, const QString& format) {
        asked << format;
        return QStringLiteral("<%1>").arg(value);
    });
    EXPECT_EQ(grid.displayText(4, 2), "<6>");
    EXPECT_EQ(asked, QStringList{"#,##0.00"});
    grid.setColFormat(2, QStringLiteral("@"));
    EXPECT_EQ(grid.displayText(4, 2), "6");

    grid.setRow(2);
    grid.setCol(1);
    EXPECT_EQ(grid.text(), "r2");
}

TEST(LedgerGridVirtual, ReloadAsksAgain) {
    LedgerGrid grid;
    int version = 1;
    grid.setCols(1);
    grid.setRows(3);
    grid.setRowRequest([&](int, QString& text, QColor&) { text = QString::number(version) + kNul; });
    EXPECT_EQ(grid.cellText(2, 1), "1");
    version = 2;
    EXPECT_EQ(grid.cellText(2, 1), "1");  // cached
    grid.reloadRows();
    EXPECT_EQ(grid.cellText(2, 1), "2");
}

// A book scrolled sideways keeps its frozen date and voucher columns as they
// were: the long 摘要 of the scrolled columns never paints over them.
TEST(LedgerGridFrozen, TheFrozenBandIsTheSameAtEveryHorizontalPosition) {
    LedgerGrid grid;
    grid.setCols(6);
    grid.setFixedRows(1);
    grid.setRows(30);
    for (int c = 1; c <= 6; ++c)
        grid.setColWidth(c, c <= 2 ? 900 : 2600);
    grid.setFrozenCols(2);
    grid.setRowRequest([](int row, QString& text, QColor&) {
        if (row == 1) {
            text = QStringLiteral("日期|凭证字号|摘要|借方|贷方|余额|");
            return;
        }
        text.clear();
        text += QStringLiteral("01-%1").arg(row) + kNul + QStringLiteral("记-%1").arg(row) + kNul;
        text += QStringLiteral("摘要摘要摘要摘要摘要摘要摘要摘要%1").arg(row) + kNul;
        text += QStringLiteral("%1.00").arg(row * 100) + kNul + QString() + kNul + QStringLiteral("9,999.00") + kNul;
    });
    grid.resize(360, 240);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QScrollBar* bar = grid.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int frozenPx = (900 + 900) * grid.logicalDpiX() / 1440;
    auto frozenBand = [&](int position) {
        bar->setValue(position);
        QApplication::processEvents();
        return grid.viewport()->grab().toImage().copy(0, 0, frozenPx - 1, grid.viewport()->height());
    };
    const QImage atStart = frozenBand(0);
    // Some of the scrolled text is drawn (the grab is not blank) ...
    EXPECT_NE(atStart.pixel(5, atStart.height() / 2), atStart.pixel(frozenPx / 2, 2));
    // ... and the band stays the same wherever the scrolled columns are.
    for (const int position : {bar->maximum() / 3, bar->maximum() / 2 + 7, bar->maximum()}) {
        EXPECT_TRUE(frozenBand(position) == atStart) << "scrolled to " << position;
    }
}

TEST(LedgerGridColumns, OutOfRangeColumnsReadAsDefaultsAndIgnoreWrites) {
    LedgerGrid grid;
    grid.setCols(3);
    grid.setColWidth(2, 800);
    grid.setColHidden(3, true);
    grid.setColWidth(9, 100);
    grid.setColHidden(0, true);
    EXPECT_EQ(grid.colWidth(2), 800);
    EXPECT_TRUE(grid.colHidden(3));
    EXPECT_FALSE(grid.colHidden(9));
    grid.setCols(2);
    EXPECT_EQ(grid.cols(), 2);
    EXPECT_EQ(grid.colWidth(2), 800);
}

TEST(LedgerGridMerges, ANewMergeReplacesTheOnesItOverlaps) {
    LedgerGrid grid;
    grid.setCols(5);
    grid.merge(1, 1, 2, 1);
    grid.merge(1, 3, 1, 4);
    grid.merge(1, 4, 1, 5);  // overlaps the second
    ASSERT_EQ(grid.merges().size(), 2u);
    EXPECT_EQ(grid.spanAt(2, 1).row1, 1);
    EXPECT_EQ(grid.spanAt(1, 5).col1, 4);
    EXPECT_EQ(grid.spanAt(1, 3).col2, 3);  // no longer merged
    grid.unmergeAll();
    EXPECT_TRUE(grid.merges().empty());
}

TEST(LedgerGridRows, SelectionKeysAndDoubleClickStayInTheBody) {
    LedgerGrid grid;
    FillVirtual(grid, 50);
    grid.resize(300, 200);
    grid.show();
    std::vector<int> changed, opened;
    QObject::connect(&grid, &LedgerGrid::rowChanged, [&](int r) { changed.push_back(r); });
    QObject::connect(&grid, &LedgerGrid::rowDoubleClicked, [&](int r) { opened.push_back(r); });
    grid.setCurrentRow(0);  // a heading row cannot be selected
    EXPECT_EQ(grid.currentRow(), 2);
    QTest::keyClick(&grid, Qt::Key_End);
    EXPECT_EQ(grid.currentRow(), 50);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.currentRow(), 50);
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.currentRow(), 2);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.currentRow(), 2);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_EQ(changed, (std::vector<int>{2, 50, 2}));
}

TEST(LedgerGridRows, LineAndPageBreakMarksAreKeptPerRow) {
    LedgerGrid grid;
    grid.setRows(1000000);
    grid.setRowHideHorzLine(5, true);
    grid.setRowPageBreak(999999, true);
    EXPECT_TRUE(grid.rowHideHorzLine(5));
    EXPECT_FALSE(grid.rowHideHorzLine(6));
    EXPECT_TRUE(grid.rowPageBreak(999999));
    grid.setRowHideHorzLine(5, false);
    EXPECT_FALSE(grid.rowHideHorzLine(5));
}

class RecordingHost : public LedgerPrintHost {
public:
    bool pageSetup(LedgerGrid&) override { calls << "setup"; return true; }
    bool print(LedgerGrid&, int action) override { calls << QStringLiteral("print%1").arg(action); return true; }
    void preview(LedgerGrid&) override { calls << "preview"; }
    QStringList calls;
};

TEST(LedgerGridPrintActions, EachCodeReachesItsHostCall) {
    RecordingHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    LedgerGrid grid;
    for (int action : {0, 3, 5, 6, 7, 4})
        grid.setPrintAction(action);
    InstallLedgerPrintHost(previous);
    EXPECT_EQ(host.calls, (QStringList{"setup", "print3", "print5", "print6", "preview"}));
}


// Dates, amounts and codes are never painted cut: a column narrower than its
// widest number or date grows to it, at whatever font, and a text column
// keeps the width it was given.
struct FitCase {
    const char* name;
    double points;
};
class LedgerGridFit : public testing::TestWithParam<FitCase> {};

TEST_P(LedgerGridFit, NumbersAndDatesShowWholeAtTheFontSize) {
    LedgerGrid grid;
    QFont font = grid.bodyFont();
    font.setPointSizeF(GetParam().points);
    grid.setBodyFont(font);
    grid.setCols(4);
    grid.setFixedRows(1);
    grid.setRows(12);
    grid.setColFormat(3, QStringLiteral("#,###,###,##0.00;-#,###,###,##0.00; "));
    grid.setColAlignment(3, 1);
    const int unit = int(12 * GetParam().points);
    grid.setColWidth(1, 6 * unit);   // narrower than a date
    grid.setColWidth(2, 8 * unit);   // text
    grid.setColWidth(3, 7 * unit);   // narrower than the amounts
    grid.setColWidth(4, 40 * unit);  // wide enough already
    grid.setRowRequest([](int row, QString& text, QColor&) {
        if (row == 1) {
            text = QStringLiteral("日期|摘要|金额|备注|");
            return;
        }
        text = QStringLiteral("2026/12/%1").arg(row + 10) + kNul +
               QStringLiteral("一段很长很长很长很长的摘要文字") + kNul +
               QString::number(row * 123456789.25, 'f', 2) + kNul + QStringLiteral("1002.01") + kNul;
    });
    const int textWidth = grid.colWidth(2), wideWidth = grid.colWidth(4);
    grid.resize(900, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    int checked = 0;
    EXPECT_EQ(test::CutNumberCells(grid, &checked), QStringList());
    EXPECT_GE(checked, 3 * 10);
    EXPECT_GT(grid.colWidth(1), 6 * unit);
    EXPECT_GT(grid.colWidth(3), 7 * unit);
    EXPECT_EQ(grid.colWidth(2), textWidth);  // the summary is cut as before
    EXPECT_EQ(grid.colWidth(4), wideWidth);  // a wide column keeps its width
}

INSTANTIATE_TEST_SUITE_P(Fonts, LedgerGridFit,
                         testing::Values(FitCase{"default", 9}, FitCase{"larger", 14}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LedgerGridFitRules, MaskedAndEmptiedColumnsKeepTheirWidthAndAFontChangeMeasuresAgain) {
    LedgerGrid grid;
    grid.setCols(3);
    grid.setFixedRows(1);
    grid.setRows(6);
    for (int c = 1; c <= 3; ++c)
        grid.setColWidth(c, 300);
    grid.setColWidth(3, 0);
    grid.setColMaskOverflow(2, true);
    grid.setColFormat(2, QStringLiteral("#,##0.00"));
    grid.setRowRequest([](int row, QString& text, QColor&) {
        text = row == 1 ? QStringLiteral("A|B|C|")
                        : QStringLiteral("2026-01-05") + kNul + QStringLiteral("123456789") + kNul +
                              QStringLiteral("99999") + kNul;
    });
    grid.resize(600, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.repaint();
    const int fitted = grid.colWidth(1);
    EXPECT_GT(fitted, 300);
    EXPECT_EQ(grid.colWidth(2), 300);  // shown as "###" by the set's option
    EXPECT_EQ(grid.colWidth(3), 0);    // a column taken off screen stays off
    EXPECT_EQ(grid.column(1).width, 300);  // the width set is kept beside the fit

    QFont big = grid.bodyFont();
    big.setPointSizeF(big.pointSizeF() * 2);
    grid.setBodyFont(big);
    EXPECT_EQ(grid.colWidth(1), 300);  // measured again at the next paint
    grid.repaint();
    EXPECT_GT(grid.colWidth(1), fitted);
}

}  // namespace
}  // namespace qb
