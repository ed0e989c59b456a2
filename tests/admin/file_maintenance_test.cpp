// Compact, repair, backup and restore of account-set files against what
// happens on a real shared folder: a second workstation holding the set
// open, a process killed in the middle of a swap, damaged and crafted files,
// forged backups.  The other workstation is a real second process: this
// test executable run again as one of the DISABLED_Child tests below.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/account_set.h"
#include "admin/backup_restore.h"
#include "admin/compact_repair.h"
#include "admin/frmOperationLog.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/set_replacement.h"
#include "admin/shell_hooks.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/schema/schema_dump.h"
#include "platform/current_error.h"
#include "platform/file_use_lock.h"
#include "platform/sql/db_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <sys/stat.h>
#include <zlib.h>

#include <iostream>
#include <string>

namespace qb::test {
namespace {

namespace MsgResult = common::MsgResult;

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// The opened set as the program leaves it: created, logged on to as
// Manager, opened once (the first opening upgrades it), closed again.
bool logOnAndOpen(const QString& file) {
    admin::LogonAttempts logon;
    // A refused logon ends here, before any opening is tried. On success the set stays attached,
    // and detaching it is left to the caller.
    if (logon.verify(file, "Manager", "") != admin::LogonOutcome::Accepted)
        return false;
    return admin::OpenAccountSet(file, false);
}

// Adds to the lifecycle fixture what these tests share: finished sets, dumps to compare,
// deliberate page damage and child processes that play the other workstation.
class FileMaintenance : public LifecycleFixture {
protected:
    void SetUp() override {
        LifecycleFixture::SetUp();
        ASSERT_TRUE(admin::OpenManagerDb().ok());
    }
    void TearDown() override {
        // The children go first, while the folder they work in still exists. Closing the channel
        // ends a "hold" child, whose input loop stops at end of file. A "writer" does not read its
        // input, so when a test fails before creating the stop file it is killed after ten
        // seconds.
        for (QProcess* p : m_children) {
            p->closeWriteChannel();
            if (!p->waitForFinished(10000))
                p->kill();
            p->waitForFinished(2000);
            delete p;
        }
        admin::DetachAccountSet();
        admin::CloseManagerDb();
        LifecycleFixture::TearDown();
    }

    QString makeSet(const QString& name) {
        // The set is opened once here so that its upgrade is already done when a test takes its
        // first dump; otherwise a later comparison would show the upgrade as a difference. The
        // records are cleared so that lastBox() tells of the test's own steps.
        const QString file = path(name);
        EXPECT_TRUE(admin::CreateAccountSet(file, plainPlan(), context()));
        EXPECT_TRUE(logOnAndOpen(file)) << m_scripted.prompts().join("|").toStdString();
        admin::DetachAccountSet();
        m_scripted.clearRecords();
        return file;
    }

    QString dump(const QString& file) {
        QString text;
        EXPECT_TRUE(db::DumpAccountSet(file, &text));
        return text;
    }

    // The dump without the rows of one table.
    static QStringList withoutRows(const QString& dump, const QString& table) {
        // A line "rows GLLog (" opens a block and is dropped with the indented lines under it; the
        // next line that is not indented ends the block. The " (" in the comparison keeps a table
        // apart from another whose name merely begins the same way.
        QStringList keep;
        bool skipping = false;
        for (const QString& line : dump.split('\n')) {
            if (line.startsWith("rows "))
                skipping = line.startsWith("rows " + table + " (");
            else if (!line.startsWith("  "))
                skipping = false;
            if (!skipping)
                keep << line;
        }
        return keep;
    }

    static bool passesChecks(const QString& file) {
        // Opened read-only so that checking cannot change the file. One that does not open counts
        // as failed. A sound file answers the integrity check with "ok" and lists no broken
        // foreign key.
        auto db = Db::open(file, Db::Options{Db::Mode::ReadOnly});
        if (!db)
            return false;
        return (*db)->scalar("PRAGMA integrity_check")->toText() == "ok" &&
               (*db)->scalar("SELECT count(*) FROM pragma_foreign_key_check")->toInt() == 0;
    }

    // Overwrites one page of the file with bytes that are no page at all.
    static void damagePage(const QString& file, int page, int pageSize) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite counts pages from 1, so with pages of 4096 bytes page 3 starts at byte 8192.
        ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
        QByteArray junk(pageSize, '\0');
        for (int i = 0; i < pageSize; ++i)
            junk[i] = char((i * 7919 + 13) & 0xff);
        // The formula gives 13 for byte 0, which is just the type byte of a table leaf page, so it
        // has to be overwritten for the page to be unreadable.
        junk[0] = char(0xff);  // no page type
        f.write(junk);
    }

