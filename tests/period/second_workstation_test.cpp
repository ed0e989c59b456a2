// A second workstation writes while the first one's question is open.  The
// other workstation is this test program run again on the same file: it logs
// on, does one thing (saves a voucher, posts, unchecks, voids, enables) and
// ends, while the first process waits inside its question box.  Afterwards
// the first process answers Yes and must write nothing that rests on what it
// read before the question.  Each case ends with the checks a user's books
// need: the file is sound, the balances equal a posting from scratch, no
// voucher number is given twice and the next save goes through.
#include "tests/period/closing_fixture.h"
#include "tests/period/other_workstation.h"

#include "admin/access_manager.h"
#include "admin/account_set.h"
#include "admin/key_lock.h"
#include "admin/logon.h"
#include "admin/users_groups.h"
#include "common/ui_service.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "period/unposting.h"
#include "period/year_end.h"
#include "voucher/journal/journal_commands.h"
#include "voucher/journal/journal_conditions.h"
#include "voucher/journal/journal_selection.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using test::kOtherActionVariable;
using test::kOtherSetVariable;
using test::kOtherUserVariable;

// The other workstation.  It prints "WS2 <outcome>" and what it was told.
class OtherWorkstation : public test::AdminFixture {};

TEST_F(OtherWorkstation, Acts) {
    const QString file = qEnvironmentVariable(kOtherSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation tests only";
    const QString user = qEnvironmentVariable(kOtherUserVariable);
    const QString action = qEnvironmentVariable(kOtherActionVariable);
    ASSERT_TRUE(logOnAndOpen(file, user)) << ui.prompts().join("|").toStdString();
    Db& db = *db::CurrentDb();
    QString outcome;
    if (action == "save-until-killed") {
        // Saves one voucher after another, saying so, until it is killed.
        for (int i = 1;; ++i) {
            voucher::VoucherHeader h = test::VoucherStoreFixture::header(u("记"), 0);
            std::vector<voucher::VoucherEntry> e = {test::VoucherStoreFixture::entry("1001", Money::units(i), {}),
                                                    test::VoucherStoreFixture::entry("1002", {}, Money::units(i))};
            if (voucher::SaveVoucher(db, {voucher::VoucherMode::New, 1, h.FGroup, 0}, h, e) == voucher::SaveResult::Saved)
                std::printf("saved %d\n", h.FNum);
            std::fflush(stdout);
        }
    }
    if (action.startsWith("year-end killed at ")) {
        // The year-end close (every question answered Yes), killed at the
        // stage: kill -9 of a workstation inside the run's transaction.
        const QByteArray stage = action.mid(19).toLatin1();
        SetClosingStageHook([stage](const char* at) {
            if (stage == at)
                raise(SIGKILL);
        });
        ui.answer({MsgResult::Yes, MsgResult::Yes, MsgResult::Yes, MsgResult::Yes});
        outcome = CloseYear(db, QString()) == RunOutcome::Done ? "closed" : "refused";
    } else if (action == "save") {
        voucher::VoucherHeader h = test::VoucherStoreFixture::header(u("记"), 0);
        auto serial = voucher::ReserveSerialNumber(db);
        ASSERT_TRUE(serial.ok());
        h.FSerialNum = *serial;
        std::vector<voucher::VoucherEntry> e = {test::VoucherStoreFixture::entry("1001", Money::units(7), {}),
                                                test::VoucherStoreFixture::entry("1002", {}, Money::units(7))};
        const int r = voucher::SaveVoucher(db, {voucher::VoucherMode::New, 1, h.FGroup, 0}, h, e);
        outcome = r == voucher::SaveResult::Saved ? QStringLiteral("saved %1").arg(h.FNum) : QStringLiteral("refused");
    } else if (action == "close") {
        // The period close, every question answered Yes.
        ui.answer({MsgResult::Yes, MsgResult::Yes, MsgResult::Yes, MsgResult::Yes});
        const RunOutcome closed = ClosePeriod(db);
        outcome = closed == RunOutcome::Done ? QStringLiteral("closed") : QStringLiteral("refused");
    } else if (action == "post") {
        PostingRequest request;
        request.gapRule = GapRule::Allow;
        outcome = RunPosting(db, request).outcome == PostingOutcome::Posted ? "posted" : "refused";
    } else if (action.startsWith("void ")) {
        const int number = action.mid(5).toInt();
        outcome = voucher::DeleteVoucher(db, 1, u("记"), number, true, false, true, false) ? "voided" : "refused";
    } else if (action == "check" || action == "uncheck") {
        // The journal's batch run over every unposted voucher it lists.
        auto key = voucher::ReserveJournalKey(db, 900);
        ASSERT_TRUE(key.ok());
        voucher::JournalOptions all;
        all.check = voucher::CheckFilter::All;
        ASSERT_TRUE(voucher::SelectJournalVouchers(db, *key, all, voucher::BuildQueryFieldList(db)).ok());
        auto report = voucher::BatchCheckVouchers(db, *key, voucher::SortOrder::ByGroupAndNumber, action == "check",
                                                  user, false);
        // Refused while another workstation's run holds the key lock.
        outcome = report.ok() ? action + QStringLiteral("ed %1").arg(report->successes) : QStringLiteral("refused");
        voucher::ReleaseJournalKey(db, *key);
    }
    // One line: the prompts' own line breaks become blanks.
    const QString told = ui.prompts().join("|").replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::printf("WS2 %s | %s\n", outcome.toUtf8().constData(), told.toUtf8().constData());
}

class SecondWorkstation : public test::ClosingFixture {
protected:
    void SetUp() override {
        ClosingFixture::SetUp();
        setPref("FAutoNum", true);  // new vouchers take the next number
    }

    // Runs the other workstation to its end; its output line.
    QString other(const QString& action, const QString& user = QStringLiteral("Manager")) {
        return test::RunOtherWorkstation(file, action, user);
    }
    // The other workstation acts while the box whose prompt starts with
    // `prompt` is open (once).
    void whileAsked(const QString& prompt, const QString& action, const QString& user = QStringLiteral("Manager")) {
        ui.whileBoxOpen([=, this](const QString& text) {
            if (!text.startsWith(prompt) || !otherSaid.isEmpty())
                return;
            otherSaid = other(action, user);
        });
    }

    // A checker made through the users window's rules: the check right and
    // every user's vouchers in view.
    void addChecker() {
        admin::NewUser user;
        user.name = u("李审核");
        user.securityCode = QStringLiteral("secret");
        user.group = 1;
        ASSERT_TRUE(admin::AddUser(*db, nullptr, user).ok());
        auto subject = admin::UserSubject(*db, user.name);
        ASSERT_TRUE(subject.ok());
        ASSERT_TRUE(admin::SaveAccess(*db, *subject, {{0, 1, 2}, {0, 1, 32}}, {}, admin::VoucherVisibility::All).ok());
    }

    void storeVouchers(int count) {
        for (int n = 1; n <= count; ++n)
            saveVoucher(u("记"), n, {entry("1001", Money::units(10 * n), {}), entry("1002", {}, Money::units(10 * n))});
    }

    // The books a user needs after it: a sound file, the balances of a
    // posting from scratch, every number once, and a save that goes through.
    void expectSoundBooks() {
        EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
        EXPECT_EQ(count("SELECT count(*) FROM (SELECT FPeriod, FGroup, FNum FROM GLVch WHERE FEntryID = 0 "
                        "GROUP BY 1, 2, 3 HAVING count(*) > 1)"),
                  0);
        EXPECT_FALSE(admin::KeyLockIsSet());
        const QString balances = balanceDump();
        QStringList posted;
        Params keys;
        auto q = db->prepare("SELECT DISTINCT FGroup, FNum FROM GLVch WHERE FPeriod = 1 AND FPosted <> 0");
        while (q->next().valueOr(false)) {
            posted << QStringLiteral("?");
            keys.push_back(QString(q->getText(0) + QLatin1Char('|') + q->getText(1)));
        }
        q->reset();
        ASSERT_NE(UnpostAll(*db), RunOutcome::Failed) << ui.prompts().join("|").toStdString();
        if (!posted.isEmpty()) {
            PostingRequest again;
            again.gapRule = GapRule::Allow;
            again.filterSql = QStringLiteral("FGroup || '|' || FNum IN (%1)").arg(posted.join(", "));
            again.filterParams = keys;
            ASSERT_EQ(RunPosting(*db, again).outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
        }
        EXPECT_EQ(balanceDump(), balances) << "the balances differ from a posting from scratch";
        ui.clearRecords();
        voucher::VoucherHeader h = header(u("记"), 0);
        std::vector<voucher::VoucherEntry> e = {entry("1001", Money::units(1), {}), entry("1002", {}, Money::units(1))};
        EXPECT_EQ(save(voucher::VoucherMode::New, h, e), voucher::SaveResult::Saved) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(count("SELECT count(*) FROM (SELECT FGroup, FNum FROM GLVch WHERE FPeriod = 1 AND FEntryID = 0 "
                        "GROUP BY 1, 2 HAVING count(*) > 1)"),
                  0);
    }

    QString otherSaid;
};

// Another workstation closes the period while this one is logged on.  The
// close guards itself with the key lock alone: it is refused while this
// workstation's posting asks its question, goes through afterwards, and this
// workstation then works on the new period.
TEST_F(SecondWorkstation, AnotherWorkstationsCloseWaitsForTheKeyLockAndThisOneFollowsIt) {
    setPref("FBankCheck", false);
    storeVouchers(2);
    saveVoucher(u("记"), 4, {entry("1001", Money::units(40), {}), entry("1002", {}, Money::units(40))});
    post();
    // This workstation's close asks about the gap while it holds the lock.
    whileAsked(u("记字第4号凭证的凭证号不连续,是否结账?"), "close");
    ui.answer({MsgResult::Yes, MsgResult::Yes});
    ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(otherSaid.startsWith("refused")) << otherSaid.toStdString();
    EXPECT_TRUE(otherSaid.contains(u("网络中其他用户正在进行关键操作"))) << otherSaid.toStdString();
    EXPECT_EQ(count("SELECT FCurrPeriod FROM GLPref"), 2);
    ui.whileBoxOpen({});

    // The other workstation closes period 2 while this one stays logged on.
    const QString closed = other("close");
    EXPECT_TRUE(closed.startsWith("closed")) << closed.toStdString();
    EXPECT_EQ(count("SELECT FCurrPeriod FROM GLPref"), 3);
    // This workstation reads the period afresh: its own close closes
    // period 3 and carries no earlier period a second time.
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    EXPECT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT FCurrPeriod FROM GLPref"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 4"), count("SELECT COUNT(*) FROM GLBal WHERE FPeriod = 2"));
    EXPECT_EQ(logStates("F005004").join(",").toStdString(), "1,1,4,3,1,3,1,3");
    EXPECT_FALSE(admin::KeyLockIsSet());
}

