// The shared page-setup dialog: units both ways, the defaults of a first
// opening, visible columns only, frozen columns over hidden ones, the page
// flags with the renumber box, and what OK stores and Cancel leaves alone.
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/page_setup.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

// Runs the dialog against a small grid, with its settings in a temporary folder. A test prepares
// grid and page, calls run(), and then reads what OK or Cancel left in them and in the settings.
class PageSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = qgetenv("QUILLBOOK_CONFIG");
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/").toUtf8());
        grid.setCols(5);
        grid.setFixedRows(1);
        grid.setRows(3);
        // Row 1 is the fixed heading row. Its text holds the five headings separated by bars,
        // which the dialog lists as column names.
        grid.setRowRequest([](int row, QString& text, QColor&) {
            if (row == 1)
                text = "日期|凭证字号|摘要|借方|贷方|";
        });
        // A centimetre is 567 twips (1440 / 2.54, rounded), so column 2 is 1134 and column 5 is
        // 2835.
        for (int c = 1; c <= 5; ++c)
            grid.setColWidth(c, 567 * c);  // c centimetres
        grid.setLedgerName("明细账");
    }
    void TearDown() override {
        // Removes the installed answer, which refers to locals of run() that no longer exist.
        InstallPageSetupAnswer({});
        qputenv("QUILLBOOK_CONFIG", m_old);
    }
    static QString setting(const char* key) {
        return GetSetting(kPrintSettingsApp, kPrintSettingsSection, QString::fromUtf8(key));
    }
    // Runs ShowPageSetup; `edit` works on the shown dialog, then OK or Cancel.
    bool run(const std::function<void(dlgPageSetup&)>& edit, bool ok = true) {
        // The answer holds edit and ok by reference, so it may be called only while run() is
        // active. A failed ASSERT inside edit leaves that lambda alone, and the button is still
        // clicked.
        InstallPageSetupAnswer([&](dlgPageSetup& d) {
            edit(d);
            (ok ? d.btnOK : d.btnCancel)->click();
        });
        return ShowPageSetup(page, grid);
    }

    QTemporaryDir m_dir;
    QByteArray m_old;
    LedgerGrid grid;
    LedgerPageSettings page;
};

TEST_F(PageSetupTest, CentimetresAndInchesConvertBothWays) {
    grid.setLeftMargin(567);
    grid.setTopMargin(1134);
    run([](dlgPageSetup& d) {
        EXPECT_TRUE(d.optUnitCM->isChecked());
        EXPECT_EQ(d.txtLeftMargin->text(), "1.00");
        EXPECT_EQ(d.txtTopMargin->text(), "2.00");
        EXPECT_EQ(d.grid->item(1, 1)->text(), "2.00");
        EXPECT_EQ(d.txtLeftMargin->maximum(), 58);

        d.optUnitInch->setChecked(true);
        // 1 cm is 0.394 in and 2 cm is 0.787 in at the three decimals of the inch unit.
        EXPECT_EQ(d.txtLeftMargin->text(), "0.394");
        EXPECT_EQ(d.txtTopMargin->text(), "0.787");
        EXPECT_EQ(d.grid->item(1, 1)->text(), "0.787");
        EXPECT_EQ(d.txtLeftMargin->decimals(), 3);
        EXPECT_EQ(d.txtLeftMargin->maximum(), 23);

        // Back in centimetres the rounding disappears: 0.787 * 2.54 is 1.999, which two decimals
        // bring to 2.00.
        d.optUnitCM->setChecked(true);
        EXPECT_EQ(d.txtTopMargin->text(), "2.00");
        EXPECT_EQ(d.grid->item(1, 1)->text(), "2.00");
        EXPECT_EQ(d.txtLeftMargin->text(), "1.00");

        // Confirmed in inches: 0.5 in is 720 twips.
        d.optUnitInch->setChecked(true);
        d.txtRightMargin->setValue(0.5);
        d.setWidthCell(0, 1.0);
    });
    // 0.394 * 1440 is 567.36, so this margin survives the change of unit, while 0.787 * 1440 is
    // 1133.28 and loses one twip.
    EXPECT_EQ(grid.leftMargin(), 567);
    EXPECT_EQ(grid.topMargin(), 1133);  // 0.787 in as typed
    EXPECT_EQ(grid.rightMargin(), 720);
    EXPECT_EQ(grid.colWidth(1), 1440);
    EXPECT_EQ(grid.colWidth(2), 1133);

    // Filled in inches directly; a width beyond the limit is held at 23 in.
    dlgPageSetup d;
    grid.setColWidth(3, 40000);
    // The new dialog starts in inches, so the unit confirmed with OK outlives the dialog in which
    // it was chosen.
    d.FillPageSetup(page, grid, 0);
    EXPECT_TRUE(d.optUnitInch->isChecked());
    EXPECT_EQ(d.txtRightMargin->text(), "0.500");
    EXPECT_EQ(d.grid->item(0, 1)->text(), "1.000");
    EXPECT_EQ(d.grid->item(2, 1)->text(), "23.000");
}

