// dlgSLFilter offscreen: the period rules, the currency list, the condition
// checks, what OK stores and the values it hands to the generator.
#include "tests/books/ledger_fixture.h"
#include "tests/support/widgets.h"

#include "basedata/condition_rows.h"
#include "books/subledger/dlgSLFilter.h"
#include "common/qt_ui_service.h"
#include "platform/entry_form/integer_box.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace qb::books {
namespace {

using test::ChildOf;
using test::u;

class SLFilterDialog : public test::LedgerFixture {};

TEST_F(SLFilterDialog, PeriodBoundsFollowEachOther) {
    // The preference is set before the dialog is made, since the dialog takes its first start
    // period from the current period.
    setPref("FCurrPeriod", 6);
    dlgSLFilter d;
    EXPECT_EQ(d.startPeriod(), 6);
    d.setStartPeriod(5);
    d.setEndPeriod(3);  // below the start: the start comes down to it
    EXPECT_EQ(d.startPeriod(), 3);
    EXPECT_EQ(d.endPeriod(), 3);
    d.setStartPeriod(8);  // above the end: the end goes up to it
    EXPECT_EQ(d.endPeriod(), 8);
}

TEST_F(SLFilterDialog, FirstYearStartsAtTheSetsStartPeriod) {
    // Making the first year the current one brings the start period into play: periods before 4 do
    // not exist in this set, so a start of 2 is raised to 4.
    setPref("FStartYear", *db->scalar("SELECT FCurrYear FROM GLPref"));
    setPref("FstartPeriod", 4);
    dlgSLFilter d;
    d.setStartPeriod(2);
    EXPECT_EQ(d.startPeriod(), 4);
}

TEST_F(SLFilterDialog, UnpostedVouchersKeepTheStartAtTheCurrentPeriod) {
    setPref("FCurrPeriod", 3);
    dlgSLFilter d;
    d.setStartPeriod(6);
    EXPECT_EQ(d.startPeriod(), 6);
    // Ticking the box pulls the start back from 6 to the current period 3 at once, and while it is
    // ticked a later start such as 5 is cut to 3 as well. Unticking lifts that limit.
    ChildOf<QCheckBox>(d, "optUnposted")->click();
    EXPECT_EQ(d.startPeriod(), 3);
    d.setStartPeriod(5);
    EXPECT_EQ(d.startPeriod(), 3);
    ChildOf<QCheckBox>(d, "optUnposted")->click();
    d.setStartPeriod(5);
    EXPECT_EQ(d.startPeriod(), 5);
}

TEST_F(SLFilterDialog, CurrencyListEndsWithBothAllCurrencyEntriesOnlyWithTwoCurrencies) {
    {
        // With the base currency alone there is nothing to combine, so neither combined entry is
        // offered.
        dlgSLFilter d;
        EXPECT_EQ(ChildOf<QComboBox>(d, "lstCy")->count(), 1);
    }
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                         {u("美元")})
                    .ok());
    dlgSLFilter d;
    auto* cy = ChildOf<QComboBox>(d, "lstCy");
    // RMB, USD and the two combined entries. The item data 3 and 4 tell those two apart.
    ASSERT_EQ(cy->count(), 4);
    EXPECT_EQ(cy->itemText(2).trimmed(), u("(所有币别)"));
    EXPECT_EQ(cy->itemData(2).toInt(), 3);
    EXPECT_EQ(cy->itemText(3), u("(所有币别多栏式)"));
    EXPECT_EQ(cy->itemData(3).toInt(), 4);
    cy->setCurrentIndex(3);
    const SubLedgerFilter f = d.filter();
    EXPECT_EQ(f.currencyMode, CurrencyMode::AllInColumns);
    EXPECT_EQ(f.currencies, (QStringList{"RMB", "USD"}));
    // Two currencies and the combined column make three. The star finds the combined column behind
    // the currencies, the lookup ignores case, and an unknown currency gives -1.
    EXPECT_EQ(f.currencyCount(), 3);
    EXPECT_EQ(f.currencyColumnIndex("usd"), 1);
    EXPECT_EQ(f.currencyColumnIndex("*"), 2);
    EXPECT_EQ(f.currencyColumnIndex("EUR"), -1);
}

