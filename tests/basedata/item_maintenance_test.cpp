// The item list's editors offscreen, from 核算项目 as a user reaches them:
// customers, departments, employees with their code lists, and what
// deleting an item in use does.

#include "basedata/account_maintenance.h"
#include "basedata/code_list_dialogs.h"
#include "basedata/dlgEditCust.h"
#include "basedata/dlgEditEmp.h"
#include "basedata/dlgEditEmpGroup.h"
#include "basedata/dlgEditObj.h"
#include "basedata/dlgListObj.h"
#include "basedata/item_maintenance.h"
#include "db/lookups.h"
#include "tests/basedata/maintenance_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::basedata {
namespace {

using namespace qb::test;

QString u8s(const char* s) {
    return QString::fromUtf8(s);
}

// Drives the item windows against a fresh account set. Editors are filled by handlers registered
// before the click that opens them, and the results are then read back from the tables with SQL.
class ItemWindows : public BaseDataSet {
protected:
    // The picker's two variables are global, so a code left in them would be offered to the editor
    // of a later test.
    void TearDown() override {
        db::PickerFromVoucher = 0;
        db::PickerTypedCode.clear();
        BaseDataSet::TearDown();
    }
    // Adds an item through the list's 增加 and the class's editor, which
    // `fill` types into before 确定.
    template <typename Editor, typename Fill>
    void addThroughList(int cls, Fill fill) {
        dlgListObj list(*db);
        list.setClassID(cls);
        // The handler has to be registered first, because the click below does not return until
        // the editor has closed.
        WhenShown<Editor>([fill](Editor& e) {
            fill(e);
            e.btnOK->click();
            // An editor that refuses its input stays open after 确定. Rejecting it lets the click
            // return, so the test fails on its own checks and does not hang.
            if (e.isVisible())
                e.reject();
        });
        list.btnAddObj()->click();
    }
    QString codes(int cls) {
        // Lists the codes not marked deleted, leaving out the '*' row. The ordering sits in the
        // inner SELECT so that group_concat receives the codes already sorted.
        return text("SELECT group_concat(FObjID, ',') FROM (SELECT FObjID FROM GLObj WHERE FClsID = ? AND "
                    "coalesce(FDeleted, 0) = 0 AND FObjID <> '*' ORDER BY FObjID)",
                    {cls});
    }
};

TEST_F(ItemWindows, ACustomerNeedsAKnownInternalCompanyAndKeepsItsCustomerRow) {
    addThroughList<dlgEditCust>(1, [this](dlgEditCust& e) {
        EXPECT_EQ(e.windowTitle(), u8s("新增客户"));
        e.txtObjID->setText("C01");
        e.txtObjName->setText(u8s("华东公司"));
        e.txtAddress->setText(u8s("上海"));
        e.txtCompanyID->setText("X9");
        // ok() is called directly to see the refusal while the editor is still open. The field is
        // then cleared, so that the 确定 pressed by addThroughList goes through.
        EXPECT_FALSE(e.ok());
        EXPECT_EQ(ui.lastBox().prompt, u8s("内部单位代码X9不存在！"));
        e.txtCompanyID->clear();
    });
    EXPECT_EQ(codes(1), "C01");
    EXPECT_EQ(text("SELECT FAddress FROM GLCust WHERE FClsID = 1 AND FObjID = 'C01'"), u8s("上海"));
    // The emptied company field must be stored as NULL, not as an empty string. A top item of
    // class 1 gets level 1, the detail flag and the path 1*C01.
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE FObjID = 'C01' AND FCompanyID IS NULL AND FLevel = 1 AND "
                    "FDetail = 1 AND FFullPath = '1*C01'"),
              1);
    EXPECT_EQ(text("SELECT FFunctionID || ':' || FStatement FROM GLLog WHERE FFunctionID LIKE 'D004%' ORDER BY FLogID DESC "
                   "LIMIT 1"),
              "D004001:3");

    // A company of the group's consolidation template is accepted.
    ASSERT_TRUE(db->exec("INSERT INTO MMCompany (FCompanyID, FCompanyName) VALUES ('X9', ?)", {u8s("华东分公司")}).ok());
    // The first star opens the result and the second the record inside it. The record is copied,
    // so changing companyId touches nothing until ModifyItem writes it.
    ItemRecord c = **ReadItem(*db, 1, "C01");
    c.companyId = "X9";
    ASSERT_TRUE(ModifyItem(*db, c).ok());
    EXPECT_EQ(text("SELECT FCompanyID FROM GLObj WHERE FClsID = 1 AND FObjID = 'C01'"), "X9");
}

