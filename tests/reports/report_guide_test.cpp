// The formula wizard: the texts each page writes (a table of cases on the
// text builders) and the dialog driven offscreen with clicks and keys.

#include "tests/reports/formula_fixture.h"

#include "reports/dlgReportGuide.h"
#include "reports/report_guide.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace qb::test {
namespace {

using namespace reports::guide;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Looks a value type up by its displayed caption, so the cases below needn't carry raw indices. An
// unknown caption gives -1, so a case must spell its caption exactly as ValueTypeEntries() does.
int typeIndex(const char* caption) {
    const auto& t = ValueTypeEntries();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].caption == u(caption))
            return int(i);
    return -1;
}

TEST(ReportGuideTexts, ListsAndTokens) {
    EXPECT_EQ(ValueTypeEntries().size(), 52u);
    EXPECT_EQ(ValueTypeEntries()[kClosingBalanceIndex].caption, u("期末余额"));
    EXPECT_EQ(ValueTypeEntries()[13].code, "BL");
    // PA at 32 through PT at 51 spans twenty entries, which agrees with the last caption ending in
    // 20. Inserting an entry earlier in the list shifts these positions.
    EXPECT_EQ(ValueTypeEntries()[32].code, "PA");
    EXPECT_EQ(ValueTypeEntries()[51].code, "PT");
    EXPECT_EQ(ValueTypeEntries()[51].caption, u("核算项目自定义属性20"));
    // Ten calendar years ending at the given one (2024 - 9 = 2015), followed by four entries
    // relative to the current year.
    EXPECT_EQ(YearEntries(2024),
              QStringList({"2015", "2016", "2017", "2018", "2019", "2020", "2021", "2022", "2023", "2024", u("本年"),
                           u("去年"), u("前年"), u("倒数第三年")}));
    // The argument is the number of periods: 2 gives "1" and "2", then the four relative entries.
    EXPECT_EQ(PeriodEntries(2), QStringList({"1", "2", u("本期"), u("上一期"), u("倒数第二期"), u("倒数第三期")}));
    // The current year with the current period needs no suffix. The current year with the previous
    // period takes the short form "@-1".
    EXPECT_EQ(PeriodPart(u("本年"), u("本期")), "");
    EXPECT_EQ(PeriodPart(u("本年"), u("上一期")), "@-1");
    // Outside the current year both parts are written. Relative entries become zero or negative
    // offsets and literal numbers stay as they are: 前年 with "3" gives "@(-2,3)".
    EXPECT_EQ(PeriodPart(u("2003"), u("本期")), "@(2003,0)");
    EXPECT_EQ(PeriodPart(u("前年"), "3"), "@(-2,3)");
    EXPECT_EQ(PeriodPart(u("倒数第三年"), u("倒数第三期")), "@(-3,-3)");
}

