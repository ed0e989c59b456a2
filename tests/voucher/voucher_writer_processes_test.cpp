// The voucher writer against other workstations: real processes of this
// test program on one account set.
//  - One writes 2,000 vouchers through the writer in runs of 100 under the
//    key lock while the other saves 2,000 one at a time as the entry window
//    does: no number or serial number twice, none lost.
//  - A run of 5,000 vouchers killed (SIGKILL) at random moments leaves
//    either all of them or none, an intact file, and a next save that gets
//    the next number.
//  - An edit open in one process while the other posts the voucher is
//    refused when saved, and the balances stay those of the posted
//    vouchers.
//  - Checking, in a batch or one voucher, waits for the key lock another
//    workstation holds, and a batch check reads each voucher again after
//    its question, when the other has posted them meanwhile.
#include "tests/voucher/store_fixture.h"
#include "tests/support/query_rows.h"

#include "admin/key_lock.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "period/unposting.h"
#include "platform/entry_form/amount_box.h"
#include "common/dlgNoteEdit.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/journal/journal_conditions.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"
#include "voucher/store/voucher_writer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

namespace qb::voucher {
namespace {

constexpr char kSetVariable[] = "QB_WRITER_SET";
constexpr char kRoleVariable[] = "QB_WRITER_ROLE";
constexpr char kTagVariable[] = "QB_WRITER_TAG";
constexpr int kPerProcess = 2000;
constexpr int kBatch = 100;
constexpr int kKilledRun = 5000;

std::unique_ptr<QProcess> startChild(const QString& file, const QString& role, const QString& tag = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSetVariable, file);
    env.insert(kRoleVariable, role);
    env.insert(kTagVariable, tag);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WriterChild.RunsItsRole"});
    EXPECT_TRUE(p->waitForStarted());
    return p;
}

void expectPassed(QProcess& p) {
    ASSERT_TRUE(p.waitForFinished(900000));
    const QByteArray out = p.readAll();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// Takes the key lock, waiting while another process holds it; the bound is
// time, not a count of attempts, as on a loaded machine the other may take
// it back many times in a row.
bool waitForKeyLock(std::optional<admin::KeyLockGuard>& lock) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        lock.emplace(false);
        if (*lock)
            return true;
        lock.reset();
        if (waited.elapsed() > 120000)
            return false;
        QThread::msleep(1);
    }
}

std::vector<VoucherEntry> twoEntries(int i, const QString& summary) {
    auto a = test::VoucherStoreFixture::entry("1001", Money::units(i + 1), {});
    auto b = test::VoucherStoreFixture::entry("5501", {}, Money::units(i + 1));
    a.FExp = b.FExp = summary;
    return {a, b};
}

// The child process: opens the set the parent names after a real logon and
// plays its role.
class WriterChild : public test::AdminFixture {};

