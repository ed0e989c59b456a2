// The year-end close on sets made by CreateAccountSet: the open items that
// live on in GLTrans, the error modes "ask" and "ignore", the register and
// the calendar of the new year, the customers deleted after it, and a run
// killed inside its transaction by kill -9 in a second process.
#include "tests/period/other_workstation.h"
#include "tests/admin/test_set.h"
#include "tests/period/period_end_fixture.h"

#include "admin/create_account_set.h"
#include "cashier/day_close.h"
#include "cashier/journal_entry.h"
#include "cashier/journal_helpers.h"
#include "voucher/store/voucher_numbering.h"
#include "admin/key_lock.h"
#include "admin/manager_db.h"
#include "admin/period_definition.h"
#include "common/ui_service.h"
#include "contacts/openitems/contact_balances.h"
#include "contacts/openitems/init_trans_store.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "payroll/pay_values.h"
#include "period/posting_run.h"
#include "period/year_end.h"
#include "tests/period/closing_fixture.h"
#include "db/schema/template.h"
#include "admin/logon.h"
#include "basedata/item_maintenance.h"
#include "voucher/store/voucher_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;
using voucher::VoucherEntry;

using test::u;

Money m(std::int64_t units) {
    return Money::units(units);
}

// The last period of 2024 of the voucher store's set, the enterprise chart.
class YearEnd : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        setPref("FBankCheck", false);
        setPref("FCurrPeriod", 12);
    }
    // Saves a new voucher of 记 dated the 15th of `month` 2024.
    void saveIn(int month, std::vector<VoucherEntry> entries) {
        voucher::VoucherHeader h = header(u("记"), 0);
        h.FPeriod = month;
        h.FDate = QDate(2024, month, 15);
        ASSERT_EQ(save(voucher::VoucherMode::New, h, entries), 0) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
    // Saves a new voucher of 记 dated 2025-01-15, the period after the last.
    void saveInJanuary(std::vector<VoucherEntry> entries) {
        voucher::VoucherHeader h = header(u("记"), 0);
        h.FPeriod = 13;
        h.FDate = QDate(2025, 1, 15);
        ASSERT_EQ(save(voucher::VoucherMode::New, h, entries), 0) << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
    static VoucherEntry onCustomer(const QString& customer, const QString& trans, Money debit, Money credit,
                                   const QString& exp) {
        VoucherEntry e = entry("1122", debit, credit);
        e.FClsID = 1;
        e.FObjID = customer;
        e.FTransID = trans;
        e.FExp = exp;
        return e;
    }
    // The year's work: income and expenses of period 12, posted.
    void yearsWork() {
        saveIn(12, {entry("1001", m(800), {}), entry("6001", {}, m(800))});
        saveIn(12, {entry("6602", m(120), {}), entry("1001", {}, m(120))});
        post();
    }
    RunOutcome closeYear(std::initializer_list<int> answers = {MsgResult::Yes}) {
        ui.answer(answers);
        return CloseYear(*db, YearArchivePath(file, 2024));
    }
    QString dump() { return test::SetDump(*db); }
};

// The open items of an open-item account that are not written off live on
// in GLTrans: after the opening rows of their business, with a running
// balance, consecutive serial numbers for two entries of one voucher and the
// voucher's summary for an entry without one; a business written off is not
// carried.
TEST_F(YearEnd, OpenItemsNotWrittenOffLiveOnInTheOpenItemTable) {
    addItem(1, "C01", u("客户一"));
    contacts::InitTransRecord opening;
    opening.acct = "1122";
    opening.cls = 1;
    opening.cust = "C01";
    // As the opening window keys it: the item code of the class.
    opening.obj = contacts::InitTransItemCode(opening.cls, opening.cust, opening.dept, opening.empl, opening.obj);
    opening.cy = "RMB";
    opening.transId = "B1";
    opening.date = QDate(2023, 12, 20);
    opening.serial = 1;
    opening.exp = u("期初");
    opening.debit = opening.bal = opening.baseCyBal = m(200);
    ASSERT_EQ(contacts::SaveInitTrans(*db, opening, nullptr), contacts::InitTransSaveOutcome::Saved);

    saveIn(12, {onCustomer("C01", "B1", m(1000), {}, u("销售")), entry("6001", {}, m(1000))});
    VoucherEntry cash = entry("1001", m(400), {});
    cash.FExp = u("收款");
    saveIn(12, {cash, onCustomer("C01", "B1", {}, m(400), QString())});
    saveIn(12, {onCustomer("C01", "B1", m(50), {}, u("调整一")), onCustomer("C01", "B1", m(30), {}, u("调整二")),
                entry("6001", {}, m(80))});
    // B2 is settled in the year and written off.
    saveIn(12, {onCustomer("C01", "B2", m(300), {}, u("销售")), entry("6001", {}, m(300))});
    saveIn(12, {entry("1001", m(300), {}), onCustomer("C01", "B2", {}, m(300), u("收款"))});
    post();
    ASSERT_TRUE(contacts::RunAutomaticWriteOff(*db).valueOr(false)) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(count("SELECT count(*) FROM GLVch WHERE FTransID = 'B2' AND FDue <> 0"), 2);
    auto serialOf = [&](const char* exp) {
        return QString::number(count("SELECT FSerialNum FROM GLVch WHERE FExp = ?", {u(exp)}));
    };
    const QString sale = serialOf("销售"), receipt = serialOf("收款"), adjust = serialOf("调整一");

    ASSERT_EQ(closeYear(), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    QStringList rows;
    auto q = db->prepare("SELECT FTransID, FDate, FSerialNum, FExp, FDebit, FCredit, FBal, FBaseCyBal, FDue FROM GLTrans "
                         "WHERE FAcctID = '1122' AND FClsID = 1 AND FCustID = 'C01' ORDER BY FTransID, FDate, FSerialNum");
    while (q->next().valueOr(false))
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                    .arg(q->getText(0), q->getText(1), q->getText(2), q->getText(3), q->getMoney(4).toString(),
                         q->getMoney(5).toString(), q->getMoney(6).toString(), q->getMoney(7).toString(),
                         QString::number(q->getInt(8)));
    const QStringList expected = {
        u("B1|2023-12-20|1|期初|200.00|0.00|200.00|200.00|0"),
        u("B1|2024-12-15|%1|销售|1000.00|0.00|1200.00|1200.00|0").arg(sale),
        u("B1|2024-12-15|%1|收款|0.00|400.00|800.00|800.00|0").arg(receipt),
        u("B1|2024-12-15|%1|调整一|50.00|0.00|850.00|850.00|0").arg(adjust),
        u("B1|2024-12-15|%1|调整二|30.00|0.00|880.00|880.00|0").arg(adjust.toInt() + 1),
    };
    EXPECT_EQ(rows.join('\n').toStdString(), expected.join('\n').toStdString());
}

// Error mode 2 (ask): the failure is reported (a box of its own, answered
// Ok) and the question asked; No rolls the whole run back, Yes goes on without the failed step.  Mode 3
// (ignore) goes on without a question and names the skipped step at the end.
TEST_F(YearEnd, ErrorModesAskOrIgnoreAFailedStep) {
    yearsWork();
    ASSERT_TRUE(db::SetOption(QStringLiteral("SYS_HandleOnYearEndErr"), 2));
    const QString before = dump();
    // A statement that fails: no road of the program makes one, a trigger does.
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER pnl_history_fails BEFORE INSERT ON GLPnLHist "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .ok());
    const QString failure = u("结账过程中遇到了错误。");
    const QString question = u("是否继续结账过程？");

    EXPECT_EQ(closeYear({MsgResult::Yes, MsgResult::Ok, MsgResult::No}), RunOutcome::Cancelled) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().contains(failure)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.prompts().last(), question);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(logStates("F005004"), QStringList({"1", "2"}));
    EXPECT_FALSE(admin::KeyLockIsSet());

    ui.clearRecords();
    ASSERT_TRUE(db::SetOption(QStringLiteral("SYS_HandleOnYearEndErr"), 3));
    EXPECT_EQ(closeYear(), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_FALSE(ui.prompts().contains(failure));
    EXPECT_FALSE(ui.prompts().contains(question));
    EXPECT_EQ(ui.prompts().last(), u("年末结账已完成，以下步骤发生错误，已被跳过：\r\n正在处理损益表数据..."));
    EXPECT_EQ(count("SELECT FCurrYear * 100 + FCurrPeriod FROM GLPref"), 202501);
    // The skipped step left its rows.
    EXPECT_GT(count("SELECT count(*) FROM GLPnL"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLPnLHist"), 0);
    EXPECT_EQ(logStates("F005004"), QStringList({"1", "2", "1", "3"}));
}

TEST_F(YearEnd, AskedToGoOnTheRunCompletesWithoutTheFailedStep) {
    yearsWork();
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER pnl_history_fails BEFORE INSERT ON GLPnLHist "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .ok());
    ASSERT_TRUE(db::SetOption(QStringLiteral("SYS_HandleOnYearEndErr"), 2));
    EXPECT_EQ(closeYear({MsgResult::Yes, MsgResult::Ok, MsgResult::Yes}), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().contains(u("是否继续结账过程？")));
    EXPECT_EQ(count("SELECT FCurrYear * 100 + FCurrPeriod FROM GLPref"), 202501);
    EXPECT_GT(count("SELECT count(*) FROM GLBalHist WHERE FYear = 2024"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLPnLHist"), 0);
    EXPECT_EQ(logStates("F005004"), QStringList({"1", "3"}));
}

// kill -9 of the workstation running the year-end, in the middle of its
// run and just before its commit: the set is whole and as it was, and the
// lock the dead run held does not stop the next year-end of this
// workstation, which completes.
TEST_F(YearEnd, KilledInsideTheRunLeavesTheSetAsItWasAndNoLockBehind) {
    yearsWork();
    const QString before = dump();
    for (const char* stage : {"year-vouchers", "year-end"}) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(test::RunOtherWorkstationToItsDeath(file, u("year-end killed at ") + QString::fromLatin1(stage)));
        EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(count("SELECT FCurrYear * 100 + FCurrPeriod FROM GLPref"), 202412);
    }
    ui.clearRecords();
    EXPECT_EQ(closeYear(), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT FCurrYear * 100 + FCurrPeriod FROM GLPref"), 202501);
    EXPECT_FALSE(admin::KeyLockIsSet());
}

// After the year-end the register knows the archive and the new year, and
// customers left without balance or open item are gone (with the option).
TEST_F(YearEnd, TheRegisterGetsTheNewYearAndUnusedCustomersGo) {
    addItem(1, "C01", u("有余额"));
    addItem(1, "C02", u("已结清"));
    addItem(1, "C03", u("没用过"));
    saveIn(12, {onCustomer("C01", "B1", m(100), {}, u("销售")), entry("6001", {}, m(100))});
    saveIn(12, {onCustomer("C02", "B2", m(60), {}, u("销售")), entry("6001", {}, m(60))});
    saveIn(12, {entry("1001", m(60), {}), onCustomer("C02", "B2", {}, m(60), u("收款"))});
    post();
    ASSERT_TRUE(contacts::RunAutomaticWriteOff(*db).valueOr(false));
    ASSERT_TRUE(db::SetOption(QStringLiteral("SYS_AutoDeleteCustAfterYearClose"), true));
    QString registerPath;
    ASSERT_TRUE(admin::GetManagerDbLocation(registerPath));
    const Value aisNo = PrefColumn(*db, "FAisNo");
    QString archive;
    ASSERT_FALSE(CopyAccountSetForYearEnd(*db, db->path(), &archive));

    ui.answer(MsgResult::Yes);
    ASSERT_EQ(CloseYear(*db, archive), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    auto reg = Db::open(registerPath);
    ASSERT_TRUE(reg.ok());
    auto row = [&](int year, const char* column) {
        return (*reg)->scalar(QStringLiteral("SELECT %1 FROM SysAisMngr WHERE FAisNo = ? AND FAisYear = ?")
                                  .arg(QString::fromLatin1(column)),
                              {aisNo, year})
            ->toText();
    };
    EXPECT_EQ(row(2024, "FFullPath"), archive);
    EXPECT_EQ(row(2025, "FFullPath"), db->path());
    EXPECT_EQ(row(2025, "FAisName"), u("测试公司"));
    EXPECT_TRUE(row(2025, "FDesc").startsWith(u("测试公司账套\r") + QDate::currentDate().toString("yyyy/MM/dd") + u("：由")))
        << row(2025, "FDesc").toStdString();
    EXPECT_TRUE(row(2025, "FDesc").endsWith(u("年结后产生\r")));
    EXPECT_EQ(row(2025, "FCreater"), u("Manager"));

    // C01 keeps its balance; C02 (written off) and C03 (never used) go.
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE FClsID = 1 AND FObjID = 'C01'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE FClsID = 1 AND FObjID IN ('C02', 'C03')"), 0);
}

// Customers without balance or open item that the new year already works
// with stay: one named as the item of a January voucher's entry, one as the
// customer of an account with several classes, and one the user deleted
// while a January voucher named it (kept marked deleted).  The January
// voucher then posts with its customers, the balance of each shows in the
// item books, and a voucher naming them can still be saved.  A customer
// nothing names goes with its own rows, and so does one marked deleted that
// only the closed year used.
TEST_F(YearEnd, CustomersOfVouchersAlreadyEnteredForTheNewYearStay) {
    changeAccount("1221", [](basedata::AccountRecord& a) {
        a.multiClass = true;
        a.customer = true;
    });
    addItem(1, "C04", u("明年客户"));
    addItem(1, "C05", u("明年往来"));
    addItem(1, "C06", u("没用过"));
    addItem(1, "C07", u("明年已删除"));
    addItem(1, "C08", u("今年已删除"));
    ASSERT_EQ(count("SELECT count(*) FROM GLCust WHERE FClsID = 1 AND FObjID = 'C06'"), 1);
    yearsWork();
    saveIn(12, {onCustomer("C08", "B8", m(50), {}, u("销售")), onCustomer("C08", "B8", {}, m(50), u("冲销"))});
    post();
    ASSERT_TRUE(contacts::RunAutomaticWriteOff(*db).valueOr(false));
    VoucherEntry multi = entry("1221", m(20), {});
    multi.FCustID = "C05";
    saveInJanuary({onCustomer("C04", "B4", m(100), {}, u("销售")), multi, entry("6001", {}, m(120))});
    saveInJanuary({onCustomer("C07", "B7", m(30), {}, u("销售")), entry("6001", {}, m(30))});
    for (const char* marked : {"C07", "C08"}) {
        auto deleted = basedata::DeleteItem(*db, 1, QString::fromLatin1(marked));
        ASSERT_TRUE(deleted.ok()) << marked;
        ASSERT_EQ(deleted->kind, basedata::ItemDeletion::MarkDeleted) << marked;
    }
    ASSERT_TRUE(db::SetOption(QStringLiteral("SYS_AutoDeleteCustAfterYearClose"), true));

    ASSERT_EQ(closeYear(), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE FClsID = 1 AND FObjID IN ('C04', 'C05')"), 2);
    EXPECT_EQ(count("SELECT FDeleted FROM GLObj WHERE FClsID = 1 AND FObjID = 'C07'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE FClsID = 1 AND FObjID IN ('C06', 'C08')"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLCust WHERE FClsID = 1 AND FObjID = 'C06'"), 0);

    post();
    // Every balance row of the January customers joins its item, as the
    // item balance sheet reads them.
    EXPECT_GT(count("SELECT count(*) FROM GLBal WHERE FPeriod = 1 AND FObjID IN ('C04', 'C05')"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLBal b LEFT JOIN GLObj o ON o.FClsID = b.FClsID AND o.FObjID = b.FObjID "
                    "WHERE b.FPeriod = 1 AND b.FClsID = 1 AND o.FObjID IS NULL"),
              0);
    voucher::VoucherHeader h = header(u("记"), 0);
    h.FDate = QDate(2025, 1, 20);
    VoucherEntry again = entry("1221", m(5), {});
    again.FCustID = "C05";
    std::vector<VoucherEntry> entries{onCustomer("C04", "B4", {}, m(5), u("退货")), again};
    EXPECT_EQ(save(voucher::VoucherMode::New, h, entries), 0) << ui.prompts().join("|").toStdString();
}

// A failed cashier year-end says so in its own words before the run's
// message, and nothing is written (mode 1: stop); the payroll step names
// each employee whose pay data it looks at.
TEST_F(YearEnd, TheCashierAndPayrollStepsSayWhatTheyDo) {
    yearsWork();
    for (const char* employee : {"E02", "E01"})
        ASSERT_TRUE(payroll::WritePayValues(*db, 12, u(employee), {{1, true, m(100), {}}}).ok());

    setPref("FBankCheck", true);
    // A cashier balance at the last period and a trigger that makes its
    // carry fail: no road of the program makes a statement fail.
    ASSERT_TRUE(db->exec("INSERT INTO TRBankJnlBal (FPeriod, FAcctID, FCyID, FBase, FEndBal) "
                         "VALUES (12, '1002', 'RMB', 0, 1000000)")
                    .ok());
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER cashier_fails BEFORE UPDATE ON TRBankJnlBal "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .ok());
    const QString before = dump();
    ui.clearRecords();
    EXPECT_NE(closeYear(), RunOutcome::Done);
    const QStringList prompts = ui.prompts();
    auto at = [&](const char* text) {
        for (int i = 0; i < prompts.size(); ++i)
            if (prompts[i].startsWith(u(text)))
                return i;
        return -1;
    };
    const int own = at("出纳年末轧账过程中遇到错误。");
    ASSERT_GE(own, 0) << prompts.join("|").toStdString();
    EXPECT_EQ(at("结账过程中遇到了错误。"), own + 1) << prompts.join("|").toStdString();
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(count("SELECT FCurrYear * 100 + FCurrPeriod FROM GLPref"), 202412);

    ASSERT_TRUE(db->exec("DROP TRIGGER cashier_fails").ok());
    setPref("FBankCheck", false);
    QStringList said;
    RunFeedback feedback;
    feedback.status = [&](const QString& text) { said << text; };
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    ASSERT_EQ(CloseYear(*db, YearArchivePath(file, 2024), feedback), RunOutcome::Done)
        << ui.prompts().join("|").toStdString();
    const qsizetype first = said.indexOf(u("正在处理职员E01的工资数据..."));
    ASSERT_GE(first, 0) << said.join("|").toStdString();
    EXPECT_EQ(said.value(first + 1), u("正在处理职员E02的工资数据..."));
}

// The cashier closed December and went on into January before the ledger's
// year-end: those lines carry period 13 until the year-end gives them
// period 1 of the new year, every day of January from the 1st to the 31st,
// cash and bank alike.  The cashier's period sums select by period: the
// January close must then carry the balance the journal's dates give.
TEST_F(YearEnd, CashierLinesOfTheNewYearTakeItsPeriods) {
    setPref("FBankCheck", true);
    setPref("FCashAc", QStringLiteral("1001"));
    addSubAccount("1001", "100101", u("人民币现金"));
    // A sub-account of the bank-deposit account is a bank account.
    addSubAccount("1002", "100202", u("建行"));
    ui.clearRecords();
    auto row = [&](cashier::JournalKind kind, const QString& account, const QDate& date, std::int64_t debit) {
        cashier::JournalEntry e;
        e.kind = kind;
        e.account = account;
        e.currency = QStringLiteral("RMB");
        e.date = date;
        e.order = cashier::NextJournalOrderId(*db, kind, date).valueOr(1);
        e.debit = m(debit);
        e.handler = u("张三");
        e.description = u("摘要");
        const auto checked = cashier::CheckJournalEntry(*db, e);
        ASSERT_EQ(checked.kind, cashier::EntryOutcome::Kind::Passed) << checked.message.toStdString();
        const auto saved = cashier::SaveJournalEntry(*db, e);
        ASSERT_EQ(saved.kind, cashier::EntryOutcome::Kind::Saved) << saved.message.toStdString();
    };
    const auto cash = cashier::JournalKind::Cash, bank = cashier::JournalKind::Bank;
    // The cashier has closed every month up to November.
    for (int month = 1; month <= 11; ++month) {
        auto closed = cashier::ClosePeriodEnd(*db, QDate(2024, month, 1).addMonths(1).addDays(-1), {});
        ASSERT_TRUE(closed.ok() && *closed) << month;
    }
    row(cash, "100101", QDate(2024, 12, 10), 100);
    row(bank, "100202", QDate(2024, 12, 10), 1000);
    auto closed = cashier::ClosePeriodEnd(*db, QDate(2024, 12, 31), {});
    ASSERT_TRUE(closed.ok() && *closed) << ui.prompts().join("|").toStdString();
    for (const QDate& d : {QDate(2025, 1, 1), QDate(2025, 1, 15), QDate(2025, 1, 31)})
        row(cash, "100101", d, 10);
    row(bank, "100202", QDate(2025, 1, 2), 5);
    ASSERT_EQ(count("SELECT count(*) FROM TRCashJnl WHERE FPeriod = 13"), 3);

    ASSERT_EQ(closeYear({MsgResult::Yes, MsgResult::Yes}), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    for (const char* table : {"TRCashJnl", "TRBankJnl"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE FDate >= '2025-01-01' AND FPeriod <> 1")
                            .arg(QLatin1String(table))),
                  0);
    }
    auto januaryDebits = cashier::SumJournalMovement(*db, true, cash, "100101", "RMB", QDate(2025, 1, 15), true);
    ASSERT_TRUE(januaryDebits.ok());
    EXPECT_EQ(januaryDebits->toString().toStdString(), "30.00");

    // The January close's balance row against the journal up to the 31st.
    closed = cashier::ClosePeriodEnd(*db, QDate(2025, 1, 31), {});
    ASSERT_TRUE(closed.ok() && *closed) << ui.prompts().join("|").toStdString();
    struct Case {
        const char* account;
        cashier::JournalKind kind;
        std::int64_t balance;
    };
    for (const Case& c : {Case{"100101", cash, 130}, Case{"100202", bank, 1005}}) {
        SCOPED_TRACE(c.account);
        auto journal = cashier::JournalBalanceAt(*db, c.kind, u(c.account), "RMB", QDate(2025, 1, 31), 99);
        ASSERT_TRUE(journal.ok());
        EXPECT_EQ(journal->toString().toStdString(), m(c.balance).toString().toStdString());
        EXPECT_EQ(db->scalar("SELECT FEndBal FROM TRBankJnlBal WHERE FPeriod = 1 AND FAcctID = ? AND FCyID = 'RMB'",
                             {u(c.account)})
                      ->toMoney()
                      .toString()
                      .toStdString(),
                  m(c.balance).toString().toStdString());
    }
}

// Vouchers entered ahead for the new year keep their serial numbers over the
// year-end; the serials handed out after it go on above them, so a new
// voucher never gets a serial a stored one holds.  A year-end that keeps no
// voucher starts them again from the beginning.
TEST_F(YearEnd, NewSerialNumbersGoOnAboveTheVouchersKeptForTheNewYear) {
    yearsWork();
    saveInJanuary({entry("1001", m(5), {}), entry("6001", {}, m(5))});
    saveInJanuary({entry("1001", m(6), {}), entry("6001", {}, m(6))});
    const std::int64_t kept = count("SELECT max(FSerialNum) FROM GLVch WHERE FPeriod = 13");
    ASSERT_EQ(count("SELECT count(DISTINCT FSerialNum) FROM GLVch WHERE FPeriod = 13"), 2);
    ASSERT_EQ(closeYear(), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(count("SELECT max(FSerialNum) FROM GLVch"), kept);
    // What the entry window reserves for each new voucher.
    for (int i = 0; i < 3; ++i) {
        auto serial = voucher::ReserveSerialNumber(*db);
        ASSERT_TRUE(serial.ok());
        EXPECT_GT(*serial, kept);
        EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FSerialNum = ?", {*serial}), 0) << *serial;
    }
    // The store saves a new voucher of the new year with the next one.
    voucher::VoucherHeader h = header(u("记"), 0);
    h.FDate = QDate(2025, 1, 20);
    std::vector<VoucherEntry> entries{entry("1001", m(7), {}), entry("6001", {}, m(7))};
    ASSERT_EQ(save(voucher::VoucherMode::New, h, entries), 0) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT FSerialNum FROM GLVch WHERE FEntryID = 0 GROUP BY FSerialNum "
                    "HAVING count(*) > 1)"),
              0);
}

TEST_F(YearEnd, SerialNumbersStartAgainWhenNoVoucherIsKept) {
    yearsWork();
    ASSERT_EQ(closeYear(), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 0);
    EXPECT_EQ(count("SELECT FVchSerialNum FROM GLVchSerialNum"), 1);
}

// A set with its own calendar, periods from the 26th, made the program's
// way at its last period: the year-end writes the new year's periods from
// the 26th again, one year on.
class YearEndCalendar : public test::AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
        plan.company = u("日历公司");
        plan.periodMode = 1;
        file = path("calendar.AIS");
        const auto rows = admin::NaturalMonthPeriods(QDate(2023, 12, 26));
        ASSERT_TRUE(test::CreateSetAsManager(file, plan, admin::ToPeriodDefs(rows, 2024))) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        // The set has come to its last period.
        ASSERT_TRUE(db::CurrentDb()->exec("UPDATE GLPref SET FCurrPeriod = 12").ok());
        ui.clearRecords();
    }
    void TearDown() override {
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    QString file;
};

TEST_F(YearEndCalendar, TheNewYearsPeriodsFollowTheOldOnesOneYearOn) {
    Db& db = *db::CurrentDb();
    ASSERT_EQ(db.scalar("SELECT FCurrPeriod FROM GLPref")->toInt(), 12);
    ui.answer({MsgResult::Yes, MsgResult::Yes});
    EXPECT_EQ(CloseYear(db, YearArchivePath(file, 2024)), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    QStringList periods;
    auto q = db.prepare("SELECT FPeriod, FStartDate, FEndDate FROM GLPeriod WHERE FYear = 2025 ORDER BY FPeriod");
    while (q->next().valueOr(false))
        periods << QStringLiteral("%1 %2 %3").arg(q->getInt(0)).arg(q->getText(1), q->getText(2));
    ASSERT_EQ(periods.size(), 12) << periods.join('\n').toStdString();
    EXPECT_EQ(periods.first(), "1 2024-12-26 2025-01-25");
    EXPECT_EQ(periods.at(1), "2 2025-01-26 2025-02-25");
    EXPECT_EQ(periods.last(), "12 2025-11-26 2025-12-25");
    EXPECT_EQ(db.scalar("SELECT FCurrYear * 100 + FCurrPeriod FROM GLPref")->toInt(), 202501);
}

}  // namespace
}  // namespace qb::period