// The counter was read before "是否确信删除…": another workstation's 记13
// must not lose its number to the deletion of 记12.
TEST_F(SecondWorkstation, ADeletionAskedBeforeAnotherSaveLeavesTheCounterAlone) {
    storeVouchers(12);
    whileAsked(u("是否确信删除"), "save");
    ui.answer(MsgResult::Yes);
    EXPECT_FALSE(voucher::DeleteVoucher(*db, 1, u("记"), 12, true, true, true, false));
    EXPECT_EQ(otherSaid.left(10), QStringLiteral("saved 13 |"));
    EXPECT_EQ(ui.lastBox().prompt, u("“第1期记字第12号”凭证") + u(admin::kChangedMeanwhileTail));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 12"), 2);
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {u("记")}), 13);
    expectSoundBooks();

    // Asked again with nobody in between, the deletion of the last goes through.
    ui.whileBoxOpen({});
    ui.answer(MsgResult::Yes);
    EXPECT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 14, true, true, true, false)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {u("记")}), 13);
}

// Posted while the question was open: the voucher stays, and with it the
// balances that hold it.
TEST_F(SecondWorkstation, ADeletionAskedBeforeAnotherPostingDeletesNothing) {
    storeVouchers(3);
    whileAsked(u("是否确信删除"), "post");
    ui.answer(MsgResult::Yes);
    EXPECT_FALSE(voucher::DeleteVoucher(*db, 1, u("记"), 3, true, true, true, false));
    EXPECT_EQ(otherSaid.left(8), QStringLiteral("posted |"));
    EXPECT_EQ(ui.lastBox().prompt, u("“第1期记字第3号”凭证") + u(admin::kChangedMeanwhileTail));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 3 AND FPosted <> 0"), 2);
    expectSoundBooks();
}