TEST_F(SLFilterDialog, ANumberRowWithTextIsRefusedOnTheConditionTab) {
    dlgSLFilter d;
    d.show();
    d.conditionRows()->setRow(0, 4, conditions::Greater, "abc");  // 凭证号 大于 abc
    ChildOf<QPushButton>(d, "btnOK")->click();
    EXPECT_EQ(ui.prompts(), QStringList{u("请输入一个数值。")});
    // OK turns to the condition tab so that the user sees the row at fault, and it leaves the
    // dialog open and untagged.
    EXPECT_EQ(ChildOf<QTabBar>(d, "TabStrip1")->currentIndex(), 1);
    EXPECT_NE(d.tag(), "OK");
    EXPECT_TRUE(d.isVisible());

    d.conditionRows()->setRow(0, 4, conditions::Greater, "5");
    d.conditionRows()->setRow(1, 3, conditions::NotEqual, u("记"));
    // In SQL a comparison with NULL is never true, so a plain "not equal" would drop vouchers
    // without a word. The added isnull keeps them.
    EXPECT_EQ(d.SqlWhere(), u(" And ( FNum >  5  And (FGroup <>  '记'  Or isnull(FGroup))  ) "));
    EXPECT_TRUE(d.SqlWhere_GLVch().contains("isnull(GLVch.FGroup)"));
    // SqlWhere() writes the values into its text, whereas the filter's condition carries them as
    // bound parameters.
    const SubLedgerFilter f = d.filter();
    EXPECT_FALSE(f.condition.sql.contains(u("记")));  // bound, not pasted
}

TEST_F(SLFilterDialog, OkStoresTheRowDistanceAndTheSplitOption) {
    dlgSLFilter d;
    d.show();
    auto* distance = ChildOf<IntegerBox>(d, "txtRowDistance");
    distance->setText("7");
    ChildOf<QCheckBox>(d, "optMoreSideAcRecord")->setChecked(true);
    // Return on the dialog works as OK, and further down Escape works as Cancel.
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(d.tag(), "OK");
    EXPECT_FALSE(d.isVisible());
    // OK stores the distance twice, in the global used by the running program and in the options
    // table, and the split option in the preferences.
    EXPECT_EQ(SubLedgerRowDistance, 7);
    EXPECT_EQ(db->scalar("SELECT LongNumVal FROM GLOptions WHERE OptionName = 'RPT_SubldgRowDistance'")->toInt(), 7);
    EXPECT_TRUE(db->scalar("SELECT FSubLdgMoreSideAcRecord FROM GLPref")->toBool());

    // Cancel keeps the tag and forgets a changed distance at the next showing.
    d.setTag(QString());
    d.show();
    distance->setText("9");
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.tag(), "");
    d.show();
    // The 9 typed before Cancel was not stored, so the box shows the stored 7 again.
    EXPECT_EQ(distance->text(), "7");
}

TEST_F(SLFilterDialog, ASetWithoutTheRowDistanceOptionMustBeUpgraded) {
    ASSERT_TRUE(db->exec("DELETE FROM GLOptions WHERE OptionName = 'RPT_SubldgRowDistance'").ok());
    dlgSLFilter d;
    d.show();
    // OK does not create the missing option by itself: it prompts, sets no tag and stays open.
    ChildOf<QPushButton>(d, "btnOK")->click();
    EXPECT_EQ(ui.prompts(), QStringList{u("该账套需强行升级。")});
    EXPECT_NE(d.tag(), "OK");
    EXPECT_TRUE(d.isVisible());
}

