// The category and change-method lists and editors, offscreen.
#include "tests/assets/asset_fixture.h"

#include "assets/code_tables.h"
#include "assets/dlgFACodeLists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

// Each test drives the real dialogs by calling ok() or remove() directly, then reads the outcome
// from the prompts recorded in ui, the rows in db and, for deletions, the state of the last log
// entry.
class CodeTables : public test::AssetFixture {
protected:
    // findChild gives null for an unknown name and callers dereference the result at once, so a
    // renamed button crashes the test instead of failing it.
    QPushButton* buttonOf(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }
    // Id 0 asks for a new category. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value; a failed call yields 0.
    int addCategory(const QString& name) {
        auto s = SaveCategory(*db, 0, name, 1, 5);
        EXPECT_TRUE(s.ok() && s->saved) << name.toStdString();
        return s.ok() ? s->id : 0;
    }
};

TEST_F(CodeTables, ACategoryKeepsItsRateInHundredthsAndItsNameWithinTwentyBytesAndUnique) {
    dlgListFAGroup list(*db);
    {
        dlgEditFAGroup editor(*db, 0, &list);
        EXPECT_EQ(buttonOf(&editor, "btnOK")->text(), u("增加"));
        EXPECT_EQ(buttonOf(&editor, "btnCancel")->text(), u("关闭"));
        EXPECT_EQ(editor.methodList()->currentText(), u("平均年限法"));
        editor.nameBox()->setText(u("房屋及建筑物"));
        editor.rateBox()->setText("5.5");
        editor.ok();
        // Adding keeps the editor open for the next one.
        EXPECT_TRUE(editor.nameBox()->text().isEmpty());
        editor.nameBox()->setText(u("一二三四五六七八九十"));  // 20 bytes
        editor.ok();
        // Eleven characters count as 22 bytes, two over the limit; the ten before them fit
        // exactly.
        editor.nameBox()->setText(u("一二三四五六七八九十一"));
        editor.ok();
        EXPECT_EQ(ui.lastBox().prompt,
                  u("类别名称太长，字符串长度不能超过20个英文字符（中文一个字算两个英文字符）！"));
        editor.nameBox()->setText("  ");
        editor.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("请输入类别名称。"));
    }
    // The rate is stored as an integer in hundredths of a percent: 5.5 becomes 550, and the editor
    // turns it back into "5.5" below.
    EXPECT_EQ(db->scalar("SELECT FSalvageRate FROM FAGroup WHERE FGroupName = ?", {u("房屋及建筑物")})->toInt(), 550);
    // Of the four ok() calls only two stored a category. The count must hold before item(0) is
    // dereferenced.
    ASSERT_EQ(list.list()->count(), 2);
    const int first = list.list()->item(0)->data(Qt::UserRole).toInt();
    {
        dlgEditFAGroup editor(*db, first, &list);
        EXPECT_EQ(editor.rateBox()->text(), "5.5");
        EXPECT_EQ(buttonOf(&editor, "btnOK")->text(), u("确定"));
        editor.ok();  // its own name again
        EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    }
    {
        // This relies on row 0 being the first category added, so that the name typed here belongs
        // to the other row.
        dlgEditFAGroup editor(*db, first, &list);
        editor.nameBox()->setText(u("一二三四五六七八九十"));
        editor.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("固定资产类别“一二三四五六七八九十”已经存在。"));
    }
}