TEST_F(PageSetupTest, AFirstOpeningShowsTheDefaultLayout) {
    auto db = Db::openMemory();
    ASSERT_TRUE(db);
    // Both tables stay empty, so there is no stored layout for TriBal to be found.
    ASSERT_TRUE((*db)->execScript(
        "CREATE TABLE GLLdgPage (FLdgID TEXT PRIMARY KEY, FLdgName TEXT);"
        "CREATE TABLE GLLdgCol (FLdgID TEXT, FCol SMALLINT, FColWidth INTEGER)"));
    // False says that no layout was stored; the grid has been given the default fonts and page
    // flags all the same.
    EXPECT_FALSE(LoadLedgerLayout(**db, "TriBal", page, grid));
    EXPECT_EQ(grid.bodyFont().family(), "宋体");
    EXPECT_EQ(grid.bodyFont().pointSizeF(), 9);
    EXPECT_EQ(grid.textLineFont(1).family(), "黑体");
    EXPECT_EQ(grid.textLineFont(1).pointSizeF(), 18);
    EXPECT_TRUE(grid.textLineFont(1).bold());
    EXPECT_TRUE(grid.renumberPages());  // page numbers, a page per item and renumbering

    const bool confirmed = run([](dlgPageSetup& d) {
        for (QDoubleSpinBox* box : {d.txtLeftMargin, d.txtRightMargin, d.txtTopMargin, d.txtBottomMargin})
            EXPECT_EQ(box->text(), "1.00");
        // With no title stored, the box takes the ledger name that SetUp gave the grid.
        EXPECT_EQ(d.txtLdgName->text(), "明细账");
        EXPECT_EQ(d.lstPageMode->currentIndex(), 0);
        EXPECT_TRUE(d.chkPrintPageNo->isChecked());
        EXPECT_TRUE(d.chkForcePage->isChecked());
        EXPECT_TRUE(d.chkRerangePageNo->isChecked() && d.chkRerangePageNo->isEnabled());
        EXPECT_EQ(d.txtRowHeight->text(), "");  // never stored
        // Changing the unit alone must not move a margin: 1.00 cm becomes 0.394 in, which OK turns
        // into 567 twips again.
        d.optUnitInch->setChecked(true);
        EXPECT_EQ(d.txtLeftMargin->text(), "0.394");
    });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(grid.leftMargin(), 567);
    EXPECT_EQ(grid.defaultRowHeight(), 0);  // an empty row-height box
    EXPECT_EQ(setting("行高"), "");
    // This line carries the page placeholder because page numbers are on; with them off it becomes
    // a single blank.
    EXPECT_EQ(grid.textLineText(2), "|第 &[页] 页");
}

