// Unposting, the period close, reverse closing and the year-end close on a
// set made by the program: what they write, what they ask, what they refuse,
// and that a run killed inside its transaction leaves the file as it was.
#include "tests/period/closing_fixture.h"

#include "admin/key_lock.h"
#include "cashier/day_close.h"
#include "cashier/journal_entry.h"
#include "basedata/condition_builder.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "period/period_close.h"
#include "period/reverse_closing.h"
#include "period/unposting.h"
#include "period/year_end.h"

#include <gtest/gtest.h>

#include <QFile>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;
using voucher::VoucherEntry;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class Closing : public test::ClosingFixture {
protected:
    std::int64_t currentPeriod() { return count("SELECT FCurrPeriod FROM GLPref"); }
    // The condition 凭证字 等于 the group, as the wizard's rows give it.
    basedata::BoundSql groupIs(const QString& group) {
        const auto fields = conditions::VoucherWizardFields(true);
        conditions::FilterCondition c;
        c.field = 2;
        c.op = conditions::Equal;
        c.value = group;
        return conditions::BoundConditionSql(fields, {c});
    }
};

// ---- unposting -------------------------------------------------------------

TEST_F(Closing, FullAndPartialUnpostingThenPostingAgainGiveTheSameBalances) {
    standardVouchers();
    post();
    const QString posted = balanceDump();
    ASSERT_FALSE(posted.isEmpty());

    EXPECT_EQ(UnpostAll(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPosted <> 0 OR FPoster IS NOT NULL"), 0);
    // Every row was made by this period's postings.
    EXPECT_EQ(balanceDump(), QString());
    post();
    EXPECT_EQ(balanceDump(), posted);

    // 凭证字 等于 转: only the expense voucher comes out, row by row.
    EXPECT_EQ(StartUnposting(*db, true, groupIs(u("转"))), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPosted = 0"), 2);
    EXPECT_EQ(count("SELECT IFNULL(SUM(fAmt), 0) FROM GLPnL"), 0);
    post();
    EXPECT_EQ(balanceDump(), posted);
    EXPECT_EQ(logStates("F005005"), QStringList({"1", "3", "1", "3"}));
}

TEST_F(Closing, PartialUnpostingOfAMissingBalanceRowFailsAndWritesNothing) {
    standardVouchers();
    post();
    ASSERT_TRUE(db->exec("DELETE FROM GLPnL WHERE FAcctID = '5501' AND FCyID = '*'").ok());
    const QString before = balanceDump();
    EXPECT_EQ(StartUnposting(*db, true, groupIs(u("转"))), RunOutcome::Failed);
    EXPECT_TRUE(ui.prompts().join("|").startsWith(u("反过账过程中遇到错误，操作失败。")));
    EXPECT_EQ(balanceDump(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPosted = 0"), 0);
    EXPECT_EQ(logStates("F005005").join(",").toStdString(), "1,2");
}

TEST_F(Closing, NothingPostedIsNotASuccess) {
    EXPECT_EQ(UnpostAll(*db), RunOutcome::Cancelled);
    EXPECT_EQ(ui.prompts(), QStringList{u("本期没有已过账凭证。")});
    EXPECT_EQ(logStates("F005005"), QStringList({"1", "2"}));
    ui.clearRecords();
    standardVouchers();
    post();
    EXPECT_EQ(StartUnposting(*db, true, groupIs(u("收"))), RunOutcome::Refused);
    EXPECT_EQ(ui.prompts(), QStringList{u("没有需要反过账的凭证。")});
}

TEST_F(Closing, KeyLockHeldElsewhereRefusesUnposting) {
    standardVouchers();
    post();
    ASSERT_TRUE(admin::AcquireKeyLock(false));
    EXPECT_EQ(UnpostAll(*db), RunOutcome::Refused);
    admin::ReleaseKeyLock();
    EXPECT_EQ(logStates("F005005"), QStringList({"1", "4"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPosted = 0"), 0);
}

// ---- the period close -------------------------------------------------------

TEST_F(Closing, AnUnpostedChangeRecordAloneRefusesTheClose) {
    standardVouchers();
    post();
    ASSERT_TRUE(db->exec("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FPosted) VALUES (1, 0, 1, 'A1', 0)").ok());
    EXPECT_EQ(ClosePeriod(*db), RunOutcome::Refused);
    EXPECT_EQ(ui.prompts(), QStringList{u("本期还有未过账的凭证，不能结账。")});
    EXPECT_EQ(logStates("F005004"), QStringList({"1", "4"}));
    EXPECT_EQ(currentPeriod(), 1);
}

TEST_F(Closing, GapsAreAskedOncePerVoucherAndNoChangesNothing) {
    storeNumbers(u("记"), {1, 2, 4});
    post();
    const QString before = balanceDump();
    ui.answer({MsgResult::Yes, MsgResult::No});  // the task question, then the gap
    EXPECT_EQ(ClosePeriod(*db), RunOutcome::Cancelled);
    ASSERT_EQ(ui.prompts().size(), 2);
    EXPECT_EQ(ui.prompts().at(1), u("记字第4号凭证的凭证号不连续,是否结账?"));
    EXPECT_EQ(logStates("F005004"), QStringList({"1", "2"}));
    EXPECT_EQ(currentPeriod(), 1);
    EXPECT_EQ(balanceDump(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 2"), 0);
}

TEST_F(Closing, AGroupStartingAtTheLastNumberOfAnotherIsAskedToo) {
    storeNumbers(u("记"), {1, 2, 3});
    storeNumbers(u("转"), {3});
    post();
    ui.answer({MsgResult::Yes, MsgResult::Yes});
    EXPECT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.prompts().mid(1), QStringList{u("转字第3号凭证的凭证号不连续,是否结账?")});
    EXPECT_EQ(currentPeriod(), 2);
}

// The period-end tasks not done are listed: the rate adjustment as soon as
// the set keeps a currency beside its base currency (its currency list
// holds no all-currency row), the profit-and-loss transfer always.
TEST_F(Closing, TheMissingPeriodEndTasksAreListed) {
    setPref("FBankCheck", false);
    const QString crlf = QStringLiteral("\r\n");
    const auto question = [&](const QString& lines) {
        return u("本期还有以下事项没有完成：") + crlf + crlf + lines + crlf + u("如果现在结账, 可能会导致不可预计的错误,是否继续结账？");
    };
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLCy"), 2);  // RMB and USD
    standardVouchers();
    post();
    ui.answer(MsgResult::No);
    EXPECT_EQ(ClosePeriod(*db), RunOutcome::Refused);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.prompts().at(0), question(u("    调整期末汇率") + crlf + u("    结转本期损益") + crlf));
    // Enter answers No.
    EXPECT_EQ(common::DefaultButtonResult(ui.boxes().at(0).style), MsgResult::No);
    EXPECT_EQ(logStates("F005004"), QStringList({"1", "4"}));

    // The base currency alone: no rate to adjust.
    ui.clearRecords();
    ASSERT_TRUE(db->exec("DELETE FROM GLCy WHERE FCyID = 'USD'").ok());
    ui.answer(MsgResult::No);
    EXPECT_EQ(ClosePeriod(*db), RunOutcome::Refused);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.prompts().at(0), question(u("    结转本期损益") + crlf));
}

// A set made by the program has the cashier switched on; the close asks for
// the cashier's period close only once the cashier has a line to close.
TEST_F(Closing, TheCashierCloseIsMissingOnlyOnceTheCashierHasALine) {
    ASSERT_NE(count("SELECT FBankCheck FROM GLPref"), 0);
    EXPECT_EQ(PeriodEndTaskBits(*db) & 16, 0);
    cashier::JournalEntry line;
    line.kind = cashier::JournalKind::Cash;
    line.account = db->scalar("SELECT FCashAc FROM GLPref")->toText();
    line.currency = QStringLiteral("RMB");
    line.date = QDate(2024, 1, 10);
    line.order = 1;
    line.debit = Money::units(5);
    line.handler = u("张三");
    line.description = u("备用金");
    const auto saved = cashier::SaveJournalEntry(*db, line, false);
    ASSERT_EQ(saved.kind, cashier::EntryOutcome::Kind::Saved) << saved.message.toStdString();
    EXPECT_EQ(PeriodEndTaskBits(*db) & 16, 16);
    // A day closed in the middle of the period is not the period's end
    // close: the question still names it, until the cashier closes the
    // period's last day.
    ASSERT_TRUE(cashier::CloseJournals(*db, QDate(2024, 1, 15)).ok());
    EXPECT_EQ(PeriodEndTaskBits(*db) & 16, 16);
    auto closed = cashier::ClosePeriodEnd(*db, QDate(2024, 1, 31), {});
    ASSERT_TRUE(closed.ok() && *closed);
    EXPECT_EQ(PeriodEndTaskBits(*db) & 16, 0);
    setPref("FBankCheck", false);
    EXPECT_EQ(PeriodEndTaskBits(*db) & 16, 0);
}

TEST_F(Closing, CloseCarriesEveryRowAndAReverseCloseGivesThePeriodBack) {
    // C01 is deleted with an opening balance of period 2; rates of 1 and 2.
    ASSERT_TRUE(db->exec("CREATE TABLE IF NOT EXISTS GLRate (FCyID TEXT(6) COLLATE NOCASE NOT NULL, FPeriod SMALLINT "
                         "NOT NULL, FBegRate DOUBLE, FEndRate DOUBLE, PRIMARY KEY (FCyID, FPeriod))")
                    .ok());
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLRate (FCyID, FPeriod, FBegRate, FEndRate) VALUES ('USD', 1, 7, 7), ('USD', 2, 7.1, 7.2)").ok());
    standardVouchers();
    post();
    ui.answer(MsgResult::Yes);
    ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    // A zero row is carried as well.
    ASSERT_TRUE(db->exec("INSERT INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                         "FYtdDebit, FYtdCredit, FEndBal) VALUES (2, '1601', 0, '*', '*', 0, 0, 0, 0, 0, 0, 0)")
                    .ok());
    standardVouchers(2);
    post();
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FDeleted = 1 WHERE FObjID = 'C01'").ok());
    const QString before = balanceDump();
    const auto rates = [&] { return db->scalar("SELECT FBegRate || '/' || FEndRate FROM GLCy WHERE FCyID = 'USD'")->toText(); };
    const QString ratesBefore = rates();
    EXPECT_EQ(ratesBefore, QStringLiteral("7.1/7.2"));

    ui.answer(MsgResult::Yes);
    ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(currentPeriod(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 3"), count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 2"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 3 AND FAcctID = '1601'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 3 AND (FDebit <> 0 OR FCredit <> 0 OR FBegBal <> FEndBal)"),
              0);

    ui.clearRecords();
    EXPECT_EQ(UnclosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.prompts(), QStringList{u("被禁用的核算项目-C01前期有余额，故将被恢复使用。")});
    EXPECT_EQ(count("SELECT FDeleted FROM GLObj WHERE FObjID = 'C01'"), 0);
    EXPECT_EQ(currentPeriod(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 2 AND FPosted = 0"), 0);
    EXPECT_EQ(rates(), ratesBefore);
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FDeleted = 1 WHERE FObjID = 'C01'").ok());
    EXPECT_EQ(balanceDump(), before);
    EXPECT_EQ(logStates("F005006").join(",").toStdString(), "1,3");

    // Closed again: no duplicate rows.
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 3"), count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 2"));
}

TEST_F(Closing, ReverseClosingRefusals) {
    struct Case {
        int period, startPeriod;
        const char* text;
    };
    for (const Case& c : {Case{1, 1, "年初时不能执行反结账，请使用上年年末时备份的账套数据。"},
                          Case{3, 3, "不能反结账到启用会计期间之前。"}}) {
        ui.clearRecords();
        setPeriod(c.period);
        setPref("FstartPeriod", c.startPeriod);
        EXPECT_EQ(UnclosePeriod(*db), RunOutcome::Refused);
        EXPECT_EQ(ui.prompts(), QStringList{u(c.text)});
        EXPECT_FALSE(admin::KeyLockIsSet());
    }
    EXPECT_EQ(logStates("F005006"), QStringList({"1", "4", "1", "4"}));
}

// A No to the question about the period's depreciation or impairment voucher
// ends the reverse close before anything is written: the log keeps its start
// alone and the key lock is free again.
TEST_F(Closing, NoToTheDepreciationOrImpairmentQuestionLogsNothingMore) {
    standardVouchers();
    post();
    ui.answer(MsgResult::Yes);
    ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    struct Case {
        const char* module;
        const char* question;
    };
    for (const Case& c : {Case{"FD", "本期已计提折旧，反结账将删除本期计提折旧凭证，是否继续？"},
                          Case{"DV", "本期已计提减值准备，反结账将删除本期计提减值准备凭证，是否继续？"}}) {
        ASSERT_TRUE(db->exec("DELETE FROM GLVch WHERE FPeriod = 2").ok());
        ASSERT_TRUE(db->exec("DELETE FROM GLLog WHERE FFunctionID = 'F005006'").ok());
        VoucherEntry debit = entry("5501", Money::units(5), {}), credit = entry("1001", {}, Money::units(5));
        debit.FModule = credit.FModule = QString::fromLatin1(c.module);
        saveVoucher(u("转"), 1, {debit, credit}, 2);
        ui.clearRecords();
        ui.answer(MsgResult::No);
        EXPECT_EQ(UnclosePeriod(*db), RunOutcome::Cancelled) << c.module;
        EXPECT_EQ(ui.prompts(), QStringList{u(c.question)});
        EXPECT_EQ(logStates("F005006"), QStringList{"1"}) << c.module;
        EXPECT_EQ(currentPeriod(), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 2 AND FModule = ?", {QString::fromLatin1(c.module)}),
                  2);
        EXPECT_FALSE(admin::KeyLockIsSet());
    }
}

// ---- the year-end -----------------------------------------------------------

TEST_F(Closing, ArchiveNamesAndTheRefusalLookAtTheFileNameOnly) {
    EXPECT_EQ(YearArchivePath(QStringLiteral("/data/Books/Sample.AIS"), 2026), QStringLiteral("/data/Books/Sample.A26"));
    EXPECT_EQ(YearArchivePath(QStringLiteral("/data/Books/Sample"), 2026), QStringLiteral("/data/Books/Sample.A26"));
    EXPECT_EQ(YearArchivePath(QStringLiteral("/srv/v1.0/Sample"), 2026), QStringLiteral("/srv/v1.0/Sample.A26"));
    struct Case {
        const char* path;
        bool archive;
    };
    for (const Case& c : {Case{"Sample.A25", true}, Case{"/srv/v1.0/Sample.A25", true}, Case{"/srv/v1.0/Sample.a25", true},
                          Case{"Sample.A2X", false}, Case{"/srv/v1.0/Sample", false}, Case{"/srv/v1.A25/Sample.AIS", false}})
        EXPECT_EQ(IsYearArchiveFile(QString::fromLatin1(c.path)), c.archive) << c.path;

    setPeriod(12);
    EXPECT_TRUE(RefuseArchiveYearEnd(*db, QStringLiteral("/srv/v1.0/Sample.A25")));
    EXPECT_EQ(ui.prompts(),
              QStringList{u("您的账套文件“Sample.A25”是年末结账备份文件，不能进行年末结账。您可以把此文件拷贝成其它名字(扩展名不是'A00'-'A99'的格式)后，再进行年末结账。")});
    EXPECT_FALSE(RefuseArchiveYearEnd(*db, QStringLiteral("/srv/v1.0/Sample.A2X")));
    setPeriod(11);
    EXPECT_FALSE(RefuseArchiveYearEnd(*db, QStringLiteral("/srv/v1.0/Sample.A25")));
}

TEST_F(Closing, YearEndStartsTheNewYearFromTheClosingBalances) {
    setPeriod(12);
    setPref("FBankCheck", false);
    standardVouchers(12);
    // Nothing left on 1405 at the end of the year: only in the history.
    saveVoucher(u("记"), 3, {entry("1001", Money::units(30), {}), entry("1405", {}, Money::units(30))}, 12);
    // A voucher already entered for the next year.
    saveVoucher(u("记"), 7, {entry("1001", Money::units(5), {}), entry("1002", {}, Money::units(5))}, 13);
    post();
    QString archive;
    ASSERT_FALSE(CopyAccountSetForYearEnd(*db, db->path(), &archive));
    EXPECT_EQ(archive, YearArchivePath(db->path(), 2024));
    EXPECT_TRUE(QFile::exists(archive));

    ui.answer(MsgResult::Yes);  // the period-end tasks
    ASSERT_EQ(CloseYear(*db, archive), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT FCurrYear * 100 + FCurrPeriod FROM GLPref"), 202501);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod <> 1 OR FDebit <> 0 OR FEndBal = 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FAcctID = '1405'"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM GLBalHist WHERE FYear = 2024 AND FAcctID = '1405'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLPnL"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM GLPnLHist WHERE FYear = 2024"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = 1 AND FGroup = ? AND FNum = 7", {u("记")}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 2);
    EXPECT_EQ(logStates("F005004").join(",").toStdString(), "1,3");
}

// ---- a run killed inside its transaction ------------------------------------

class KilledClose : public Closing {
protected:
    // Runs `run` in a child that is killed at the stage; the set must be
    // whole and as it was, the key lock apart.
    void killAt(const char* stage, const std::function<void()>& run) {
        const QString before = test::SetDump(*db);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetClosingStageHook([stage](const char* at) {
                if (QString::fromLatin1(at) == QLatin1String(stage))
                    raise(SIGKILL);
            });
            run();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << stage;
        // The killed run held the key lock; the administrator clears it.
        admin::ClearKeyLock();
        auto reopened = Db::open(file);
        ASSERT_TRUE(reopened.ok());
        EXPECT_EQ((*reopened)->scalar("PRAGMA integrity_check")->toText(), QStringLiteral("ok"));
        EXPECT_EQ(test::SetDump(**reopened), before);
    }
};

TEST_F(KilledClose, APeriodCloseOrAYearEndKilledInsideLeavesTheSetAsItWas) {
    standardVouchers();
    post();
    ui.answer({MsgResult::Yes, MsgResult::Yes, MsgResult::Yes});
    killAt("close-carried", [&] { ClosePeriod(*db); });
    setPeriod(12);
    setPref("FBankCheck", false);
    standardVouchers(12);
    post();
    ui.answer(MsgResult::Yes);
    killAt("year-end", [&] { CloseYear(*db, QString()); });
}

}  // namespace
}  // namespace qb::period