TEST_F(CodeTables, CategoryOneAndCategoriesInUseStayAndTheListFollowsADeletion) {
    for (const char* name : {"一", "二", "三", "四"})
        addCategory(u(name));
    test::AssetPlan a;
    a.id = "A01";
    // The plan refers to its category by id, and the refusal below names “二”, so ids must follow
    // the order of adding: “一” is 1, “二” is 2.
    a.group = 2;
    addAsset(a);
    enableSet();
    dlgListFAGroup list(*db);
    ASSERT_EQ(list.list()->count(), 4);
    auto* remove = buttonOf(&list, "btnDelete");
    list.list()->setCurrentRow(0);
    EXPECT_FALSE(remove->isEnabled());
    // The button stays enabled for a category in use; that is found out only when remove() runs.
    list.list()->setCurrentRow(1);
    EXPECT_TRUE(remove->isEnabled());

    // The answer is set beforehand because the question is asked inside remove(). It serves one
    // question only, so the next deletion falls back to the default.
    ui.answer(common::MsgResult::Yes);
    list.remove();
    EXPECT_EQ(ui.lastBox().prompt, u("不能删除固定资产类别“二”。"));
    // The log state tells the endings apart: 4 for a refused deletion, 2 for one declined at the
    // question, 3 for one carried out.
    EXPECT_EQ(lastLogState("H001003"), 4);
    EXPECT_EQ(list.list()->count(), 4);

    list.list()->setCurrentRow(2);
    list.remove();  // the default answer is No
    EXPECT_EQ(ui.lastBox().prompt, u("是否确认删除固定资产类别“三”?"));
    EXPECT_EQ(lastLogState("H001003"), 2);

    list.list()->setCurrentRow(3);
    ui.answer(common::MsgResult::Yes);
    list.remove();
    EXPECT_EQ(lastLogState("H001003"), 3);
    ASSERT_EQ(list.list()->count(), 3);
    // The deleted row was the last, so the selection moves up to the new last row.
    EXPECT_EQ(list.list()->currentItem()->text(), u("三"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAGroup"), 3);
}

TEST_F(CodeTables, ChangeMethodsRefuseWhatTheVoucherCannotCarry) {
    // Needed only near the end, where the editor proposes 1901 for a method stored without an
    // account.
    addChartAccount("1901", u("待转资产价值"), 0);
    dlgListAlter list(*db);
    list.setMode(1);
    {
        dlgEditAlter editor(*db, 0, &list);
        editor.nameBox()->setText(u("出售"));
        editor.summaryBox()->setText(u("出售资产"));
        editor.groupList()->setEditText(u("转账凭证字"));
        editor.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("凭证字不能超过两个汉字。"));
        editor.groupList()->setEditText(QString());  // no voucher words: four blanks
        // 5593 exists but has accounts below it, which sets this refusal apart from the one for
        // the unknown 9999.
        editor.accountBox()->setText("5593");
        editor.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("科目“5593”必须是明细科目。"));
        editor.accountBox()->setText("9999");
        editor.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("科目“9999”不存在。"));
        editor.accountBox()->clear();
        // Earlier refusals are still recorded; without clearing them the empty list below could
        // not show that this save raised no prompt.
        ui.clearRecords();
        editor.ok();
        EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    }
    // Added while the reduction methods show: a reduction method, listed.
    ASSERT_EQ(list.list()->count(), 1);
    EXPECT_EQ(db->scalar("SELECT FMode FROM FAAlter WHERE FAlterName = ?", {u("出售")})->toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT FVchGroup FROM FAAlter WHERE FAlterName = ?", {u("出售")})->toText(), "    ");

    list.setMode(0);
    EXPECT_EQ(list.list()->count(), 0);
    {
        dlgEditAlter editor(*db, 0, &list);
        editor.nameBox()->setText(u("出售"));
        editor.summaryBox()->setText(u("x"));
        editor.groupList()->setEditText(u("记账"));
        editor.ok();
        // Names are unique across both modes: “出售” is stored under mode 1 and hidden from this
        // list, yet refused here.
        EXPECT_EQ(ui.lastBox().prompt, u("固定资产变动方式“出售”已经存在。"));
        editor.nameBox()->setText(u("接受捐赠"));
        editor.summaryBox()->setText(" ");
        editor.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("请输入摘要信息。"));
        editor.summaryBox()->setText(u("接受捐赠"));
        editor.ok();
    }
    // Editing the donation without an account proposes the transfer account.
    const int id = db->scalar("SELECT FAlterID FROM FAAlter WHERE FAlterName = ?", {u("接受捐赠")})->toInt();
    dlgEditAlter editor(*db, id, &list);
    EXPECT_EQ(editor.accountBox()->text(), "1901");
    EXPECT_EQ(editor.groupList()->currentText(), u("记账"));

    // With this preference on, the empty voucher word that was stored as four blanks above is
    // refused.
    setPref("FGroupVch", true);
    dlgEditAlter another(*db, 0, &list);
    another.nameBox()->setText(u("投资"));
    another.summaryBox()->setText(u("投资转入"));
    another.ok();
    EXPECT_EQ(ui.lastBox().prompt, u("请输入凭证字。"));
}

TEST_F(CodeTables, AMethodNamedByACardIsNotDeleted) {
    auto s = SaveChangeMethod(*db, 0, 0, u("购入"), QString(), u("记"), u("购入资产"));
    ASSERT_TRUE(s.ok() && s->saved);
    test::AssetPlan a;
    a.id = "A01";
    a.alter = s->id;
    addAsset(a);
    enableSet();
    FAChangeType = 0;
    dlgListAlter list(*db);
    list.setMode(0);
    // No row is selected explicitly, so remove() acts on the row that is current after setMode(0).
    ui.answer(common::MsgResult::Yes);
    list.remove();
    EXPECT_EQ(ui.lastBox().prompt, u("不能删除固定资产变动方式“购入”。"));
    EXPECT_EQ(lastLogState("H002003"), 4);
    // The card lets go of the method (no window edits a card's method once
    // the set is enabled).
    ASSERT_TRUE(db->exec("UPDATE FACard SET FAlterID = NULL").ok());
    // The first Yes was used up by the refused attempt, so the second needs its own.
    ui.answer(common::MsgResult::Yes);
    list.remove();
    EXPECT_EQ(lastLogState("H002003"), 3);
    EXPECT_EQ(list.list()->count(), 0);
    // With the list empty there is no row to act on, so both buttons must be off.
    EXPECT_FALSE(buttonOf(&list, "btnUpdate")->isEnabled());
    EXPECT_FALSE(buttonOf(&list, "btnDelete")->isEnabled());
}

}  // namespace
}  // namespace qb::assets
