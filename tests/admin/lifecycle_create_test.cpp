// Creating an account set from the template: parameters, chart, reports,
// rights, calendar, the register row, and nothing left behind on failure.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/manager_db.h"
#include "admin/preset_charts.h"
#include "admin/sample_set.h"
#include "db/current_db.h"
#include "platform/file_use_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <array>
#include <csignal>
#include <random>
#include <sqlite3.h>

namespace qb::test {
namespace {

QStringList column(Db& db, const QString& sql) {
    QStringList out;
    auto q = db.prepare(sql);
    EXPECT_TRUE(q.ok());
    while (q && *q->next())
        out << q->getText(0);
    return out;
}

void expectSound(Db& db) {
    EXPECT_EQ(db.scalar("PRAGMA integrity_check")->toText(), "ok");
    auto fk = db.scalar("PRAGMA foreign_key_check");
    ASSERT_TRUE(fk.ok());
    EXPECT_TRUE(fk->isEmpty());
}

using Creation = LifecycleFixture;

TEST_F(Creation, WithoutPresetChartGetsTheFiveSpecialAccountsAndFullRights) {
    const QString file = path("plain.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(file, plainPlan(), context()));
    auto db = open(file);
    expectSound(*db);
    EXPECT_EQ(column(*db, "SELECT FAcctID FROM GLAcct ORDER BY FAcctID"),
              QStringList({"101", "102", "161", "165", "399"}));
    auto prepared = db->prepare("SELECT FCashAc, FBankAc, FAssetAc, FDeprAc, FDevalueAc, FEarnAc, FAcLen1, FAcLen2, "
                          "FAcLen3, FCurrYear, FCurrPeriod, FCompany, FAisNo, FDbVersion FROM GLPref");
    ASSERT_TRUE(prepared.ok());
    Query& q = *prepared;
    ASSERT_TRUE(*q.next());
    EXPECT_EQ(q.getText(0), "101");
    EXPECT_EQ(q.getText(1), "102");
    EXPECT_EQ(q.getText(2), "161");
    EXPECT_EQ(q.getText(3), "165");
    EXPECT_EQ(q.getText(4), "");
    EXPECT_EQ(q.getText(5), "399");
    EXPECT_EQ(q.getInt(6), 3);  // cumulative lengths
    EXPECT_EQ(q.getInt(7), 5);
    EXPECT_EQ(q.getInt(8), 7);
    EXPECT_EQ(q.getInt(9), 2024);  // current year and period 0: the start
    EXPECT_EQ(q.getInt(10), 1);
    EXPECT_EQ(q.getText(11), "测试公司");
    EXPECT_EQ(q.getInt(13), 1280);
    const std::int64_t aisNo = q.getInt(12);

    // Journal flags on cash and bank only; the bank account is the bank.
    EXPECT_EQ(column(*db, "SELECT FAcctID FROM GLAcct WHERE FJrnl = 1 ORDER BY FAcctID"), QStringList({"101", "102"}));
    EXPECT_EQ(column(*db, "SELECT FAcctID FROM GLAcct WHERE FBank = 1"), QStringList({"102"}));
    EXPECT_EQ(column(*db, "SELECT FCyID || '/' || FCyName || '/' || FOper FROM GLCy"), QStringList({"RMB/人民币/*"}));
    // Without a preset chart the template's reports stay (it has none).
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRpt")->toInt(), 0);

    // Rights: one row of the creator's own rights number, every access type,
    // every account under that number, the ten standard reports.
    const std::int64_t fid = db->scalar("SELECT FID FROM GLRight WHERE FUser = 'Manager'")->toInt();
    EXPECT_EQ(db->scalar("SELECT FRight2 FROM GLRight")->toInt(), 67108863);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLUserAccess")->toInt(),
              db->scalar("SELECT count(*) FROM GLAccessType WHERE FMainVersion = 1")->toInt());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAcctRight WHERE FID = ? AND FRight = 1", {fid})->toInt(), 5);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptRight WHERE FBinUser = ?", {managerIdentity()})->toInt(), 10);