// A typed width is held to the unit's limits as the margins are: its editor
// takes 0 to 58 cm (0 to 23 in) with the unit's decimals, and a text put in
// otherwise becomes a width within them.
TEST_F(PageSetupTest, TypedWidthsStayWithinTheUnitsLimits) {
    run([](dlgPageSetup& d) {
        // The dialog has to be visible and active for the cell editor to open and take key strokes
        // as it does for a user.
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        // Opens the width cell of a row and returns its editor, or null if none is visible. A
        // closed editor is deleted later, so the pending deletion is carried out first; otherwise
        // the old box could be found beside the new one.
        auto editorOf = [&d](int row) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last editor gone
            d.grid->setCurrentCell(row, 1);
            d.grid->editItem(d.grid->item(row, 1));
            QDoubleSpinBox* shown = nullptr;
            for (QDoubleSpinBox* box : d.grid->findChildren<QDoubleSpinBox*>())
                if (box->isVisible())
                    shown = box;
            return shown;
        };
        QDoubleSpinBox* editor = editorOf(0);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->maximum(), 58);
        EXPECT_EQ(editor->decimals(), 2);
        // The digits replace the old 1.00 instead of being added to it.
        QTest::keyClicks(editor, "100");
        EXPECT_EQ(editor->text(), "10");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the grid takes an edit after the key
        EXPECT_EQ(d.grid->item(0, 1)->text(), "10.00");  // the third digit would pass 58

        // setText goes past the editor and its limits, so the grid must correct the cell itself:
        // 99 is cut to 58, and text that is no number becomes 0.
        d.grid->item(1, 1)->setText("99");
        EXPECT_EQ(d.grid->item(1, 1)->text(), "58.00");
        d.grid->item(2, 1)->setText("abc");
        EXPECT_EQ(d.grid->item(2, 1)->text(), "0.00");

        d.optUnitInch->setChecked(true);
        editor = editorOf(3);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->maximum(), 23);
        EXPECT_EQ(editor->decimals(), 3);
        // Escape closes the editor without taking its value, so it cannot write over the text set
        // next.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        d.grid->item(3, 1)->setText("30");
        EXPECT_EQ(d.grid->item(3, 1)->text(), "23.000");
    });
    // Row 3 stands for column 4, as no column is hidden, and the limit of 23 in is 33120 twips.
    EXPECT_EQ(grid.colWidth(4), 23 * 1440);
}

// The title and the own footer show their whole text selected when they
// get the focus, so that typing replaces it.
TEST_F(PageSetupTest, TitleAndFooterSelectTheirTextOnFocus) {
    // The flag enables the footer box, since a disabled box cannot take the focus, and the text
    // gives it something to select.
    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "自定义表尾", "1");
    SaveSetting(kPrintSettingsApp, kPrintSettingsSection, "表尾", "会计主管：");
    run([](dlgPageSetup& d) {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        for (QLineEdit* box : {d.txtLdgName, d.Txtbw}) {
            // Moves the focus away first, so that the next call is a real change of focus for the
            // box.
            d.btnCancel->setFocus();
            box->setFocus(Qt::TabFocusReason);
            QTest::qWait(1);
            QCoreApplication::processEvents();
            EXPECT_EQ(box->selectedText(), box->text()) << box->text().toStdString();
            // An empty box would pass the comparison above with nothing selected.
            EXPECT_FALSE(box->text().isEmpty());
        }
    });
}

TEST_F(PageSetupTest, OnlyVisibleColumnsAreListedAndTakeTheirWidthsBack) {
    grid.setColHidden(2, true);
    grid.setColHidden(4, true);
    grid.setFrozenCols(3);  // two visible columns
    const bool confirmed = run([](dlgPageSetup& d) {
        ASSERT_EQ(d.grid->rowCount(), 3);
        EXPECT_EQ(d.grid->item(0, 0)->text(), "日期");
        EXPECT_EQ(d.grid->item(1, 0)->text(), "摘要");
        EXPECT_EQ(d.grid->item(2, 0)->text(), "贷方");
        EXPECT_EQ(d.grid->item(2, 1)->text(), "5.00");
        EXPECT_EQ(d.txtFreezenCols->value(), 2);
        EXPECT_EQ(d.txtFreezenCols->maximum(), 3);
        // Rows 0, 1 and 2 stand for the visible columns 1, 3 and 5, so the widths must end there:
        // 4 cm is 2268 twips, 3 cm is 1701 and 2 cm is 1134.
        d.setWidthCell(0, 4);
        d.setWidthCell(1, 3);
        d.setWidthCell(2, 2);
        d.txtFreezenCols->setValue(2);
        d.txtFixedCols->setValue(1);
        d.txtRowHeight->setText("1.50");
    });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(grid.colWidth(1), 2268);
    EXPECT_EQ(grid.colWidth(2), 1134);  // hidden: untouched
    EXPECT_EQ(grid.colWidth(3), 1701);
    EXPECT_EQ(grid.colWidth(4), 2268);
    EXPECT_EQ(grid.colWidth(5), 1134);
    EXPECT_EQ(grid.frozenCols(), 3);  // two visible columns over the hidden column 2
    EXPECT_EQ(grid.fixedCols(), 1);
    // 1.50 becomes 375, which is 250 a unit, so the row height does not use the 567 of the widths.
    // The setting keeps the text as typed.
    EXPECT_EQ(grid.defaultRowHeight(), 375);
    EXPECT_EQ(setting("行高"), "1.50");
}

