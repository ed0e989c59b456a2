// The item-balance dialog on a rebuilt set: what it shows, the duplicate
// test, the save in the account's direction, deleted lines, the foreign
// amount's base equivalent and the class-total check.
#include "tests/voucher/store_fixture.h"

#include "opening/dlgInitItemBal.h"
#include "opening/init_item_balance.h"
#include "opening/init_item_checks.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"
#include "platform/property_grid/property_grid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The grid's open editor (closed ones linger until deleted later).
QLineEdit* openEditor(PropertyGrid* grid) {
    // The grid can hold several editors as children at once, so the visible one is picked rather
    // than the first. The result is null when no cell is being edited.
    for (QLineEdit* e : grid->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Account 2203 is a credit account with customers as its one class; 1221 is a debit account with
// two classes, customers and departments, which the class-total check needs. HKD has the operator
// '/' and the rate 9, so a base amount is the foreign amount divided by 9.
class InitItemDialog : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql :
             {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')",
              "INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate) VALUES ('HKD', 'HKD', '/', 9)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C1', '甲', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C2', '乙', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (2, 'D1', '一部', 1)",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, FCustomer, FGroup, "
              "FMutiCls) VALUES ('2203', '预收', 1, 1, 'C', 1, 1, 200, 0)",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FCustomer, FDepartment, "
              "FGroup, FMutiCls) VALUES ('1221', '其他应收', 1, 1, 'D', 1, 1, 100, 1)",
              "DELETE FROM GLInitBal"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        // Gives the items their zero rows, so the dialog lists C1 and C2 even when a test has
        // saved only one of them.
        ASSERT_TRUE(RebuildInitBalances(*db));
    }
    Money stored(const QString& acct, int cls, const QString& obj, const QString& cy, InitColumn c) {
        const InitRows rows = LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?",
                                           {acct, cls, obj, cy})
                                  .value();
        // A missing row answers with the raw value -1, which none of the tests store, so it cannot
        // pass for a row that holds zero.
        return rows.empty() ? Money::fromRaw(-1) : rows.begin()->second.v[c];
    }
    // Grid columns count from 0 here: 1 is the item's code, 2 its name and 9 the balance in the
    // chosen currency. Rows are looked up by code, so the tests do not depend on the order of the
    // lines. The result is -1 when the item is not shown.
    int rowOf(dlgInitItemBal& d, const QString& obj) {
        for (int r = 0; r < d.Grid->rowCount(); ++r)
            if (d.Grid->text(r, 1) == obj)
                return r;
        return -1;
    }
    // Saves past the dialog to prepare stored figures. Each call is a complete save of the
    // account's RMB lines, not an addition to earlier ones.
    void saveLine(const QString& acct, const QString& obj, double bal) {
        ItemBalLine l;
        l.cls = 1;
        l.obj = obj;
        l.balFor = *Money::fromDouble(bal);
        ASSERT_TRUE(SaveItemBalances(*db, acct, "RMB", {l}).saved);
    }
};

TEST_F(InitItemDialog, CreditBalanceShowsPositiveAndIsSavedBackNegative) {
    saveLine("2203", "C1", 500);  // typed in the account's direction
    ASSERT_EQ(stored("2203", 1, "C1", "RMB", kBalFor), *Money::fromDouble(-500));
    dlgInitItemBal d(*db);
    d.setAcctID("2203");
    d.setCyID("RMB");
    d.show();
    EXPECT_EQ(d.windowTitle(), u("核算项目余额：科目－2203"));
    EXPECT_EQ(d.Grid->heading()->headingRows(), 1);
    const int r = rowOf(d, "C1");
    ASSERT_GE(r, 0);
    EXPECT_EQ(d.Grid->text(r, 2), u("甲"));
    EXPECT_EQ(d.Grid->shownText(r, 9), "500.00");
    // Nothing has been edited yet, so there is nothing to save, and an account with a single class
    // has no class totals to compare.
    EXPECT_FALSE(d.cmdSave->isEnabled());
    EXPECT_FALSE(d.cmdCheck->isEnabled());
    // save() is called directly, since the button is disabled. The sign has to turn twice, from
    // -500 stored to 500 shown and back to -500; a turn left out on the way back would store +500.
    ASSERT_TRUE(d.save());
    EXPECT_EQ(d.tag(), "OK");
    EXPECT_EQ(stored("2203", 1, "C1", "RMB", kBalFor), *Money::fromDouble(-500));
    EXPECT_EQ(stored("2203", 0, "*", "RMB", kBalFor), *Money::fromDouble(-500));
}

