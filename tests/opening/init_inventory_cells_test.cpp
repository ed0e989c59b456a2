// Typed cells of the inventory pages: the location row, the all-locations
// row, the opening balances of the item's account and its ancestors, what
// quantities leave alone, the number rules and the locks by location and
// valuation method.
#include "tests/voucher/store_fixture.h"

#include "opening/dlgEditPlanned.h"
#include "opening/init_inventory_cells.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Gives three items with different valuation methods, 1, 2 and 5 in FTrack, one shared account
// 140501 under 1405, and one location beside location 0. Tests store through the page's functions
// and read the rows back with init() for accounts and ic() for item A1.
class InitInventoryCells : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql :
             {"INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FInventory) VALUES "
              "('1405', '库存商品', 1, 0, 'D', 1)",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FInventory) VALUES "
              "('140501', '甲类', 2, 1, 'D', 1)",
              "INSERT INTO ICItem (FItemID, FItemName, FModel, FAcctID, FTrack) VALUES ('A1', '螺丝', 'M6', '140501', 1)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('L1', '层', '140501', 2)",
              "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('P1', '计划', '140501', 5)",
              "DELETE FROM ICStock WHERE FStockID <> 0", "INSERT INTO ICStock (FStockName) VALUES ('一库')",
              "DELETE FROM ICInitData", "DELETE FROM GLInitBal", "UPDATE GLPref SET FUpgrade = 0, FNegCheck = 0"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        // Runs after the accounts and items are in place, so that the opening rows are built from
        // the chart the tests use.
        ASSERT_TRUE(RebuildInitBalances(*db));
        // The insert above leaves the number to the database, so it is looked up by name.
        stock = int(db->scalar("SELECT FStockID FROM ICStock WHERE FStockName = ?", {u("一库")})->toInt());
        base = db->scalar("SELECT FBaseCy FROM GLPref")->toText().trimmed();
    }
    // Reads the account's row without class or object. -999 stands for a missing row or an empty
    // value, so an expected 0 also proves that the row is there.
    double init(const QString& acct, const QString& cy, const char* field) {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM GLInitBal WHERE FAcctID = ? AND FClsID = 0 AND FObjID = '*' "
                                           "AND FCyID = ?")
                                .arg(QString::fromLatin1(field)),
                            {acct, cy});
        return v && !v->isEmpty() ? v->toDouble() : -999;
    }
    // Location 0 is the all-locations row. As in init(), -999 marks a missing value and cannot be
    // confused with a stored 0.
    double ic(int stockId, const char* field) {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM ICInitData WHERE FStockID = ? AND FItemID = 'A1' AND "
                                           "FIdent = ' '")
                                .arg(QString::fromLatin1(field)),
                            {stockId});
        return v && !v->isEmpty() && !v->isNull() ? v->toDouble() : -999;
    }
    int stock = 0;
    QString base;
};

TEST_F(InitInventoryCells, AnAmountGoesToTheAllLocationsRowAndUpTheChart) {
    auto r = SaveInventoryCell(*db, stock, "A1", kInvDebitCol, "10");
    ASSERT_EQ(r.outcome, InventoryCellOutcome::Stored);
    EXPECT_EQ(r.shown, "10");
    // Set because the account has a parent, 1405, whose row moved as well.
    EXPECT_TRUE(r.ancestorChanged);
    EXPECT_DOUBLE_EQ(ic(stock, "FDebit"), 10);
    EXPECT_DOUBLE_EQ(ic(0, "FDebit"), 10);
    for (const char* acct : {"140501", "1405"})
        for (const QString& cy : {base, QStringLiteral("*")})
            EXPECT_DOUBLE_EQ(init(acct, cy, "FDebit"), 10) << acct << " " << cy.toStdString();
    // A second store carries only the change.
    ASSERT_EQ(SaveInventoryCell(*db, stock, "A1", kInvDebitCol, "25.5").outcome, InventoryCellOutcome::Stored);
    // The stored 10 is raised by the difference of 15.5. Adding the typed figure itself would show
    // 35.5 here and in the all-locations row.
    EXPECT_DOUBLE_EQ(init("1405", "*", "FDebit"), 25.5);
    EXPECT_DOUBLE_EQ(ic(0, "FDebit"), 25.5);
}

