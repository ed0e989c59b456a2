// The location dialog of the initial-data window: the right that guards
// its buttons, deleting a location that holds opening stock, and the name
// editor's add and rename.
#include "tests/voucher/store_fixture.h"
#include "tests/support/typing.h"

#include "basedata/dlgEditEmpGroup.h"
#include "common/app_session.h"
#include "opening/dlgEditICStock.h"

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