TEST_F(ItemWindows, ACodeTypedInAVoucherCellIsOfferedAsTheNewItemsCode) {
    // Stands in for a picker opened from a voucher cell in which C02 was typed.
    db::PickerFromVoucher = -1;
    db::PickerTypedCode = "C02";
    WhenShown<dlgEditCust>([](dlgEditCust& e) {
        EXPECT_EQ(e.txtObjID->text(), "C02");
        e.txtObjName->setText(u8s("华南公司"));
        e.btnOK->click();
    });
    QString code;
    bool detail = false;
    // `code` goes in empty and comes back as C02, so the picker hands the newly saved item
    // straight to its caller.
    EXPECT_TRUE(db::PickItemOfClass(*db, 1, code, detail));
    EXPECT_EQ(code, "C02");
    EXPECT_EQ(codes(1), "C02");
}

// The parent 01 is added before 0101, since a sub-item is refused while its parent is unknown. The
// child's level is the parent's plus one and its path is the parent's path followed by its own
// code: 2*01 and 0101 give 2*010101.
TEST_F(ItemWindows, ASubDepartmentTakesTheNextLevelAndEndsItsParentsDetail) {
    for (const char* code : {"01", "0101"})
        addThroughList<dlgEditObj>(2, [code](dlgEditObj& e) {
            e.txtObjID->setText(QString::fromLatin1(code));
            e.txtObjName->setText(QString::fromLatin1(code) == "01" ? u8s("生产部") : u8s("一车间"));
            if (QString::fromLatin1(code) == "0101") {
                e.txtParentID->setText("01");
                EXPECT_EQ(e.lblParentName->text(), u8s("生产部"));
            }
        });
    EXPECT_EQ(text("SELECT FLevel || '/' || FFullPath || '/' || FParentID || '/' || FDetail FROM GLObj WHERE FClsID = 2 "
                   "AND FObjID = '0101'"),
              "2/2*010101/01/1");
    // Gaining a sub-item clears the parent's detail flag, and the deletion at the end of this test
    // has to set it again.
    EXPECT_EQ(count("SELECT FDetail FROM GLObj WHERE FClsID = 2 AND FObjID = '01'"), 0);

    // Neither a parent with a live sub-item nor a sub-item under an unknown
    // parent.
    EXPECT_EQ(DeleteItem(*db, 2, "01").error().text, u8s("核算项目01有下级项目，不能删除。"));
    // The orphan goes to AddItem directly, which shows that the parent check holds without the
    // editor.
    ItemRecord orphan;
    orphan.classId = 2;
    orphan.code = "0901";
    orphan.name = u8s("仓库");
    orphan.parent = "09";
    EXPECT_EQ(AddItem(*db, orphan).error().text, u8s("上级项目09不存在！"));

    // The last sub-item gone, the parent is a detail item again.
    ASSERT_TRUE(DeleteItem(*db, 2, "0101").ok());
    EXPECT_EQ(count("SELECT FDetail FROM GLObj WHERE FClsID = 2 AND FObjID = '01'"), 1);
}

TEST_F(ItemWindows, AnEmployeeTakesADegreeFromItsListWhichThenStays) {
    // 本科 added in the degree list, through the single-name editor.
    {
        dlgListDegree degrees(*db);
        WhenShown<dlgEditEmpGroup>([](dlgEditEmpGroup& e) {
            // The same single-name editor can serve several lists; its tag says which list and
            // which operation it was opened for.
            EXPECT_EQ(e.tag, "Degree_Add");
            e.txtGroupName->setText(u8s("本科"));
            e.btnOK->click();
            EXPECT_TRUE(e.txtGroupName->text().isEmpty());  // ready for the next one
            // A successful 确定 leaves this editor open for another name, so only Cancel ends it and
            // lets the Add click return.
            e.btnCancel->click();
        });
        degrees.btnAdd->click();
        ASSERT_EQ(degrees.lstRows->topLevelItemCount(), 1);
        EXPECT_EQ(degrees.lstRows->topLevelItem(0)->text(1), u8s("本科"));
    }
    addThroughList<dlgEditEmp>(3, [](dlgEditEmp& e) {
        e.txtObjID->setText("E01");
        e.txtObjName->setText(u8s("张三"));
        // The entries read as code, blank, name, and findText needs the whole text. A missing
        // entry gives -1, which selects nothing, and the check of the stored codes 1/1 below would
        // then fail.
        e.lstDegree->setCurrentIndex(e.lstDegree->findText(u8s("1 本科")));
        e.txtDuty->setCurrentIndex(e.txtDuty->findText(u8s("1 一般工作人员")));
    });
    EXPECT_EQ(text("SELECT FDegree || '/' || FDuty FROM GLEmp WHERE FClsID = 3 AND FObjID = 'E01'"), "1/1");

    dlgListDegree degrees(*db);
    // The answer is queued before the click because the question comes up during it. The last box
    // is then the refusal, not the question.
    ui.answer(6);  // Yes: delete
    degrees.btnDelete->click();
    EXPECT_EQ(ui.lastBox().prompt, u8s("文化程度“本科”已有职员使用，不能删除。"));
    EXPECT_EQ(count("SELECT count(*) FROM GLDegree"), 1);
}

