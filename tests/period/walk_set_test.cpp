// Not a test of its own: makes the account set a walk of the period-end
// windows on a display uses, in the data and config folders QB_WALK_HOME
// and QB_WALK_CONFIG, the way the program makes it (the manager database's
// Manager creates it and logs on).  A dollar bank account adjusted at
// period end holds 1,000,000 dollars booked at 7, posted; the dollar's end
// rate in the currency list has seven decimals (6.8345678).  One automatic
// transfer template, "月末结转", moves 6603 into 6001.  Run by hand,
// with QB_WALK_HOME and QB_WALK_CONFIG set, as
//   qb_period_tests --gtest_also_run_disabled_tests --gtest_filter=PeriodWalkSet.*
#include "basedata/account_maintenance.h"
#include "basedata/currency_maintenance.h"
#include "db/current_db.h"
#include "opening/init_enable.h"
#include "opening/init_rebuild.h"
#include "period/autotrans/transfer_template.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "tests/support/quiet_enabling.h"
#include "tests/support/walk_set.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>
#include <tuple>

namespace qb::period {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(PeriodWalkSet, DISABLED_Make) {
    QString home;
    if (!test::UseWalkFolders(home))
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    Db* opened = test::CreateAndOpenWalkSet(home + u("/period.AIS"), u("期末演示公司"), ui);
    ASSERT_TRUE(opened);
    Db& db = *opened;
    for (const char* sql : {"UPDATE GLPref SET fCheckVch = 0, fModifyVchNum = 1, FAutoNum = 0, FSymmetry = 0, "
                            "FCheckAcctInVoucher = 0, FAutoBalDC = 0",
                            "INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 9)"})
        ASSERT_TRUE(db.exec(u(sql)).ok()) << sql;
    ASSERT_TRUE(basedata::AddCurrency(db, {QStringLiteral("USD"), u("美元"), 6.8345678}).ok());
    struct A {
        const char *code, *name, *dc;
        int level;
        bool detail;
        const char* cy;
    };
    const A accounts[] = {
        {"1002", "银行存款", "D", 1, false, "*"},
        {"100202", "中国银行美元户", "D", 2, true, "USD"},
        {"6001", "主营业务收入", "C", 1, true, "*"},
        {"6603", "财务费用", "D", 1, true, "RMB"},
    };
    for (const A& a : accounts)
        ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FCyID, FGroup, "
                            "FMutiCls) VALUES (?, ?, ?, ?, ?, ?, 101, 0)",
                            {u(a.code), u(a.name), a.level, a.detail, u(a.dc), u(a.cy)})
                        .ok())
            << a.code;
    auto read = basedata::ReadAccount(db, u("100202"));
    ASSERT_TRUE(read.ok() && read->has_value());
    basedata::AccountRecord bank = **read;
    bank.forCy = QStringLiteral("USD");
    bank.rateAdj = true;
    auto changed = basedata::ModifyAccount(db, bank.code, bank);
    ASSERT_TRUE(changed.ok()) << changed.error().text.toStdString();
    ASSERT_TRUE(opening::RebuildInitBalances(db));
    test::QuietEnabling enabling;
    ASSERT_TRUE(opening::EnableAccountSet(db, enabling)) << enabling.message.toStdString();

    voucher::VoucherHeader h;
    h.FPeriod = 1;
    h.FGroup = u("记");
    h.FNum = 1;
    h.FDate = QDate(2024, 1, 8);
    h.FAttachment = 1;
    std::vector<voucher::VoucherEntry> entries(2);
    for (voucher::VoucherEntry& e : entries) {
        e.FExp = u("美元收入");
        e.FCyID = QStringLiteral("USD");
        e.FExchRate = 7;
        e.FFcyAmt = Money::units(1000000);
    }
    entries[0].FAcctID = QStringLiteral("100202");
    entries[0].FDebit = Money::units(7000000);
    entries[1].FAcctID = QStringLiteral("6001");
    entries[1].FCredit = Money::units(7000000);
    ASSERT_EQ(voucher::SaveVoucher(db, {voucher::VoucherMode::New, 1, h.FGroup, 0}, h, entries), 0)
        << ui.prompts().join("|").toStdString();
    PostingRequest request;
    request.gapRule = GapRule::Allow;
    ASSERT_EQ(RunPosting(db, request).outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();

    TransferTemplate t;
    t.name = u("月末结转");
    t.group = u("记");
    t.periods = QStringLiteral("1-12");
    for (const auto& [type, account, dc] : {std::tuple{0, "6001", "D"}, std::tuple{1, "6603", "C"}}) {
        TransferTemplateEntry e = BlankTransferEntry();
        e.exp = u("结转");
        e.account = QString::fromLatin1(account);
        e.dc = QString::fromLatin1(dc);
        e.type = type;
        e.ratio = 100;
        t.entries.push_back(e);
    }
    auto stored = WriteTransferTemplate(db, t, QStringLiteral("RMB"));
    ASSERT_TRUE(stored.ok()) << stored.error().text.toStdString();
    admin::DetachAccountSet();
    admin::CloseManagerDb();
}

}  // namespace
}  // namespace qb::period
