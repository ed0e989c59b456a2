// The payroll work tables of a period, the employee refresh, the employee
// conditions of a definition and the copy of the fixed items.
#include "payroll/pay_definitions.h"
#include "payroll/pay_worktables.h"
#include "period/period_close.h"
#include "period/year_end.h"
#include "tests/payroll/payroll_fixture.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

// Fixture for tests of the work table PATempEmployee. Its SetUp saves one item list for them all:
// two employee attributes, the amounts 基本工资 and 奖金, and the text item 备注.
class PayWorkTables : public PayrollFixture {
protected:
    void SetUp() override {
        PayrollFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the database is used.
        if (HasFatalFailure())
            return;
        setItems({"职员代码", "职员姓名", "基本工资", "奖金", "#备注"});
    }
    // Lists the codes in the connection's work table, ordered so that they compare with a fixed
    // list. The where text is appended directly after the table name, so it must bring its own
    // leading space and WHERE keyword, and params must follow the order of its placeholders.
    QStringList employees(Db& on, const QString& where = {}, const Params& params = {}) {
        QStringList out;
        auto q = on.prepare(QStringLiteral("SELECT FObjID FROM PATempEmployee") + where + QStringLiteral(" ORDER BY FObjID"));
        // A statement that does not prepare returns "?", so it cannot pass for the empty result
        // that some cases expect.
        if (!q)
            return {QStringLiteral("?")};
        q->bindAll(params);
        while (q->next().valueOr(false))
            out << q->getText(0);
        return out;
    }
};

// E2, E3 and E4 each miss one condition of the period's table while E1 meets them all, so a wrong
// row points at the condition that failed.
TEST_F(PayWorkTables, EmployeesOfAPeriod) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("乙"));  // data only in period 2
    addEmployee(QStringLiteral("E3"), QStringLiteral("丙"), 0);  // not in payroll
    addEmployee(QStringLiteral("E4"), QStringLiteral("丁"));  // disabled from period 3
    setValue(3, QStringLiteral("E1"), QStringLiteral("基本工资"), "100");
    setValue(3, QStringLiteral("E1"), QStringLiteral("备注"), "文字");
    setValue(2, QStringLiteral("E2"), QStringLiteral("基本工资"), "100");
    setValue(3, QStringLiteral("E3"), QStringLiteral("基本工资"), "100");
    setValue(3, QStringLiteral("E4"), QStringLiteral("基本工资"), "100");
    // E4 keeps its value in period 3, so only the flag can keep it out of the first table.
    ASSERT_TRUE(db->exec("UPDATE GLObj SET A3 = 1 WHERE FClsID = 3 AND FObjID = 'E4'").ok());
    auto n = payroll::BuildPayrollEmployeeTable(*db, false, 3);
    ASSERT_TRUE(n.ok()) << n.error().text.toStdString();
    EXPECT_EQ(*n, 1);
    EXPECT_EQ(employees(*db), QStringList({"E1"}));
    // The item columns are named by the ids and hold the values.
    auto v = db->scalar(QStringLiteral("SELECT \"%1\" || '/' || \"%2\" FROM PATempEmployee")
                            .arg(itemId("基本工资"))
                            .arg(itemId("备注")));
    // Amounts sit in the work table as integers scaled by 10000, so 100 reads as 1000000. Text
    // items come through unchanged.
    EXPECT_EQ(v->toText(), QStringLiteral("1000000/文字"));
    // With true as second argument the table also takes E3, who has no category, and the disabled
    // E4. E2 stays out because values in the period itself are still needed.
    ASSERT_TRUE(payroll::BuildPayrollEmployeeTable(*db, true, 3).ok());
    EXPECT_EQ(employees(*db), QStringList({"E1", "E3", "E4"}));
}

// Both connections use the same file but build different periods. If the table were shared, the
// second build would replace the first one's rows and the first list would show E2.
TEST_F(PayWorkTables, TwoConnectionsBuildTheirOwnPeriods) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("乙"));
    setValue(3, QStringLiteral("E1"), QStringLiteral("基本工资"), "1");
    setValue(5, QStringLiteral("E2"), QStringLiteral("基本工资"), "1");
    auto other = open(file);
    ASSERT_TRUE(payroll::BuildPayrollEmployeeTable(*db, false, 3).ok());
    ASSERT_TRUE(payroll::BuildPayrollEmployeeTable(*other, false, 5).ok());
    EXPECT_EQ(employees(*db), QStringList({"E1"}));
    EXPECT_EQ(employees(*other), QStringList({"E2"}));
    // Nothing of the shared file changed its layout.
    EXPECT_FALSE(other->tableExists("PATempEmployee") &&
                 other->scalar("SELECT count(*) FROM main.sqlite_master WHERE name = 'PATempEmployee'")->toInt() > 0);
}