    auto reg = open(m_registerPath);
    auto preparedReg = reg->prepare("SELECT FAisNo, FAisYear, FAisName, FFullPath, FCreater, FDeleted, FDesc FROM SysAisMngr");
    ASSERT_TRUE(preparedReg.ok());
    Query& r = *preparedReg;
    ASSERT_TRUE(*r.next());
    EXPECT_EQ(r.getInt(0), aisNo);
    EXPECT_EQ(r.getInt(1), 2024);
    EXPECT_EQ(r.getText(2), "测试公司");
    EXPECT_EQ(r.getText(3), file);
    EXPECT_EQ(r.getText(4), "Manager");
    EXPECT_FALSE(r.getBool(5));
    EXPECT_TRUE(r.getText(6).startsWith(QString("测试公司账套") + QChar(13)));
}

TEST_F(Creation, PresetChartWidensCodesToTheChosenLevelsAndCopiesTheReports) {
    auto desc = plainPlan();
    desc.presetChart = -1;
    desc.companyType = 0;  // the enterprise chart, level lengths 4 and 2
    desc.levelLengths = {4, 3, 3};
    const QString file = path("preset.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(file, desc, context()));
    auto db = open(file);
    expectSound(*db);
    const QStringList codes = column(*db, "SELECT FAcctID FROM GLAcct");
    EXPECT_TRUE(codes.contains("1001"));
    EXPECT_TRUE(codes.contains("2221001"));     // 2221 01 -> 2221 001
    EXPECT_TRUE(codes.contains("2221001001"));  // 2221 01 01 -> 2221 001 001
    EXPECT_FALSE(codes.contains("222101"));
    EXPECT_EQ(column(*db, "SELECT FEarnAc || FDevalueAc FROM GLPref"), QStringList({"41031603"}));
    EXPECT_EQ(column(*db, "SELECT FRptName FROM GLRpt"), QStringList({"资产负债表"}));
    const auto rptId = db->scalar("SELECT FRptID FROM GLRpt")->toInt();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptCells WHERE FRptID = ?", {rptId})->toInt(), 10);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptCols WHERE FRptID = ?", {rptId})->toInt(), 4);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptText WHERE FRptID = ?", {rptId})->toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptRight")->toInt(), 11);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAcctRight")->toInt(), codes.size());

    // Two levels: third-level preset codes are not copied.
    desc.codeLevels = 2;
    desc.levelLengths = {4, 2};
    const QString two = path("two.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(two, desc, context()));
    const QStringList twoCodes = column(*open(two), "SELECT FAcctID FROM GLAcct");
    EXPECT_TRUE(twoCodes.contains("222101"));
    EXPECT_FALSE(twoCodes.contains("22210101"));
    EXPECT_EQ(registerRows(), 2);
}

// A manager database made by an earlier release holds the two standards'
// types only: its next opening adds the regime's type with its chart and
// report, and leaves the types it holds as they are.
TEST_F(Creation, AManagerDatabaseOfAnEarlierReleaseGainsTheRegimesType) {
    for (const char* sql : {"DELETE FROM SysRptCells WHERE FRptID IN (SELECT FRptID FROM SysRpt WHERE FCoType = 22)",
                            "DELETE FROM SysRptCols WHERE FRptID IN (SELECT FRptID FROM SysRpt WHERE FCoType = 22)",
                            "DELETE FROM SysRptText WHERE FRptID IN (SELECT FRptID FROM SysRpt WHERE FCoType = 22)",
                            "DELETE FROM SysRpt WHERE FCoType = 22", "DELETE FROM SysInitAcct WHERE FCoType = 22",
                            "DELETE FROM SysCoType WHERE FCoType = 22",
                            "UPDATE SysCoType SET FTypeName = '本单位行业' WHERE FCoType = 1"})
        ASSERT_TRUE(m_manager->exec(sql).ok()) << sql;
    const auto typeOne = m_manager->scalar("SELECT count(*) FROM SysInitAcct WHERE FCoType = 1")->toInt();
    m_manager.reset();
    auto reopened = admin::OpenManagerDatabase();
    ASSERT_TRUE(reopened.ok());
    m_manager = std::move(*reopened);
    EXPECT_EQ(column(*m_manager, "SELECT FCoType || '/' || FTypeName || '/' || FDevalueAc FROM SysCoType ORDER BY rowid"),
              QStringList({"1/本单位行业/1603", "2/小企业会计准则/", "22/小企业会计制度/1505"}));
    EXPECT_EQ(m_manager->scalar("SELECT count(*) FROM SysInitAcct WHERE FCoType = 1")->toInt(), typeOne);
    EXPECT_EQ(m_manager->scalar("SELECT count(*) FROM SysInitAcct WHERE FCoType = 22")->toInt(),
              std::int64_t(admin::PresetCompanyType(22)->accounts.size()));
    EXPECT_EQ(m_manager->scalar("SELECT count(*) FROM SysRpt WHERE FCoType = 22")->toInt(), 1);
}