TEST_F(SLFilterDialog, ItemBoxesNeedOneChosenClass) {
    dlgSLFilter d;
    auto* include = ChildOf<QCheckBox>(d, "optIncludeObj");
    auto* cls = ChildOf<QComboBox>(d, "lstCls");
    auto* from = ChildOf<QLineEdit>(d, "txtStartObj");
    EXPECT_FALSE(cls->isEnabled());
    include->setChecked(true);
    EXPECT_TRUE(cls->isEnabled());
    EXPECT_FALSE(from->isEnabled());  // "(全部)"
    // The first entry stands for all classes, so the test needs a second one to choose a real
    // class.
    ASSERT_GT(cls->count(), 1);
    cls->setCurrentIndex(1);
    EXPECT_TRUE(from->isEnabled());
    cls->setCurrentIndex(0);
    EXPECT_FALSE(from->isEnabled());
    // The general ledger has no use for items, so the class list is locked although the items box
    // is still ticked. One account box takes the place of the account range.
    ChildOf<QRadioButton>(d, "optGeneral")->setChecked(true);
    EXPECT_FALSE(cls->isEnabled());
    EXPECT_TRUE(ChildOf<QLineEdit>(d, "txtGeneralAcct")->isEnabled());
    EXPECT_FALSE(ChildOf<QLineEdit>(d, "txtStartAcct")->isEnabled());
}

TEST_F(SLFilterDialog, PresetOfADrillInFillsTheDialogAndMarksItOk) {
    setPref("FCurrPeriod", 6);
    dlgSLFilter d;
    // The first two values become the periods, and the one account becomes both ends of the range.
    // The tag is OK without the dialog ever being shown.
    d.preset({2, 4, 0, false, "100201", 0, {}, true});
    EXPECT_EQ(d.tag(), "OK");
    const SubLedgerFilter f = d.filter();
    EXPECT_EQ(f.startPeriod, 2);
    EXPECT_EQ(f.endPeriod, 4);
    EXPECT_EQ(f.acctFrom, "100201");
    EXPECT_EQ(f.acctTo, "100201");
    EXPECT_TRUE(f.includeUnposted);
    EXPECT_TRUE(f.detail);
}

TEST_F(SLFilterDialog, ClearAllEmptiesEveryRow) {
    dlgSLFilter d;
    conditions::ConditionRows* rows = d.conditionRows();
    rows->setRow(0, 5, conditions::Contains, "a");
    rows->setRow(1, 4, conditions::Equal, "1");
    rows->setRow(2, 2, conditions::Equal, "1");
    rows->setRow(3, 17, conditions::Greater, "3");
    // "(无)" in row 1 moves rows 2 and 3 up.
    rows->fieldCombo(1)->setCurrentIndex(0);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand.
    QMetaObject::invokeMethod(rows->fieldCombo(1), "activated", Q_ARG(int, 0));
    // Field 2 has moved from row 2 to row 1, and field 17 with its value 3 from row 3 to row 2.
    // Row 3 is left empty, and row 4 is locked because the row above it holds no field.
    EXPECT_EQ(rows->fieldCombo(1)->currentIndex(), 2);
    EXPECT_EQ(rows->fieldCombo(2)->currentIndex(), 17);
    EXPECT_EQ(rows->valueBox(2)->text(), "3");
    EXPECT_EQ(rows->fieldCombo(3)->currentIndex(), 0);
    EXPECT_FALSE(rows->fieldCombo(4)->isEnabled());
    d.findChild<QPushButton*>("btnClearAll")->click();
    EXPECT_EQ(rows->fieldCombo(0)->currentIndex(), 0);
    EXPECT_FALSE(rows->fieldCombo(1)->isEnabled());
    EXPECT_TRUE(d.SqlWhere().isEmpty());
}

// Shows the dialog on a real display for a walk by hand:
//   DISPLAY=:96 QT_QPA_PLATFORM=xcb qb_books_tests --gtest_also_run_disabled_tests
//   --gtest_filter='*WalkOnADisplay*'
TEST_F(SLFilterDialog, DISABLED_WalkOnADisplay) {
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                         {u("美元")})
                    .ok());
    // The real service shows true message boxes in place of the recorded ones; the previous one
    // returns as soon as the dialog is closed.
    common::QtUiService real;
    common::UiService* previous = common::InstallUiService(&real);
    dlgSLFilter d;
    d.exec();
    common::InstallUiService(previous);
    const SubLedgerFilter f = d.filter();
    std::printf("tag=%s periods=%d-%d accounts=%s-%s where=%s\n", qPrintable(d.tag()), f.startPeriod, f.endPeriod,
                qPrintable(f.acctFrom), qPrintable(f.acctTo), qPrintable(d.SqlWhere()));
}

}  // namespace
}  // namespace qb::books
