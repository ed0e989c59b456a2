// Not a test of its own: makes the account set a walk of the voucher windows
// on a display uses, in the data and config folders QB_WALK_HOME and
// QB_WALK_CONFIG, the way the program makes it (the manager database's
// Manager creates it, logs on, vouchers through SaveVoucher, the user
// "查看员" who may only view vouchers through the users and rights windows).
// The set has a receipt group "收" and accounts with long name paths, and
// prints in the regional layout.  Run by hand, with QB_WALK_HOME and
// QB_WALK_CONFIG set, as
//   qb_voucher_tests --gtest_also_run_disabled_tests --gtest_filter=VoucherWalkSet.*
#include "admin/dlgAccessManager.h"
#include "admin/dlgNewUser.h"
#include "admin/dlgUsers.h"
#include "db/current_db.h"
#include "platform/sql/db.h"
#include "tests/support/walk_set.h"
#include "voucher/print/dlgPrintFormat.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(VoucherWalkSet, DISABLED_Make) {
    QString home;
    if (!test::UseWalkFolders(home))
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    Db* opened = test::CreateAndOpenWalkSet(home + u("/vouchers.AIS"), u("凭证演示公司"), ui);
    ASSERT_TRUE(opened);
    Db& db = *opened;
    for (const char* sql : {"UPDATE GLPref SET fCheckVch = 0, fModifyVchNum = 1, FAutoNum = 0, FCheckAcctInVoucher = 0",
                            "INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 9)",
                            "INSERT OR REPLACE INTO GLVchGroup (FGroup, FGroupType, FOrder) VALUES ('收', 0, 1)"})
        ASSERT_TRUE(db.exec(u(sql)).ok()) << sql;
    // Long name paths for the journal's 科目名称.  The account editor would
    // ask for each in turn; its rows are the same.
    struct A {
        const char *code, *name, *dc;
        int level;
        bool detail;
    };
    const A accounts[] = {
        {"2221", "应交税费", "C", 1, false},
        {"222101", "应交增值税", "C", 2, false},
        {"22210101", "进项税额", "D", 3, true},
        {"22210102", "销项税额", "C", 3, true},
        {"1001", "库存现金", "D", 1, true},
        {"6001", "主营业务收入", "C", 1, true},
        {"6602", "管理费用", "D", 1, true},
    };
    for (const A& a : accounts)
        ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FCyID, FGroup, "
                            "FMutiCls) VALUES (?, ?, ?, ?, ?, 'RMB', 101, 0)",
                            {u(a.code), u(a.name), a.level, a.detail, u(a.dc)})
                        .ok())
            << a.code;
    struct L {
        const char* acct;
        double debit, credit;
    };
    struct V {
        const char* group;
        const char* exp;
        std::vector<L> lines;
    };
    const V vouchers[] = {
        {"记", "购入办公用品", {{"6602", 1000, 0}, {"22210101", 130, 0}, {"1001", 0, 1130}}},
        {"记", "销售商品", {{"1001", 1130, 0}, {"6001", 0, 1000}, {"22210102", 0, 130}}},
        {"收", "收到货款", {{"1001", 2260, 0}, {"6001", 0, 2000}, {"22210102", 0, 260}}},
    };
    int number = 0;
    for (const V& v : vouchers) {
        VoucherHeader h;
        h.FPeriod = 1;
        h.FGroup = u(v.group);
        h.FNum = ++number;
        h.FDate = QDate(2024, 1, 10 + number);
        h.FAttachment = 2;
        std::vector<VoucherEntry> entries;
        for (const L& l : v.lines) {
            VoucherEntry e;
            e.FExp = u(v.exp);
            e.FAcctID = u(l.acct);
            e.FCyID = QStringLiteral("RMB");
            e.FExchRate = 1;
            e.FDebit = *Money::fromDouble(l.debit);
            e.FCredit = *Money::fromDouble(l.credit);
            e.FFcyAmt = *Money::fromDouble(l.debit + l.credit);
            entries.push_back(e);
        }
        ASSERT_EQ(SaveVoucher(db, {VoucherMode::New, 1, h.FGroup, 0}, h, entries), 0)
            << ui.prompts().join("|").toStdString();
    }
    // The regional layout, ticked in the format editor.
    {
        dlgPrintFormat editor(db);
        editor.chkUseSZVchFrm()->setChecked(true);
        editor.btnOK()->click();
    }
    // "查看员", who may only view vouchers (every user's): added and granted
    // through the users and rights windows.
    admin::dlgUsers users;
    users.show();
    admin::SetNewUserAnswerer([](admin::dlgNewUser& d) {
        d.txtUserName()->insert(u("查看员"));
        QTest::keyClicks(d.txtPID(), "secret");
        const int ordinary = d.lstUserGroup()->findText(u("缺省组"));
        if (ordinary >= 0)
            d.lstUserGroup()->setCurrentIndex(ordinary);
        QTest::mouseClick(d.btnOK(), Qt::LeftButton);
    });
    QTest::mouseClick(users.btnAddUser(), Qt::LeftButton);
    admin::SetNewUserAnswerer({});
    ASSERT_TRUE(users.lstUsers()->currentItem());
    ASSERT_EQ(users.lstUsers()->currentItem()->text(0), u("查看员")) << ui.prompts().join("|").toStdString();
    bool granted = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<admin::dlgAccessManager*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->itemOf({0, 1, 2})->setCheckState(0, Qt::Checked);
        d->cboVchLevel()->setCurrentIndex(0);  // the vouchers of all users
        granted = true;
        QTest::keyClick(d, Qt::Key_Return);
    });
    QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
    ASSERT_TRUE(granted);
    users.close();
    admin::DetachAccountSet();
    admin::CloseManagerDb();
}

}  // namespace
}  // namespace qb::voucher