// The period-end question is open while another workstation saves a voucher:
// the close is refused, and the voucher reaches the books of its period.
TEST_F(SecondWorkstation, AClosingAskedBeforeAnotherSaveLeavesNoVoucherUnposted) {
    storeVouchers(2);
    post();
    whileAsked(u("本期还有以下事项没有完成"), "save");
    ui.answer(MsgResult::Yes);
    EXPECT_EQ(ClosePeriod(*db), RunOutcome::Refused);
    EXPECT_EQ(otherSaid.left(9), QStringLiteral("saved 3 |"));
    EXPECT_EQ(ui.lastBox().prompt, u("本期还有未过账的凭证，不能结账。"));
    EXPECT_EQ(PrefColumn(*db, "FCurrPeriod").toInt(), 1);
    EXPECT_EQ(logStates("F005004").last(), QStringLiteral("4"));
    post();
    expectSoundBooks();
}

// The gap question of a posting that needs checked vouchers is open while
// the checker tries to take his check back: the posting holds the key lock
// for its whole run, so the uncheck is refused, and the vouchers are posted
// as they were checked when the question was asked.
TEST_F(SecondWorkstation, AnUncheckTriedWhileAPostingAsksIsRefused) {
    addChecker();
    saveVoucher(u("记"), 1, {entry("1001", Money::units(10), {}), entry("1002", {}, Money::units(10))});
    saveVoucher(u("记"), 3, {entry("1001", Money::units(30), {}), entry("1002", {}, Money::units(30))});
    ASSERT_EQ(other("check", u("李审核")).left(11), QStringLiteral("checked 2 |"));
    setPref("fCheckVch", true);
    whileAsked(u("记字第3号凭证的凭证号不连续"), "uncheck", u("李审核"));
    ui.answer(MsgResult::Yes);
    PostingRequest request;
    request.gapRule = GapRule::Warn;
    EXPECT_EQ(RunPosting(*db, request).outcome, PostingOutcome::Posted);
    EXPECT_EQ(otherSaid.left(9), QStringLiteral("refused |"));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FPosted <> 0 AND coalesce(FChecker, '') <> ''"), 4);
    setPref("fCheckVch", false);
    expectSoundBooks();
}

