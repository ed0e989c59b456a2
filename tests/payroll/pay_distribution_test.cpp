// The pay-cost distribution: the stored map, the row check, the voucher run
// (sums, entries, numbering, refusals, the rerun question with another
// workstation, a second process, writing while it is open, a failure half way) and the wizard
// opened from the navigator.
#include "admin/key_lock.h"
#include "books/shell/ledger_helpers.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "basedata/item_maintenance.h"
#include "common/commands/command_table.h"
#include "common/text_helpers.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "payroll/distribution/pay_distribution.h"
#include "payroll/distribution/frmPayDistrb.h"
#include "payroll/distribution/pay_distribution_report.h"
#include "payroll/dlgPayFilter.h"
#include "payroll/reports/pay_report_launcher.h"
#include "common/commands/launch_plan.h"
#include "payroll/distribution/wizPayDistrb.h"
#include "payroll/payroll_commands.h"
#include "tests/payroll/payroll_fixture.h"
#include "tests/support/second_workstation.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_writer.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace payroll;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class PayDistribution : public PayrollFixture {
protected:
    void SetUp() override {
        PayrollFixture::SetUp();
        if (HasFatalFailure())
            return;
        addAccount("2211", u("应付工资"));
        addAccount("5502", u("制造费用"), 2);
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FDepartment = 1 WHERE FAcctID = '5502'").ok());
        addDepartment("02", u("生产部"));
        workers = addCategory(u("工人"));
        setItems({u("职员代码"), u("职员姓名"), u("部门"), u("基本工资"), u("奖金")});
        addEmployee("E1", u("甲"));
        addEmployee("E2", u("乙"), workers, {}, "02");
        addEmployee("E3", u("丙"), workers, {}, "01");
        setValue(1, "E1", u("基本工资"), "1000");
        setValue(1, "E2", u("基本工资"), "2000.50");
        setValue(1, "E3", u("基本工资"), "3000");
        setPref("FGroupVch", true);
        ui.clearRecords();
    }

    // A map of the set's lists with the cells given.
    DistributionMap mapWith(std::initializer_list<std::tuple<int, const char*, DistributionCell>> cells) {
        DistributionMap m;
        EXPECT_TRUE(m.load(*db).ok());
        for (const auto& [category, item, cell] : cells)
            m.setCell(category, itemId(u(item)), cell);
        return m;
    }
    static DistributionCell plain(const char* debit = "5501", const char* credit = "2211") {
        DistributionCell c;
        c.debitAcct = QString::fromLatin1(debit);
        c.creditAcct = QString::fromLatin1(credit);
        return c;
    }
    DistributionOutcome run(const DistributionMap& m, QDate date = QDate(2024, 1, 31), const char* group = "转") {
        return MakeDistributionVoucher(*db, m, {date, u(group), u("结转工资费用")});
    }
    // The entries of the period's PA vouchers: "group|num|entry|acct|cls|obj|debit|credit|exp".
    QStringList entries() {
        QStringList out;
        auto q = db->prepare("SELECT FGroup, FNum, FEntryID, FAcctID, coalesce(FClsID, 0), coalesce(FObjID, ''), FDebit, "
                             "FCredit, coalesce(FExp, ''), FCyID, FExchRate, FFcyAmt, FModule, coalesce(FDeptID, '') "
                             "FROM GLVch WHERE FModule = 'PA' ORDER BY FNum, FEntryID");
        EXPECT_TRUE(q.ok());
        while (q->next().valueOr(false)) {
            EXPECT_EQ(q->getText(9), "RMB");
            EXPECT_EQ(q->getDouble(10), 1.0);
            EXPECT_EQ(q->getMoney(11), q->getMoney(6) + q->getMoney(7));
            if (q->getInt(4) == 2) {
                EXPECT_EQ(q->getText(13), q->getText(5));
            }
            out << QStringList{q->getText(0), QString::number(q->getInt(1)), QString::number(q->getInt(2)),
                               q->getText(3), QString::number(q->getInt(4)), q->getText(5), q->getMoney(6).toString(2),
                               q->getMoney(7).toString(2), q->getText(8)}
                       .join(u'|');
        }
        return out;
    }
    std::int64_t logs(int state) {
        return count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'G003001' AND FStatement = ?", {state});
    }
    QString counters() {
        QStringList parts;
        for (const char* t : {"GLVchMaxNum", "GLVchSerialNum"}) {
            auto q = db->prepare(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(t)));
            while (q && q->next().valueOr(false)) {
                QStringList row;
                for (int c = 0; c < q->columnCount(); ++c)
                    row << q->value(c).toText();
                parts << row.join(u',');
            }
        }
        return parts.join(u';');
    }

    int workers = 0;
};