TEST_F(WriterChild, RunsItsRole) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the writer process tests only";
    const QString role = qEnvironmentVariable(kRoleVariable);
    const QString tag = qEnvironmentVariable(kTagVariable);
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db& db = *db::CurrentDb();

    if (role == QLatin1String("bulk")) {
        // Runs of 100 vouchers, each under the key lock in one transaction.
        VoucherWriter writer(db);
        for (int done = 0; done < kPerProcess;) {
            std::optional<admin::KeyLockGuard> lock;
            ASSERT_TRUE(waitForKeyLock(lock)) << "the key lock never came free";
            WriteTransaction tx(db);
            ASSERT_TRUE(tx.active()) << tx.beginError().text.toStdString();
            for (int i = 0; i < kBatch; ++i, ++done) {
                VoucherHeader h = test::VoucherStoreFixture::header(QStringLiteral("记"), 0);
                auto e = twoEntries(done, QStringLiteral("批量"));
                const SaveOutcome o = writer.save({VoucherMode::New, 1, h.FGroup, 0}, h, e);
                ASSERT_TRUE(o.saved()) << o.message.toStdString();
            }
            ASSERT_TRUE(tx.commit().ok());
        }
    } else if (role == QLatin1String("window")) {
        // One at a time as the entry window saves: the serial taken when the
        // voucher is started, then SaveVoucher.
        for (int i = 0; i < kPerProcess; ++i) {
            VoucherHeader h = test::VoucherStoreFixture::header(QStringLiteral("记"), 0);
            auto serial = ReserveSerialNumber(db);
            ASSERT_TRUE(serial.ok()) << serial.error().text.toStdString();
            h.FSerialNum = *serial;
            QElapsedTimer waited;
            waited.start();
            for (;;) {
                auto e = twoEntries(i, QStringLiteral("逐张"));
                ui.clearRecords();
                if (SaveVoucher(db, {VoucherMode::New, 1, h.FGroup, 0}, h, e) == SaveResult::Saved)
                    break;
                const QString refusal = ui.prompts().join("|");
                ASSERT_TRUE(refusal == QString::fromUtf8(admin::kKeyLockHeldText) ||
                            refusal == QString::fromUtf8(admin::kKeyLockFailedText))
                    << "voucher " << i << ": " << refusal.toStdString();
                ASSERT_LT(waited.elapsed(), 120000) << "the key lock never came free for voucher " << i;
                QThread::msleep(1);
            }
        }
    } else if (role == QLatin1String("killed")) {
        // One run of 5,000 vouchers in one transaction; the parent kills it.
        admin::KeyLockGuard lock(false);
        ASSERT_TRUE(lock);
        WriteTransaction tx(db);
        VoucherWriter writer(db);
        std::printf("started\n");
        std::fflush(stdout);
        for (int i = 0; i < kKilledRun; ++i) {
            VoucherHeader h = test::VoucherStoreFixture::header(QStringLiteral("记"), 0);
            auto e = twoEntries(i, tag);
            ASSERT_TRUE(writer.save({VoucherMode::New, 1, h.FGroup, 0}, h, e).saved());
        }
        ASSERT_TRUE(tx.commit().ok());
        std::printf("committed\n");
        std::fflush(stdout);
    } else if (role == QLatin1String("holdlock")) {
        // Holds the key lock, as a posting in progress does, until the
        // parent writes a line.
        admin::KeyLockGuard lock(false);
        ASSERT_TRUE(lock);
        std::printf("held\n");
        std::fflush(stdout);
        char line[16];
        ASSERT_TRUE(std::fgets(line, sizeof line, stdin));
    } else if (role == QLatin1String("close")) {
        // Posts and closes the current period, every question answered Yes.
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        request.ignoreCheckRule = true;
        ASSERT_EQ(period::RunPosting(db, request).outcome, period::PostingOutcome::Posted)
            << ui.prompts().join("|").toStdString();
        ui.answer({common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes});
        ASSERT_EQ(period::ClosePeriod(db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    } else if (role == QLatin1String("post")) {
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        request.ignoreCheckRule = true;
        ASSERT_EQ(period::RunPosting(db, request).outcome, period::PostingOutcome::Posted)
            << ui.prompts().join("|").toStdString();
    }
}

class WriterProcesses : public test::VoucherStoreFixture {
protected:
    // Manager's vouchers 1 and 2 and a checker who may see and check them;
    // then the set is left for the processes.
    void prepareChecking() {
        setPref("fCheckVch", false);
        for (int i = 1; i <= 2; ++i) {
            VoucherHeader h = header(QStringLiteral("记"), 0);
            auto e = twoEntries(i, QStringLiteral("待审"));
            ASSERT_EQ(SaveVoucher(*db, {VoucherMode::New, 1, h.FGroup, 0}, h, e), SaveResult::Saved);
        }
        addUserThroughUsersWindow(QStringLiteral("审核员"), {2, 32});
        admin::DetachAccountSet();
    }
    void logOnAsChecker() {
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("审核员"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        QueryFieldList = BuildQueryFieldList(*db);
    }
    std::int64_t checkedEntries() { return count("SELECT count(*) FROM GLVch WHERE coalesce(FChecker, '') <> ''"); }

    // Every GLBal row as text, in key order.
    QStringList balances() {
        return test::QueryRows(*db, "SELECT * FROM GLBal ORDER BY FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase", {},
                               QStringLiteral(" "));
    }
};

TEST_F(WriterProcesses, RunsOfTheWriterAndSavesOneAtATimeNeverShareANumberOrASerial) {
    admin::DetachAccountSet();
    auto bulk = startChild(file, QStringLiteral("bulk"));
    auto window = startChild(file, QStringLiteral("window"));
    expectPassed(*bulk);
    expectPassed(*window);
    auto opened = Db::open(file);
    ASSERT_TRUE(opened.ok());
    Db& set = **opened;
    EXPECT_EQ(set.scalar("PRAGMA integrity_check")->toText(), "ok");
    EXPECT_EQ(set.scalar("SELECT count(*) FROM GLVch")->toInt(), 4 * kPerProcess);
    EXPECT_EQ(set.scalar("SELECT count(*) FROM GLVch WHERE FExp = ?", {QStringLiteral("批量")})->toInt(), 2 * kPerProcess);
    // Numbers 1 .. 4,000, each one voucher of two entries; the counter at the last.
    EXPECT_EQ(set.scalar("SELECT count(DISTINCT FNum) FROM GLVch")->toInt(), 2 * kPerProcess);
    EXPECT_EQ(set.scalar("SELECT min(FNum) FROM GLVch")->toInt(), 1);
    EXPECT_EQ(set.scalar("SELECT max(FNum) FROM GLVch")->toInt(), 2 * kPerProcess);
    EXPECT_EQ(set.scalar("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {QStringLiteral("记")})
                  ->toInt(),
              2 * kPerProcess);
    // One serial per voucher, none shared.
    EXPECT_EQ(set.scalar("SELECT count(DISTINCT FSerialNum) FROM GLVch")->toInt(), 2 * kPerProcess);
    EXPECT_EQ(set.scalar("SELECT count(*) FROM (SELECT FSerialNum FROM GLVch GROUP BY FSerialNum "
                         "HAVING count(DISTINCT FNum) > 1)")
                  ->toInt(),
              0);
    EXPECT_EQ(set.scalar("SELECT count(*) FROM GLVch WHERE FSerialNum IS NULL")->toInt(), 0);
}

TEST_F(WriterProcesses, ARunKilledAtAnyMomentLeavesAllOrNoneOfItsVouchers) {
    storeNumbers(QStringLiteral("记"), {1, 2, 3});
    admin::DetachAccountSet();
    std::mt19937 random(4646);
    qint64 runMs = 0;
    int committedRuns = 0;
    // Run 0 is left to finish: it gives the length of a run and the "all"
    // case; the others are killed somewhere between the start of the run
    // and a little after its commit.
    for (int run = 0; run <= 20; ++run) {
        SCOPED_TRACE(run);
        const QString tag = QStringLiteral("run%1").arg(run);
        auto child = startChild(file, QStringLiteral("killed"), tag);
        ASSERT_TRUE(child->waitForReadyRead(120000));
        QByteArray out = child->readAll();
        while (!out.contains("started")) {
            ASSERT_TRUE(child->waitForReadyRead(120000)) << out.toStdString();
            out += child->readAll();
        }
        QElapsedTimer timer;
        timer.start();
        if (run == 0) {
            expectPassed(*child);
            runMs = std::max<qint64>(timer.elapsed(), 50);
        } else {
            QThread::msleep(std::uniform_int_distribution<int>(0, int(runMs * 12 / 10))(random));
            child->kill();  // SIGKILL
            ASSERT_TRUE(child->waitForFinished(60000));
        }

        {
            auto opened = Db::open(file);
            ASSERT_TRUE(opened.ok());
            Db& set = **opened;
            EXPECT_EQ(set.scalar("PRAGMA integrity_check")->toText(), "ok");
            const auto entries = set.scalar("SELECT count(*) FROM GLVch WHERE FExp = ?", {tag})->toInt();
            EXPECT_TRUE(entries == 0 || entries == 2 * kKilledRun) << entries;
            committedRuns += entries != 0;
            // No half-written counter: the counter stands at the last stored number.
            EXPECT_EQ(set.scalar("SELECT FNum FROM GLVchMaxNum WHERE FGroup = ?", {QStringLiteral("记")})->toInt(),
                      set.scalar("SELECT max(FNum) FROM GLVch")->toInt());
        }

        // The next save on this workstation: the lock the killed run left is
        // cleared as the administrator does, and the save gets the next number.
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        if (admin::KeyLockIsSet())
            admin::ClearKeyLock();
        const int highest = int(count("SELECT max(FNum) FROM GLVch"));
        VoucherHeader h = header(QStringLiteral("记"), 0);
        auto e = twoEntries(run, QStringLiteral("其后"));
        ui.clearRecords();
        ASSERT_EQ(SaveVoucher(*db, {VoucherMode::New, 1, h.FGroup, 0}, h, e), SaveResult::Saved)
            << ui.prompts().join("|").toStdString();
        EXPECT_EQ(h.FNum, highest + 1);
        EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FSerialNum = ?", {h.FSerialNum}), 2);
        admin::DetachAccountSet();
    }
    EXPECT_GE(committedRuns, 1);
    std::printf("killed runs that had committed: %d of 20; a run took %lld ms\n", committedRuns - 1,
                static_cast<long long>(runMs));
}

TEST_F(WriterProcesses, AnEditSavedAfterAnotherWorkstationPostedIsRefused) {
    setPref("fCheckVch", false);
    for (int i = 1; i <= 3; ++i) {
        VoucherHeader h = header(QStringLiteral("记"), 0);
        auto e = twoEntries(i, QStringLiteral("原摘要"));
        ASSERT_EQ(SaveVoucher(*db, {VoucherMode::New, 1, h.FGroup, 0}, h, e), SaveResult::Saved);
    }
    // Voucher 2 is open for editing in the entry window here, its summary
    // changed, when the other workstation posts the period.
    VoucherToOpen = {VoucherMode::Edit, 1, QStringLiteral("记"), 2};
    auto w = std::make_unique<frmVoucher>(*db);
    ASSERT_TRUE(w->loadVoucherWindow());
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->txtExp[0]->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QTest::keyClicks(w->txtExp[0], "x");

    auto poster = startChild(file, QStringLiteral("post"));
    expectPassed(*poster);
    ASSERT_EQ(count("SELECT count(*) FROM GLVch WHERE FPosted = 1"), 6);

    ui.clearRecords();
    w->runTool("Save");
    EXPECT_EQ(ui.prompts().join("|"), QString::fromUtf8(kVoucherChangedText));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 2 AND FPosted = 1 AND FExp = ?",
                    {QStringLiteral("原摘要")}),
              2);
    w->FillingControls = true;
    w->SetModified(false);
    w->close();
    w.reset();
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
    EXPECT_FALSE(admin::KeyLockIsSet());

    // The balances are those of the posted vouchers: unposting everything and
    // posting again gives the same rows.
    const QStringList posted = balances();
    ASSERT_FALSE(posted.isEmpty());
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes});
    ASSERT_EQ(period::UnpostAll(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    ASSERT_EQ(period::RunPosting(*db, request).outcome, period::PostingOutcome::Posted);
    EXPECT_EQ(balances(), posted);

    // And the next save goes through.
    VoucherHeader h = header(QStringLiteral("记"), 0);
    auto e = twoEntries(9, QStringLiteral("其后"));
    ASSERT_EQ(SaveVoucher(*db, {VoucherMode::New, 1, h.FGroup, 0}, h, e), SaveResult::Saved)
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(h.FNum, 4);
}

// Another workstation closes period 1 while this one is logged on: a
// voucher of period 1 (or of an earlier year) is then refused by the save
// itself, also by a writer that read the current period before the close,
// and nothing is written; period 2 takes vouchers as before.
TEST_F(WriterProcesses, AVoucherOfAPeriodAnotherWorkstationClosedIsRefused) {
    setPref("fCheckVch", false);
    VoucherWriter writer(*db);
    const auto writeThrough = [&](VoucherHeader& h, std::vector<VoucherEntry>& e) {
        admin::KeyLockGuard lock(false);
        EXPECT_TRUE(lock);
        WriteTransaction tx(*db);
        EXPECT_TRUE(tx.active());
        const SaveOutcome o = writer.save({VoucherMode::New, h.FPeriod, h.FGroup, 0}, h, e);
        if (o.saved()) {
            EXPECT_TRUE(tx.commit().ok());
        }
        return o;
    };
    VoucherHeader h = header(QStringLiteral("记"), 0);
    auto e = twoEntries(1, QStringLiteral("结账前"));
    ASSERT_TRUE(writeThrough(h, e).saved());

    auto closer = startChild(file, QStringLiteral("close"));
    expectPassed(*closer);
    ASSERT_EQ(count("SELECT FCurrPeriod FROM GLPref"), 2);
    const std::int64_t rows = count("SELECT count(*) FROM GLVch");

    struct Case {
        QDate date;
        int period;
        const char* refusal;
    };
    for (const Case& c : {Case{QDate(2024, 1, 31), 1, "2024年1月31日(第1期)已结账，不能再输入记账凭证。"},
                          Case{QDate(2023, 12, 31), 0, "2023年12月31日不在当前会计年度内，不能输入记账凭证。"}}) {
        SCOPED_TRACE(c.refusal);
        VoucherHeader late = header(QStringLiteral("记"), 0);
        late.FDate = c.date;
        late.FPeriod = 1;  // the period the caller read before the close
        auto entries = twoEntries(2, QStringLiteral("结账后"));
        ui.clearRecords();
        EXPECT_EQ(SaveVoucher(*db, {VoucherMode::New, 1, late.FGroup, 0}, late, entries), SaveResult::Failed);
        EXPECT_EQ(ui.prompts().join("|"), QString::fromUtf8(c.refusal));
        late.FPeriod = c.period;
        const SaveOutcome o = writeThrough(late, entries);
        EXPECT_FALSE(o.saved());
        EXPECT_EQ(o.message, QString::fromUtf8(c.refusal));
        EXPECT_EQ(count("SELECT count(*) FROM GLVch"), rows);
    }
    EXPECT_FALSE(admin::KeyLockIsSet());

    VoucherHeader next = header(QStringLiteral("记"), 0);
    next.FDate = QDate(2024, 2, 10);
    next.FPeriod = 2;
    auto entries = twoEntries(3, QStringLiteral("第二期"));
    ASSERT_EQ(SaveVoucher(*db, {VoucherMode::New, 2, next.FGroup, 0}, next, entries), SaveResult::Saved)
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FPeriod = 2"), 2);
    next.FNum = next.FSerialNum = 0;
    EXPECT_TRUE(writeThrough(next, entries).saved());
}

TEST_F(WriterProcesses, CheckingWaitsForTheKeyLockAnotherWorkstationHolds) {
    prepareChecking();
    auto holder = startChild(file, QStringLiteral("holdlock"));
    QByteArray out;
    while (!out.contains("held")) {
        ASSERT_TRUE(holder->waitForReadyRead(120000)) << out.toStdString();
        out += holder->readAll();
    }
    logOnAsChecker();

    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    ASSERT_EQ(journal.voucherCount(), 2);
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("CheckAll")));
    EXPECT_TRUE(ui.prompts().join("|").contains(QStringLiteral("网络中其他用户正在进行关键操作")))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(checkedEntries(), 0);

    // One voucher in the entry window: refused the same way.
    VoucherToOpen = {VoucherMode::Check, 1, QStringLiteral("记"), 1};
    auto w = std::make_unique<frmVoucher>(*db);
    ASSERT_TRUE(w->loadVoucherWindow());
    ui.clearRecords();
    w->runTool(QStringLiteral("Check"));
    EXPECT_TRUE(ui.prompts().join("|").contains(QStringLiteral("网络中其他用户正在进行关键操作")))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(checkedEntries(), 0);

    // Once the other is done, both go through.
    holder->write("release\n");
    expectPassed(*holder);
    ui.clearRecords();
    w->runTool(QStringLiteral("Check"));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 1 AND FChecker = ?", {QStringLiteral("审核员")}), 2)
        << ui.prompts().join("|").toStdString();
    w->close();
    w.reset();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("CheckAll")));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FChecker = ?", {QStringLiteral("审核员")}), 4)
        << ui.prompts().join("|").toStdString();
    EXPECT_FALSE(admin::KeyLockIsSet());
}

TEST_F(WriterProcesses, ABatchCheckReadsTheVouchersAgainAfterItsQuestion) {
    prepareChecking();
    logOnAsChecker();
    frmJournal journal(*db);
    journal.BuildVoucherJournal();
    ASSERT_EQ(journal.voucherCount(), 2);
    // While the question is open another workstation posts the period.
    ui.whileBoxOpen([&](const QString& prompt) {
        if (prompt.endsWith(QStringLiteral("序时簿中的凭证吗？"))) {
            auto poster = startChild(file, QStringLiteral("post"));
            expectPassed(*poster);
        }
    });
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("CheckAll")));
    ui.whileBoxOpen({});
    auto* report = journal.findChild<common::dlgNoteEdit*>();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->reportText().contains(QStringLiteral("成功:0 失败:2"))) << report->reportText().toStdString();
    EXPECT_EQ(report->reportText().count(QStringLiteral("失败(已过账)!")), 2);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FPosted = 1"), 4);
    EXPECT_EQ(checkedEntries(), 0);
}

}  // namespace
}  // namespace qb::voucher