TEST(ReportGuideTexts, PiecesOfEachPage) {
    // One set of choices must yield three different texts, so each row carries the expected
    // account, date and match forms side by side.
    struct Case {
        const char* name;
        AccountChoice choice;
        const char* account;
        const char* date;
        const char* match;
    };
    // Year and period default to the current ones, which is why rows that leave them out expect no
    // "@" suffix.
    auto choice = [](const char* a1, const char* a2, const char* cls, const char* i1, const char* i2, const char* cy,
                     const char* type, const char* year = "本年", const char* period = "本期") {
        AccountChoice c;
        c.startAccount = u(a1);
        c.endAccount = u(a2);
        c.className = u(cls);
        c.startItem = u(i1);
        c.endItem = u(i2);
        c.currency = u(cy);
        c.typeIndex = typeIndex(type);
        c.yearEntry = u(year);
        c.periodEntry = u(period);
        return c;
    };
    // Equal start and end codes collapse to one, compared without regard to case and keeping the
    // start's spelling: a01 and A01 give "a01". A missing start keeps its colon, ":1002". Closing
    // balance adds no type code. For an item property the account form becomes a PA(...) call
    // without currency or period, while the match form still writes "$USD.PA@(-1,-1)".
    const Case cases[] = {
        {"closing_balance_alone", choice("1001", "1001", "", "", "", "", "期末余额"), "<1001>",
         "RptDate(\"1001\",\"\",\"\",\"2004-1-1:2004-1-31\")", "MATCHCHR(\"1001\",\"\",\"\",\"\")"},
        {"range_credit_last_period", choice("6601", "6603", "", "", "", "", "贷方发生额", "本年", "上一期"),
         "<6601:6603>.DF@-1", "RptDate(\"6601:6603\",\"\",\"\",\"2004-1-1:2004-1-31\",\".DF\")",
         "MATCHCHR(\"6601:6603\",\"\",\"\",\".DF@-1\")"},
        {"customer_in_dollars_last_year", choice("1122", "1122", "客户", "001", "001", "USD", "借方发生额", "去年", "本期"),
         "<1122|客户|001>$USD.JF@(-1,0)",
         "RptDate(\"1122\",\"客户\",\"001\",\"2004-1-1:2004-1-31\",\"$USD.JF\")",
         "MATCHCHR(\"1122\",\"客户\",\"001\",\"$USD.JF@(-1,0)\")"},
        {"case_of_codes_ignored", choice("a01", "A01", "", "", "", "", "期末余额"), "<a01>",
         "RptDate(\"a01\",\"\",\"\",\"2004-1-1:2004-1-31\")", "MATCHCHR(\"a01\",\"\",\"\",\"\")"},
        {"only_an_end_account", choice("", "1002", "", "", "", "", "期末余额"), "<:1002>",
         "RptDate(\":1002\",\"\",\"\",\"2004-1-1:2004-1-31\")", "MATCHCHR(\":1002\",\"\",\"\",\"\")"},
        {"item_property", choice("1122", "1122", "客户", "001", "009", "USD", "核算项目自定义属性1", "去年", "上一期"),
         "PA(\"1122\",\"客户\",\"001:009\")",
         "RptDate(\"1122\",\"客户\",\"001:009\",\"2004-1-1:2004-1-31\",\"$USD.PA\")",
         "MATCHCHR(\"1122\",\"客户\",\"001:009\",\"$USD.PA@(-1,-1)\")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccountPiece(c.choice), u(c.account)) << c.name;
        // The explicit days stand in for the year and period entries, so no "@" suffix appears
        // here even when the row chooses last year. Months and days are written without leading
        // zeros.
        EXPECT_EQ(DatePiece(c.choice, QDate(2004, 1, 1), QDate(2004, 1, 31)), u(c.date)) << c.name;
        EXPECT_EQ(MatchPiece(c.choice), u(c.match)) << c.name;
    }
    // The last argument picks the form: false gives a sheet reference, true an RPT call with the
    // cell name split into letters and digits. AB12 becomes "AB" and "12", and a missing half
    // stays as an empty string.
    EXPECT_EQ(ReportCellPiece(u("资产负债表"), "C12", false), u("[资产负债表]!C12"));
    EXPECT_EQ(ReportCellPiece(u("利润表"), "C7", true), u("RPT(\"利润表\",\"C\",\"7\")"));
    EXPECT_EQ(ReportCellPiece(u("利润表"), "AB12", true), u("RPT(\"利润表\",\"AB\",\"12\")"));
    EXPECT_EQ(ReportCellPiece(u("利润表"), "12", true), u("RPT(\"利润表\",\"\",\"12\")"));
    EXPECT_EQ(ReportCellPiece(u("利润表"), "AB", true), u("RPT(\"利润表\",\"AB\",\"\")"));
    // The function name is the list entry up to its first blank. Empty parameters are skipped, so
    // five boxes with two filled give two arguments and no stray commas.
    EXPECT_EQ(FunctionPiece(u("SUM              求和"), {"", "A1:A9", "", "C3", ""}), "SUM(A1:A9,C3)");
    EXPECT_EQ(FunctionPiece(u("COUNT            计数"), {"B2"}), "COUNT(B2)");
    EXPECT_EQ(FormulaForOk("A1+B1"), "=A1+B1");
    // Leading blanks don't hide an existing "=", so none is added. Blank or empty text is returned
    // unchanged rather than turned into a lone "=".
    EXPECT_EQ(FormulaForOk(" =A1"), " =A1");
    EXPECT_EQ(FormulaForOk("   "), "   ");
    EXPECT_EQ(FormulaForOk(""), "");
}

class ReportGuide : public FormulaFixture {};

// One dialog runs through the whole test, so later steps depend on the boxes, selection and
// formula text left by earlier ones.
TEST_F(ReportGuide, PagesInsertTheirPiecesAtTheSelection) {
    reports::dlgReportGuide dlg(*db);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), u("自定义报表公式向导"));
    EXPECT_EQ(dlg.tabs()->count(), 5);
    EXPECT_EQ(dlg.lstParam()->count(), 52);
    // The dated page offers 32 types, the same number as the entries that come before PA in the
    // full list.
    EXPECT_EQ(dlg.lstParamD()->count(), 32);
    EXPECT_EQ(dlg.lstParam()->currentText(), u("期末余额"));
    EXPECT_EQ(dlg.lstAcctYear()->currentText(), u("本年"));
    EXPECT_EQ(dlg.lstAcctPeriod()->currentText(), u("本期"));
    EXPECT_EQ(dlg.lstCls()->currentText(), u("(无)"));
    EXPECT_FALSE(dlg.txtStartObj()->isEnabled());
    EXPECT_EQ(dlg.txtStartDate()->date(), QDate(2024, 1, 1));

    // The caller's formula, selected whole: the first piece replaces it.
    dlg.txtFormula()->setText("A1");
    dlg.txtFormula()->selectAll();
    // With no account entered the click must only prompt. The formula stays "A1", still selected
    // for the successful insert further down.
    QTest::mouseClick(dlg.btnApply(0), Qt::LeftButton);
    EXPECT_EQ(ui.prompts(), QStringList({u(kNeedAccountText)}));
    EXPECT_EQ(dlg.txtFormula()->text(), "A1");
    // Prompts accumulate, so they are cleared here to let the next check compare the list with a
    // single entry.
    ui.clearRecords();

    // Working in the other boxes takes the focus from the formula box; the
    // piece still goes over its selection.
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.txtFormula()->setFocus();
    QTest::mouseClick(dlg.txtStartAcct(), Qt::LeftButton);
    // Without a real change of focus the insert below would not show that the selection outlives
    // it.
    ASSERT_TRUE(dlg.txtStartAcct()->hasFocus());
    QTest::keyClicks(dlg.txtStartAcct(), "6601");
    dlg.txtEndAcct()->setText("6603");
    dlg.lstParam()->setCurrentText(u("贷方发生额"));
    dlg.lstAcctPeriod()->setCurrentText(u("上一期"));
    QTest::mouseClick(dlg.btnApply(0), Qt::LeftButton);
    EXPECT_EQ(dlg.txtFormula()->text(), "<6601:6603>.DF@-1");
    // The first insert used up the selection, so the operator and the next piece go in after it.
    // The account range is kept and just the year and period change, giving "@(-2,3)".
    QTest::mouseClick(dlg.btnOp(0), Qt::LeftButton);
    dlg.lstAcctYear()->setCurrentText(u("前年"));
    dlg.lstAcctPeriod()->setCurrentText("3");
    QTest::mouseClick(dlg.btnApply(0), Qt::LeftButton);
    EXPECT_EQ(dlg.txtFormula()->text(), "<6601:6603>.DF@-1+<6601:6603>.DF@(-2,3)");

    // A class needs items; choosing it enables the item boxes.
    dlg.lstCls()->setCurrentText(u("客户"));
    EXPECT_TRUE(dlg.txtStartObj()->isEnabled());
    QTest::mouseClick(dlg.btnApply(0), Qt::LeftButton);
    EXPECT_EQ(ui.prompts(), QStringList({u(kNeedItemText)}));
    EXPECT_TRUE(dlg.txtStartObj()->hasFocus());
    ui.clearRecords();

    QTest::mouseClick(dlg.btnClear(0), Qt::LeftButton);
    EXPECT_EQ(dlg.txtFormula()->text(), "");
    // Index 0 is (无), which removes the need for items set up by the class chosen above.
    dlg.lstCls()->setCurrentIndex(0);
    dlg.tabs()->setCurrentIndex(2);
    // Boxes 0 and 2 stay blank to show that gaps are skipped. No function is picked, so the result
    // also relies on SUM being the page's initial choice.
    dlg.txtParam(1)->setText("A1:A9");
    dlg.txtParam(3)->setText("C3");
    QTest::mouseClick(dlg.btnApply(2), Qt::LeftButton);
    EXPECT_EQ(dlg.txtFormula()->text(), "SUM(A1:A9,C3)");

    QTest::mouseClick(dlg.btnClear(2), Qt::LeftButton);
    dlg.tabs()->setCurrentIndex(3);
    // This page has its own account boxes. Setting the text from code never leaves the box, so the
    // end account stays blank and the range comes out open, "1001:".
    dlg.txtStartAcctD()->setText("1001");
    dlg.txtStartDate()->setDate(QDate(2024, 1, 1));
    dlg.txtEndDate()->setDate(QDate(2024, 1, 31));
    dlg.lstParamD()->setCurrentText(u("借方发生额"));
    QTest::mouseClick(dlg.btnApply(3), Qt::LeftButton);
    EXPECT_EQ(dlg.txtFormula()->text(), u("RptDate(\"1001:\",\"\",\"\",\"2024-1-1:2024-1-31\",\".JF\")"));

    // OK puts "=" in front and only hides the dialog.
    dlg.txtFormula()->setText("A1*2");
    QTest::mouseClick(dlg.btnOK(), Qt::LeftButton);
    EXPECT_EQ(dlg.tag(), "OK");
    EXPECT_EQ(dlg.txtFormula()->text(), "=A1*2");
    EXPECT_FALSE(dlg.isVisible());
    dlg.show();
    EXPECT_EQ(dlg.lstParamD()->currentText(), u("借方发生额")) << "the pages keep their choices";
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.tag(), "Cancel");
}