// A set made without the wizard (a tool, the sample) follows the regime
// exactly when its company type is the regime's.
TEST_F(Creation, TheRegimeFollowsTheCompanyTypeOutsideTheWizard) {
    for (const int coType : {1, 2, 22}) {
        SCOPED_TRACE(coType);
        auto desc = plainPlan();
        desc.presetChart = -1;
        desc.companyType = coType - 1;
        desc.levelLengths = {4, 2, 2};
        const QString file = path(QStringLiteral("type%1.AIS").arg(coType));
        ASSERT_TRUE(admin::CreateAccountSetAsManager(*m_manager, file, desc).ok())
            << m_scripted.prompts().join("|").toStdString();
        EXPECT_EQ(open(file)->scalar("SELECT FIsDriftVer FROM GLPref")->toBool(), coType == 22);
    }
}

// Every special account of a new set names an account of its chart, for
// every preset chart and code structure; those the chart lacks are blank,
// and a set without a preset chart keeps none of the template's codes.
TEST_F(Creation, EverySpecialAccountIsAnAccountOfTheChart) {
    struct Structure {
        int levels;
        std::array<int, 3> lengths;
        // The receivables and the input and output tax of each type in
        // this structure: the two standards' charts, the regime's chart.
        std::array<const char*, 3> ar;
        std::array<const char*, 3> inputTax;
        std::array<const char*, 3> outputTax;
    };
    const Structure structures[] = {
        {3, {4, 2, 2}, {"1122", "1122", "1131"}, {"22210101", "22210101", "21710101"},
         {"22210103", "22210103", "21710103"}},
        {3, {4, 3, 3}, {"1122", "1122", "1131"}, {"2221001001", "2221001001", "2171001001"},
         {"2221001003", "2221001003", "2171001003"}},
        // third-level codes are not copied
        {2, {4, 2, 0}, {"1122", "1122", "1131"}, {"", "", ""}, {"", "", ""}},
    };
    ASSERT_EQ(admin::PresetCompanyTypes().size(), 3u);
    const QStringList columns = {"FCashAc", "FBankAc", "FAssetAc", "FDeprAc", "FDevalueAc", "FEarnAc",
                                 "FARAc", "FAPAc", "FPurchaseAc", "FCostDiffAc", "FPurchaseTaxAc", "FSaleTaxAc"};
    int n = 0;
    std::size_t typeIndex = 0;
    for (const admin::CompanyTypeData& type : admin::PresetCompanyTypes()) {
        const std::size_t t = typeIndex++;
        for (const Structure& st : structures) {
            auto desc = plainPlan();
            desc.presetChart = -1;
            desc.companyType = type.coType - 1;
            desc.codeLevels = st.levels;
            desc.levelLengths = {st.lengths[0], st.lengths[1], st.lengths[2]};
            const QString file = path(QStringLiteral("chart%1.AIS").arg(++n));
            ASSERT_TRUE(admin::CreateAccountSet(file, desc, context())) << type.name;
            auto db = open(file);
            const std::string where = std::string(type.name) + " " + std::to_string(st.levels) + " levels";
            for (const QString& c : columns) {
                const QString code = db->scalar("SELECT trim(coalesce(" + c + ", '')) FROM GLPref")->toText();
                if (!code.isEmpty()) {
                    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAcct WHERE FAcctID = ?", {code})->toInt(), 1)
                        << where << " " << c.toStdString() << " " << code.toStdString();
                }
            }
            EXPECT_EQ(column(*db, "SELECT FARAc || '/' || FPurchaseTaxAc || '/' || FSaleTaxAc FROM GLPref"),
                      QStringList(QString("%1/%2/%3").arg(st.ar[t], st.inputTax[t], st.outputTax[t])))
                << where;
        }
    }
    const QString plain = path("plain.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(plain, plainPlan(), context()));
    EXPECT_EQ(column(*open(plain), "SELECT FARAc || FAPAc || FPurchaseAc || FCostDiffAc || FPurchaseTaxAc || "
                                   "FSaleTaxAc FROM GLPref"),
              QStringList({""}));
}

TEST_F(Creation, FailureInTheReportStepLeavesNoFileAndNoRegisterRow) {
    auto desc = plainPlan();
    desc.presetChart = -1;
    desc.levelLengths = {4, 2, 2};
    auto ctx = context();
    ctx.beforeStep = [](std::string_view step, Db& set) {
        if (step == "reports")
            set.injectFailure(SQLITE_FULL, 1);
    };
    const QString file = path("fails.AIS");
    EXPECT_FALSE(admin::CreateAccountSet(file, desc, ctx));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + "-journal"));
    EXPECT_EQ(registerRows(), 0);
    ASSERT_FALSE(m_scripted.boxes().empty());
    EXPECT_TRUE(m_scripted.lastBox().prompt.contains("disk is full"));
}