TEST_F(InitInventoryCells, QuantitiesMoveTheAllLocationsRowOnly) {
    ASSERT_EQ(SaveInventoryCell(*db, stock, "A1", kInvReceiveCol, "5").outcome, InventoryCellOutcome::Stored);
    ASSERT_EQ(SaveInventoryCell(*db, stock, "A1", kInvReceiveCol, "3").outcome, InventoryCellOutcome::Stored);
    EXPECT_DOUBLE_EQ(ic(stock, "FReceive"), 3);
    // The total follows the replacement of 5 by 3; had both entries been added it would be 8.
    EXPECT_DOUBLE_EQ(ic(0, "FReceive"), 3);
    EXPECT_DOUBLE_EQ(init("140501", base, "FDebit"), 0);
    EXPECT_DOUBLE_EQ(init("140501", base, "FDebitFor"), 0);

    struct Case {
        const char* text;
        InventoryCellOutcome outcome;
        double stored;
    } cases[] = {{"-", InventoryCellOutcome::Stored, 0},
                 {"7", InventoryCellOutcome::Stored, 7},
                 {"abc", InventoryCellOutcome::NotANumber, 7},
                 {"", InventoryCellOutcome::Stored, 0}};
    // The order matters, since the cases build on one another: the refused "abc" is expected to
    // leave the 7 stored just before it. A lone minus sign and an empty text both count as zero.
    for (const Case& c : cases) {
        const auto r = SaveInventoryCell(*db, stock, "A1", kInvReceiveCol, u(c.text));
        EXPECT_EQ(r.outcome, c.outcome) << c.text;
        EXPECT_DOUBLE_EQ(ic(stock, "FReceive"), c.stored) << c.text;
        EXPECT_DOUBLE_EQ(ic(0, "FReceive"), c.stored) << c.text;
    }
}

TEST_F(InitInventoryCells, LocksFollowTheLocationAndTheMethod) {
    ASSERT_EQ(SaveInventoryCell(*db, stock, "A1", kInvBegQtyCol, "4").outcome, InventoryCellOutcome::Stored);
    const QStringList items{"A1", "L1", "P1"};
    // Location 0 asks for the totals over the locations. They follow from the entries below them,
    // so each cell is locked.
    const auto all = InventoryRows(*db, items, 0, 1, 3);
    ASSERT_EQ(all.size(), 3u);
    for (const InitGridRow& r : all)
        for (bool l : r.locked)
            EXPECT_TRUE(l);
    EXPECT_EQ(all[0].text[7], "4.00");  // the all-locations row's opening quantity

    const auto at = InventoryRows(*db, items, stock, 1, 3);
    EXPECT_EQ(at[0].text[1], u("螺丝 M6"));
    // The column constants count from one and the arrays from zero, hence the subtraction.
    EXPECT_FALSE(at[0].locked[kInvBegQtyCol - 1]);
    EXPECT_FALSE(at[0].locked[kInvDebitCol - 1]);
    EXPECT_TRUE(at[1].locked[kInvBegQtyCol - 1]);  // layers: entered in their dialog
    EXPECT_EQ(at[1].mark[kInvBegBalCol - 1], InitCellMark::LayerItem);
    // The lock covers the opening figures that come from layers; receipts of the same item are
    // still typed in the grid.
    EXPECT_FALSE(at[1].locked[kInvReceiveCol - 1]);
    EXPECT_EQ(at[2].mark[kInvBegQtyCol - 1], InitCellMark::PlannedCost);
}

TEST_F(InitInventoryCells, NegativeStockFollowsTheMethodsBit) {
    struct Case {
        const char* item;
        int negCheck;
        bool allowed;
    } cases[] = {{"A1", 0, false}, {"A1", 1, true},  {"A1", 8, false}, {"L1", 2, true},
                 {"L1", 1, false}, {"P1", 32, true}, {"ZZ", 255, false}};
    // Methods 1, 2 and 5 answer to the values 1, 2 and 32. Shifting 1 by the method number less
    // one would give 16 for method 5, so the bit cannot be worked out that way. ZZ is no item and
    // is refused even with the low eight bits set.
    for (const Case& c : cases) {
        ASSERT_TRUE(db->exec("UPDATE GLPref SET FNegCheck = ?", {c.negCheck}).ok());
        EXPECT_EQ(NegativeStockAllowed(*db, u(c.item)), c.allowed) << c.item << " " << c.negCheck;
    }
}