// E1 and E2 start with values in periods 1 and 4, and E3 with none. The refresh of period 4 has to
// remove E2's row, keep E1's and give E3 one, without reaching into period 1.
TEST_F(PayWorkTables, RefreshDropsTheValuesOfThoseNoLongerPaid) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("乙"));
    addEmployee(QStringLiteral("E3"), QStringLiteral("丙"));
    for (const char* e : {"E1", "E2"}) {
        setValue(4, QString::fromLatin1(e), QStringLiteral("奖金"), "5");
        setValue(1, QString::fromLatin1(e), QStringLiteral("奖金"), "5");
    }
    ASSERT_TRUE(db->exec("UPDATE GLObj SET A4 = 1 WHERE FClsID = 3 AND FObjID = 'E2'").ok());
    ASSERT_TRUE(payroll::RefreshPayrollEmployeeData(*db, 4).ok());
    EXPECT_EQ(count("SELECT count(*) FROM PAData WHERE FPeriod = 4 AND FEmpID = 'E2'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM PAData WHERE FPeriod = 1 AND FEmpID = 'E2'"), 1);  // CalcAllPay 1
    // Paid employees get their placeholder row on the first value item.
    EXPECT_EQ(value(4, QStringLiteral("E3"), QStringLiteral("基本工资")), QStringLiteral("0.00"));
    EXPECT_EQ(value(4, QStringLiteral("E1"), QStringLiteral("奖金")), QStringLiteral("5.00"));
    // The placeholder row of 0.00 is enough to count as having values, so E3 answers true although
    // no amount was ever entered. The 3 is the class id of employees.
    EXPECT_TRUE(*payroll::HasPayrollValues(*db, 4, 3, QStringLiteral("E3")));
    EXPECT_FALSE(*payroll::HasPayrollValues(*db, 4, 3, QStringLiteral("E2")));
}