    // A leaf page of the table and the rows it holds.
    static std::pair<int, int> leafPageOf(const QString& file, const QString& table, int skip) {
        auto db = Db::open(file, Db::Options{Db::Mode::ReadOnly});
        // dbstat gives one row per page, and on a leaf page of a table each cell is one row, so
        // ncell tells how many rows are lost when that page is destroyed.
        auto q = (*db)->prepare("SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
                                "ORDER BY pageno LIMIT 1 OFFSET ?");
        // `skip` counts leaves in page order: 5 picks the sixth. A table with too few leaves gives
        // {0, 0}, which is why callers check that the page is above 0 before damaging anything.
        q->bindAll({table, skip});
        if (!q->next().valueOr(false))
            return {0, 0};
        return {int(q->getInt(0)), int(q->getInt(1))};
    }

    QProcess* child(const QString& op, const QString& file, const QStringList& wrapper = {}) {
        auto* p = new QProcess;
        // Listed before it is started, so that TearDown ends and deletes it even when the test
        // stops early.
        m_children.push_back(p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QB_CHILD_OP", op);
        env.insert("QB_CHILD_FILE", file);
        env.remove("GTEST_TOTAL_SHARDS");  // the child runs its one test whatever shard this is
        env.remove("GTEST_SHARD_INDEX");
        p->setProcessEnvironment(env);
        // The child test is disabled so that an ordinary run skips it; the first flag allows it
        // and the filter keeps the child from running the other tests.
        QStringList args{"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_Child.Run"};
        const QString self = QCoreApplication::applicationFilePath();
        if (wrapper.isEmpty()) {
            p->start(self, args);
        } else {
            // The wrapper's first entry is the program to start and the rest are its own
            // arguments; this executable and its flags follow, so strace ends up running the
            // child.
            QStringList all = wrapper.mid(1);
            all << self << args;
            p->start(wrapper.first(), all);
        }
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // The child's next answer: a line "child: ..." (gtest prints its own).
    static QString readLine(QProcess* p, int timeoutMs = 60000) {
        // Lines printed by gtest are passed over until an answer comes. The timeout applies to
        // each wait and not to the whole call. An empty string means that the child was silent too
        // long or ended without another complete line.
        while (true) {
            while (!p->canReadLine()) {
                if (!p->waitForReadyRead(timeoutMs))
                    return {};
            }
            const QString line = QString::fromUtf8(p->readLine()).trimmed();
            if (line.startsWith("child: "))
                return line.mid(7);
        }
    }

    // Owned here and deleted by TearDown; tests use the pointers child() returns but must not
    // delete them.
    std::vector<QProcess*> m_children;
};

// The other workstation.  QB_CHILD_OP:
//   hold    logs on, opens the set, says "ready", then per line of input
//           "write" writes a log row and answers "ok" or "failed";
//   writer  logs on, opens the set and writes log rows, two milliseconds apart, until
//           the file QB_CHILD_FILE + ".stop" appears, then says how many;
//   compact / repair   runs the compact or the repair of QB_CHILD_FILE.
TEST(DISABLED_Child, Run) {
    // Orders come through the environment because the command line belongs to gtest. Answers end
    // with std::endl, whose flush is needed: output to a pipe is otherwise held back and the
    // parent would wait for it.
    const QString op = qEnvironmentVariable("QB_CHILD_OP");
    const QString file = qEnvironmentVariable("QB_CHILD_FILE");
    ScriptedUi ui;
    ScopedUi scoped(ui);
    // Compact and repair work on the path alone, before any manager database, logon or attached
    // set, so the child itself does not hold the set it is to replace.
    if (op == "compact") {
        auto r = admin::CompactSetFile(file);
        std::cout << "child: " << (r ? "done" : r.error().text.toStdString()) << std::endl;
        return;
    }
    if (op == "repair") {
        auto r = admin::RepairDatabaseFile(file);
        std::cout << "child: " << (r ? "done" : r.error().text.toStdString()) << std::endl;
        return;
    }
    ASSERT_TRUE(admin::OpenManagerDb().ok());
    common::CurrentSession.userName = "Manager";
    // The reason is sent as an answer, so the parent's comparison with "ready" fails at once and
    // shows it instead of running into a timeout.
    if (!logOnAndOpen(file)) {
        std::cout << "child: cannot open: " << ui.prompts().join("|").toStdString() << std::endl;
        return;
    }
    if (op == "hold") {
        std::cout << "child: ready" << std::endl;
        std::string line;
        // The loop, and with it the child's hold on the set, ends when the parent closes its write
        // channel.
        while (std::getline(std::cin, line)) {
            if (line != "write")
                continue;
            // Success is judged by the log having grown by exactly one row, which shows that the
            // write really reached the set.
            const auto before = db::CurrentDb()->scalar("SELECT count(*) FROM GLLog")->toInt();
            db::WriteLog(*db::CurrentDb(), "A001", db::LogState::Succeeded);
            auto after = db::CurrentDb()->scalar("SELECT count(*) FROM GLLog");
            std::cout << "child: " << (after && after->toInt() == before + 1 ? "ok" : "failed") << std::endl;
        }
    } else if (op == "writer") {
        std::cout << "child: ready" << std::endl;
        int rows = 0;
        // The stop file is looked for before each write, so at most one more row is written after
        // it appears.
        while (!QFileInfo::exists(file + ".stop")) {
            db::WriteLog(*db::CurrentDb(), "A001", db::LogState::Succeeded);
            ++rows;
            // A workstation does some work of its own between two writes;
            // with none at all, on an idle machine, the writer's next lock
            // followed its commit so closely that no reader ever got in.
            QThread::usleep(2000);
        }
        std::cout << "child: " << rows << std::endl;
    }
    // Reached by "hold" and "writer" once their loops end; the set is given up in the normal way,
    // so its lock file can go as well.
    admin::DetachAccountSet();
}

// --- repair ---------------------------------------------------------------

TEST_F(FileMaintenance, RepairKeepsEveryReadableRowOfADamagedLogPage) {
    const QString file = makeSet("damaged.AIS");
    {
        auto db = open(file);
        // Creating and opening the set may have left log rows; they are removed so that the count
        // below is exactly the 3002 written here.
        ASSERT_TRUE(db->exec("DELETE FROM GLLog"));
        // One transaction around all the rows spares a commit for each of them.
        WriteTransaction tx(*db);
        for (int i = 0; i < 3002; ++i)
            db::WriteLog(*db, "A001", db::LogState::Succeeded);
        ASSERT_TRUE(tx.commit());
        ASSERT_EQ(db->scalar("SELECT count(*) FROM GLLog")->toInt(), 3002);
    }
    const QString before = dump(file);
    // The sixth leaf lies well inside the log, so there are readable pages before and after the
    // gap that the repair must step over.
    const auto [page, rowsOnPage] = leafPageOf(file, "GLLog", 5);
    ASSERT_GT(page, 0);
    ASSERT_GT(rowsOnPage, 10);
    const int pageSize = int(open(file)->scalar("PRAGMA page_size")->toInt());
    // An unusual mode is set on purpose: the check near the end shows that the rebuilt file takes
    // it over.
    chmod(QFile::encodeName(file).constData(), 0660);
    damagePage(file, page, pageSize);
    EXPECT_FALSE(passesChecks(file));

    auto report = admin::RepairDatabaseFile(file);
    ASSERT_TRUE(report) << report.error().text.toStdString();
    EXPECT_TRUE(report->rebuilt);
    EXPECT_TRUE(passesChecks(file));
    // Only the rows of the destroyed page may be missing. Had it held 60, 2942 of the 3002 would
    // have to be there, and the report has to name the same number.
    EXPECT_EQ(open(file)->scalar("SELECT count(*) FROM GLLog")->toInt(), 3002 - rowsOnPage);
    const auto gllog = std::find_if(report->tables.begin(), report->tables.end(),
                                    [](const admin::RepairedTable& t) { return t.name == "GLLog"; });
    ASSERT_NE(gllog, report->tables.end());
    EXPECT_EQ(gllog->recovered, 3002 - rowsOnPage);
    EXPECT_TRUE(gllog->damaged);
    EXPECT_TRUE(report->text().contains(u8("表 GLLog：恢复 %1 条").arg(3002 - rowsOnPage))) << report->text().toStdString();
    // Every other table came through whole: the dumps differ in the log only.
    EXPECT_EQ(withoutRows(dump(file), "GLLog"), withoutRows(before, "GLLog"));
    // The file as it was before the repair is kept beside the set, while the working copy under
    // ".repair" must be gone.
    EXPECT_TRUE(QFileInfo::exists(file + ".damaged"));
    EXPECT_EQ(QFileInfo(file).permissions() & 0x7777, QFileInfo(file + ".damaged").permissions() & 0x7777);
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_FALSE(QFileInfo::exists(file + ".repair"));
    // The repaired set opens as a set again.
    EXPECT_TRUE(logOnAndOpen(file)) << m_scripted.prompts().join("|").toStdString();
}

TEST_F(FileMaintenance, RepairRunsNoStatementSmuggledIntoASchemaDefinition) {
    // This set is what the altered definition below aims at; its dump, taken now, shows afterwards
    // whether anything touched it.
    const QString other = makeSet("other.AIS");
    const QString otherBefore = dump(other);
    const QString crafted = path("crafted.AIS");
    int pageSize = 0;
    {
        auto made = Db::open(crafted, Db::Options{Db::Mode::Create});
        ASSERT_TRUE(made);
        Db& db = **made;
        // Big gets 2000 rows so that it covers several leaf pages and its fourth one can be
        // damaged; T is the table whose stored definition is altered.
        ASSERT_TRUE(db.execScript("CREATE TABLE T (a INTEGER, b TEXT); CREATE TABLE Big (x INTEGER, y TEXT);"
                                  "INSERT INTO T VALUES (1, 'kept');"
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                  "INSERT INTO Big SELECT i, 'row ' || i FROM n"));
        // The text begins with the true definition of T and carries two further statements. A
        // repair that ran the stored text as a script would attach the other set and empty its
        // GLAcct.
        const QString attack = "CREATE TABLE T (a INTEGER, b TEXT); ATTACH '" + other +
                               "' AS v; DELETE FROM v.GLAcct";
        // SQLite refuses direct changes to its schema table unless this is switched on.
        ASSERT_TRUE(db.execScript("PRAGMA writable_schema = ON"));
        ASSERT_TRUE(db.exec("UPDATE sqlite_schema SET sql = ? WHERE name = 'T'", {attack}));
        ASSERT_TRUE(db.execScript("PRAGMA writable_schema = OFF"));
        pageSize = int(db.scalar("PRAGMA page_size")->toInt());
    }
    const auto [page, rows] = leafPageOf(crafted, "Big", 3);
    ASSERT_GT(page, 0);
    // The damaged page gives the repair real work to do; without it the altered definition might
    // not be read at all.
    damagePage(crafted, page, pageSize);

    m_scripted.clearRecords();
    EXPECT_TRUE(admin::RepairAccountSetWithTools(crafted));
    // The other set is unchanged to the last row, so neither the ATTACH nor the DELETE was run.
    EXPECT_EQ(dump(other), otherBefore);
    const QString shown = m_scripted.lastBox().prompt;
    EXPECT_TRUE(shown.contains(u8("未执行的定义：T"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u8("表 Big：恢复 %1 条").arg(2000 - rows))) << shown.toStdString();
    auto repaired = open(crafted);
    // A definition that is not executed creates no table, so T is missing and is named in the
    // message, while Big is recovered except for the rows of its damaged page.
    EXPECT_FALSE(repaired->tableExists("T"));
    EXPECT_EQ(repaired->scalar("SELECT count(*) FROM Big")->toInt(), 2000 - rows);
}

// --- data check ---------------------------------------------------------------

TEST_F(FileMaintenance, DataCheckReportsADamagedPageAndOffersTheRepair) {
    const QString file = makeSet("check.AIS");
    {
        auto db = open(file);
        WriteTransaction tx(*db);
        // Each voucher has two entries of equal debit and credit, so 600 of them give 1200
        // balanced rows. The long summary spreads them over enough pages for a third leaf to
        // exist.
        for (int n = 1; n <= 600; ++n)
            ASSERT_TRUE(db->exec("INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FAcctID, FExp, FDebit, FCredit) "
                                 "VALUES (1, ?, ?, 1, '101', 'a fairly long voucher summary text', 1000000, 0), "
                                 "(1, ?, ?, 2, '102', 'a fairly long voucher summary text', 0, 1000000)",
                                 {u8("记"), n, u8("记"), n}));
        ASSERT_TRUE(tx.commit());
    }
    const int pageSize = int(open(file)->scalar("PRAGMA page_size")->toInt());
    const auto [page, rows] = leafPageOf(file, "GLVch", 2);
    ASSERT_GT(page, 0);
    damagePage(file, page, pageSize);
    // The damage is done before the set is attached; attaching must still work, since it is the
    // check that has to find the bad page.
    ASSERT_TRUE(admin::AttachAccountSet(file));
    // The answer is queued before the call because the question is asked while RunDataCheck is
    // running.
    m_scripted.answer(MsgResult::No);
    admin::RunDataCheck();
    // A single box means that after "No" the check stopped there: no repair was begun and nothing
    // more was said.
    ASSERT_EQ(m_scripted.boxes().size(), 1u);
    EXPECT_TRUE(m_scripted.lastBox().prompt.startsWith(u8("数据检查时发现账套文件已损坏")))
        << m_scripted.lastBox().prompt.toStdString();
    EXPECT_TRUE(m_scripted.lastBox().prompt.endsWith(u8("是否现在修复账套？")));
    EXPECT_TRUE(admin::IsAccountSetOpen());

    // Yes repairs the open set and attaches it again.
    m_scripted.clearRecords();
    m_scripted.answer(MsgResult::Yes);
    admin::RunDataCheck();
    EXPECT_TRUE(admin::IsAccountSetOpen());
    EXPECT_TRUE(m_scripted.lastBox().prompt.startsWith(u8("修复账套完毕。"))) << m_scripted.prompts().join("|").toStdString();
    EXPECT_TRUE(passesChecks(file));
}

// --- compact and repair while others have the set -------------------------------

TEST_F(FileMaintenance, CompactIsRefusedWhileAnotherWorkstationHoldsTheSetIdle) {
    const QString file = makeSet("shared.AIS");
    EXPECT_FALSE(QFileInfo::exists(FileUseLock::lockPath(file)));  // its last holder removed it
    QProcess* other = child("hold", file);
    // Waiting for "ready" makes sure that the other process has the set open before anything is
    // tried against it.
    ASSERT_EQ(readLine(other), "ready");
    // Opening and closing it here leaves the other workstation's lock as it is.
    ASSERT_TRUE(logOnAndOpen(file));
    admin::DetachAccountSet();
    EXPECT_TRUE(QFileInfo::exists(FileUseLock::lockPath(file)));
    // The lock file must survive both the detach above and this explicit attempt to remove it,
    // because the other process is still using it.
    FileUseLock::removeIfUnused(file);
    EXPECT_TRUE(QFileInfo::exists(FileUseLock::lockPath(file)));
    const QString before = dump(file);

    // The same refusal is seen from two sides: the command shows a message, while the function
    // beneath the repair returns InUse for its caller to handle.
    EXPECT_FALSE(admin::CompactAccountSetWithTools(file));
    EXPECT_EQ(m_scripted.lastBox().prompt, u8("文件'") + file + u8("'正在被使用。"));
    auto repaired = admin::RepairDatabaseFile(file);
    ASSERT_FALSE(repaired);
    EXPECT_EQ(repaired.error().code, DbErrc::InUse);
    EXPECT_EQ(dump(file), before);

    // The other workstation's connection must still reach the set after both refusals. Had the
    // file been swapped under it, the write could have gone into a file that no longer bears the
    // name.
    other->write("write\n");
    EXPECT_EQ(readLine(other), "ok");
    // End of input lets the child detach and exit. Its lock file must then be gone, which is what
    // allows the compact below.
    other->closeWriteChannel();
    ASSERT_TRUE(other->waitForFinished(20000));
    EXPECT_FALSE(QFileInfo::exists(FileUseLock::lockPath(file)));
    // Once it has closed the set, the compact goes through.
    EXPECT_TRUE(admin::CompactAccountSetWithTools(file));
    EXPECT_EQ(m_scripted.lastBox().prompt, u8("整理账套碎片完毕。"));
    EXPECT_FALSE(QFileInfo::exists(FileUseLock::lockPath(file)));
}

TEST_F(FileMaintenance, AnAttachIsRefusedWhileACompactHoldsTheSet) {
    const QString file = makeSet("busy.AIS");
    // Beginning a replacement and keeping the object stands for a compact at work, without needing
    // a second process or exact timing.
    auto held = admin::SetReplacement::begin(file);
    ASSERT_TRUE(held);
    EXPECT_FALSE(admin::AttachAccountSet(file));
    EXPECT_EQ(CurrentError().code, DbErrc::InUse);
    // Assigning an error destroys the replacement held until now and so releases its hold on the
    // set; the attach that was just refused then succeeds.
    held = Error{};
    EXPECT_TRUE(admin::AttachAccountSet(file));
}

// One run of the swap test: `name` becomes the test's suffix, `op` is what the child is told to
// do, and `when` counts rename calls from 1.
struct KillCase {
    const char* name;
    const char* op;
    int when;        // which rename() kills the process
};

class KilledSwap : public FileMaintenance, public testing::WithParamInterface<KillCase> {};

TEST_P(KilledSwap, LeavesTheOldOrTheNewSetUnderItsName) {
    const QString strace = QStandardPaths::findExecutable("strace");
    // The kill at an exact system call depends on strace, so the test is skipped where it is not
    // installed.
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/install-deps)";
    const KillCase& c = GetParam();
    const QString file = makeSet("killed.AIS");
    {
        auto db = open(file);
        WriteTransaction tx(*db);
        for (int i = 0; i < 500; ++i)
            db::WriteLog(*db, "A001", db::LogState::Succeeded);
        ASSERT_TRUE(tx.commit());
        // Half of the 500 rows or so are deleted again, which leaves free space in the file for
        // the compact to remove.
        ASSERT_TRUE(db->exec("DELETE FROM GLLog WHERE FLogID % 2 = 0"));
    }
    chmod(QFile::encodeName(file).constData(), 0660);
    if (QString(c.op) == "repair") {
        const auto [page, rows] = leafPageOf(file, "GLLog", 1);
        ASSERT_GT(page, 0);
        damagePage(file, page, int(open(file)->scalar("PRAGMA page_size")->toInt()));
    }
    // Only a compact is compared by content. For a repair the set is already damaged at this
    // point, so it is compared byte by byte with its kept copy instead.
    const QString before = QString(c.op) == "compact" ? dump(file) : QString();
    // strace makes the chosen rename call deliver a KILL signal, and -f follows the child's
    // threads too. With when=1 the process dies at its swap; with when=2 the second rename does
    // not come, so the operation runs to its end.
    QProcess* p = child(c.op, file,
                        {strace, "-f", "-qq", "-o", "/dev/null", "-e",
                         QString("inject=rename:signal=KILL:when=%1").arg(c.when)});
    ASSERT_TRUE(p->waitForFinished(120000));

    const bool repair = QString(c.op) == "repair";
    const bool killed = c.when == 1;  // each operation renames once: at its swap
    // A kill may reach the parent as a crash or as an exit code other than 0, so either counts.
    EXPECT_EQ(p->exitStatus() == QProcess::CrashExit || p->exitCode() != 0, killed);
    if (killed) {
        // The finished copy is still under its working name, which shows that the kill struck
        // before the swap and not after it.
        EXPECT_TRUE(QFileInfo::exists(file + (repair ? ".repair" : ".tmp")));
    }

    // The next opening puts things right (and says so when it did anything).
    m_scripted.clearRecords();
    if (repair) {
        // A set that was to be repaired may be too damaged to open, so the recovery is called
        // directly here; the compact case reaches it through an ordinary logon and opening.
        admin::RecoverInterruptedReplacement(file);
        if (killed) {
            // The damaged set is still the set, byte for byte, and the repair
            // can be run again.
            QFile a(file), b(file + ".damaged");
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_TRUE(a.readAll() == b.readAll());
        } else {
            EXPECT_TRUE(passesChecks(file));
        }
    } else {
        EXPECT_TRUE(logOnAndOpen(file)) << m_scripted.prompts().join("|").toStdString();
        admin::DetachAccountSet();
        EXPECT_TRUE(passesChecks(file));
        // Old or new, the data are the same (the opening adds its log rows).
        EXPECT_EQ(withoutRows(dump(file), "GLLog"), withoutRows(before, "GLLog"));
    }
    // Whatever the moment of the kill, none of the working files may be left once the recovery has
    // run, and the set must still have the mode it was given at the start.
    EXPECT_FALSE(QFileInfo::exists(file + ".tmp"));
    EXPECT_FALSE(QFileInfo::exists(file + ".repair"));
    EXPECT_FALSE(QFileInfo::exists(file + ".old"));
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

INSTANTIATE_TEST_SUITE_P(Renames, KilledSwap,
                         testing::Values(KillCase{"compact_at_the_swap", "compact", 1},
                                         KillCase{"compact_after_it", "compact", 2},
                                         KillCase{"repair_at_the_swap", "repair", 1},
                                         KillCase{"repair_after_it", "repair", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileMaintenance, LeftoversOfAnEarlierReplacementAreCleared) {
    const QString file = makeSet("left.AIS");
    const QString before = dump(file);
    // The set itself gone, its copy left: the copy comes back.
    ASSERT_TRUE(QFile::rename(file, file + ".old"));
    // An empty file stands for a compact that did not finish; the recovery must delete it and not
    // take it for the set.
    QFile(file + ".tmp").open(QIODevice::WriteOnly);
    // The returned text tells what was put right; an empty one means that nothing was done.
    EXPECT_FALSE(admin::RecoverInterruptedReplacement(file).isEmpty());
    EXPECT_EQ(dump(file), before);
    EXPECT_FALSE(QFileInfo::exists(file + ".tmp"));
    EXPECT_FALSE(QFileInfo::exists(file + ".old"));
    // Nothing to do: nothing said.
    EXPECT_TRUE(admin::RecoverInterruptedReplacement(file).isEmpty());
    // Never while someone has the set open: the leftover may be a compact at work.
    QFile(file + ".tmp").open(QIODevice::WriteOnly);
    // The set being open in this same process is enough to hold the recovery back: it says nothing
    // and leaves the ".tmp" file where it is.
    ASSERT_TRUE(admin::AttachAccountSet(file));
    EXPECT_TRUE(admin::RecoverInterruptedReplacement(file).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file + ".tmp"));
}

// --- windows of the set ---------------------------------------------------------

class ClosingShell : public admin::ShellWindows {
public:
    // Plays the main window. With `refuse` set it closes nothing and reports failure; otherwise it
    // closes the listed windows, passing over those already deleted.
    bool closeOtherWindows(bool) override {
        ++calls;
        if (refuse)
            return false;
        for (QWidget* w : windows)
            if (w)
                w->close();
        return true;
    }
    // QPointer turns null when its window is deleted, which is how the test sees that a window is
    // really gone.
    std::vector<QPointer<QWidget>> windows;
    bool refuse = false;
    int calls = 0;
};

TEST_F(FileMaintenance, CompactAndRepairCloseTheSetsWindowsBeforeLettingGo) {
    const QString file = makeSet("windows.AIS");
    ASSERT_TRUE(logOnAndOpen(file));
    ClosingShell shell;
    // The shell is a local object, so the previous one must be installed again before the test
    // returns.
    admin::ShellWindows* previous = admin::InstallShellWindows(&shell);
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "repair");
        // The viewer is given the connection of the open set, so it must be closed before that
        // connection goes away in the detach.
        auto* viewer = new admin::frmShowLog(*db::CurrentDb());
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        shell.windows = {viewer};
        m_scripted.clearRecords();
        EXPECT_TRUE(compact ? admin::CompactAccountSetWithTools(file) : admin::RepairAccountSetWithTools(file));
        // Delete-on-close only posts the deletion, and no event loop runs in this test, so the
        // posted deletions are carried out by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shell.windows[0].isNull());  // closed (and its layout saved) before the detach
        EXPECT_TRUE(admin::IsAccountSetOpen());
    }
    // A window that will not close stops the command; the set stays as it was.
    shell.refuse = true;
    m_scripted.clearRecords();
    EXPECT_FALSE(admin::CompactAccountSetWithTools(file));
    EXPECT_TRUE(m_scripted.lastBox().prompt.contains(u8("有窗口不能关闭")));
    EXPECT_TRUE(admin::IsAccountSetOpen());
    // The repair is logged as done only when it was: the one above, then
    // the one the window stopped, as failed.
    EXPECT_FALSE(admin::RepairAccountSetWithTools(file));
    // The inner query puts the log rows in writing order before they are joined. The repair in the
    // loop gives 3 and the one just refused gives 4; the compacts leave no row under this
    // function.
    EXPECT_EQ(db::CurrentDb()
                  ->scalar("SELECT group_concat(FStatement, ',') FROM (SELECT FStatement FROM GLLog WHERE "
                           "FFunctionID = 'A003' ORDER BY rowid)")
                  ->toText()
                  .toStdString(),
              "3,4");
    admin::InstallShellWindows(previous);
}

// --- backup and restore ---------------------------------------------------------

TEST_F(FileMaintenance, BackupsTakenWhileAnotherWorkstationWritesAllRestore) {
    const QString file = makeSet("busy.AIS");
    QProcess* writer = child("writer", file);
    ASSERT_EQ(readLine(writer), "ready");
    // The two flags change at different paces so that each combination occurs: round 0 has both
    // set, 1 neither, 2 only the second and 3 only the first.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const QString folder = path(QString("bak%1").arg(i));
        QDir().mkpath(folder);
        m_scripted.clearRecords();
        ASSERT_TRUE(admin::BackupAccountSetFile(file, folder, i % 3 == 0, i % 2 == 0))
            << m_scripted.prompts().join("|").toStdString();
        const QString target = folder + "/restored.AIS";
        ASSERT_EQ(admin::RestoreBackupFile(folder + "/busy.AIB", target), admin::RestoreOutcome::Restored)
            << m_scripted.prompts().join("|").toStdString();
        // A backup that caught the set in the middle of a write would fail here, though the
        // restore itself had reported success.
        EXPECT_TRUE(passesChecks(target));
        // Exactly two files may be in the folder, so neither the backup nor the restore left a
        // working file behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"busy.AIB", "restored.AIS"}));
    }
    QFile(file + ".stop").open(QIODevice::WriteOnly);
    ASSERT_TRUE(writer->waitForFinished(30000));
    // The child prints its total after the stop file appears, and the answer can still be read
    // after it has exited. More than 20 rows show that it kept writing while the backups were
    // taken.
    EXPECT_GT(readLine(writer).toInt(), 20);
}

TEST_F(FileMaintenance, RestoredSetGetsTheModeOfNewFiles) {
    const QString file = makeSet("mode.AIS");
    // The source is made private to its owner so that a mode carried over from it would show: 0600
    // instead of the expected 0644.
    chmod(QFile::encodeName(file).constData(), 0600);
    QDir().mkpath(path("bak"));
    ASSERT_TRUE(admin::BackupAccountSetFile(file, path("bak"), true, true));
    // The umask belongs to the whole process, so it is put back right after the restore and before
    // the assertion, which could leave the test. New files of mode 0666 become 0644 under it.
    const mode_t old = ::umask(022);
    const auto outcome = admin::RestoreBackupFile(path("bak/mode.AIB"), path("restored.AIS"));
    ::umask(old);
    ASSERT_EQ(outcome, admin::RestoreOutcome::Restored);
    struct stat st {};
    ::stat(QFile::encodeName(path("restored.AIS")).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A packed backup whose header names `size` and whose stream holds `body`.
QByteArray packed(quint64 size, const QByteArray& body) {
    // The length is given because the last of the six bytes is not a letter; the size follows in
    // eight bytes, highest first. A size of 4096 is written as six bytes of 00, then 10 and 00.
    QByteArray out("QBAIB\x02", 6);
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((size >> shift) & 0xff));
    // compressBound gives the largest size the result can have. compress2 then sets n to the size
    // really used, and the buffer is cut to it so that no unused bytes follow the stream.
    uLongf n = compressBound(uLong(body.size()));
    QByteArray z(int(n), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(body.constData()),
              uLong(body.size()), 9);
    z.resize(int(n));
    return out + z;
}

// `make` turns the bytes of a good set into one kind of bad backup, and `why` is the part of the
// message that must explain it.
struct ForgedCase {
    const char* name;
    std::function<QByteArray(const QByteArray& set)> make;
    const char* why;
};

class ForgedBackup : public FileMaintenance, public testing::WithParamInterface<ForgedCase> {};

TEST_P(ForgedBackup, FailsWithAMessageNamingTheFileAndLeavesNothing) {
    const QString set = makeSet("real.AIS");
    QFile in(set);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString backup = path("forged.AIB");
    {
        // The inner block closes the file, so its content is fully written before the restore
        // reads it.
        QFile out(backup);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(GetParam().make(in.readAll()));
    }
    const QString target = path("forged.AIS");
    EXPECT_EQ(admin::RestoreBackupFile(backup, target), admin::RestoreOutcome::Failed);
    ASSERT_FALSE(m_scripted.boxes().empty());
    const QString shown = m_scripted.lastBox().prompt;
    EXPECT_TRUE(shown.contains(backup)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u8(GetParam().why))) << shown.toStdString();
    // Neither the target nor the partly unpacked ".restore" file may remain after the failure.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + ".restore"));
}

// All cases start from a good set, so only the named fault can cause the failure. The first adds
// 64 MiB of zeros, which compress to very little; the next promises 4096 bytes too many; the
// others cut the stream to 4000 bytes, claim a size of 2 to the power of 60, or use half of an
// unpacked copy.
INSTANTIATE_TEST_SUITE_P(
    Files, ForgedBackup,
    testing::Values(
        // A small file that would unpack far beyond the size its header names.
        ForgedCase{"bomb", [](const QByteArray& set) { return packed(quint64(set.size()), set + QByteArray(64 << 20, 0)); },
                   "数据比文件头中的大小长"},
        ForgedCase{"short_stream", [](const QByteArray& set) { return packed(quint64(set.size()) + 4096, set); },
                   "数据比文件头中的大小短"},
        ForgedCase{"truncated_stream", [](const QByteArray& set) { return packed(quint64(set.size()), set).left(4000); },
                   "数据不完整"},
        ForgedCase{"forged_size", [](const QByteArray& set) { return packed(quint64(1) << 60, set); },
                   "文件头中的大小不对"},
        ForgedCase{"truncated_plain_copy", [](const QByteArray& set) { return set.left(set.size() / 2); },
                   "已损坏或不完整"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- logon ----------------------------------------------------------------------

TEST_F(FileMaintenance, LogonWritesNothingIntoFilesThatAreNoAccountSets) {
    const QString empty = path("empty.AIS");
    // SQLite takes a file of no bytes for a new, empty database and would open it without
    // complaint, so this case needs a check of its own.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString other = path("other.AIS");
    {
        auto made = Db::open(other, Db::Options{Db::Mode::Create});
        ASSERT_TRUE((*made)->execScript("CREATE TABLE Notes (a TEXT)"));
    }
    const QString otherBefore = dump(other);
    for (const QString& file : {empty, other}) {
        SCOPED_TRACE(file.toStdString());
        admin::LogonAttempts logon;
        m_scripted.clearRecords();
        // The result is Stopped although name and password are the usual ones: the file is turned
        // down as a whole.
        EXPECT_EQ(logon.verify(file, "Manager", ""), admin::LogonOutcome::Stopped);
        EXPECT_TRUE(m_scripted.lastBox().prompt.contains(u8("账套文件，或者账套文件存在错误。")))
            << m_scripted.prompts().join("|").toStdString();
    }
    // Even creating one table would have made the empty file grow, and the dump of the other file
    // would show any table or row added to it.
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    EXPECT_EQ(dump(other), otherBefore);
    EXPECT_FALSE(open(other)->tableExists("SysUsers"));
}

}  // namespace
}  // namespace qb::test