TEST_F(PayDistribution, MapSavesDeletesAndKeepsRowsItDoesNotList) {
    // A row of a category the wizard does not list (0) stays untouched.
    ASSERT_TRUE(db->exec("INSERT INTO PADistribute (FEmpGroupID, FPAItemID, FDebitAcctID, FCreditAcctID) "
                         "VALUES (0, ?, '5501', '2211')",
                         {itemId(u("基本工资"))})
                    .ok());
    DistributionMap m = mapWith({{category, "基本工资", plain()}, {workers, "奖金", plain()}});
    ASSERT_EQ(m.categories().size(), 2u);
    ASSERT_EQ(m.items().size(), 2u);  // numeric items only
    EXPECT_TRUE(*m.hasUnsavedChanges(*db));
    EXPECT_FALSE(*m.anyRowExists(*db));
    ASSERT_TRUE(m.save(*db).ok());
    EXPECT_FALSE(*m.hasUnsavedChanges(*db));
    EXPECT_TRUE(*m.anyRowExists(*db));
    EXPECT_EQ(count("SELECT count(*) FROM PADistribute"), 3);

    // A cell with one account blank deletes its row; a class shows as a change.
    DistributionMap again;
    ASSERT_TRUE(again.load(*db).ok());
    EXPECT_EQ(again.cell(workers, itemId(u("奖金"))), plain());
    DistributionCell half = plain();
    half.creditAcct.clear();
    again.setCell(workers, itemId(u("奖金")), half);
    DistributionCell dept = plain("5502");
    dept.debitCls = 2;
    dept.debitObj = "01";
    again.setCell(category, itemId(u("基本工资")), dept);
    EXPECT_TRUE(*again.hasUnsavedChanges(*db));
    ASSERT_TRUE(again.save(*db).ok());
    EXPECT_EQ(count("SELECT count(*) FROM PADistribute"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM PADistribute WHERE FEmpGroupID = ? AND FDebitClsID = 2 AND FDebitObjID = '01' "
                    "AND FCreditClsID IS NULL AND FCreditObjID IS NULL",
                    {category}),
              1);
}

TEST_F(PayDistribution, RowCheckNamesTheBoxAtFault) {
    addAccount("5503", u("研发"), 3);
    struct Case {
        const char *debit, *debitObj, *credit, *creditObj;
        const char* message;  // "" passes
        DistributionBox box;
    };
    const Case cases[] = {
        {"5501", "", "2211", "", "", DistributionBox::DebitAcct},
        {"", "", "", "", "", DistributionBox::DebitAcct},
        {"5501", "", "", "", "请输入对应的“应付工资”科目。", DistributionBox::CreditAcct},
        {"", "", "2211", "", "请输入对应的工资费用科目。", DistributionBox::DebitAcct},
        {"5501", "", "2", "", "2 不是一个明细科目。", DistributionBox::CreditAcct},
        {"5501", "", "2211", "", "", DistributionBox::DebitAcct},
        {"5502", "", "2211", "", "请输入部门代码：", DistributionBox::DebitObj},
        {"5502", "09", "2211", "", "部门代码：09 不存在。", DistributionBox::DebitObj},
        {"5502", "02", "2211", "", "", DistributionBox::DebitAcct},
        // A wages-payable account kept by department asks no item.
        {"5501", "", "5502", "", "", DistributionBox::DebitAcct},
        {"5503", "e1", "2211", "", "", DistributionBox::DebitAcct},
    };
    for (const Case& c : cases) {
        DistributionCell cell;
        cell.debitAcct = QString::fromLatin1(c.debit);
        cell.debitObj = QString::fromLatin1(c.debitObj);
        cell.creditAcct = QString::fromLatin1(c.credit);
        cell.creditObj = QString::fromLatin1(c.creditObj);
        const auto fault = CheckDistributionRow(*db, cell);
        SCOPED_TRACE(std::string(c.debit) + "/" + c.credit);
        if (!*c.message) {
            EXPECT_FALSE(fault.has_value()) << fault->message.toStdString();
            continue;
        }
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->message, u(c.message));
        EXPECT_EQ(fault->box, c.box);
    }
    // The item code is taken as stored.
    DistributionCell cell = plain("5503");
    cell.debitObj = "e1";
    EXPECT_FALSE(CheckDistributionRow(*db, cell).has_value());
    EXPECT_EQ(cell.debitObj, "E1");
    EXPECT_EQ(cell.debitCls, 3);
    // Deleted item.
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FDeleted = 1 WHERE FClsID = 2 AND FObjID = '02'").ok());
    cell = plain("5502");
    cell.debitObj = "02";
    auto fault = CheckDistributionRow(*db, cell);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->message, u("部门代码：02已经删除，不能再使用。"));
}