TEST_F(InitInventoryCells, PlannedCostStockCarriesAmountUpAndVarianceToItsOwnAccountOnly) {
    for (const char* sql : {"INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES "
                            "('1407', '差异', 1, 0, 'D')",
                            "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES "
                            "('140701', '材料差异', 2, 1, 'D')",
                            "UPDATE GLPref SET FCostDiffAc = '140701'"})
        ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    // The variance accounts were added after the fixture's rebuild, so it is run again to give
    // them opening rows.
    ASSERT_TRUE(RebuildInitBalances(*db));
    auto p1 = [&](int stockId, const char* field) {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM ICInitData WHERE FStockID = ? AND FItemID = 'P1' AND "
                                           "FIdent = ' '")
                                .arg(QString::fromLatin1(field)),
                            {stockId});
        return v && !v->isEmpty() && !v->isNull() ? v->toDouble() : -999;
    };
    ASSERT_TRUE(SavePlannedCostStock(*db, stock, "P1", 25, *Money::fromDouble(100), Money()));
    // The second save replaces the first: the account moves by 20 to 120, where adding both
    // amounts would give 220. The variance goes from 0 to -5.
    ASSERT_TRUE(SavePlannedCostStock(*db, stock, "P1", 30, *Money::fromDouble(120), *Money::fromDouble(-5)));
    for (const int s : {stock, 0}) {
        EXPECT_DOUBLE_EQ(p1(s, "FBegQty"), 30) << s;
        EXPECT_DOUBLE_EQ(p1(s, "FBegBal"), 120) << s;
        EXPECT_DOUBLE_EQ(p1(s, "FBegDiff"), -5) << s;
    }
    for (const QString& cy : {base, QStringLiteral("*")}) {
        for (const char* acct : {"140501", "1405"})
            EXPECT_DOUBLE_EQ(init(acct, cy, "FBal"), 120) << acct;
        EXPECT_DOUBLE_EQ(init("140701", cy, "FBal"), -5);
        EXPECT_DOUBLE_EQ(init("1407", cy, "FBal"), 0);  // the variance stops at its own account
    }
    // The all-locations entry takes no typed stock.
    EXPECT_FALSE(SavePlannedCostStock(*db, 0, "P1", 1, Money(), Money()));
}

TEST_F(InitInventoryCells, PlannedCostDialogConvertsAtThePlannedCostAndSaves) {
    ASSERT_TRUE(db->exec("UPDATE ICItem SET FCost = 4 WHERE FItemID = 'P1'").ok());
    auto box = [](QDialog& d, const char* name) { return d.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    // Imitates a user's entry. QLineEdit::setText clears the modified flag and does not emit
    // editingFinished, so both are supplied by hand to set off the dialog's conversion.
    auto typeInto = [](QLineEdit* e, const QString& text) {
        e->setText(text);
        e->setModified(true);
        Q_EMIT e->editingFinished();
    };
    {
        dlgEditPlanned dlg(*db, stock, "P1", u("存货: P1"));
        // At a planned cost of 4, 5 pieces become 20.00. The next entry goes the other way: 36 / 4
        // = 9 pieces.
        typeInto(box(dlg, "txtQty"), "5");
        EXPECT_EQ(box(dlg, "txtAmount")->text(), "20.00");
        typeInto(box(dlg, "txtAmount"), "36");
        EXPECT_EQ(box(dlg, "txtQty")->text().toDouble(), 9);
        // Set without editingFinished, so the bad text is first met when the dialog is accepted.
        box(dlg, "txtDiffAmount")->setText("abc");
        dlg.accept();
        // The dialog is not run with exec(), and Rejected is also the initial result. The check
        // therefore shows that accept() returned without closing it as accepted.
        EXPECT_EQ(dlg.result(), QDialog::Rejected);  // a bad number keeps the dialog open
        EXPECT_TRUE(ui.prompts().contains(u("请填入一个正确的数。")));
        box(dlg, "txtDiffAmount")->setText("-1.5");
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // A second dialog on the same item and location starts from the stored row, which shows that
    // the accepted figures reached the database.
    dlgEditPlanned again(*db, stock, "P1", QString());
    EXPECT_EQ(box(again, "txtQty")->text().toDouble(), 9);
    EXPECT_EQ(box(again, "txtAmount")->text(), "36.00");
    EXPECT_EQ(box(again, "txtDiffAmount")->text(), "-1.50");
    // Without a planned cost nothing is converted.
    ASSERT_TRUE(db->exec("UPDATE ICItem SET FCost = 0 WHERE FItemID = 'P1'").ok());
    dlgEditPlanned noCost(*db, stock, "P1", QString());
    // Cleared after the dialog is built, so the single prompt counted below comes from typing the
    // quantity.
    ui.clearRecords();
    typeInto(box(noCost, "txtQty"), "7");
    // The quantity of 7 leaves the amount at the stored 36.00.
    EXPECT_EQ(box(noCost, "txtAmount")->text(), "36.00");
    EXPECT_EQ(ui.prompts().size(), 1);
}

}  // namespace
}  // namespace qb::opening
