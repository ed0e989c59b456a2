// The batch calculation and the distribution voucher killed (SIGKILL) at
// random moments in another process of this test program on the same set:
// what they leave is whole (each employee's values all new or all old; the
// voucher with its numbers whole or absent), the file is intact, and the
// next user's run is not blocked by what the killed one held.
#include "admin/key_lock.h"
#include "admin/account_set.h"
#include "db/current_db.h"
#include "payroll/distribution/pay_distribution.h"
#include "payroll/pay_calculation.h"
#include "tests/payroll/payroll_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace qb::test {
namespace {

using namespace payroll;

constexpr char kSetVariable[] = "QB_PAY_KILLED_SET";
constexpr char kRoleVariable[] = "QB_PAY_KILLED_ROLE";
constexpr int kEmployees = 400;
constexpr int kKilledRuns = 6;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// This program again on the file, after a real logon: prints "started" and
// runs the role ("calculate": the batch calculation of period 1;
// "distribute": the distribution voucher of period 1), then prints "done".
class PayKilledChild : public AdminFixture {};

TEST_F(PayKilledChild, RunsItsRole) {
    const QString file = qEnvironmentVariable(kSetVariable);
    const QString role = qEnvironmentVariable(kRoleVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the killed-run tests only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db& db = *db::CurrentDb();
    std::printf("started\n");
    std::fflush(stdout);
    if (role == QLatin1String("calculate")) {
        PayEngine engine;
        auto out = CalculatePayroll(db, engine, 1);
        ASSERT_TRUE(out.ok() && !out->stopped);
    } else {
        DistributionMap map;
        ASSERT_TRUE(map.load(db).ok());
        ui.answer(common::MsgResult::Yes);  // a further voucher of the period
        const auto made = MakeDistributionVoucher(db, map, {QDate(2024, 1, 31), u("转"), u("结转工资费用")});
        ASSERT_EQ(made.end, DistributionEnd::Made) << ui.prompts().join("|").toStdString();
    }
    std::printf("done\n");
    std::fflush(stdout);
}

class PayKilledRuns : public PayrollFixture {
protected:
    void SetUp() override {
        PayrollFixture::SetUp();
        if (HasFatalFailure())
            return;
        addAccount("2211", u("应付工资"));
        setItems({"职员代码", "职员姓名", "部门", "基本工资", "奖金", "应发合计"},
                 u("基本工资 = 1000\r\n奖金 = 基本工资 / 10\r\n应发合计 = 基本工资 + 奖金"));
        for (int i = 0; i < kEmployees; ++i)
            addEmployee(QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("职员%1").arg(i));
        setPref("FGroupVch", true);
    }
    std::unique_ptr<QProcess> startChild(const QString& role) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSetVariable, file);
        env.insert(kRoleVariable, role);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PayKilledChild.RunsItsRole"});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    // Starts the role, lets it run to its end (run 0, which gives the
    // length of a run) or kills it somewhere between its start and a
    // little after its end; then checks the file with `check` and reopens
    // it for the next run.
    void killAtRandom(const QString& role, const std::function<void(Db&)>& check) {
        admin::DetachAccountSet();
        std::mt19937 random(18105);
        qint64 runMs = 0;
        for (int run = 0; run <= kKilledRuns; ++run) {
            SCOPED_TRACE(run);
            auto child = startChild(role);
            QByteArray out;
            while (!out.contains("started")) {
                ASSERT_TRUE(child->waitForReadyRead(120000)) << out.toStdString();
                out += child->readAll();
            }
            QElapsedTimer timer;
            timer.start();
            if (run == 0) {
                ASSERT_TRUE(child->waitForFinished(600000));
                out += child->readAll();
                ASSERT_TRUE(out.contains("done")) << out.toStdString();
                runMs = std::max<qint64>(timer.elapsed(), 50);
            } else {
                QThread::msleep(std::uniform_int_distribution<int>(0, int(runMs * 12 / 10))(random));
                child->kill();  // SIGKILL
                ASSERT_TRUE(child->waitForFinished(60000));
            }
            auto opened = Db::open(file);
            ASSERT_TRUE(opened.ok());
            EXPECT_EQ((*opened)->scalar("PRAGMA integrity_check")->toText(), "ok");
            check(**opened);
        }
        std::printf("%s: a run took %lld ms\n", qPrintable(role), static_cast<long long>(runMs));
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
    }
};

// Each employee's three items are all written by one run or none; the
// next calculation on this workstation finishes every employee.
TEST_F(PayKilledRuns, TheBatchCalculationLeavesEachEmployeeWhole) {
    int resets = 0;
    killAtRandom(QStringLiteral("calculate"), [&](Db& set) {
        // Per employee: no row, or the three values of the method.
        const auto torn = set.scalar(
            "SELECT count(*) FROM (SELECT FEmpID, count(*) AS n, sum(FData = 10000000) AS base, "
            "sum(FData = 1000000) AS bonus, sum(FData = 11000000) AS total FROM PAData WHERE FPeriod = 1 "
            "GROUP BY FEmpID) WHERE NOT (n = 3 AND base = 1 AND bonus = 1 AND total = 1)");
        EXPECT_EQ(torn->toInt(), 0);
        // The next run starts from nothing again.
        ASSERT_TRUE(set.exec("DELETE FROM PAData").ok());
        ++resets;
    });
    EXPECT_EQ(resets, kKilledRuns + 1);
    PayEngine engine;
    auto out = CalculatePayroll(*db, engine, 1);
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(out->stopped) << out->message.toStdString();
    EXPECT_EQ(out->calculated, kEmployees);
    EXPECT_EQ(count("SELECT count(*) FROM PAData WHERE FPeriod = 1"), 3 * kEmployees);
}

// A killed distribution leaves its voucher whole or absent, with the
// counters where the stored vouchers put them; the key lock it held is
// taken over by the next run on this workstation, which makes its voucher.
TEST_F(PayKilledRuns, TheDistributionVoucherIsWholeOrAbsentAndItsLockIsTakenOver) {
    {
        PayEngine engine;
        ASSERT_TRUE(RunPayCalculation(*db, engine, 1));
    }
    DistributionMap map;
    ASSERT_TRUE(map.load(*db).ok());
    DistributionCell cell;
    cell.debitAcct = QStringLiteral("5501");
    cell.creditAcct = QStringLiteral("2211");
    map.setCell(category, itemId(u("应发合计")), cell);
    ASSERT_TRUE(map.save(*db).ok());
    const QString total = Money::units(1100 * kEmployees).toString(2);
    killAtRandom(QStringLiteral("distribute"), [&](Db& set) {
        auto q = set.prepare("SELECT FNum, count(*), sum(FDebit), sum(FCredit), min(FExp) FROM GLVch WHERE FModule = 'PA' "
                             "GROUP BY FNum");
        ASSERT_TRUE(q.ok());
        while (q->next().valueOr(false)) {
            EXPECT_EQ(q->getInt(1), 2) << "voucher " << q->getInt(0);
            EXPECT_EQ(q->getMoney(2).toString(2), total);
            EXPECT_EQ(q->getMoney(3).toString(2), total);
            EXPECT_EQ(q->getText(4), u("结转工资费用"));
        }
        const auto highest = set.scalar("SELECT coalesce(max(FNum), 0) FROM GLVch WHERE FGroup = ?", {u("转")});
        const auto counter = set.scalar("SELECT coalesce(max(FNum), 0) FROM GLVchMaxNum WHERE FGroup = ?", {u("转")});
        EXPECT_EQ(counter->toInt(), highest->toInt());
    });
    const std::int64_t before = count("SELECT count(DISTINCT FNum) FROM GLVch WHERE FModule = 'PA'");
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    const auto made = MakeDistributionVoucher(*db, map, {QDate(2024, 1, 31), u("转"), u("结转工资费用")});
    EXPECT_EQ(made.end, DistributionEnd::Made) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(DISTINCT FNum) FROM GLVch WHERE FModule = 'PA'"), before + 1);
    EXPECT_FALSE(admin::KeyLockIsSet());
}

}  // namespace
}  // namespace qb::test
