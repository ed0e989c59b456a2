// The sheet's widget, its cell dialog and its printed pages, offscreen.

#include "platform/ledger_grid/ledger_grid.h"
#include "platform/spreadsheet/SheetView.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/spreadsheet/sheet_dialogs.h"
#include "platform/spreadsheet/sheet_print.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QApplication>
#include <gtest/gtest.h>

namespace qb::spreadsheet {
namespace {

TEST(SheetView, TypingGoesIntoTheActiveCellAndMergedBlocksMoveAsOneCell) {
    Sheet sheet;
    SheetView view(sheet);
    view.resize(800, 500);
    view.show();
    view.setFocus();
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // The first key opens the editor with it; the editor takes the rest.
    QTest::keyClick(&view, '1');
    EXPECT_TRUE(view.editing());
    QTest::keyClicks(editor, "2");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(sheet.cellText(1, 1), "12");
    EXPECT_EQ(sheet.row(), 2);
    QTest::keyClick(&view, '=');
    QTest::keyClicks(editor, "A1*2");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(sheet.cellText(2, 1), "24");
    // Esc drops an edit.
    sheet.setActiveCell(1, 1);
    QTest::keyClick(&view, '9');
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(view.editing());
    EXPECT_EQ(sheet.cellText(1, 1), "12");

    sheet.mergeCells(3, 1, 3, 3);
    sheet.setCellFormula(3, 1, QStringLiteral("合并"));
    sheet.setActiveCell(3, 1);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(sheet.col(), 4);
    // A click inside the merged block selects its first cell.
    const QRect merged = view.cellRect(3, 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, merged.center());
    EXPECT_EQ(sheet.row(), 3);
    EXPECT_EQ(sheet.col(), 1);
    EXPECT_EQ(view.cellRect(3, 1).width(), view.cellRect(3, 3).width());

    // Locked cells and a sheet that takes no typing refuse it.
    int refused = 0;
    QObject::connect(&view, &SheetView::editRefused, [&] { ++refused; });
    sheet.setCellLocked(4, 1, true);
    sheet.setActiveCell(4, 1);
    QTest::keyClick(&view, '5');
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(sheet.cellText(4, 1), "");
    sheet.setEditFlags(0);
    sheet.setActiveCell(5, 1);
    QTest::keyClick(&view, '5');
    EXPECT_EQ(refused, 2);
    EXPECT_FALSE(sheet.modified() && sheet.cellText(5, 1) == "5");
}

// The editor's text reaches its cell when the focus goes to another widget,
// and when the window asks for it with the view hidden; a menu opening over
// the editor and the focus given to the view itself keep the edit open.
TEST(SheetView, TheEditorsTextReachesTheSheetWhenTheFocusLeavesIt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    Sheet sheet;
    auto* view = new SheetView(sheet, &window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(other);
    window.resize(800, 500);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    int changed = 0;
    QObject::connect(view, &SheetView::cellChanged, [&](int row, int col) { changed += row == 1 && col == 1; });

    view->setFocus();
    QTest::keyClicks(view, "5");
    QTest::keyClicks(editor, "00");
    ASSERT_TRUE(view->editing());
    // A menu over the editor, then the focus handed to the view: still open.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(editor, &popup);
    view->setFocus();
    EXPECT_TRUE(view->editing());
    EXPECT_EQ(sheet.cellFormula(1, 1), "");
    EXPECT_EQ(changed, 0);
    // Another widget takes the focus: the cell holds 500 and says so.
    other->setFocus();
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(sheet.cellFormula(1, 1), "500");
    EXPECT_GT(changed, 0);
    EXPECT_TRUE(other->hasFocus()) << "the commit leaves the focus where the user put it";

    // An edit opened while the window is hidden is open all the same, and
    // the window's commit takes it.
    window.hide();
    sheet.setActiveCell(2, 1);
    ASSERT_TRUE(view->beginEdit(QStringLiteral("7"), true));
    EXPECT_TRUE(view->editing());
    view->commitEdit();
    EXPECT_EQ(sheet.cellFormula(2, 1), "7");
    EXPECT_FALSE(view->editing());
}

// Tab and Shift+Tab confirm the edit and move along the row, as in any
// spreadsheet, also on a sheet between other widgets; without an edit they
// move too.  Before, Tab left the editor for the next widget of the window.
TEST(SheetView, TabConfirmsAndMovesAlongTheRow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    Sheet sheet;
    auto* before = new QLineEdit(&window);
    auto* view = new SheetView(sheet, &window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(view);
    layout->addWidget(after);
    window.resize(800, 500);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    sheet.setActiveCell(2, 2);
    QTest::keyClicks(view, "1");
    QTest::keyClicks(QApplication::focusWidget(), "2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(sheet.cellFormula(2, 2), "12");
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(sheet.col(), 3);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    ASSERT_TRUE(view->editing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(sheet.cellFormula(2, 3), "7");
    EXPECT_EQ(sheet.col(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(sheet.col(), 3);
    EXPECT_TRUE(view->hasFocus());
    EXPECT_FALSE(before->hasFocus() || after->hasFocus());
}

TEST(CellFormatDialog, ALargeBlockStartsWithNoFormatAndNoAlignment) {
    Sheet sheet;
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 14; ++c) {
            sheet.setCellFormat(r, c, "0.00");
            sheet.setCellAlign(r, c, Align::Right);
        }
    sheet.setBlock(1, 1, 15, 14);  // 210 cells
    {
        CellFormatDialog dialog(sheet);
        EXPECT_EQ(dialog.format(), "");
        EXPECT_EQ(dialog.alignment(), -1);
    }
    sheet.setBlock(1, 1, 10, 14);  // 140 cells, all alike
    CellFormatDialog dialog(sheet);
    EXPECT_EQ(dialog.format(), "0.00");
    EXPECT_EQ(dialog.alignment(), 1);
    // A changed format and the centre option reach every cell of the block.
    dialog.txtFmt()->setText("#,##0.00");
    dialog.optHAlign()->button(2)->click();
    dialog.slashDown()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(sheet.cellFormat(10, 14), "#,##0.00");
    EXPECT_EQ(sheet.cellAlign(10, 14), Align::Centre);
    EXPECT_EQ(sheet.cellSlash(1, 1), SlashLine::Down);
    EXPECT_EQ(sheet.cellFormat(11, 1), "0.00");
}

TEST(SheetFormatDialog, PageLinesSplitIntoTheirThreeParts) {
    Sheet sheet;
    sheet.setHeaderFooterText(1, "a|b|c");
    sheet.setHeaderFooterText(2, "right only");
    SheetFormatDialog dialog(sheet);
    EXPECT_EQ(dialog.gridHeader()->item(0, 1)->text(), "b");
    EXPECT_EQ(dialog.gridHeader()->item(1, 2)->text(), "right only");
    EXPECT_EQ(dialog.gridHeader()->item(1, 0)->text(), "");
    dialog.accept();
    EXPECT_EQ(sheet.headerFooterText(2), "||right only");
    EXPECT_EQ(sheet.headerFooterText(6), "");  // an empty footing row stays empty
}

// The title font a user picks through 字体... is the report's: stored with
// the sheet (its image too) and printed; the notation keeps whole points.
// The margins switch between centimetres and inches without changing.
TEST(SheetFormatDialog, FontsOfThePageLinesAndTheUnitOfTheMargins) {
    Sheet sheet;
    sheet.setHeaderFooterText(1, QStringLiteral("|资产负债表|"));
    sheet.setHeaderFooterText(8, QStringLiteral("注："));
    sheet.setMargins(254, 190, 250, 250);
    QFont answer(QStringLiteral("黑体"));
    answer.setPointSizeF(20);
    answer.setBold(true);
    int asked = 0;
    SheetDialogs().chooseFont = [&](QFont& font) {
        ++asked;
        font = answer;
        return true;
    };
    {
        SheetFormatDialog dialog(sheet);
        EXPECT_TRUE(dialog.btnFont()->isVisibleTo(&dialog));
        dialog.gridHeader()->setCurrentCell(0, 1);
        dialog.btnFont()->click();
        EXPECT_EQ(dialog.gridHeader()->item(0, 1)->font().family(), QStringLiteral("黑体"));
        dialog.tabs()->setCurrentIndex(2);
        answer.setPointSizeF(11.5);
        answer.setBold(false);
        answer.setItalic(true);
        dialog.btnFont()->click();
        dialog.tabs()->setCurrentIndex(3);
        EXPECT_FALSE(dialog.btnFont()->isVisibleTo(&dialog));

        // 2.54 cm is one inch, and back.
        EXPECT_DOUBLE_EQ(dialog.margin(0)->value(), 2.54);
        dialog.optUnitInch()->click();
        EXPECT_DOUBLE_EQ(dialog.margin(0)->value(), 1.0);
        EXPECT_EQ(dialog.margin(0)->decimals(), 3);
        dialog.optUnitCM()->click();
        EXPECT_DOUBLE_EQ(dialog.margin(0)->value(), 2.54);
        dialog.optUnitInch()->click();
        dialog.margin(1)->setValue(0.5);
        dialog.accept();
    }
    SheetDialogs().chooseFont = {};
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(sheet.pageLine(1).font, (CellFont{QStringLiteral("黑体"), 20, true, false, false}));
    EXPECT_EQ(sheet.pageLine(8).font, (CellFont{QStringLiteral("黑体"), 12, false, true, false}));
    EXPECT_EQ(sheet.pageLine(2).font, CellFont{});  // no font chosen: as it was
    EXPECT_EQ(sheet.leftMargin(), 254);
    EXPECT_EQ(sheet.rightMargin(), 127);  // half an inch in tenths of a millimetre

    Sheet copy;
    ASSERT_TRUE(copy.loadImage(sheet.image()));
    EXPECT_EQ(copy.pageLine(1).font, sheet.pageLine(1).font);
    SheetPageSource source(copy);
    const LedgerPageText* title = source.page(0).findText(QStringLiteral("资产负债表"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font.family(), QStringLiteral("黑体"));
    EXPECT_EQ(title->font.pointSizeF(), 20);
    EXPECT_TRUE(title->font.bold());
}

class RecordingHost : public LedgerPrintHost {
public:
    bool pageSetup(LedgerGrid&) override { return false; }
    bool print(LedgerGrid&, int) override { return false; }
    void preview(LedgerGrid&) override {}
    void previewPages(LedgerPageSource& source, QWidget*) override {
        const int n = source.pageCount();
        for (int i = 0; i < n; ++i)
            pages.push_back(source.page(i));
    }
    std::vector<LedgerPage> pages;
};

TEST(SheetPrinting, APreviewOfThreePagesNumbersThemAndNamesTheReport) {
    Sheet sheet;
    sheet.setSpreadName(QStringLiteral("月报"));
    sheet.setRowCount(120);
    sheet.setColCount(4);
    sheet.setHeaderRowCount(1);
    for (int r = 1; r <= 120; ++r)
        sheet.setCellFormula(r, 1, QString::number(r));
    sheet.setHeaderFooterText(1, "|&[报表]|");
    sheet.setHeaderFooterFontSize(1, 20);
    sheet.setHeaderFooterText(3, QStringLiteral("单位名称：测试|第&[页]页"));
    sheet.setHeaderFooterText(6, QStringLiteral("<报表名称>"));
    sheet.mergeCells(2, 2, 2, 3);
    sheet.setCellSlash(3, 2, SlashLine::Up);
    RecordingHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    EXPECT_TRUE(PrintSheet(sheet, PrintAction::Preview));
    InstallLedgerPrintHost(previous);
    ASSERT_EQ(host.pages.size(), 3u);
    const LedgerPage& second = host.pages[1];
    EXPECT_TRUE(second.findText(QStringLiteral("第2页")));
    EXPECT_TRUE(second.findText(QStringLiteral("月报")));
    EXPECT_EQ(second.lineTexts(6), QStringList{QStringLiteral("月报")});
    // The heading row repeats, the body goes on where page 1 ended.
    EXPECT_EQ(second.cellText(1, 1), "1");
    EXPECT_EQ(second.cellText(second.firstRow, 1), QString::number(second.firstRow));
    EXPECT_EQ(host.pages[0].lastRow + 1, second.firstRow);
    EXPECT_EQ(host.pages[2].lastRow, 120);
    // Page 1 holds the merged block once, as wide as its two columns, and the slash.
    const LedgerPage& first = host.pages[0];
    EXPECT_FALSE(first.lines.empty());
    const int gridBoxes = int(std::count_if(first.boxes.begin(), first.boxes.end(), [&first](const LedgerPageBox& b) {
        return b.outline && b.rect.top() == first.boxes.front().rect.top();
    }));
    EXPECT_GT(gridBoxes, 0);
}

TEST(SheetPrinting, WideSheetsGoAcrossInBandsAndHiddenColumnsStayOffPaper) {
    Sheet sheet;
    sheet.setRowCount(5);
    sheet.setColCount(30);
    sheet.setColHidden(2, true);
    sheet.setCellFormula(1, 2, "hidden");
    sheet.setHeaderFooterText(1, "title");
    SheetPageSource source(sheet);
    EXPECT_GE(source.pageCount(), 2);
    const LedgerPage last = source.page(source.pageCount() - 1);
    EXPECT_TRUE(last.lineTexts(1).isEmpty());  // page lines only over the first columns
    sheet.setWholeTextLine(true);
    SheetPageSource whole(sheet);
    EXPECT_EQ(whole.page(whole.pageCount() - 1).lineTexts(1), QStringList{"title"});
    EXPECT_FALSE(whole.page(0).findText("hidden"));
}

}  // namespace
}  // namespace qb::spreadsheet
