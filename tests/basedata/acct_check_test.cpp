// The account validity dialog: its rows, its check and its save.
#include "admin/account_set.h"
#include "basedata/acct_check.h"
#include "basedata/dlgAcctCheck.h"
#include "db/current_db.h"
#include "platform/sql/db.h"
#include "tests/admin/admin_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::basedata {
namespace {

// Drives the account validity dialog through its grid and OK button, then reads the outcome from
// the GLAcctCheck table and from ReadAcctCheck. The fixture opens a new account set and takes the
// current database from it, so that opening has to succeed before a test touches db. Prompts
// raised while opening are cleared, which lets a test compare the whole prompt list with the one
// message it expects.
class AcctCheckWindow : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(admin::OpenAccountSet(newSet(), true));
        db = db::CurrentDb();
        ui.clearRecords();
    }
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    // The grid takes ownership of the new item and deletes the one it replaces.
    void type(dlgAcctCheck& dlg, int row, int col, const QString& text) {
        dlg.grid()->setItem(row, col, new QTableWidgetItem(text));
    }
    Db* db = nullptr;
};

TEST_F(AcctCheckWindow, RowNeedsACounterListAndSavesTrimmedWithTheSwitches) {
    dlgAcctCheck dlg(*db);
    type(dlg, 0, 0, " 1002 ");
    type(dlg, 0, 1, " 5501 ");
    type(dlg, 2, 0, "1001");
    QTest::mouseClick(dlg.btnOK(), Qt::LeftButton);
    // Row 0 passes and blank row 1 raises nothing; row 2 has an account but no counter list. The
    // zero count below shows that one bad row also holds back the good one.
    EXPECT_EQ(ui.prompts().join("|"), "请输入合法对方科目或非法对方科目");
    EXPECT_EQ(dlg.grid()->currentRow(), 2);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAcctCheck")->toInt(), 0);

    type(dlg, 2, 2, "1002");
    dlg.chkInVoucher()->setChecked(true);
    QTest::mouseClick(dlg.btnOK(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    auto rows = ReadAcctCheck(*db);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->rows.size(), 2u);
    // Blank grid row 1 is not stored, so grid rows 0 and 2 come back as 0 and 1.
    EXPECT_EQ(rows->rows[0].acct, "1002");
    EXPECT_EQ(rows->rows[0].valid, "5501");
    EXPECT_EQ(rows->rows[1].invalid, "1002");
    EXPECT_TRUE(rows->inVoucher);
    EXPECT_FALSE(rows->inPosting);

    // The stored rows come back in a new window; a failing save keeps them.
    dlgAcctCheck again(*db);
    EXPECT_EQ(again.grid()->item(1, 0)->text(), "1001");
    EXPECT_TRUE(again.chkInVoucher()->isChecked());
    db->injectFailure(13 /* SQLITE_FULL */, 2);
    QTest::mouseClick(again.btnOK(), Qt::LeftButton);
    EXPECT_TRUE(ui.prompts().join("|").contains("保存时发生错误"));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAcctCheck")->toInt(), 2);
}

}  // namespace
}  // namespace qb::basedata