TEST_F(PageSetupTest, FrozenAndFixedCountsSkipHiddenColumns) {
    // n counts visible columns, and expected is the real column at which the range ends. With
    // column 2 hidden, two visible columns are 1 and 3, which gives 3. A count of 9 stops at 5,
    // and with column 5 hidden a request for 5 takes in the hidden column as well.
    struct Case { std::vector<int> hidden; int n; int expected; };
    for (const Case& c : {Case{{2}, 2, 3}, Case{{1, 2}, 1, 3}, Case{{}, 9, 5}, Case{{5}, 5, 5},
                          Case{{}, 0, 0}}) {
        LedgerGrid g;
        g.setCols(5);
        for (int h : c.hidden)
            g.setColHidden(h, true);
        SetFrozenOrFixedCols(g, c.n, true);
        EXPECT_EQ(g.frozenCols(), c.expected) << c.n;
        // Counting back gives visible columns again, held to the number there are: with column 5
        // hidden and n at 5 the answer is 4, although frozenCols() is 5.
        EXPECT_EQ(VisibleFrozenColumnCount(g, -1), qMin(c.n, VisibleColumnCount(g))) << c.n;
    }
}

TEST_F(PageSetupTest, TheRenumberBoxNeedsPageNumbersAndAPagePerItem) {
    page.rerangePageNo = true;
    const bool confirmed = run([](dlgPageSetup& d) {
        EXPECT_TRUE(d.chkRerangePageNo->isEnabled());
        d.chkForcePage->setChecked(false);
        EXPECT_FALSE(d.chkRerangePageNo->isEnabled());
        EXPECT_TRUE(d.chkRerangePageNo->isChecked());  // kept while disabled
        // Restores the first condition, so that the missing page numbers alone disable the box
        // next.
        d.chkForcePage->setChecked(true);
        d.chkPrintPageNo->setChecked(false);
        EXPECT_FALSE(d.chkRerangePageNo->isEnabled());
        d.chkColorPrint->setChecked(true);
        d.lstPageMode->setCurrentIndex(2);
        d.txtLdgName->setText("总分类账");
    });
    ASSERT_TRUE(confirmed);
    // The choice is stored although its box was disabled on OK, so it is not lost while page
    // numbers are off.
    EXPECT_TRUE(page.rerangePageNo);
    EXPECT_FALSE(page.printPageNo);
    EXPECT_FALSE(grid.renumberPages());  // no page numbers: nothing to renumber
    EXPECT_TRUE(page.colorPrint && grid.colorPrint());
    EXPECT_EQ(page.pageMode, 2);
    EXPECT_EQ(grid.pageMode(), 2);
    EXPECT_EQ(grid.textLineText(1), "总分类账");
    EXPECT_EQ(grid.textLineText(2), " ");
    // OK also updates the shared PrintTitle, so the grid, the setting and this variable carry the
    // same title.
    EXPECT_EQ(PrintTitle, "总分类账");
    EXPECT_EQ(setting("表格名称"), "总分类账");
}

TEST_F(PageSetupTest, OwnFooterIsStoredOnOkAndCancelChangesNothing) {
    ASSERT_TRUE(run([](dlgPageSetup& d) {
        EXPECT_FALSE(d.Txtbw->isEnabled());
        d.Chkbw->setChecked(true);
        EXPECT_TRUE(d.Txtbw->isEnabled());
        // The blanks at both ends are dropped before the footer is stored.
        d.Txtbw->setText("  制表：李四  ");
    }));
    EXPECT_EQ(setting("自定义表尾"), "1");
    EXPECT_EQ(setting("表尾"), "制表：李四");

    // Set after the first OK, because confirming the dialog writes the margins to the grid.
    grid.setLeftMargin(567);
    const LedgerPageSettings before = page;
    EXPECT_FALSE(run(
        [](dlgPageSetup& d) {
            EXPECT_TRUE(d.Chkbw->isChecked());  // read back from the settings
            EXPECT_EQ(d.Txtbw->text(), "制表：李四");
            // On OK this would become 1701 twips; Cancel must discard it along with the two boxes
            // changed below.
            d.txtLeftMargin->setValue(3);
            d.Chkbw->setChecked(false);
            d.chkPrintPageNo->setChecked(false);
        },
        false));
    EXPECT_EQ(grid.leftMargin(), 567);
    EXPECT_EQ(page.printPageNo, before.printPageNo);
    EXPECT_EQ(setting("自定义表尾"), "1");
}

}  // namespace
}  // namespace qb::common