TEST_F(PayDistribution, VoucherRefusalsBeforeAnyWrite) {
    const QString before = counters();
    // A date outside the current period, also period 1 of another year.
    for (const QDate d : {QDate(2024, 2, 1), QDate(2023, 1, 31)}) {
        DistributionMap m = mapWith({{category, "基本工资", plain()}});
        EXPECT_EQ(run(m, d).end, DistributionEnd::DateRefused);
        EXPECT_EQ(ui.lastBox().prompt, u("凭证日期不在当前会计期间之内。"));
    }
    EXPECT_EQ(logs(4), 2);
    EXPECT_EQ(count("SELECT count(*) FROM PADistribute"), 0);  // refused before the save
    // No mapping.
    EXPECT_EQ(run(mapWith({})).end, DistributionEnd::Stays);
    EXPECT_EQ(ui.lastBox().prompt, u("您尚未设置工资费用和应付工资科目，不能生成转账凭证!"));
    EXPECT_EQ(logs(4), 3);
    // A mapping whose item has no values: nothing summed.
    EXPECT_EQ(run(mapWith({{category, "奖金", plain()}})).end, DistributionEnd::Stays);
    EXPECT_EQ(ui.lastBox().prompt, u("设置工资费用分配科目的工资项目数据为零，没有生成转账凭证。"));
    // 100 and -100 on one mapping: the lines sum to 0.
    setValue(1, "E2", u("奖金"), "100");
    setValue(1, "E3", u("奖金"), "-100");
    EXPECT_EQ(run(mapWith({{workers, "奖金", plain()}})).end, DistributionEnd::Closes);
    EXPECT_EQ(ui.lastBox().prompt, u("要分配的工资数据为零，没有生成转账凭证。"));
    EXPECT_EQ(counters(), before);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 0);
    // The mappings saved at the start of the runs stand.
    EXPECT_EQ(count("SELECT count(*) FROM PADistribute"), 2);
}

constexpr char kSetVariable[] = "QB_PAY_WS2_SET";

// The other workstation: this program run again on the same file.  It logs
// on, saves a balanced transfer voucher numbered 2 under the key lock and
// prints "WS2 saved" or "WS2 refused".
class OtherPayWorkstation : public AdminFixture {};

TEST_F(OtherPayWorkstation, SavesATransferVoucher) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    bool saved = false;
    {
        admin::KeyLockGuard lock(true);
        if (lock) {
            Db& other = *db::CurrentDb();
            WriteTransaction tx(other);
            voucher::VoucherWriter writer(other);
            voucher::VoucherHeader h = VoucherStoreFixture::header(u("转"), 2);
            std::vector<voucher::VoucherEntry> e = {VoucherStoreFixture::entry("100201", Money::units(5), {}),
                                                    VoucherStoreFixture::entry("5501", {}, Money::units(5))};
            saved = writer.save({voucher::VoucherMode::New, 0, QString(), 0}, h, e).saved() && tx.commit().ok();
        }
    }
    std::printf("WS2 %s\n", saved ? "saved" : "refused");
    std::fflush(stdout);
}

