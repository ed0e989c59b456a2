// Opening quantities of open-item accounts against their opening open
// items: the tolerance, the credit direction, the account row of an account
// without items, and what the user is shown.
#include "tests/voucher/store_fixture.h"

#include "opening/init_qty_checks.h"
#include "opening/init_rows.h"

#include <QTableWidget>
#include <gtest/gtest.h>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Opening balances and open items are emptied before each test, so a test compares only the rows
// it writes itself. Account 1122 is set to keep quantities, and 2202 is replaced by a credit
// account without customers, departments or employees.
class InitQtyChecks : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql :
             {"INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C1', '甲', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C2', '乙', 1)",
              "UPDATE GLAcct SET FQtyAux = 1 WHERE FAcctID = '1122'",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FTrans, FQtyAux, FCustomer, "
              "FDepartment, FEmployee) VALUES ('2202', '应付', 1, 1, 'C', 1, 1, 0, 0, 0)",
              "DELETE FROM GLInitBal", "DELETE FROM GLTrans"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    }
    // The quantity goes into FBalFor of the all-currency row '*'; FQty is set to 1 and does not
    // hold it. The sign is stored as given, so a credit account needs a negative qty.
    void balance(const QString& acct, int cls, const QString& obj, double qty) {
        auto r = db->exec("INSERT OR REPLACE INTO GLInitBal (FAcctID, FClsID, FObjID, FCyID, FQty, FBalFor) VALUES "
                          "(?, ?, ?, '*', 1, ?)",
                          {acct, cls, obj, qty});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // An amount of 1 goes on the debit or the credit side, and that side alone gives the line its
    // direction, as the tests pass qty positive for both. With class 0 the item is stored as '*'
    // whatever cust holds.
    void openItem(const QString& acct, int cls, const QString& cust, int serial, double qty, bool credit) {
        auto r = db->exec("INSERT INTO GLTrans (FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, "
                          "FDate, FSerialNum, FDebit, FCredit, FBal, FQty) VALUES (?, ?, ?, ?, '*', '*', 'RMB', 'T', "
                          "'2023-12-01', ?, ?, ?, 0, ?)",
                          {acct, cls, cls == 0 ? QStringLiteral("*") : cust, cust, serial,
                           credit ? Money() : Money::units(1), credit ? Money::units(1) : Money(), qty});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
};

TEST_F(InitQtyChecks, DifferencesBeyondTheToleranceAreListed) {
    // C1 differs by 10 − 9.9999 = 0.0001 and must be listed, while C2 differs by only 0.00000001
    // and must not.
    balance("1122", 1, "C1", 10);
    openItem("1122", 1, "C1", 1, 9.9999, false);
    balance("1122", 1, "C2", 3);
    openItem("1122", 1, "C2", 1, 3.00000001, false);
    // A credit account: −5 stored, credit lines of 5, both become 5.
    balance("2202", 0, "*", -5);
    openItem("2202", 0, "", 1, 2, true);
    openItem("2202", 0, "", 2, 3, true);
    auto rows = InitOpenItemQuantityDifferences(*db);
    ASSERT_TRUE(rows.ok());
    // The test has to stop here if the list is empty, because front() needs a row.
    ASSERT_EQ(rows->size(), 1u);
    const InitQtyDifference& d = rows->front();
    EXPECT_EQ(d.acct, "1122");
    EXPECT_EQ(d.obj, "C1");
    EXPECT_FALSE(d.clsName.isEmpty());
    // The bound absorbs the rounding of a double subtraction and stays far below the difference
    // itself.
    EXPECT_NEAR(d.difference(), 0.0001, 1e-9);

    ui.clearRecords();
    dlgInitQtyBalVerify list(*rows);
    EXPECT_EQ(list.vaSpread->rowCount(), 1);
    EXPECT_EQ(list.vaSpread->item(0, 5)->text(), "0.0001");
}

TEST_F(InitQtyChecks, AgreementIsToldInOneMessage) {
    balance("2202", 0, "*", -5);
    openItem("2202", 0, "", 1, 5, true);
    ui.clearRecords();
    EXPECT_TRUE(VerifyInitOpenItemQuantities(*db, true));
    EXPECT_EQ(ui.prompts(), QStringList{u("往来科目初始数量余额与初始往来业务资料汇总完全一致。")});
    // Another open item breaks it; without show nothing is said.
    openItem("2202", 0, "", 2, 1, false);
    ui.clearRecords();
    EXPECT_FALSE(VerifyInitOpenItemQuantities(*db, false));
    EXPECT_TRUE(ui.prompts().isEmpty());
}

}  // namespace
}  // namespace qb::opening