// The departments form a chain 01, 0101, 010101 beside a separate 02. E2 sits two levels below 01,
// which shows that the level search goes past the direct children.
TEST_F(PayWorkTables, DefinitionConditionsWithDepartmentLevels) {
    addDepartment(QStringLiteral("0101"), QStringLiteral("一科"), QStringLiteral("01"));
    addDepartment(QStringLiteral("010101"), QStringLiteral("一组"), QStringLiteral("0101"));
    addDepartment(QStringLiteral("02"), QStringLiteral("销售部"));
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"), -1, {}, QStringLiteral("01"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("乙"), -1, {}, QStringLiteral("010101"));
    addEmployee(QStringLiteral("E3"), QStringLiteral("丙"), -1, {}, QStringLiteral("02"));
    for (const char* e : {"E1", "E2", "E3"})
        setValue(1, QString::fromLatin1(e), QStringLiteral("奖金"), "5");
    // Built once for all cases, since the filter only selects from this table. The values set
    // above are what bring the three employees into it.
    ASSERT_TRUE(payroll::BuildPayrollEmployeeTable(*db, false, 1).ok());
    // With comp 0 the department must equal the value, with comp 1 it must differ. Levels widen
    // the value to its whole subtree before the comparison: "differs from 01" gives E2 and E3
    // without levels, but only E3 with them, because 010101 then counts as part of 01.
    struct Case {
        int comp;
        const char* value;
        bool levels;
        QStringList expected;
    } cases[] = {
        {0, "01", false, {"E1"}},
        {0, "01", true, {"E1", "E2"}},
        {1, "01", true, {"E3"}},
        {1, "01", false, {"E2", "E3"}},
        // A value is bound, never part of the statement.
        {0, "01' OR '1'='1", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Every case reuses filter 7, so a row left from the case before would join the new
        // condition.
        ASSERT_TRUE(db->exec("DELETE FROM GLEmpFilter").ok());
        ASSERT_TRUE(db->exec("INSERT INTO GLEmpFilter (FFilterID, FMore, FEmpItem, FComp, FValue) VALUES (7, 0, 1, ?, ?)",
                             {c.comp, QString::fromUtf8(c.value)})
                        .ok());
        auto f = payroll::BuildPayrollFilterSql(*db, 7, 1, c.levels);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(employees(*db, f->where, f->params), c.expected);
    }
}

// Conditions are applied in the order they were typed, 且 binding closer
// than 或, and read back in that order.
TEST_F(PayWorkTables, DefinitionConditionsKeepTheOrderTyped) {
    addDepartment(QStringLiteral("02"), QStringLiteral("销售部"));
    addDepartment(QStringLiteral("03"), QStringLiteral("生产部"));
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"), -1, {}, QStringLiteral("01"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("乙"), -1, {}, QStringLiteral("02"));
    addEmployee(QStringLiteral("E3"), QStringLiteral("丙"), -1, {}, QStringLiteral("03"));
    addEmployee(QStringLiteral("E4"), QStringLiteral("丁"), -1, {}, QStringLiteral("02"));
    for (const char* e : {"E1", "E2", "E3", "E4"})
        setValue(1, QString::fromLatin1(e), QStringLiteral("奖金"), "5");
    ASSERT_TRUE(payroll::BuildPayrollEmployeeTable(*db, false, 1).ok());
    using payroll::PayCondition;
    // The first argument says how a condition joins the one before it: -1 for the first, 0 for 且,
    // 1 for 或.
    auto dept = [](int more, const char* code) { return PayCondition{more, payroll::kCondDept, 0, QString::fromLatin1(code)}; };
    auto name = [](int more, const char* n) { return PayCondition{more, payroll::kCondName, 0, QString::fromUtf8(n)}; };
    // The first case reads as 01 或 (02 且 乙) and gives E1 and E2; plain left to right evaluation
    // would give E2 alone. In the last case 乙 is not in department 01, so the second pair matches
    // nobody and only E4 is left.
    struct Case {
        const char* typed;
        std::vector<PayCondition> conditions;
        QStringList expected;
    } cases[] = {
        {"部门01 或 部门02 且 乙", {dept(-1, "01"), dept(1, "02"), name(0, "乙")}, {"E1", "E2"}},
        {"部门02 且 乙 或 部门03", {dept(-1, "02"), name(0, "乙"), dept(1, "03")}, {"E2", "E3"}},
        {"部门01 或 部门02 或 部门03 且 丙", {dept(-1, "01"), dept(1, "02"), dept(1, "03"), name(0, "丙")},
         {"E1", "E2", "E3", "E4"}},
        {"部门02 且 丁 或 部门01 且 乙", {dept(-1, "02"), name(0, "丁"), dept(1, "01"), name(0, "乙")}, {"E4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        payroll::PayDefinitionSave d;
        // Each case saves with id -1 and works on with the id that the save returns.
        d.id = -1;
        d.kind = 20;
        d.name = QStringLiteral("条件");
        d.items = {itemId("奖金")};
        d.conditions = c.conditions;
        auto id = payroll::SavePayDefinition(*db, d);
        ASSERT_TRUE(id.ok());
        auto f = payroll::BuildPayrollFilterSql(*db, *id, 1);
        ASSERT_TRUE(f.ok());
        // Both sides are joined to plain strings so that a mismatch prints readable codes,
        // followed by the generated condition.
        EXPECT_EQ(employees(*db, f->where, f->params).join(u',').toStdString(), c.expected.join(u',').toStdString())
            << f->where.toStdString();
        auto back = payroll::ReadPayConditions(*db, *id);
        ASSERT_TRUE(back.ok());
        // The sizes must agree before the loop, which indexes both lists by the same position.
        ASSERT_EQ(back->size(), c.conditions.size());
        for (size_t i = 0; i < back->size(); ++i) {
            EXPECT_EQ((*back)[i].more, c.conditions[i].more) << i;
            EXPECT_EQ((*back)[i].value.toStdString(), c.conditions[i].value.toStdString()) << i;
        }
    }
}

TEST_F(PayWorkTables, FixedItemsCopyIntoTheNextPeriod) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("乙"), 0);
    // Leaves in period 1: nothing of his goes into period 2.
    addEmployee(QStringLiteral("E3"), QStringLiteral("丙"), -1, QDate(2024, 1, 20));
    // The result -1 tells "nothing to copy from" apart from a count of copied values. Adding
    // employees alone creates no pay data.
    EXPECT_EQ(*payroll::CopyFixedItems(*db, 2), -1);  // no pay data in period 1
    // Rows under filter 0 name the fixed items. 奖金 is entered under filter 3 instead, so it must
    // not be copied.
    ASSERT_TRUE(db->exec("INSERT INTO PAFilterItem VALUES (0, ?), (0, ?), (3, ?)",
                         {itemId("基本工资"), itemId("备注"), itemId("奖金")})
                    .ok());
    for (const char* e : {"E1", "E2", "E3"}) {
        setValue(1, QString::fromLatin1(e), QStringLiteral("基本工资"), "100");
        setValue(1, QString::fromLatin1(e), QStringLiteral("奖金"), "7");
        setValue(1, QString::fromLatin1(e), QStringLiteral("备注"), "x");
    }
    // Period 2 already holds a value of an item that is not fixed. The copy must go ahead all the
    // same and leave this 9 alone, neither clearing it nor replacing it with the 7 of period 1.
    setValue(2, QStringLiteral("E1"), QStringLiteral("奖金"), "9");
    EXPECT_TRUE(*payroll::HasPayData(*db, 2));
    // The 2 matches E1's two fixed items, 基本工资 and 备注. E2 has no category and E3 has left, so they
    // add nothing.
    EXPECT_EQ(*payroll::CopyFixedItems(*db, 2), 2);
    EXPECT_EQ(value(2, QStringLiteral("E1"), QStringLiteral("基本工资")), QStringLiteral("100.00"));
    EXPECT_EQ(value(2, QStringLiteral("E1"), QStringLiteral("备注")), QStringLiteral("x"));
    EXPECT_EQ(value(2, QStringLiteral("E1"), QStringLiteral("奖金")), QStringLiteral("9.00"));
    EXPECT_EQ(value(2, QStringLiteral("E2"), QStringLiteral("基本工资")), QString());
    EXPECT_EQ(count("SELECT count(*) FROM PAData WHERE FPeriod = 2 AND FEmpID = 'E3'"), 0);
}

}  // namespace
}  // namespace qb::test