TEST_F(PayDistribution, VoucherSumsPerLineAndNumbers) {
    // Two categories on the same accounts: one summed entry per side.
    setValue(1, "E2", u("奖金"), "10");
    DistributionMap m = mapWith({{category, "基本工资", plain()}, {workers, "基本工资", plain()}, {workers, "奖金", plain()}});
    const auto o = run(m);
    ASSERT_EQ(o.end, DistributionEnd::Made) << ui.prompts().join("|").toStdString();
    // Every entry carries the summary, as a typed voucher's entries do.
    EXPECT_EQ(entries(), QStringList({u("转|1|0|5501|0||6010.50|0.00|结转工资费用"),
                                      u("转|1|1|2211|0||0.00|6010.50|结转工资费用")}));
    EXPECT_EQ(ui.lastBox().prompt, common::WrapText(u("已生成了一张转账凭证，凭证字号为：转字第1号。"), 34));
    EXPECT_EQ(ui.lastBox().title, u("信息提示"));
    EXPECT_EQ(logs(3), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FPosted <> 0"), 0);
    EXPECT_EQ(*voucher::NextVoucherNumber(*db, 1, u("转"), false), 2);

    // A rerun asks first; No writes nothing, Yes makes a second voucher.
    ui.clearRecords();
    ui.answer(common::MsgResult::No);
    EXPECT_EQ(run(m).end, DistributionEnd::Stays);
    EXPECT_EQ(ui.boxes().at(0).prompt, common::WrapText(u("本期已经进行了工资费用分配。是否继续？"), 34));
    EXPECT_EQ(ui.boxes().at(0).title, u("信息提示"));
    EXPECT_EQ(logs(2), 1);
    EXPECT_EQ(count("SELECT count(DISTINCT FNum) FROM GLVch"), 1);

    // While the question is open another workstation (this program run again
    // on the same file) saves a voucher of the same group: the run's number
    // comes after it.
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    QString otherSaid;
    ui.whileBoxOpen([&](const QString& prompt) {
        if (!prompt.contains(u("本期已经进行了")) || !otherSaid.isEmpty())
            return;
        otherSaid = test::RunSecondWorkstation("OtherPayWorkstation.SavesATransferVoucher", kSetVariable, file);
    });
    const auto second = run(m);
    ui.whileBoxOpen({});
    EXPECT_EQ(otherSaid, "saved");
    ASSERT_EQ(second.end, DistributionEnd::Made);
    EXPECT_EQ(count("SELECT count(DISTINCT FNum) FROM GLVch"), 3);
    EXPECT_EQ(second.number, 3);
    EXPECT_EQ(count("SELECT count(DISTINCT FNum) FROM GLVch WHERE FModule = 'PA'"), 2);
}

// A set that keeps no decimals: the lines are whole units and each side
// comes to the period's pay in whole units, so the voucher balances as it
// is stored.  Each line rounded on its own would give 1001 + 3000 + 2001
// against 6001 and be refused as off balance.
TEST_F(PayDistribution, WholeUnitSetsBookWholeUnitsThatBalance) {
    setPref("FVchNeedDecimal", 0);
    setValue(1, "E1", u("基本工资"), "1000.50");
    DistributionCell dept = plain("5502");
    dept.debitCls = 2;
    dept.debitObj = "01";
    DistributionMap m = mapWith({{category, "基本工资", plain()}, {workers, "基本工资", dept}});
    const auto o = run(m);
    ASSERT_EQ(o.end, DistributionEnd::Made) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(entries(), QStringList({u("转|1|0|5501|0||1001.00|0.00|结转工资费用"),
                                      u("转|1|1|5502|2|01|3000.00|0.00|结转工资费用"),
                                      u("转|1|2|5502|2|02|2000.00|0.00|结转工资费用"),
                                      u("转|1|3|2211|0||0.00|6001.00|结转工资费用")}));
}

TEST_F(PayDistribution, DepartmentAccountsAndWhoCounts) {
    // An expense account kept by department debits each employee's own
    // department, whatever item the mapping names.
    DistributionCell dept = plain("5502");
    dept.debitCls = 2;
    dept.debitObj = "01";
    // E4 left before the period, E5 is hired after it, E6 is disabled from
    // period 1 on, E7 is in category 0.
    addEmployee("E4", u("丁"), workers, QDate(2023, 12, 31), "02");
    basedata::ItemRecord hired;
    hired.classId = 3;
    hired.code = "E5";
    hired.name = u("戊");
    hired.employee.group = workers;
    hired.employee.dept = "02";
    hired.employee.hireDate = QDate(2024, 2, 1);
    ASSERT_TRUE(basedata::AddItem(*db, hired).ok());
    addEmployee("E6", u("己"), workers, {}, "02");
    addEmployee("E7", u("庚"), 0, {}, "02");
    for (const char* e : {"E4", "E5", "E6", "E7"})
        setValue(1, QString::fromLatin1(e), u("基本工资"), "7");
    if (db->columnExists("GLObj", "A1"))
        ASSERT_TRUE(db->exec("UPDATE GLObj SET A1 = 1 WHERE FClsID = 3 AND FObjID = 'E6'").ok());
    else
        ASSERT_TRUE(db->exec("UPDATE GLObj SET FDeleted = 1 WHERE FClsID = 3 AND FObjID = 'E6'").ok());
    const QString objBefore = [&] {
        QStringList rows;
        auto q = db->prepare("SELECT * FROM GLObj ORDER BY FClsID, FObjID");
        while (q->next().valueOr(false)) {
            QStringList row;
            for (int c = 0; c < q->columnCount(); ++c)
                row << q->value(c).toText();
            rows << row.join(u',');
        }
        return rows.join(u';');
    }();
    DistributionMap m = mapWith({{category, "基本工资", dept}, {workers, "基本工资", dept}});
    ASSERT_EQ(run(m).end, DistributionEnd::Made) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(entries(), QStringList({u("转|1|0|5502|2|01|4000.00|0.00|结转工资费用"),
                                      u("转|1|1|5502|2|02|2000.50|0.00|结转工资费用"),
                                      u("转|1|2|2211|0||0.00|6000.50|结转工资费用")}));
    // The employee items are read, never written.
    QStringList rows;
    auto q = db->prepare("SELECT * FROM GLObj ORDER BY FClsID, FObjID");
    while (q->next().valueOr(false)) {
        QStringList row;
        for (int c = 0; c < q->columnCount(); ++c)
            row << q->value(c).toText();
        rows << row.join(u',');
    }
    EXPECT_EQ(rows.join(u';'), objBefore);
}

// An account kept by department takes each employee's department: an
// employee of no department with a value on it stops the run, named with
// the account, and nothing is written; a value of 0 there, or the value on
// accounts not kept by department, is booked as ever.
TEST_F(PayDistribution, EmployeeWithoutDepartmentOnADepartmentAccount) {
    addAccount("2212", u("应付福利费"), 2);
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FDepartment = 1 WHERE FAcctID = '2212'").ok());
    addEmployee("E8", u("辛"), workers, {}, QString());
    ASSERT_TRUE(db->scalar("SELECT FDeptObjID FROM GLEmp WHERE FObjID = 'E8'")->isMissing());
    const QString before = counters();
    struct Case {
        const char* debit;
        const char* credit;
        const char* value;  // E8's 基本工资
        DistributionEnd end;
        const char* message;
    } cases[] = {
        {"5502", "2211", "50", DistributionEnd::Stays, "职员“E8 辛”没有所属部门，不能记入按部门核算的科目“5502”，没有生成转账凭证。"},
        {"5501", "2212", "-50", DistributionEnd::Stays, "职员“E8 辛”没有所属部门，不能记入按部门核算的科目“2212”，没有生成转账凭证。"},
        {"5502", "2211", "0", DistributionEnd::Made, "已生成了一张转账凭证，凭证字号为：转字第1号。"},
        {"5501", "2211", "50", DistributionEnd::Made, "已生成了一张转账凭证，凭证字号为：转字第2号。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.debit) + "/" + c.credit + " " + c.value);
        setValue(1, "E8", u("基本工资"), c.value);
        ui.clearRecords();
        ui.answer(common::MsgResult::Yes);  // the second voucher of the period
        EXPECT_EQ(run(mapWith({{workers, "基本工资", plain(c.debit, c.credit)}})).end, c.end);
        EXPECT_EQ(ui.lastBox().prompt,
                  c.end == DistributionEnd::Made ? common::WrapText(u(c.message), 34) : u(c.message));
        if (c.end != DistributionEnd::Made) {
            EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 0);
            EXPECT_EQ(counters(), before);
        }
    }
    // No entry stands on a blank department; E8's 50 is in 5501's line.
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FClsID = 2 AND coalesce(FObjID, '') = ''"), 0);
    EXPECT_EQ(entries(), QStringList({u("转|1|0|5502|2|01|3000.00|0.00|结转工资费用"),
                                      u("转|1|1|5502|2|02|2000.50|0.00|结转工资费用"),
                                      u("转|1|2|2211|0||0.00|5000.50|结转工资费用"),
                                      u("转|2|0|5501|0||5050.50|0.00|结转工资费用"),
                                      u("转|2|1|2211|0||0.00|5050.50|结转工资费用")}));
}

TEST_F(PayDistribution, GroupsOffPostingAndAFailureHalfWay) {
    setPref("FGroupVch", false);
    setValue(1, "E2", u("奖金"), "10");
    DistributionMap m = mapWith({{category, "基本工资", plain()}, {workers, "基本工资", plain("5502")}, {workers, "奖金", plain()}});
    // The map needs the department of 5502: fill it as the wizard would.
    DistributionCell dept = plain("5502");
    dept.debitCls = 2;
    dept.debitObj = "01";
    m.setCell(workers, itemId(u("基本工资")), dept);
    const QString before = counters();
    // The third voucher row fails: nothing of the run stays.
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER third_row BEFORE INSERT ON main.GLVch "
                         "WHEN (SELECT count(*) FROM main.GLVch) >= 2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .ok());
    EXPECT_EQ(run(m).end, DistributionEnd::Stays);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), 0);
    EXPECT_EQ(counters(), before);
    EXPECT_EQ(logs(4), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PADistribute"), 3);
    ASSERT_TRUE(db->exec("DROP TRIGGER temp.third_row").ok());

    // Groups off: the group is four blanks and the message names the number
    // only; posted at once with checks off and automatic posting on.
    setPref("fCheckVch", false);
    ASSERT_TRUE(db::SetOption("GL_AutoPost", true));
    ui.clearRecords();
    ASSERT_EQ(run(m).end, DistributionEnd::Made) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.boxes().at(0).prompt, common::WrapText(u("已生成了一张转账凭证，凭证字号为：第1号。"), 34));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FGroup = '    ' AND FPosted <> 0"), 4);

    // Checks required: never posted, whatever the option says.
    setPref("fCheckVch", true);
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(run(m).end, DistributionEnd::Made);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 2 AND FPosted = 0"), 4);
}