TEST_F(InitItemDialog, DuplicateLinesStopTheSaveAndStoreNothing) {
    saveLine("2203", "C1", 100);
    dlgInitItemBal d(*db);
    d.setAcctID("2203");
    d.setCyID("RMB");
    d.show();
    const int c1 = rowOf(d, "C1"), c2 = rowOf(d, "C2");
    ASSERT_GE(c2, 0);
    // The changed amount shows whether anything is written: had the save stored this line before
    // finding the duplicate, C1 would read -300 instead of -100.
    d.Grid->setNumber(c1, 9, 300);
    d.Grid->setText(c2, 1, "c1 ");  // the same item, whatever the case and blanks
    ui.clearRecords();
    EXPECT_FALSE(d.save());
    EXPECT_EQ(ui.prompts(), QStringList{u("核算项目在当前科目的初始余额表中重复！")});
    EXPECT_EQ(stored("2203", 1, "C1", "RMB", kBalFor), *Money::fromDouble(-100));
    EXPECT_NE(d.tag(), "OK");
}

TEST_F(InitItemDialog, ADeletedLineLeavesItsItemAtZero) {
    saveLine("2203", "C1", 100);
    saveLine("2203", "C2", 40);
    dlgInitItemBal d(*db);
    d.setAcctID("2203");
    d.setCyID("RMB");
    d.show();
    // The delete button works on the current row, so the cell has to be chosen first.
    d.Grid->setCurrentCell(rowOf(d, "C1"), 1);
    d.cmdDelRow->click();
    EXPECT_TRUE(d.cmdSave->isEnabled());
    d.cmdSave->click();
    EXPECT_FALSE(d.cmdSave->isEnabled());
    // The deleted item keeps a row with zero in it; a removed row would read as raw -1. The
    // account total is then C2's 40 alone.
    EXPECT_EQ(stored("2203", 1, "C1", "RMB", kBalFor), Money());
    EXPECT_EQ(stored("2203", 1, "C2", "RMB", kBalFor), *Money::fromDouble(-40));
    EXPECT_EQ(stored("2203", 0, "*", "RMB", kBalFor), *Money::fromDouble(-40));
}

TEST_F(InitItemDialog, ForeignAmountFillsItsBaseColumnAtTheOpeningRate) {
    // Column 3 is hidden in a set that starts in period 1; a later start period brings it in so
    // that the test can type there.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FStartPeriod = 4").ok());
    // An empty HKD row is enough to give C1 a line in the HKD grid.
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"2203", 1, "C1", "HKD"}, InitRow{}).ok());
    dlgInitItemBal d(*db);
    d.setAcctID("2203");
    d.setCyID("HKD");
    d.show();
    // The keystrokes below need a window that is really on screen, and openEditor finds only
    // visible editors.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.Grid->heading()->headingRows(), 2);
    const int r = rowOf(d, "C1");
    ASSERT_GE(r, 0);
    EXPECT_FALSE(d.Grid->isColumnHidden(3));
    d.Grid->setFocus();
    d.Grid->setCurrentCell(r, 3);
    // The first key goes to the grid, which opens an editor that already holds the 7. The second
    // key must go to that editor, so it is looked up in between; Return then commits 72.
    QTest::keyClick(d.Grid, '7');
    auto* editor = openEditor(d.Grid);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, '2');
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(d.Grid->number(r, 3), 72);
    EXPECT_EQ(d.Grid->shownText(r, 4), "8.00");  // 72 / 9
    EXPECT_TRUE(d.cmdSave->isEnabled());
    // A word in a number cell is refused and the editor stays.
    d.Grid->setCurrentCell(r, 9);
    QTest::keyClick(d.Grid, 'a');
    editor = openEditor(d.Grid);
    ASSERT_NE(editor, nullptr);
    ui.clearRecords();
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(ui.prompts(), QStringList{u("请填入一个正确的数。")});
    EXPECT_TRUE(d.Grid->editing());
}

// An account kept in every currency: an item saved in the base currency
// and in Hong Kong dollars holds both base amounts in its all-currency row,
// and so does the account's, as the summing run makes them.
TEST_F(InitItemDialog, AnItemInTwoCurrenciesKeepsBothBaseAmountsInItsAllCurrencyRow) {
    // The rebuild has to follow the change of FForCy, because it creates the rows for the
    // account's currencies.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID = '2203'").ok());
    ASSERT_TRUE(RebuildInitBalances(*db));
    saveLine("2203", "C1", 100);
    ItemBalLine hkd;
    hkd.cls = 1;
    hkd.obj = "C1";
    // 90 HKD at the rate 9 are 10 in base currency. With the 100 saved in RMB the all-currency
    // rows must hold 110, negative for a credit account; -10 would mean that the second save had
    // overwritten the first currency's share.
    hkd.balFor = Money::units(90);
    hkd.bal = Money::units(10);
    ASSERT_TRUE(SaveItemBalances(*db, "2203", "HKD", {hkd}).saved);
    const Money both = -Money::units(110);
    EXPECT_EQ(stored("2203", 1, "C1", "*", kBal), both);
    EXPECT_EQ(stored("2203", 0, "*", "*", kBal), both);
    // The save and the full rebuild reach the all-currency rows by separate runs, so the same
    // figures are expected again after the rebuild.
    ASSERT_TRUE(RebuildInitBalances(*db));
    EXPECT_EQ(stored("2203", 1, "C1", "*", kBal), both);
    EXPECT_EQ(stored("2203", 0, "*", "*", kBal), both);
}

