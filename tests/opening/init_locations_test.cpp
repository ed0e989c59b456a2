// The location dialog of the initial-data window: the right that guards
// its buttons, deleting a location that holds opening stock, and the name
// editor's add and rename.
#include "tests/voucher/store_fixture.h"
#include "tests/support/typing.h"

#include "basedata/dlgEditEmpGroup.h"
#include "basedata/stock_locations.h"
#include "common/app_session.h"
#include "opening/dlgEditICStock.h"
#include "opening/init_enable.h"
#include "opening/init_inventory_cells.h"
#include "tests/support/quiet_enabling.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class InitLocations : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql : {"DELETE FROM ICStock WHERE FStockID <> 0", "INSERT INTO ICStock (FStockName) VALUES ('一库')",
                                "INSERT INTO ICStock (FStockName) VALUES ('二库')", "UPDATE GLPref SET FClosed = 0"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    }
    std::int64_t stockId(const char* name) {
        return db->scalar("SELECT FStockID FROM ICStock WHERE FStockName = ?", {u(name)})->toInt();
    }
};

TEST_F(InitLocations, WithoutTheRightEveryButtonIsDisabled) {
    dlgEditICStock with(*db);
    EXPECT_TRUE(with.btnNewStock->isEnabled());
    EXPECT_TRUE(with.btnEditStock->isEnabled());
    ASSERT_TRUE(db->exec("DELETE FROM GLUserAccess WHERE FBinUser = ? AND FObjectTypeID = 90 AND FObjectID = 0 "
                         "AND FAccessMask = 1024",
                         {common::CurrentSession.FbinPID})
                    .ok());
    dlgEditICStock without(*db);
    EXPECT_EQ(without.lstStock->count(), 2);
    EXPECT_FALSE(without.btnNewStock->isEnabled());
    EXPECT_FALSE(without.btnEditStock->isEnabled());
    EXPECT_FALSE(without.btnDeleteStock->isEnabled());
}

// Typing in the name box offers 新增 only while the box holds a name; a user
// without the right gets it for no name.
TEST_F(InitLocations, NewFollowsTheTypedName) {
    dlgEditICStock d(*db);
    d.show();
    d.txtStock->setFocus();
    test::TypeKeys(d.txtStock, u("三库"));
    EXPECT_TRUE(d.btnNewStock->isEnabled());
    d.txtStock->selectAll();
    QTest::keyClick(d.txtStock, Qt::Key_Delete);
    EXPECT_FALSE(d.btnNewStock->isEnabled());
    QTest::keyClicks(d.txtStock, QStringLiteral("  "));
    EXPECT_FALSE(d.btnNewStock->isEnabled());

    ASSERT_TRUE(db->exec("DELETE FROM GLUserAccess WHERE FBinUser = ? AND FObjectTypeID = 90 AND FObjectID = 0 "
                         "AND FAccessMask = 1024",
                         {common::CurrentSession.FbinPID})
                    .ok());
    dlgEditICStock without(*db);
    without.show();
    without.txtStock->setFocus();
    test::TypeKeys(without.txtStock, u("三库"));
    EXPECT_FALSE(without.btnNewStock->isEnabled());
}

TEST_F(InitLocations, DeletingALocationWithOpeningStockAsksTwiceAndLogs) {
    const std::int64_t id = stockId("一库");
    ASSERT_TRUE(db->exec("INSERT INTO ICInitData (FStockID, FItemID, FBegQty) VALUES (?, 'A1', 5)", {id}).ok());
    ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    dlgEditICStock d(*db);
    ASSERT_EQ(d.lstStock->currentItem()->text(), u("一库"));
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
    d.deleteStock();
    EXPECT_EQ(ui.prompts(), QStringList({u("存货地点“一库”已有对应的存货初始数据，是否确认删除？"), u("是否确认删除?")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICStock WHERE FStockID = ?", {id}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICInitData WHERE FStockID = ?", {id}), 1);  // until the next roll-up
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'I002003' AND FStatement = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'I002003' AND FStatement = 3"), 1);
    EXPECT_EQ(d.lstStock->count(), 1);
    EXPECT_TRUE(d.changed());

    // Once enabled only the final question is asked; No deletes nothing.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FClosed = 1").ok());
    ui.clearRecords();
    ui.answer(common::MsgResult::No);
    d.deleteStock();
    EXPECT_EQ(ui.prompts(), QStringList{u("是否确认删除?")});
    EXPECT_EQ(d.lstStock->count(), 1);
}

// Once the set is enabled the location's stock lives in its balances: a
// location that holds any is refused with the in-use message, from the
// location dialog and from the options' delete alike; an unused one goes.
TEST_F(InitLocations, AfterEnablingALocationWithStockIsNotDeleted) {
    const std::int64_t id = stockId("一库"), unused = stockId("二库");
    // Items arrive by the data import (no window of this program makes one).
    ASSERT_TRUE(db->exec("INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('A1', 'A1', '1405', 0)").ok());
    ASSERT_EQ(SaveInventoryCell(*db, int(id), "A1", kInvBegQtyCol, "5").outcome, InventoryCellOutcome::Stored);
    test::QuietEnabling reporter;
    ASSERT_TRUE(EnableAccountSet(*db, reporter)) << reporter.message.toStdString();
    ASSERT_GT(count("SELECT COUNT(*) FROM ICBal WHERE FStockID = ?", {id}), 0);
    ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());

    dlgEditICStock d(*db);
    ASSERT_EQ(d.lstStock->currentItem()->text(), u("一库"));
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    d.deleteStock();
    EXPECT_EQ(ui.prompts(), QStringList({u("是否确认删除?"), u("存放地点“一库”已经使用过，不能删除。")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICStock WHERE FStockID = ?", {id}), 1);
    EXPECT_EQ(d.lstStock->count(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'I002003' AND FStatement = 4"), 1);
    EXPECT_FALSE(basedata::DeleteStockLocation(*db, id));  // the options dialog's delete

    d.lstStock->setCurrentRow(1);
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    d.deleteStock();
    EXPECT_EQ(ui.prompts(), QStringList{u("是否确认删除?")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICStock WHERE FStockID = ?", {unused}), 0);
    EXPECT_EQ(d.lstStock->count(), 1);
}

TEST_F(InitLocations, TheNameEditorAddsAndRenamesRefusingDuplicates) {
    basedata::dlgEditEmpGroup add(*db);
    add.tag = "ICStock_Add";
    add.txtGroupName->setText(u("三库"));
    EXPECT_TRUE(add.ok());
    EXPECT_TRUE(add.txtGroupName->text().isEmpty());
    add.txtGroupName->setText(u("二库"));
    EXPECT_FALSE(add.ok());
    EXPECT_EQ(ui.lastBox().prompt, u("存货存放地点名称不能重复。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ICStock WHERE FStockID <> 0"), 3);

    basedata::dlgEditEmpGroup rename(*db);
    rename.tag = "ICStock_Update";
    rename.rowId = stockId("三库");
    rename.txtGroupName->setText(u("四库"));
    EXPECT_TRUE(rename.ok());
    EXPECT_EQ(stockId("四库"), rename.rowId);
}

}  // namespace
}  // namespace qb::opening