// ---- The wizard ------------------------------------------------------------

class PayDistributionWizard : public PayDistribution {
protected:
    void SetUp() override {
        PayDistribution::SetUp();
        if (HasFatalFailure())
            return;
        payroll::RegisterPayrollCommands();
    }
    void openWith(std::function<void(wizPayDistrb&)> act) {
        bool ran = false;
        WhenModal<wizPayDistrb>([&](wizPayDistrb& w) {
            act(w);
            ran = true;
            if (w.isVisible())
                w.btnCancel->click();
        });
        EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Pay"), QStringLiteral("mnuWPayDistribution")));
        EXPECT_TRUE(ran);
    }
};

TEST_F(PayDistributionWizard, RowChecksGoingForwardAndBack) {
    addAccount("5509", u("多核算"));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FMutiCls = 1 WHERE FAcctID = '5509'").ok());
    openWith([&](wizPayDistrb& w) {
        EXPECT_EQ(w.page(), 0);
        EXPECT_FALSE(w.btnPrev->isEnabled());
        w.btnNext->click();
        ASSERT_EQ(w.page(), 2);
        EXPECT_TRUE(w.btnNext->isEnabled());
        // A debit account without its credit account.
        QTest::keyClicks(w.txtDebitAcct, "5501");
        w.btnNext->click();
        EXPECT_EQ(w.page(), 2);
        EXPECT_EQ(ui.lastBox().prompt, common::WrapText(u("请输入对应的“应付工资”科目。"), 34));
        // A multi-class debit account: told at once, refused going forward,
        // let through going back.
        w.txtDebitAcct->clear();
        QTest::keyClicks(w.txtDebitAcct, "5509");
        EXPECT_EQ(ui.lastBox().prompt, u("“工资费用科目”科目不能是多核算科目。"));
        QTest::keyClicks(w.txtCreditAcct, "2211");
        ui.clearRecords();
        w.btnNext->click();
        EXPECT_EQ(w.page(), 2);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.lastBox().prompt, u("“工资费用科目”科目不能是多核算科目。"));
        ui.clearRecords();
        w.btnPrev->click();
        EXPECT_EQ(w.page(), 0);
        EXPECT_TRUE(ui.boxes().empty());
        // Back on page 2 another row keeps its own cell; the first one stays.
        w.btnNext->click();
        EXPECT_EQ(w.txtDebitAcct->text(), "5509");
        w.lstEmpGroup->setCurrentItem(w.lstEmpGroup->topLevelItem(1));
        EXPECT_EQ(w.txtDebitAcct->text(), "");
        w.lstEmpGroup->setCurrentItem(w.lstEmpGroup->topLevelItem(0));
        EXPECT_EQ(w.txtDebitAcct->text(), "5509");
        // A department account asks for the department.
        w.txtDebitAcct->setText("5502");
        EXPECT_TRUE(w.txtDebitObjID->isVisibleTo(&w));
        EXPECT_EQ(w.lblDebitClsID->text(), u("部门代码："));
        w.txtCreditAcct->setText("5502");
        EXPECT_FALSE(w.txtCreditObjID->isVisibleTo(&w));
        ui.clearRecords();
        w.btnNext->click();
        EXPECT_EQ(ui.lastBox().prompt, common::WrapText(u("请输入部门代码："), 34));
        // Cancel after a change asks; No drops the changes.
        ui.clearRecords();
        ui.answer(common::MsgResult::No);
        w.btnCancel->click();
        EXPECT_EQ(ui.lastBox().prompt, u("工资费用分配科目有修改，是否保存后再退出？"));
    });
    EXPECT_EQ(count("SELECT count(*) FROM PADistribute"), 0);
}