TEST_F(ItemWindows, AnEmployeeInUseIsMarkedDeletedFromThisPeriodOnAndAnUnusedOneGoes) {
    for (const char* code : {"E01", "E02"}) {
        ItemRecord e;
        e.classId = 3;
        e.code = QString::fromLatin1(code);
        e.name = u8s("职员") + e.code;
        ASSERT_TRUE(AddItem(*db, e).ok());
    }
    // Account 1221 is switched to class 3 first, so that the voucher line saved on it can carry an
    // employee.
    AccountRecord a = **ReadAccount(*db, "1221");
    a.classId = 3;
    ASSERT_TRUE(ModifyAccount(*db, "1221", a).ok());
    saveVoucher("1221", Money::units(80), 3, "E01");

    dlgListObj list(*db);
    list.setClassID(3);
    list.setObjectID("E01");
    ui.answer(6);
    list.btnDeleteObj()->click();
    EXPECT_EQ(ui.lastBox().prompt,
              u8s("核算项目E01已有凭证，不能删除，是否将其标记为已删除（本期起不再使用）？"));
    // The deleted mark and the flags of periods 1, 2, 12 and 13 are joined into one string. The
    // current period is 1, so each of them is set.
    EXPECT_EQ(text("SELECT FDeleted || A1 || A2 || A12 || A13 FROM GLObj WHERE FClsID = 3 AND FObjID = 'E01'"), "11111");

    list.setObjectID("E02");
    ui.answer(6);
    list.btnDeleteObj()->click();
    // An unused employee really goes, and its row in GLEmp must go with the one in GLObj.
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE FClsID = 3 AND FObjID = 'E02'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLEmp WHERE FClsID = 3 AND FObjID = 'E02'"), 0);
    EXPECT_EQ(list.lstObj()->count(), 0);  // deleted items are not listed
}

TEST_F(ItemWindows, AMarkStartsAtTheCurrentPeriod) {
    ItemRecord e;
    e.classId = 3;
    e.code = "E03";
    e.name = u8s("王五");
    ASSERT_TRUE(AddItem(*db, e).ok());
    AccountRecord a = **ReadAccount(*db, "1221");
    a.classId = 3;
    ASSERT_TRUE(ModifyAccount(*db, "1221", a).ok());
    saveVoucher("1221", Money::units(10), 3, "E03");
    // Moving the current period to 5 separates the periods before the mark from those after it,
    // which a set still in period 1 cannot show.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FCurrPeriod = 5").ok());
    auto d = DeleteItem(*db, 3, "E03");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->kind, ItemDeletion::MarkDeleted);
    // A4 is still unset, A5 and A13 are set, giving 011. Without coalesce a NULL in A4 would turn
    // the whole joined string into NULL.
    EXPECT_EQ(text("SELECT coalesce(A4, 0) || A5 || A13 FROM GLObj WHERE FClsID = 3 AND FObjID = 'E03'"), "011");
}

// A repeated code is refused outright, while a repeated name only asks. The name is already a
// duplicate on the first try, yet the code's message is the one shown last.
TEST_F(ItemWindows, RepeatedNamesAskAndCodesDoNotRepeat) {
    ItemRecord e;
    e.classId = 3;
    e.code = "E01";
    e.name = u8s("张三");
    ASSERT_TRUE(AddItem(*db, e).ok());
    addThroughList<dlgEditEmp>(3, [this](dlgEditEmp& d) {
        d.txtObjID->setText("E01");
        d.txtObjName->setText(u8s("张三"));
        EXPECT_FALSE(d.ok());
        EXPECT_EQ(ui.lastBox().prompt, u8s("代码E01已经存在！"));
        d.txtObjID->setText("E02");
        // Queued here because addThroughList presses 确定 right after this function returns, and the
        // question about the name appears then.
        ui.answer(6);  // the second 张三 is meant
    });
    EXPECT_EQ(ui.lastBox().prompt, u8s("名称“张三”已被其他项目使用，是否继续？"));
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE FClsID = 3 AND FObjName = ?", {u8s("张三")}), 2);
}

}  // namespace
}  // namespace qb::basedata