namespace qb::test {
namespace {

// Takes over the item list of PayWorkTables and gives the closing tests a suite name of their own.
class PayClosing : public PayWorkTables {};

// The closing has to carry values by the same rules as CopyFixedItems: fixed items only, and none
// for an employee who left in the closed period.
TEST_F(PayClosing, ClosingCarriesTheFixedItems) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"));
    // Leaves in period 1: nothing of his goes into period 2, as with 复制.
    addEmployee(QStringLiteral("E3"), QStringLiteral("丙"), -1, QDate(2024, 1, 20));
    ASSERT_TRUE(db->exec("INSERT INTO PAFilterItem VALUES (0, ?), (0, ?)", {itemId("基本工资"), itemId("备注")}).ok());
    for (const char* e : {"E1", "E3"}) {
        setValue(1, QString::fromLatin1(e), QStringLiteral("基本工资"), "100");
        setValue(1, QString::fromLatin1(e), QStringLiteral("奖金"), "7");
        setValue(1, QString::fromLatin1(e), QStringLiteral("备注"), "x");
    }
    // The answers are queued before the call because the closing asks while it runs. If it does
    // not finish, the prompts it showed are printed.
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes});
    ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(value(2, QStringLiteral("E1"), QStringLiteral("基本工资")), QStringLiteral("100.00"));
    EXPECT_EQ(value(2, QStringLiteral("E1"), QStringLiteral("备注")), QStringLiteral("x"));
    // 奖金 is not listed under filter 0, so the new period starts without a row for it.
    EXPECT_EQ(value(2, QStringLiteral("E1"), QStringLiteral("奖金")), QString());
    EXPECT_EQ(count("SELECT count(*) FROM PAData WHERE FPeriod = 2 AND FEmpID = 'E3'"), 0);
}

TEST_F(PayClosing, YearEndKeepsTheFixedItemsAsPeriodOne) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"));
    setItems({"职员代码", "职员姓名", "基本工资", "奖金", "#备注", "旧项"});
    ASSERT_TRUE(db->exec("INSERT INTO PAFilterItem VALUES (0, ?)", {itemId("基本工资")}).ok());
    // The id is taken while 旧项 is still in the list, so that the last check can look for its row
    // by id after the item is gone.
    const int old = itemId("旧项");
    setValue(12, QStringLiteral("E1"), QStringLiteral("基本工资"), "100");
    setValue(12, QStringLiteral("E1"), QStringLiteral("奖金"), "7");
    setValue(11, QStringLiteral("E1"), QStringLiteral("基本工资"), "90");
    // Saving the list again without 旧项 drops it. The other items keep their ids, so the values
    // written above still belong to them.
    setItems({"职员代码", "职员姓名", "基本工资", "奖金", "#备注"});
    setPref("FCurrPeriod", 12);
    ui.answer({common::MsgResult::Yes, common::MsgResult::Yes, common::MsgResult::Yes});
    ASSERT_EQ(period::CloseYear(*db, QString()), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(value(1, QStringLiteral("E1"), QStringLiteral("基本工资")), QStringLiteral("100.00"));
    // The 100 of period 12 is the one row left, now in period 1. The 90 of period 11 and the 奖金 of
    // period 12 must both be gone.
    EXPECT_EQ(count("SELECT count(*) FROM PAData"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PAItem WHERE FItemID = ?", {old}), 0);
}

}  // namespace
}  // namespace qb::test