// With "不显示余额为零的核算项目" ticked an item whose only figure in the
// currency is its base amount is still shown, so the save, which clears the
// currency's rows first, stores it again instead of losing it.
TEST_F(InitItemDialog, AnItemWithOnlyABaseAmountStaysShownAndKeepsItThroughASave) {
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID = '2203'").ok());
    ASSERT_TRUE(RebuildInitBalances(*db));
    ItemBalLine hkd;
    hkd.cls = 1;
    hkd.obj = "C1";
    // balFor stays zero on purpose: a filter that looked at the foreign balance alone would hide
    // this line.
    hkd.bal = Money::units(10);
    ASSERT_TRUE(SaveItemBalances(*db, "2203", "HKD", {hkd}).saved);
    ASSERT_EQ(stored("2203", 1, "C1", "HKD", kBal), -Money::units(10));
    dlgInitItemBal d(*db);
    d.setAcctID("2203");
    d.setCyID("HKD");
    // Ticked before the dialog is shown, so the first load already applies the filter. C2, with
    // zeros throughout, proves that it is at work.
    d.chkNoShowZero->setChecked(true);
    d.show();
    ASSERT_GE(rowOf(d, "C1"), 0);
    EXPECT_LT(rowOf(d, "C2"), 0);
    ASSERT_TRUE(d.save());
    EXPECT_EQ(stored("2203", 1, "C1", "HKD", kBal), -Money::units(10));
    EXPECT_EQ(stored("2203", 0, "*", "HKD", kBal), -Money::units(10));
}

TEST_F(InitItemDialog, ClassTotalsThatDisagreeAreReported) {
    dlgInitItemBal d(*db);
    d.setAcctID("1221");
    d.setCyID("RMB");
    d.show();
    EXPECT_TRUE(d.cmdCheck->isEnabled());
    EXPECT_EQ(d.Grid->column(0).list.size(), 2);  // customers and departments
    // With all class totals at zero the check passes, so the message further down comes from the
    // one row stored next.
    ASSERT_TRUE(CheckClsAcctBalance(*db, "1221"));
    InitRow customers;
    customers.v[kBal] = *Money::fromDouble(10);
    // Customers now total 10 while departments still total 0. The row is written directly because
    // a save through the dialog would also update the account's own row.
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1221", 1, "*", "*"}, customers).ok());
    ui.clearRecords();
    d.cmdCheck->click();
    EXPECT_EQ(ui.prompts(), QStringList{u("核算项目数据不平衡")});
    EXPECT_EQ(ui.lastBox().style, common::MsgStyle::Exclamation);
    InitRow departments = customers;
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1221", 2, "*", "*"}, departments).ok());
    // The account's own row, class 0, has to agree as well: customers, departments and account all
    // hold 10 before the check reports a balance.
    ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {"1221", 0, "*", "*"}, departments).ok());
    ui.clearRecords();
    d.cmdCheck->click();
    EXPECT_EQ(ui.prompts(), QStringList{u("核算项目数据已经平衡")});
    EXPECT_EQ(ui.lastBox().style, common::MsgStyle::Information);
}

TEST_F(InitItemDialog, ClosingWithChangesAsksAndASaveKeepsTheDialogOpen) {
    saveLine("2203", "C1", 100);
    dlgInitItemBal d(*db);
    d.setAcctID("2203");
    d.setCyID("RMB");
    d.show();
    d.cmdAddRow->click();
    EXPECT_FALSE(d.cmdSave->isEnabled());  // an empty row is no change
    d.Grid->setCurrentCell(rowOf(d, "C1"), 1);
    d.cmdDelRow->click();
    // The answer is set before the click, since the question is asked and answered while the click
    // is being handled.
    ui.answer(common::MsgResult::Yes);
    d.cmdCancel->click();
    EXPECT_EQ(ui.prompts().last(), u("数据已经改变，是否保存？"));
    // Yes saves the deletion, so C1 reads zero, but it does not close the dialog. Closing takes a
    // second click, which finds no changes left.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(stored("2203", 1, "C1", "RMB", kBalFor), Money());
    d.cmdCancel->click();  // nothing changed since: closes without asking
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
}  // namespace qb::opening