TEST_F(ReportGuide, StartBoxFillsItsEndBoxAndTransferModeWritesRpt) {
    reports::dlgReportGuide dlg(*db);
    // The mode is set before the dialog is shown. It changes the title and tag, and makes the
    // report page write RPT calls instead of sheet references.
    dlg.setAutoTransMode();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), u("自动转账公式设置"));
    EXPECT_EQ(dlg.tag(), "AutoTrans");
    // isHidden() reads the widget's own state, so the check doesn't depend on whether its parents
    // are showing.
    EXPECT_FALSE(dlg.lblAutoTransDesc()->isHidden());

    // Leaving the start box with the end box blank copies it.
    dlg.txtStartAcct()->setFocus();
    QTest::keyClicks(dlg.txtStartAcct(), "1122");
    // Tab makes the box lose focus as a user would, which is what triggers the copy.
    QTest::keyClick(dlg.txtStartAcct(), Qt::Key_Tab);
    EXPECT_EQ(dlg.txtEndAcct()->text(), "1122");

    dlg.tabs()->setCurrentIndex(1);
    // The report name is added by hand, so the test needs no stored report called 利润表.
    dlg.lstReport()->addItem(u("利润表"));
    dlg.lstReport()->setCurrentText(u("利润表"));
    QTest::mouseClick(dlg.btnApply(1), Qt::LeftButton);
    EXPECT_EQ(ui.prompts(), QStringList({u(kNeedCellText)}));
    dlg.txtCellName()->setText("C7");
    // The box is emptied so that the comparison below sees the inserted piece alone.
    dlg.txtFormula()->clear();
    QTest::mouseClick(dlg.btnApply(1), Qt::LeftButton);
    EXPECT_EQ(dlg.txtFormula()->text(), u("RPT(\"利润表\",\"C\",\"7\")"));
    // Return in the formula box acts like the OK button: the tag changes from "AutoTrans" to "OK"
    // and the text gains its "=".
    QTest::keyClick(dlg.txtFormula(), Qt::Key_Return);
    EXPECT_EQ(dlg.tag(), "OK");
    EXPECT_EQ(dlg.txtFormula()->text(), u("=RPT(\"利润表\",\"C\",\"7\")"));
}

}  // namespace
}  // namespace qb::test
