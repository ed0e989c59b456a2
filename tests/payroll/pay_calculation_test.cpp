// The batch calculation of a period: who is calculated, what is written,
// and where a failure stops it.
#include "basedata/item_maintenance.h"
#include "payroll/pay_calculation.h"
#include "platform/formula/pay_method.h"
#include "tests/payroll/payroll_fixture.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

class PayCalculation : public PayrollFixture {
protected:
    void SetUp() override {
        PayrollFixture::SetUp();
        if (HasFatalFailure())
            return;
        setItems({"职员代码", "职员姓名", "部门", "基本工资", "奖金", "应发合计", "#备注"},
                 QStringLiteral("// 合计\r\n应发合计 = 基本工资 / 3 + 奖金\r\n如果 部门 = \"管理部\" 则\r\n"
                                "  奖金 = 奖金 + 0\r\n如果完"));
    }
    Result<payroll::PayCalcOutcome> calculate(int period) {
        payroll::PayEngine engine;
        return payroll::CalculatePayroll(*db, engine, period);
    }
};

TEST_F(PayCalculation, WhoIsCalculatedAndWhatIsWritten) {
    // Period 2 of 2024 starts on 2024-02-01.
    addEmployee(QStringLiteral("E1"), QStringLiteral("在职"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("首日离职"), -1, QDate(2024, 2, 1));
    addEmployee(QStringLiteral("E3"), QStringLiteral("前日离职"), -1, QDate(2024, 1, 31));
    addEmployee(QStringLiteral("E4"), QStringLiteral("不发工资"), 0);
    for (const char* e : {"E1", "E2", "E3", "E4"}) {
        setValue(2, QString::fromLatin1(e), QStringLiteral("基本工资"), "10");
        setValue(2, QString::fromLatin1(e), QStringLiteral("备注"), "t");
    }
    // Hired on the period's last day, and the day after it: only the first
    // is paid in it (the entry window would drop the other's rows too).
    for (const auto& [code, hired] : {std::pair{"E5", QDate(2024, 2, 29)}, std::pair{"E6", QDate(2024, 3, 1)}}) {
        basedata::ItemRecord r;
        r.classId = 3;
        r.code = QString::fromLatin1(code);
        r.name = r.code;
        r.employee.group = category;
        r.employee.dept = QStringLiteral("01");
        r.employee.hireDate = hired;
        ASSERT_TRUE(basedata::AddItem(*db, r).ok());
    }
    auto out = calculate(2);
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(out->stopped);
    EXPECT_EQ(out->calculated, 3);
    EXPECT_EQ(value(2, QStringLiteral("E5"), QStringLiteral("应发合计")), QStringLiteral("0.00"));
    EXPECT_EQ(count("SELECT count(*) FROM PAData WHERE FEmpID = 'E6'"), 0);
    // 10 / 3 rounded to cents; an item without a row gets one with 0.
    EXPECT_EQ(value(2, QStringLiteral("E1"), QStringLiteral("应发合计")), QStringLiteral("3.33"));
    EXPECT_EQ(value(2, QStringLiteral("E1"), QStringLiteral("奖金")), QStringLiteral("0.00"));
    EXPECT_EQ(value(2, QStringLiteral("E2"), QStringLiteral("应发合计")), QStringLiteral("3.33"));
    EXPECT_EQ(value(2, QStringLiteral("E3"), QStringLiteral("应发合计")), QString());
    EXPECT_EQ(value(2, QStringLiteral("E4"), QStringLiteral("应发合计")), QString());
    // Text items are inputs only; attribute items hold no rows.
    EXPECT_EQ(value(2, QStringLiteral("E1"), QStringLiteral("备注")), QStringLiteral("t"));
    EXPECT_EQ(count("SELECT count(*) FROM PAData d JOIN PAItem i ON i.FItemID = d.FItemID WHERE i.FEmpField IS NOT "
                    "NULL"),
              0);
}

TEST_F(PayCalculation, AnEngineFailureStopsAtThatEmployee) {
    setMethod(QStringLiteral("应发合计 = 基本工资 / 奖金"));
    for (int i = 1; i <= 6; ++i) {
        const QString e = QStringLiteral("E%1").arg(i);
        addEmployee(e, e);
        setValue(1, e, QStringLiteral("基本工资"), "100");
        setValue(1, e, QStringLiteral("奖金"), i == 5 ? "0" : "4");
        setValue(1, e, QStringLiteral("应发合计"), "1");
    }
    auto out = calculate(1);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out->stopped);
    EXPECT_EQ(out->employee, QStringLiteral("E5"));
    EXPECT_EQ(out->calculated, 4);
    EXPECT_FALSE(out->message.isEmpty());
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(value(1, QStringLiteral("E%1").arg(i), QStringLiteral("应发合计")),
                  i <= 4 ? QStringLiteral("25.00") : QStringLiteral("1.00"))
            << i;
}