TEST_F(PayDistributionWizard, MakesTheVoucherFromTheLastPage) {
    openWith([&](wizPayDistrb& w) {
        w.btnNext->click();
        w.txtDebitAcct->setText("5501");
        w.txtCreditAcct->setText("2211");
        w.btnNext->click();
        ASSERT_EQ(w.page(), 3);
        EXPECT_EQ(w.btnNext->text(), u("完成"));
        EXPECT_EQ(w.txtVchDate->date(), QDate(2024, 1, 31));
        EXPECT_EQ(w.txtVchExp->text(), u("结转工资费用"));
        w.txtVchDate->setDate(QDate(2024, 2, 1));
        w.btnNext->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui.lastBox().prompt, u("凭证日期不在当前会计期间之内。"));
        w.txtVchDate->setDate(QDate(2024, 1, 20));
        w.btnNext->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.outcome().end, DistributionEnd::Made);
    });
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FModule = 'PA' AND FDate = '2024-01-20'"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM PADistribute"), 1);
}

TEST_F(PayDistributionWizard, NoCategoryDisablesPageTwo) {
    ASSERT_TRUE(db->exec("UPDATE GLEmp SET FEmpGroup = 0").ok());
    ASSERT_TRUE(db->exec("DELETE FROM GLEmpGroup WHERE FEmpGroupID <> 0").ok());
    openWith([&](wizPayDistrb& w) {
        w.btnNext->click();
        EXPECT_EQ(w.page(), 2);
        EXPECT_FALSE(w.btnNext->isEnabled());
        EXPECT_FALSE(w.txtDebitAcct->isEnabled());
        ui.clearRecords();
        w.btnCancel->click();
        EXPECT_TRUE(ui.boxes().empty());
    });
}

