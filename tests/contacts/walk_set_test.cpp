// Not a test of its own: makes the account set a walk of the contact windows
// on a display uses, in the data and config folders QB_WALK_HOME and
// QB_WALK_CONFIG, the way the program makes it (the manager database's
// Manager creates it, logs on, customers through the item editor's store,
// opening items through the opening editor's store, enabled through its run,
// vouchers through SaveVoucher, posting and the period close).  Run by hand, with
// QB_WALK_HOME and QB_WALK_CONFIG set, as
//   qb_contacts_tests --gtest_also_run_disabled_tests --gtest_filter=ContactsWalkSet.*
#include "common/app_session.h"
#include "contacts/openitems/init_trans_store.h"
#include "db/current_db.h"
#include "opening/init_enable.h"
#include "opening/init_open_items.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "tests/support/quiet_enabling.h"
#include "tests/support/walk_set.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(ContactsWalkSet, DISABLED_Make) {
    QString home;
    if (!test::UseWalkFolders(home))
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    Db* opened = test::CreateAndOpenWalkSet(home + u("/walk.AIS"), u("往来演示公司"), ui);
    ASSERT_TRUE(opened);
    Db& db = *opened;
    for (const char* sql :
         {"UPDATE GLPref SET fCheckVch = 0, fModifyVchNum = 1, FAutoNum = 0, FSymmetry = 0, FCheckAcctInVoucher = 0",
          "INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 9)"})
        ASSERT_TRUE(db.exec(u(sql)).ok()) << sql;
    auto acct = [&](const char* code, const char* name, const char* dc, bool trans, int cls) {
        ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, "
                            "FCustomer, FTrans, FMutiCls, FGroup) VALUES (?, ?, 1, 1, ?, ?, ?, ?, 0, 101)",
                            {u(code), u(name), u(dc), cls > 0 ? Value(cls) : Value::null(), cls == 1, trans})
                        .ok());
    };
    acct("1001", "库存现金", "D", false, 0);
    acct("1122", "应收账款", "D", true, 1);
    acct("2202", "应付账款", "C", true, 1);
    acct("4001", "实收资本", "C", false, 0);
    ASSERT_TRUE(test::AddWalkItems(db, 1, {{"001", "华光电器"}, {"002", "东方贸易"}, {"003", "长江物流"}}));
    // The opening: one open item of 东方贸易 through the opening editor's
    // store, the capital against it, then enabled as the enabling command
    // enables (roll-ups first).
    ASSERT_TRUE(opening::RebuildInitBalances(db));
    InitTransRecord r;
    r.acct = "1122";
    r.cls = 1;
    r.obj = r.cust = "002";
    r.cy = "RMB";
    r.transId = "FP-099";
    r.date = QDate(2023, 12, 18);
    r.serial = 1;
    r.exp = u("期初欠款");
    r.debit = r.bal = r.debitBase = r.balBase = r.baseCyBal = Money::units(4500);
    ASSERT_EQ(SaveInitTrans(db, r, nullptr), InitTransSaveOutcome::Saved);
    opening::InitRow capital;
    capital.v[opening::kBal] = Money::units(-4500);
    ASSERT_TRUE(opening::StoreInitRow(db, "GLInitBal", {u("4001"), 0, u("*"), u("RMB")}, capital).ok());
    ASSERT_TRUE(opening::RebuildInitBalances(db));
    ASSERT_TRUE(opening::PostOpenItemsToInitBalances(db));
    test::QuietEnabling enabling;
    ASSERT_TRUE(opening::EnableAccountSet(db, enabling)) << enabling.message.toStdString();
    // Vouchers: (period, day, account, customer, business, debit, credit, summary, quantity)
    struct V {
        int period, day;
        const char *acct, *cust, *trans;
        double debit, credit;
        const char* exp;
        double qty;
    };
    const V vouchers[] = {
        {1, 5, "1122", "001", "FP-001", 11700, 0, "销售空调", 4},  {1, 20, "1122", "001", "FP-001", 0, 5000, "收到货款", 0},
        {2, 8, "1122", "001", "FP-002", 3600, 0, "销售风扇", 12}, {2, 25, "1122", "002", "FP-101", 8000, 0, "销售冰箱", 2},
        {3, 3, "1122", "002", "FP-101", 0, 8000, "收到货款", 0},  {3, 10, "1122", "001", "FP-001", 0, 6700, "收到余款", 0},
        {3, 15, "2202", "003", "CG-01", 0, 2600, "运费", 0},       {3, 28, "2202", "003", "CG-01", 1000, 0, "付运费", 0},
    };
    int number = 0;
    for (const V& v : vouchers) {
        voucher::VoucherHeader h;
        h.FPeriod = v.period;
        h.FGroup = u("记");
        h.FNum = ++number;
        h.FDate = QDate(2024, v.period, v.day);
        h.FAttachment = 1;
        voucher::VoucherEntry e;
        e.FExp = u(v.exp);
        e.FAcctID = u(v.acct);
        e.FCyID = "RMB";
        e.FExchRate = 1;
        e.FDebit = *Money::fromDouble(v.debit);
        e.FCredit = *Money::fromDouble(v.credit);
        e.FCustID = e.FObjID = u(v.cust);
        e.FClsID = 1;
        e.FTransID = u(v.trans);
        if (v.qty != 0)
            e.FQty = v.qty;
        voucher::VoucherEntry cash = e;
        cash.FAcctID = "1001";
        cash.FCustID = cash.FObjID = cash.FTransID = QString();
        cash.FClsID = Value::null();
        cash.FQty = Value::null();
        std::swap(cash.FDebit, cash.FCredit);
        std::vector<voucher::VoucherEntry> entries{e, cash};
        ASSERT_EQ(voucher::SaveVoucher(db, {voucher::VoucherMode::New, v.period, h.FGroup, 0}, h, entries), 0)
            << ui.prompts().join("|").toStdString();
    }
    // January and February posted and closed, March posted.
    for (int p = 1; p <= 3; ++p) {
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        ASSERT_EQ(period::RunPosting(db, request).outcome, period::PostingOutcome::Posted)
            << ui.prompts().join("|").toStdString();
        if (p < 3) {
            ui.answer(common::MsgResult::Yes);  // the period-end tasks not done
            ASSERT_EQ(period::ClosePeriod(db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
        }
    }
    admin::DetachAccountSet();
    admin::CloseManagerDb();
}

}  // namespace
}  // namespace qb::contacts