TEST_F(PayCalculation, AFailedWriteRollsTheEmployeeBack) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("乙"));
    addEmployee(QStringLiteral("E3"), QStringLiteral("丙"));
    for (const char* e : {"E1", "E2", "E3"}) {
        setValue(1, QString::fromLatin1(e), QStringLiteral("基本工资"), "30");
        setValue(1, QString::fromLatin1(e), QStringLiteral("奖金"), "1");
    }
    // The disk refuses E2's total, its last write: its bonus, written
    // before, must not stay half done.
    ASSERT_TRUE(db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON PAData WHEN NEW.FEmpID = 'E2' AND "
                                        "NEW.FItemID = %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                             .arg(itemId(QStringLiteral("应发合计"))))
                    .ok());
    ASSERT_TRUE(db->exec("UPDATE PAData SET FData = 12345 WHERE FEmpID = 'E2' AND FItemID = ?", {itemId("奖金")}).ok());
    setValue(1, QStringLiteral("E2"), QStringLiteral("应发合计"), "0");  // the row exists: the write is an update
    auto out = calculate(1);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out->stopped);
    EXPECT_EQ(out->employee, QStringLiteral("E2"));
    EXPECT_EQ(out->calculated, 1);
    EXPECT_EQ(value(1, QStringLiteral("E1"), QStringLiteral("应发合计")), QStringLiteral("11.00"));
    // Written back it would be rounded to 1.23.
    EXPECT_EQ(count("SELECT CAST(FData AS INTEGER) + 0 FROM PAData WHERE FEmpID = 'E2' AND FItemID = ?", {itemId("奖金")}), 12345);
    EXPECT_EQ(value(1, QStringLiteral("E3"), QStringLiteral("应发合计")), QString());
}

// Blocks nested far deeper than any real method would exhaust the stack of
// the calculation: such a method is never stored, by the save or by the
// import from another set, and one an older set already holds stops the
// calculation with the message in place of bringing it down.
TEST_F(PayCalculation, AMethodNestedTooDeepIsNeitherStoredNorRun) {
    auto nested = [](int depth) {
        QString m;
        for (int i = 0; i < depth; ++i)
            m += QStringLiteral("如果 月份 = 1 则\r\n");
        m += QStringLiteral("应发合计 = 7\r\n");
        for (int i = 0; i < depth; ++i)
            m += QStringLiteral("如果完\r\n");
        return m;
    };
    const QString tooDeep = QStringLiteral("工资计算方法中“如果”语句的嵌套超过1000层");
    addEmployee(QStringLiteral("E1"), QStringLiteral("甲"));
    setValue(1, QStringLiteral("E1"), QStringLiteral("应发合计"), "1");

    // At the bound the method is stored and runs.
    const QString deepest = nested(formula::kPayMethodMaxNesting);
    setMethod(deepest);
    auto out = calculate(1);
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(out->stopped) << out->message.toStdString();
    EXPECT_EQ(value(1, QStringLiteral("E1"), QStringLiteral("应发合计")), QStringLiteral("7.00"));

    const auto items = count("SELECT count(*) FROM PAItem");
    for (int depth : {formula::kPayMethodMaxNesting + 1, 30000}) {
        SCOPED_TRACE(depth);
        const QString method = nested(depth);
        int position = 0;
        EXPECT_EQ(formula::PayMethodNestingError(method, &position), tooDeep);
        EXPECT_EQ(position, 1 + formula::kPayMethodMaxNesting * int(QStringLiteral("如果 月份 = 1 则\r\n").size()));
        auto list = payroll::ReadPayItems(*db);
        ASSERT_TRUE(list.ok());
        payroll::PayItemsSave save;
        save.list = *list;
        save.method = method;
        save.methodChanged = true;
        auto saved = payroll::SavePayItems(*db, save);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().text, tooDeep);
        auto replaced = payroll::ReplacePayItemsAndMethod(*db, {}, method);
        ASSERT_FALSE(replaced.ok());
        EXPECT_EQ(replaced.error().text, tooDeep);
        EXPECT_EQ(*payroll::ReadPayMethod(*db), deepest);
        EXPECT_EQ(count("SELECT count(*) FROM PAItem"), items);
    }

    // Stored before the bound was kept: the calculation stops at the first
    // employee and says why; nothing is written.
    ASSERT_TRUE(db->exec("UPDATE PAFormula SET FFormula = ?", {nested(30000)}).ok());
    setValue(1, QStringLiteral("E1"), QStringLiteral("应发合计"), "1");
    out = calculate(1);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out->stopped);
    EXPECT_EQ(out->message, tooDeep);
    EXPECT_EQ(out->calculated, 0);
    EXPECT_EQ(value(1, QStringLiteral("E1"), QStringLiteral("应发合计")), QStringLiteral("1.00"));
}

}  // namespace
}  // namespace qb::test
