// Not a test of its own: makes the account set a walk of the book windows on
// a display uses, in the data and config folders QB_WALK_HOME and
// QB_WALK_CONFIG, the way the program makes it (the manager database's
// Manager creates it, logs on, the currency through the currency editor's
// rules, enabled through its run, vouchers through SaveVoucher, posting and
// the period close).  The set has a bank
// account in two currencies (two receipts of one day against one revenue
// account, which the counter-account summary folds into one row) and a
// cash account drawn below zero, once against one opposite entry and once
// against two.  Run by hand, with
// QB_WALK_HOME and QB_WALK_CONFIG set, as
//   qb_books_tests --gtest_also_run_disabled_tests --gtest_filter=BooksWalkSet.*
#include "basedata/currency_maintenance.h"
#include "db/current_db.h"
#include "opening/init_enable.h"
#include "opening/init_rebuild.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "tests/support/quiet_enabling.h"
#include "tests/support/walk_set.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::books {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(BooksWalkSet, DISABLED_Make) {
    QString home;
    if (!test::UseWalkFolders(home))
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    Db* opened = test::CreateAndOpenWalkSet(home + u("/books.AIS"), u("账簿演示公司"), ui);
    ASSERT_TRUE(opened);
    Db& db = *opened;
    for (const char* sql :
         {"UPDATE GLPref SET fCheckVch = 0, fModifyVchNum = 1, FAutoNum = 0, FSymmetry = 0, FCheckAcctInVoucher = 0, "
          "FCashAc = '1001', FPrintJnl = 0, FAutoBalDC = 0",
          "INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 9)"})
        ASSERT_TRUE(db.exec(u(sql)).ok()) << sql;
    // The chart of the walk: a bank with a sub-account per currency.  The
    // account editor would ask for each in turn; its rows are the same.
    struct A {
        const char *code, *name, *dc;
        int level;
        bool detail, journal, bank;
        const char* cy;
    };
    const A accounts[] = {
        {"1001", "库存现金", "D", 1, true, true, false, "RMB"},
        {"1002", "银行存款", "D", 1, false, false, false, "*"},
        {"100201", "工商银行", "D", 2, true, true, true, "RMB"},
        {"100202", "中国银行美元户", "D", 2, true, true, true, "*"},
        {"2202", "应付账款", "C", 1, true, false, false, "RMB"},
        {"6001", "主营业务收入", "C", 1, true, false, false, "*"},
        {"6602", "管理费用", "D", 1, true, false, false, "RMB"},
    };
    for (const A& a : accounts)
        ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FCyID, FJrnl, "
                            "FBank, FIsBankAc, FGroup, FMutiCls) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 101, 0)",
                            {u(a.code), u(a.name), a.level, a.detail, u(a.dc), u(a.cy), a.journal, a.bank, a.bank})
                        .ok())
            << a.code;
    ASSERT_TRUE(basedata::AddCurrency(db, {QStringLiteral("USD"), u("美元"), 7}).ok());
    // Enabled as the enabling dialog enables it (no opening balances).
    ASSERT_TRUE(opening::RebuildInitBalances(db));
    test::QuietEnabling enabling;
    ASSERT_TRUE(opening::EnableAccountSet(db, enabling)) << enabling.message.toStdString();

    struct L {
        const char* acct;
        double debit, credit;
        const char* cy = "RMB";
        double fcy = 0;
    };
    struct V {
        int period, day;
        const char* exp;
        std::vector<L> lines;
    };
    const V vouchers[] = {
        {1, 3, "销售收入", {{"100201", 5000, 0}, {"6001", 0, 5000}}},
        {1, 3, "销售收入", {{"100201", 3000, 0}, {"6001", 0, 3000}}},
        {1, 8, "美元收入", {{"100202", 700, 0, "USD", 100}, {"6001", 0, 700, "USD", 100}}},
        {1, 12, "报销差旅费", {{"6602", 50, 0}, {"1001", 0, 50}}},
        {1, 20, "付款", {{"6602", 10, 0}, {"2202", 20, 0}, {"1001", 0, 30}}},
        {2, 5, "销售收入", {{"100201", 1000, 0}, {"6001", 0, 1000}}},
    };
    int number = 0;
    for (const V& v : vouchers) {
        voucher::VoucherHeader h;
        h.FPeriod = v.period;
        h.FGroup = u("记");
        h.FNum = ++number;
        h.FDate = QDate(2024, v.period, v.day);
        h.FAttachment = 1;
        std::vector<voucher::VoucherEntry> entries;
        for (const L& l : v.lines) {
            voucher::VoucherEntry e;
            e.FExp = u(v.exp);
            e.FAcctID = u(l.acct);
            e.FCyID = u(l.cy);
            const bool foreign = l.fcy != 0;
            e.FExchRate = foreign ? 7 : 1;
            e.FDebit = *Money::fromDouble(l.debit);
            e.FCredit = *Money::fromDouble(l.credit);
            e.FFcyAmt = *Money::fromDouble(foreign ? l.fcy : l.debit + l.credit);
            entries.push_back(e);
        }
        ASSERT_EQ(voucher::SaveVoucher(db, {voucher::VoucherMode::New, v.period, h.FGroup, 0}, h, entries), 0)
            << ui.prompts().join("|").toStdString();
    }
    // January posted and closed, so February starts from its balances;
    // then February posted.
    for (int p = 1; p <= 2; ++p) {
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        ASSERT_EQ(period::RunPosting(db, request).outcome, period::PostingOutcome::Posted)
            << ui.prompts().join("|").toStdString();
        if (p == 1) {
            ui.answer(common::MsgResult::Yes);  // the period-end tasks not done
            ASSERT_EQ(period::ClosePeriod(db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
        }
    }
    admin::DetachAccountSet();
    admin::CloseManagerDb();
}

}  // namespace
}  // namespace qb::books