// Nothing committed by another workstation, but this workstation's own
// connection changes a selected entry while the gap question is open: the
// run sees it as well, and posts nothing.
TEST_F(SecondWorkstation, APostingAskedBeforeAChangeOfItsOwnConnectionPostsNothing) {
    saveVoucher(u("记"), 1, {entry("1001", Money::units(10), {}), entry("1002", {}, Money::units(10))});
    saveVoucher(u("记"), 3, {entry("1001", Money::units(30), {}), entry("1002", {}, Money::units(30))});
    const QString before = balanceDump();
    bool changed = false;
    ui.whileBoxOpen([&](const QString& text) {
        if (changed || !text.startsWith(u("记字第3号凭证的凭证号不连续")))
            return;
        changed = true;
        ASSERT_EQ(*db->exec("UPDATE GLVch SET FDebit = 200000 WHERE FNum = 3 AND FEntryID = 0"), 1);
        ASSERT_EQ(*db->exec("UPDATE GLVch SET FCredit = 200000 WHERE FNum = 3 AND FEntryID = 1"), 1);
    });
    ui.answer(MsgResult::Yes);
    PostingRequest request;
    request.gapRule = GapRule::Warn;
    EXPECT_EQ(RunPosting(*db, request).outcome, PostingOutcome::Failed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(ui.lastBox().prompt, u(admin::kChangedMeanwhileText));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FPosted <> 0"), 0);
    EXPECT_EQ(balanceDump(), before);

    // Asked again with nobody writing, the run posts the entries as they are now.
    ui.whileBoxOpen({});
    ui.answer(MsgResult::Yes);
    EXPECT_EQ(RunPosting(*db, request).outcome, PostingOutcome::Posted);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FPosted <> 0"), 4);
    EXPECT_EQ(count("SELECT FDebit FROM GLBal WHERE FPeriod = 1 AND FAcctID = '1001' AND FClsID = 0 AND "
                    "FCyID = '*'"), 30);
    expectSoundBooks();
}

// A void meets the posting's key lock while its question is open: refused,
// and the posting goes on over what it read.
TEST_F(SecondWorkstation, AVoidDuringAPostingQuestionWaitsForTheKeyLock) {
    storeVouchers(2);
    saveVoucher(u("记"), 4, {entry("1001", Money::units(40), {}), entry("1002", {}, Money::units(40))});
    whileAsked(u("记字第4号凭证的凭证号不连续"), "void 2");
    ui.answer(MsgResult::Yes);
    PostingRequest request;
    request.gapRule = GapRule::Warn;
    EXPECT_EQ(RunPosting(*db, request).outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(otherSaid.startsWith(QStringLiteral("refused | ") + u(admin::kKeyLockHeldText))) << otherSaid.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FDeleted <> 0"), 0);
    expectSoundBooks();
}

// kill -9 while saving: a kill that finds the child holding the key lock
// leaves the row set; the next save of this workstation takes it over.
TEST_F(SecondWorkstation, AfterASaverIsKilledTheNextSaveHereGoesThrough) {
    int takenOver = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kOtherSetVariable, file);
        env.insert(kOtherUserVariable, QStringLiteral("Manager"));
        env.insert(kOtherActionVariable, QStringLiteral("save-until-killed"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OtherWorkstation.Acts"});
        QByteArray out;
        while (out.count("saved ") < 3 + round && p.waitForReadyRead(120000))
            out += p.readAllStandardOutput();
        ASSERT_GE(out.count("saved "), 3 + round) << out.toStdString();
        // Until the lock is seen held, or a little while: kill it inside a save.
        for (int tries = 0; tries < 2000 && !admin::KeyLockIsSet(); ++tries)
            QThread::usleep(100);
        p.kill();
        ASSERT_TRUE(p.waitForFinished(60000));
        ui.clearRecords();
        const bool wasHeld = admin::KeyLockIsSet();
        voucher::VoucherHeader h = header(u("记"), 0);
        std::vector<voucher::VoucherEntry> e = {entry("1001", Money::units(5), {}), entry("1002", {}, Money::units(5))};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), voucher::SaveResult::Saved)
            << "round " << round << ": " << ui.prompts().join("|").toStdString();
        if (wasHeld) {
            ++takenOver;
            EXPECT_TRUE(ui.statusHistory().join('|').contains(u("已接管本机已结束进程"))) << ui.statusHistory().join('|').toStdString();
        }
    }
    std::printf("key lock taken over after %d of 6 kills\n", takenOver);
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT FGroup, FNum FROM GLVch WHERE FEntryID = 0 GROUP BY 1, 2 "
                    "HAVING count(*) > 1)"),
              0);
    EXPECT_FALSE(admin::KeyLockIsSet());
}

}  // namespace
}  // namespace qb::period