// The creating workstation of the kill test: this test binary run again in
// the parent's data folder.  QB_CREATE_KILL_AT names a step at which it
// kills itself; without it the parent kills it at a moment of its choice
// after "READY".
TEST(CreationHelper, CreateForTheKillTest) {
    const QString target = qEnvironmentVariable("QB_CREATE_TARGET");
    if (target.isEmpty())
        GTEST_SKIP() << "only run as the creating process";
    const std::string killAt = qEnvironmentVariable("QB_CREATE_KILL_AT").toStdString();
    auto manager = admin::OpenManagerDatabase();
    ASSERT_TRUE(manager.ok());
    ScriptedUi ui;
    ScopedUi scoped(ui);
    common::CurrentSession.userName = "Manager";
    common::CurrentSession.FbinPID = QByteArray(16, '\x07');
    admin::CreationContext ctx;
    ctx.manager = manager->get();
    ctx.templatePath = db::TemplateAccountSetPath();
    ctx.userName = "Manager";
    ctx.userId = QByteArray(16, '\x07');
    ctx.beforeStep = [&](std::string_view step, Db&) {
        if (step == killAt)
            ::raise(SIGKILL);
    };
    admin::NewAccountSetPlan desc;
    desc.company = "中断公司";
    desc.presetChart = -1;  // the enterprise chart: a creation long enough to be cut anywhere
    desc.baseCyID = "RMB";
    desc.baseCyName = "人民币";
    desc.codeLevels = 3;
    desc.levelLengths = {4, 2, 2};
    desc.startYear = 2024;
    desc.startPeriod = 1;
    std::printf("READY\n");
    std::fflush(stdout);
    const bool ok = admin::CreateAccountSet(target, desc, ctx);
    std::printf("DONE=%d\n", ok ? 1 : 0);
    std::fflush(stdout);
}

// Starts the creating process of CreationHelper on `target`; true once it
// is ready to create.
bool startCreator(QProcess& child, const QString& target, const QString& killAt) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QB_CREATE_TARGET", target);
    env.insert("QB_CREATE_KILL_AT", killAt);
    env.remove("GTEST_TOTAL_SHARDS");  // the child runs its one test whatever shard this is
    env.remove("GTEST_SHARD_INDEX");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CreationHelper.CreateForTheKillTest"});
    QByteArray out;
    while (!out.contains("READY") && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    return out.contains("READY");
}

QStringList leftovers(const QString& folder) {
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (name.contains(".creating") || name.endsWith("-lock") || name.endsWith("-journal") ||
            name.contains("-mj"))
            names << name;
    }
    return names;
}