TEST_F(PayDistributionWizard, ReportEntriesOpenTheirWindows) {
    std::vector<QPointer<QWidget>> opened;
    auto previous = common::InstallWindowLauncher([&](const common::LaunchPlan& plan) {
        QWidget* w = plan.create();
        if (!w)
            return common::LaunchOutcome::Failed;
        opened.emplace_back(w);
        w->show();
        return common::LaunchOutcome::Opened;
    });
    auto report = [&](const char* name) {
        WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
        payroll::OpenPayReport(u(name));
    };
    report("工资费用分配表");
    EXPECT_EQ(ui.lastBox().prompt, common::WrapText(u("您还没有对工资费用进行分配，不能输出工资费用分配表。"), 34));
    // Without a layout the period dialog itself refuses and stays open.
    WhenModal<payroll::dlgPayFilter>([&](payroll::dlgPayFilter& d) {
        d.button(QStringLiteral("btnOK"))->click();
        EXPECT_EQ(ui.lastBox().prompt, u("无文件格式设置信息。"));
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
    payroll::OpenPayReport(u("银行代发工资文件"));
    report("工资配款表");
    EXPECT_EQ(ui.lastBox().prompt, u("无工资配款设置。"));
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(mapWith({{category, "基本工资", plain()}}).save(*db).ok());
    ui.clearRecords();
    report("工资费用分配表");
    ASSERT_EQ(opened.size(), 1u);
    // The build ran a progress over a step per category but 0 and payroll
    // item, and put it away.
    EXPECT_TRUE(ui.statusHistory().contains(u("正在生成工资费用分配表 "))) << ui.statusHistory().join(u'/').toStdString();
    const auto steps = db->scalar("SELECT ((SELECT count(*) FROM GLEmpGroup) - 1) * (SELECT count(*) FROM PAItem "
                                  "WHERE FIsPayrollData <> 0 AND FDeleted = 0)");
    ASSERT_TRUE(steps.ok());
    EXPECT_GT(steps->toInt(), 0);
    EXPECT_EQ(ui.progressMax(), steps->toInt());
    EXPECT_EQ(ui.progressValue(), steps->toInt());
    EXPECT_FALSE(ui.progressVisible());
    auto* table = qobject_cast<frmPayDistrb*>(opened[0].data());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->report().total, Money::units(1000));
    EXPECT_EQ(table->ProvideRow(1, nullptr), u("职员类别|基本工资|||合计|"));
    EXPECT_EQ(table->ProvideRow(3, nullptr), u("管理人员|5501|管理费用|1000.00|1000.00|"));
    // The total column is painted in the total row's colour; the other
    // columns keep their row's.
    table->resize(1500, 600);
    LedgerGrid& grid = table->screenGrid();
    grid.setCurrentRow(3);
    QCoreApplication::processEvents();
    const QImage shot = grid.viewport()->grab().toImage();
    QColor totalRow;
    table->ProvideRow(grid.rows(), &totalRow);
    for (const int col : {1, grid.cols()}) {
        SCOPED_TRACE(col);
        const QRect cell = grid.cellRect(4, col);
        ASSERT_FALSE(cell.isEmpty());
        const QColor painted = shot.pixelColor(cell.left() + 2, cell.center().y());
        EXPECT_EQ(painted, col == 1 ? books::RowColor(4) : totalRow);
    }
    EXPECT_EQ(totalRow, QColor(255, 255, 192));
    for (auto& w : opened)
        delete w.data();
    common::InstallWindowLauncher(previous);
}

// ---- The distribution table --------------------------------------------------

TEST_F(PayDistribution, TableOfCategoriesAndDistributedItems) {
    EXPECT_EQ(ReadDistributionReport(*db, 1)->state, DistributionReport::State::NoMapping);
    EXPECT_EQ(DistributionReportRefusal(DistributionReport::State::NoMapping),
              u("您还没有对工资费用进行分配，不能输出工资费用分配表。"));
    addCategory(u("临时工"));  // no mapping: its name and empty cells
    DistributionCell dept = plain("5502");
    dept.debitCls = 2;
    dept.debitObj = "02";
    DistributionMap m = mapWith({{category, "基本工资", plain()}, {workers, "基本工资", dept}});
    ASSERT_TRUE(m.save(*db).ok());
    // E3 deleted now: not in the sums.
    ASSERT_TRUE(db->exec("UPDATE GLObj SET FDeleted = 1 WHERE FClsID = 3 AND FObjID = 'E3'").ok());
    auto r = ReadDistributionReport(*db, 1);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->state, DistributionReport::State::Ok);
    // 奖金 is payroll data but no category distributes it.
    ASSERT_EQ(r->items.size(), 1u);
    EXPECT_EQ(r->items[0].name, u("基本工资"));
    EXPECT_EQ(r->kind, 1);
    ASSERT_EQ(r->rows.size(), 3u);
    EXPECT_EQ(r->rows[0].cells[0].code, "5501");
    EXPECT_EQ(r->rows[0].cells[0].amount, Money::units(1000));
    EXPECT_EQ(r->rows[1].cells[0].code, "5502-02");
    EXPECT_EQ(r->rows[1].cells[0].amount, *Money::parse("2000.50"));
    EXPECT_EQ(r->rows[2].category, u("临时工"));
    EXPECT_FALSE(r->rows[2].cells[0].mapped);
    EXPECT_TRUE(r->rows[2].total.isZero());
    EXPECT_EQ(r->total, *Money::parse("3000.50"));
    // Another period: the same columns, other sums.
    auto other = ReadDistributionReport(*db, 2);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other->items.size(), 1u);
    EXPECT_TRUE(other->total.isZero());
}

TEST_F(PayDistribution, TableKindFollowsTheNumberOfDistributedItems) {
    QStringList names = {u("职员代码"), u("职员姓名"), u("部门")};
    for (int i = 1; i <= 31; ++i)
        names << QStringLiteral("X%1").arg(i);
    setItems(names);
    for (const auto& [n, kind] : {std::pair{20, 1}, std::pair{21, 2}, std::pair{30, 2}, std::pair{31, 3}}) {
        ASSERT_TRUE(db->exec("DELETE FROM PADistribute").ok());
        DistributionMap m;
        ASSERT_TRUE(m.load(*db).ok());
        for (int i = 1; i <= n; ++i)
            m.setCell(category, itemId(QStringLiteral("X%1").arg(i)), plain());
        ASSERT_TRUE(m.save(*db).ok());
        auto r = ReadDistributionReport(*db, 1);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->kind, kind) << n;
        EXPECT_EQ(int(r->items.size()), n);
    }
}

}  // namespace
}  // namespace qb::test
