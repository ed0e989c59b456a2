// Not a test of its own: makes the account set a walk of the cashier windows
// on a display uses, in the data and config folders QB_WALK_HOME and
// QB_WALK_CONFIG, the way the program makes it (the manager database's
// Manager creates it and logs on).  The ledger stands in July 2024 and the
// cashier was moved to July by the options dialog; cash account 100101 and
// the bank accounts 100201 and 100202 hold journal rows and statement lines
// saved through the entry dialogs' saves; the journals' automatic take-over
// may be switched; a cheque book of 100201 holds an open and a written-off
// cheque; a voucher of July taken over into the cash journal was saved
// again with its lines swapped.  No opening balance is stored: the walk
// opens and cancels them.  Run by hand, with QB_WALK_HOME and QB_WALK_CONFIG set, as
//   qb_cashier_tests --gtest_also_run_disabled_tests --gtest_filter=CashierWalkSet.*
#include "app/options/dlgOptions.h"
#include "cashier/cheques.h"
#include "cashier/journal_entry.h"
#include "cashier/journal_helpers.h"
#include "cashier/statement_lines.h"
#include "cashier/voucher_import.h"
#include "db/gloptions.h"
#include "platform/sql/db.h"
#include "tests/support/walk_set.h"
#include "voucher/journal/journal_selection.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <tuple>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(CashierWalkSet, DISABLED_Make) {
    QString home;
    if (!test::UseWalkFolders(home))
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    Db* opened = test::CreateAndOpenWalkSet(home + u("/cashier.AIS"), u("出纳演示公司"), ui);
    ASSERT_TRUE(opened);
    Db& db = *opened;
    // The chart's cash and bank accounts.  The account editor would ask for
    // each in turn; its rows are the same.
    struct A {
        const char *code, *name;
        int level;
        bool detail, bank;
    };
    const A accounts[] = {
        {"1001", "库存现金", 1, false, false}, {"100101", "人民币", 2, true, false},
        {"1002", "银行存款", 1, false, false}, {"100201", "工行", 2, true, true},
        {"100202", "建行", 2, true, true},
    };
    for (const A& a : accounts)
        ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FCyID, FGroup, "
                            "FMutiCls, FIsBankAc) VALUES (?, ?, ?, ?, 'D', 'RMB', 101, 0, ?)",
                            {u(a.code), u(a.name), a.level, a.detail, a.bank})
                        .ok())
            << a.code;
    ASSERT_TRUE(db.exec("UPDATE GLPref SET FCashAc = '1001', FCurrPeriod = 7").ok());
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_CanAutoImpJnlRecOnEdit"), true));
    {
        // The cashier moved to July as the options dialog moves it.
        app::dlgOptions options(db);
        options.control<QLineEdit>("txtBankChkStartYear")->setText(QStringLiteral("2024"));
        options.control<QLineEdit>("txtBankChkStartPeriod")->setText(QStringLiteral("7"));
        options.control<QPushButton>("btnOK")->click();
        ASSERT_EQ(options.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    }

    const auto journal = [&](JournalKind kind, const char* account, const QDate& date, double debit, double credit,
                             const char* exp, bool openingItem = false) {
        JournalEntry e;
        e.kind = kind;
        e.openingItems = openingItem;
        e.account = u(account);
        e.currency = QStringLiteral("RMB");
        e.date = date;
        e.order = NextJournalOrderId(db, kind, date).valueOr(1);
        e.debit = *Money::fromDouble(debit);
        e.credit = *Money::fromDouble(credit);
        e.handler = u("张三");
        e.description = u(exp);
        ASSERT_EQ(CheckJournalEntry(db, e).kind, EntryOutcome::Kind::Passed) << exp;
        ASSERT_EQ(SaveJournalEntry(db, e).kind, EntryOutcome::Kind::Saved) << exp;
    };
    journal(JournalKind::Bank, "100201", {2024, 6, 20}, 300, 0, "六月未达收款", true);
    journal(JournalKind::Cash, "100101", {2024, 7, 3}, 800, 0, "提现");
    journal(JournalKind::Bank, "100201", {2024, 7, 3}, 0, 800, "提现");
    journal(JournalKind::Bank, "100201", {2024, 7, 10}, 5000, 0, "货款");
    journal(JournalKind::Bank, "100202", {2024, 7, 12}, 0, 1200, "付房租");
    const auto line = [&](const char* account, const QDate& date, double debit, double credit, const char* exp) {
        StatementLineEntry e;
        e.key = {u(account), QStringLiteral("RMB"), date,
                 NextJournalOrderId(db, JournalKind::Statement, date).valueOr(1)};
        e.debit = *Money::fromDouble(debit);
        e.credit = *Money::fromDouble(credit);
        e.handler = u("李四");
        e.description = u(exp);
        ASSERT_EQ(CheckStatementLine(e).kind, LineOutcome::Kind::Passed) << exp;
        ASSERT_EQ(SaveStatementLine(db, e).kind, LineOutcome::Kind::Saved) << exp;
    };
    line("100201", {2024, 7, 3}, 800, 0, "取现");
    line("100201", {2024, 7, 11}, 0, 5000, "货款");
    line("100202", {2024, 7, 12}, 1200, 0, "房租");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TRBankJnlBal")->toInt(), 0);

    // A voucher of July taken over into the cash journal, then saved again
    // with its lines the other way round: the walk imports it once more and
    // is offered its row, never a second one.
    ASSERT_TRUE(db::SetOption(QStringLiteral("TR_CanImpCashJnlFromVch"), true));
    {
        voucher::VoucherHeader h;
        h.FPeriod = 7;
        h.FGroup = db.scalar("SELECT FGroup FROM GLVchGroup ORDER BY FOrder LIMIT 1")->toText();
        h.FDate = QDate(2024, 7, 15);
        h.FAttachment = 1;
        h.FNum = voucher::ProposeVoucherNumber(db, h.FPeriod, h.FGroup).valueOr(1);
        std::vector<voucher::VoucherEntry> entries;
        for (const auto& [acct, debit, credit] :
             {std::tuple{"100101", 600.0, 0.0}, std::tuple{"100202", 0.0, 600.0}}) {
            voucher::VoucherEntry e = voucher::BlankVoucherEntry;
            e.FExp = u("备用金");
            e.FAcctID = QString::fromLatin1(acct);
            e.FCyID = QStringLiteral("RMB");
            e.FExchRate = 1;
            e.FDebit = *Money::fromDouble(debit);
            e.FCredit = *Money::fromDouble(credit);
            e.FFcyAmt = e.FDebit + e.FCredit;
            entries.push_back(e);
        }
        voucher::VoucherKey key;
        key.mode = voucher::VoucherMode::New;
        ASSERT_EQ(voucher::SaveVoucher(db, key, h, entries), 0) << ui.prompts().join("|").toStdString();
        VoucherImportFilter all;
        all.post = voucher::PostFilter::All;
        all.check = voucher::CheckFilter::All;
        auto plan = PlanVoucherImport(db, JournalKind::Cash, QStringLiteral("RMB"), CashierStartOrNone(db),
                                      JournalImportCondition(all, {}));
        ASSERT_TRUE(plan.ok());
        ASSERT_EQ(WriteVoucherImport(db, JournalKind::Cash, plan->entries, {}).valueOr(0), 1);
        voucher::VoucherHeader again;
        again.FPeriod = h.FPeriod;
        again.FGroup = h.FGroup;
        again.FNum = h.FNum;
        std::vector<voucher::VoucherEntry> stored;
        ASSERT_TRUE(voucher::LoadVoucher(db, again, stored));
        std::swap(stored[0], stored[1]);
        voucher::VoucherKey edit{voucher::VoucherMode::Edit, h.FPeriod, h.FGroup, h.FNum};
        ASSERT_EQ(voucher::SaveVoucher(db, edit, again, stored), 0) << ui.prompts().join("|").toStdString();
    }

    // A cheque book of 工行 with two cheques, one of them written off, as the
    // purchase dialog and the cheque editor save them.
    ASSERT_TRUE(test::AddWalkItems(db, 2, {{"D01", "财务部"}}));
    ASSERT_TRUE(test::AddWalkItems(db, 3, {{"E01", "张三"}}));
    ChequeBook book;
    book.bankName = u("工行");
    book.bankAccount = QStringLiteral("6222001");
    book.currency = QStringLiteral("RMB");
    book.ranges = QStringLiteral("3001-3100");
    book.purchaseDate = QDate(2024, 7, 1);
    book.validDays = 30;
    ASSERT_TRUE(CheckChequeBook(db, book, nullptr)->passed());
    ASSERT_TRUE(SaveChequeBook(db, book).ok());
    for (const char* number : {"3001", "3002"}) {
        ChequeDraft d;
        d.bank = book.bankName;
        d.account = book.bankAccount;
        d.currency = QStringLiteral("RMB");
        d.ledgerAccount = QStringLiteral("100201");
        d.number = QString::fromLatin1(number);
        d.useDate = QDate(2024, 7, 5);
        d.deptName = u("财务部");
        d.useEmpName = u("张三");
        d.planAmount = *Money::fromDouble(500);
        d.planDate = QDate(2024, 7, 20);
        d.closeEmpName = u("张三");
        d.closeAmount = *Money::fromDouble(480);
        d.closeDate = QDate(2024, 7, 18);
        auto saved = SaveCheque(db, d, 0, true, false, QStringLiteral("Manager"));
        ASSERT_TRUE(saved && saved->check.passed()) << number;
        if (QLatin1String(number) == QLatin1String("3002")) {
            ASSERT_TRUE(SetChequeState(db, saved->id, ChequeState::WrittenOff, QStringLiteral("Manager")).ok());
        }
    }
}

}  // namespace
}  // namespace qb::cashier