// A creation killed at any point (at each step boundary, then at random
// moments) leaves either nothing under the target name, or the whole set with
// its register row.  Never a bare template that opens and blocks a retry.
// The next look into the folder finishes what committed and removes the rest:
// then every set is both file and register row, or neither.
TEST_F(Creation, AKilledCreationLeavesNoHalfMadeSetUnderItsName) {
    auto start = [](QProcess& child, const QString& target, const QString& killAt) {
        return startCreator(child, target, killAt);
    };
    int whole = 0, nothing = 0;
    auto check = [&](const QString& target, const std::string& how) {
        if (!QFileInfo::exists(target)) {
            ++nothing;
            EXPECT_FALSE(QFileInfo::exists(target + "-journal")) << how;
            return;
        }
        ++whole;
        auto set = open(target);
        ASSERT_TRUE(set) << how;
        EXPECT_EQ(set->scalar("PRAGMA integrity_check")->toText(), "ok") << how;
        EXPECT_EQ(set->scalar("SELECT FCompany FROM GLPref")->toText(), "中断公司") << how;
        EXPECT_GT(set->scalar("SELECT count(*) FROM GLAcct")->toInt(), 10) << how;
        auto reg = open(m_registerPath);
        EXPECT_EQ(reg->scalar("SELECT count(*) FROM SysAisMngr WHERE FFullPath = ?", {target})->toInt(), 1) << how;
    };

    // An uninterrupted run gives the span the random kills fall into.
    qint64 span = 0;
    {
        QProcess child;
        ASSERT_TRUE(start(child, path("whole.AIS"), QString()));
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(child.waitForFinished(120000));
        span = timer.elapsed();
        EXPECT_TRUE(child.readAllStandardOutput().contains("DONE=1"));
        check(path("whole.AIS"), "uninterrupted");
    }

    int run = 0;
    for (const char* step : {"tables", "register", "calendar", "parameters", "chart", "reports", "currency",
                             "rights", "commit", "publish"}) {
        const QString target = path(QStringLiteral("k%1.AIS").arg(++run));
        QProcess child;
        ASSERT_TRUE(start(child, target, QString::fromLatin1(step)));
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << step;
        check(target, step);
        EXPECT_FALSE(QFileInfo::exists(target)) << step;  // killed before its rename
    }

    std::mt19937 random(20240611);
    std::uniform_int_distribution<qint64> moment(0, span + span / 4);
    for (int i = 0; i < 20; ++i) {
        const QString target = path(QStringLiteral("k%1.AIS").arg(++run));
        QProcess child;
        ASSERT_TRUE(start(child, target, QString()));
        QThread::msleep(std::uint64_t(moment(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60000));
        check(target, "random kill " + std::to_string(i));
    }
    EXPECT_GT(nothing, 10);
    EXPECT_GE(whole, 1);

    // Leftovers are the temporary files only, never under a set's name.
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(name.endsWith(".AIS") || name.contains(".creating") || name.endsWith("-lock") ||
                    name.contains("-mj") || name.endsWith("-journal"))
            << name.toStdString();

    // A retry under a name a killed run left free succeeds.  Every creation
    // looks into its folder first: the run killed between its commit and
    // its rename ("publish") was put in place by the next one, the others'
    // building files went.
    ASSERT_FALSE(QFileInfo::exists(path("k1.AIS")));
    auto desc = plainPlan();
    EXPECT_TRUE(admin::CreateAccountSet(path("k1.AIS"), desc, context()));
    auto reg = open(m_registerPath);
    for (int i = 1; i <= run; ++i) {
        const QString target = path(QStringLiteral("k%1.AIS").arg(i));
        const auto rows = reg->scalar("SELECT count(*) FROM SysAisMngr WHERE FFullPath = ?", {target})->toInt();
        EXPECT_EQ(rows, QFileInfo::exists(target) ? 1 : 0) << target.toStdString();
        if (QFileInfo::exists(target) && i > 1)
            check(target, "finished " + target.toStdString());
    }
    EXPECT_TRUE(QFileInfo::exists(path("k10.AIS")));
    EXPECT_EQ(leftovers(m_dir.path()), QStringList()) << leftovers(m_dir.path()).join(' ').toStdString();
}

// The logon looks into the set's folder before it looks for the set: a
// creation killed after its commit is finished, one killed before it goes,
// and the building file of a creator still at work is left alone.
// A creator killed while its commit began leaves a super-journal beside its
// building name.  (While the register's journal may still roll back, the
// super-journal stays: it is what makes SQLite roll the register back; the
// kills above meet that case.)  A register journal whose header was never
// written (the creator died before syncing it) holds nothing, and the
// super-journal goes at the next look into the folder.
TEST_F(Creation, ASuperJournalGoesOnceNoJournalMayRollBack) {
    const QString superJournal = path(".left.AIS.0000abcd.creating-mj1A2B3C4D5");
    const QString registerJournal = m_registerPath + "-journal";
    auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QByteArray unwritten(512, '\0');
    unwritten.replace(12, 4, QByteArray::fromHex("e66f80cd"));  // the nonce only
    for (const QByteArray& left : {QByteArray(), unwritten}) {
        write(superJournal, path(".left.AIS.0000abcd.creating-journal").toUtf8());
        if (!left.isEmpty())
            write(registerJournal, left);
        admin::RecoverInterruptedCreations(m_dir.path(), m_registerPath);
        EXPECT_FALSE(QFileInfo::exists(superJournal)) << (left.isEmpty() ? "no register journal" : "unwritten header");
        QFile::remove(superJournal);
        QFile::remove(registerJournal);
    }
}

TEST_F(Creation, TheLogonFinishesACreationKilledBeforeItsRename) {
    ASSERT_TRUE(admin::OpenManagerDb(db::ManagerDatabasePath()).ok());
    struct CloseManager {
        ~CloseManager() { admin::CloseManagerDb(); }
    } closeManager;
    const QString target = path("late.AIS");
    // The second creation would finish the first one: the one cut before
    // its commit goes first.
    for (const char* step : {"chart", "publish"}) {
        QProcess child;
        ASSERT_TRUE(startCreator(child, step == std::string("publish") ? target : path("cut.AIS"),
                                 QString::fromLatin1(step)));
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << step;
    }
    ASSERT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(registerRows(), 1);  // the register row of late.AIS, committed with its set
    const QString live = path(".busy.AIS.0badcafe.creating");
    {
        QFile f(live);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto creator = FileUseLock::tryAcquire(live, FileUseLock::Mode::Exclusive);
    ASSERT_TRUE(creator);

    admin::LogonAttempts logon;
    EXPECT_EQ(logon.verify(target, "Manager", ""), admin::LogonOutcome::Accepted)
        << m_scripted.prompts().join('|').toStdString();
    EXPECT_EQ(m_scripted.prompts().value(0), "账套文件'" + target + "'的创建上次在最后一步中断，现已完成。");
    auto set = open(target);
    expectSound(*set);
    EXPECT_EQ(set->scalar("SELECT FCompany FROM GLPref")->toText(), "中断公司");
    set.reset();
    EXPECT_FALSE(QFileInfo::exists(path("cut.AIS")));
    EXPECT_EQ(leftovers(m_dir.path()), QStringList({".busy.AIS.0badcafe.creating", ".busy.AIS.0badcafe.creating-lock"}));
}

TEST_F(Creation, RefusesAnExistingFileAndAMissingRegisterWithoutTouchingThem) {
    const QString file = path("existing.AIS");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    EXPECT_FALSE(admin::CreateAccountSet(file, plainPlan(), context()));
    EXPECT_EQ(QFileInfo(file).size(), 7);
    EXPECT_EQ(m_scripted.lastBox().prompt,
              "不能创建账套文件，请检查路径和文件名是否正确，文件是否已存在并且只读或正在使用。");

    QFile::remove(m_registerPath);
    EXPECT_FALSE(admin::CreateAccountSet(path("noreg.AIS"), plainPlan(), context()));
    EXPECT_FALSE(QFileInfo::exists(path("noreg.AIS")));
}

TEST_F(Creation, CalendarModes) {
    // Natural months from period 3: no GLPeriod rows, the bank statement
    // date is the first day of the current period.
    auto desc = plainPlan();
    desc.startPeriod = 3;
    const QString natural = path("natural.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(natural, desc, context()));
    auto n = open(natural);
    EXPECT_EQ(n->scalar("SELECT count(*) FROM GLPeriod")->toInt(), 0);
    EXPECT_EQ(n->scalar("SELECT FBankStatement FROM GLPref")->toText(), "2024-03-01");

    // Thirteen free periods: thirteen rows.
    desc.periodMode = 1;
    desc.startPeriod = 2;
    desc.periodsPerYear = 13;
    auto ctx = context();
    std::vector<admin::PeriodRow> rows = admin::DefaultPeriods(2024, 13);
    ctx.periods = admin::ToPeriodDefs(rows, 2024);
    const QString free = path("free.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(free, desc, ctx));
    auto f = open(free);
    EXPECT_EQ(f->scalar("SELECT count(*) FROM GLPeriod")->toInt(), 13);
    EXPECT_EQ(f->scalar("SELECT FBankStatement FROM GLPref")->toText(),
              rows[1].start.toString(Qt::ISODate));

    // A current period given apart from the start.
    desc = plainPlan();
    desc.currentYear = 2024;
    desc.currentPeriod = 5;
    const QString later = path("later.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(later, desc, context()));
    EXPECT_EQ(column(*open(later), "SELECT FCurrPeriod || '/' || FstartPeriod FROM GLPref"), QStringList({"5/1"}));
}

// A calendar without a period in its year is refused before anything is
// written: no file, no register row.
TEST_F(Creation, RefusesACalendarOfNoPeriods) {
    struct Case {
        const char* name;
        int mode, days, periods;
        const char* message;
    };
    const Case cases[] = {
        {"daysWithNoPeriodAYear", 0, 400, 0, "会计年度期间个数不能为零。"},
        {"noDaysPerPeriod", 0, 0, 12, "会计期间的天数不能为零。"},
        {"freeWithoutItsPeriods", 1, 0, 12, "请定义会计期间"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto desc = plainPlan();
        desc.periodMode = c.mode;
        desc.daysPerPeriod = c.days;
        desc.periodsPerYear = c.periods;
        auto ctx = context();  // no calendar rows of its own
        m_scripted.clearRecords();
        const QString file = path(QString::fromLatin1(c.name) + ".AIS");
        EXPECT_FALSE(admin::CreateAccountSet(file, desc, ctx));
        EXPECT_FALSE(QFileInfo::exists(file));
        ASSERT_EQ(m_scripted.boxes().size(), 1u);
        EXPECT_EQ(m_scripted.lastBox().prompt.toStdString(), c.message);
    }
    EXPECT_EQ(registerRows(), 0);
    EXPECT_TRUE(QDir(path("")).entryList({"*.creating*"}, QDir::Files | QDir::Hidden).isEmpty());
}

struct CodeCase {
    const char* name;
    const char* code;
    int levels, len2, len3;
    const char* want;  // nullptr: not copied; "!": an error
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class PresetCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PresetCode, Maps) {
    const CodeCase& c = GetParam();
    auto r = admin::MapPresetCode(c.code, 4, 2, c.levels, c.len2, c.len3);
    if (c.want && QString(c.want) == "!") {
        EXPECT_FALSE(r.ok());
        return;
    }
    ASSERT_TRUE(r.ok());
    if (!c.want)
        EXPECT_FALSE(r->has_value());
    else
        EXPECT_EQ(r->value_or("<none>"), QString(c.want));
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetCode,
                         ::testing::Values(CodeCase{"rootUnchanged", "1001", 2, 3, 0, "1001"},
                                           CodeCase{"level2Widened", "100101", 2, 3, 0, "1001001"},
                                           CodeCase{"level2Kept", "100101", 2, 2, 0, "100101"},
                                           CodeCase{"level3InTwoLevels", "10010101", 2, 2, 0, nullptr},
                                           CodeCase{"level3Widened", "10010101", 3, 2, 3, "100101001"},
                                           CodeCase{"oddLength", "10010", 3, 2, 2, nullptr},
                                           CodeCase{"level3TooShort", "10010101", 3, 2, 1, "!"},
                                           CodeCase{"level2TooShort", "100101", 2, 1, 0, "!"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodeStructure, LimitsAndMessages) {
    using admin::CheckCodeStructure;
    EXPECT_FALSE(CheckCodeStructure(6, {4, 2, 2, 2, 2, 2}));
    EXPECT_EQ(CheckCodeStructure(6, {4, 3, 3, 3, 2, 2})->message, "各级科目的累计长度不能超过15。");
    EXPECT_EQ(CheckCodeStructure(1, {4})->message, "科目级数必须在2到6之间。");
    auto empty = CheckCodeStructure(3, {4, 2, 0});
    EXPECT_EQ(empty->message, "请输入3级科目代码的长度。");
    EXPECT_EQ(empty->level, 3);
    EXPECT_EQ(CheckCodeStructure(2, {4, 1}, {3, 2})->message, "2级科目代码的长度至少为2位。");
    EXPECT_EQ(CheckCodeStructure(2, {2, 2})->message, "1级科目代码的长度至少为3位。");
}

TEST(AccountSetNumber, DrawsAFreeNumberEvenFromANearlyFullRegister) {
    auto opened = Db::openMemory();
    ASSERT_TRUE(opened.ok());
    auto db = std::move(*opened);
    ASSERT_TRUE(admin::EnsureRegisterTable(*db).ok());
    ASSERT_TRUE(db->execScript("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 65535) "
                               "INSERT INTO SysAisMngr (FAisNo, FAisYear) SELECT x, 2024 FROM n WHERE x <> 12345")
                    .ok());
    auto n = admin::NewFreeAccountSetNumber(*db, "SysAisMngr");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, 12345);
    ASSERT_TRUE(db->exec("INSERT INTO SysAisMngr (FAisNo, FAisYear) VALUES (12345, 2024)").ok());
    EXPECT_FALSE(admin::NewFreeAccountSetNumber(*db, "SysAisMngr").ok());
}

}  // namespace
}  // namespace qb::test

namespace qb::test {
namespace {

using Register = LifecycleFixture;

TEST_F(Register, LocationIsValidOnlyForExactlyOneRowNamingAFile) {
    QString found = "untouched";
    EXPECT_TRUE(admin::GetManagerDbLocation(*m_manager, found));
    EXPECT_EQ(found, m_registerPath);

    ASSERT_TRUE(m_manager->exec("INSERT INTO SysAisMngrLoc (FAisMngrLoc) VALUES (?)", {m_registerPath}).ok());
    found = "untouched";
    EXPECT_FALSE(admin::GetManagerDbLocation(*m_manager, found));  // two rows, both existing
    EXPECT_EQ(found, "untouched");

    ASSERT_TRUE(m_manager->exec("DELETE FROM SysAisMngrLoc").ok());
    EXPECT_FALSE(admin::GetManagerDbLocation(*m_manager, found));  // none
    ASSERT_TRUE(admin::SetManagerDbLocation(*m_manager, m_dir.path()).ok());
    EXPECT_FALSE(admin::GetManagerDbLocation(*m_manager, found));  // a folder
    ASSERT_TRUE(admin::SetManagerDbLocation(*m_manager, m_registerPath).ok());
    EXPECT_EQ(m_manager->scalar("SELECT count(*) FROM SysAisMngrLoc")->toInt(), 1);
    EXPECT_TRUE(admin::GetManagerDbLocation(*m_manager, found));
}

TEST_F(Register, ToolSettingsNameTheCurrentSetAndCarryNoSecret) {
    const QString file = path("tools.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(file, plainPlan(), context()));
    auto set = open(file);
    db::ScopedCurrentDb current(set.get());
    const QString text = admin::BuildToolConnectString(QString(), QString());
    const QString workgroup = m_dir.path() + "/data/system.mda";
    EXPECT_TRUE(text.startsWith("ConnectString={Data Source=" + file + ";System database=" + workgroup + "};"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("UserName={Manager};AisFilePath={" + file + "};SystemFilePath={" + workgroup + "};"));
    EXPECT_TRUE(text.endsWith("DataCheck.dat};ProgramVersion={1};"));
    EXPECT_FALSE(text.contains("Password", Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains("User ID", Qt::CaseInsensitive));
}

}  // namespace
}  // namespace qb::test
