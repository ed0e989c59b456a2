// The pay-method language: statements, blocks, precedence, texts and the
// positions of its errors.
#include "platform/formula/pay_method.h"

#include <gtest/gtest.h>

namespace qb::formula {
namespace {

// Gives a test seven variables with known starting values and keeps the ids that addVariable
// returns, through which values and flags are reached later. The kind of the starting value
// matters: 应发合计 starts as a number, and the error cases expect text assigned to it to be refused.
// 奖金 is also the beginning of 奖金补贴, so a method that uses both shows whether whole names are
// matched.
struct Fixture {
    PayMethod m;
    int base, bonus, extra, total, dept, sex, note;
    Fixture() {
        base = m.addVariable(QStringLiteral("基本工资"), FValue::num(0));
        bonus = m.addVariable(QStringLiteral("奖金"), FValue::num(0));
        extra = m.addVariable(QStringLiteral("奖金补贴"), FValue::num(0));
        total = m.addVariable(QStringLiteral("应发合计"), FValue::num(0));
        note = m.addVariable(QStringLiteral("备注"), FValue::str(QString()));
        dept = m.addVariable(QStringLiteral("部门代码"), FValue::str(QString()));
        sex = m.addVariable(QStringLiteral("性别"), FValue::str(QStringLiteral("男")));
    }
};

TEST(PayMethod, EvaluatesStatementsAndBlocks) {
    struct Case {
        const char* method;
        double base, bonus;
        const char* dept;
        const char* sex;
        double total;
    } cases[] = {
        {"应发合计 = 基本工资 + 奖金", 1000, 200, "", "男", 1200},
        {"应发合计 = 基本工资 + 奖金 * 2", 1000, 200, "", "男", 1400},
        {"应发合计 = (基本工资 + 奖金) / 2", 1000, 200, "", "男", 600},
        // Nested blocks with an alternative.
        {"如果 部门代码 = \"01\" 则\r\n  如果 奖金 > 100 则\r\n    应发合计 = 1\r\n  否则\r\n    应发合计 = 2\r\n  如果完\r\n"
         "否则\r\n  应发合计 = 3\r\n如果完",
         0, 150, "01", "男", 1},
        {"如果 部门代码 = \"01\" 则\r\n  如果 奖金 > 100 则\r\n    应发合计 = 1\r\n  否则\r\n    应发合计 = 2\r\n  如果完\r\n"
         "否则\r\n  应发合计 = 3\r\n如果完",
         0, 50, "01", "男", 2},
        {"如果 部门代码 = \"01\" 则\r\n  应发合计 = 1\r\n否则\r\n  应发合计 = 3\r\n如果完", 0, 0, "02", "男", 3},
        // 是 and 不是, written without blanks around them.
        {"如果 性别是\"女\" 则\r\n应发合计 = 7\r\n如果完", 0, 0, "", "女", 7},
        {"如果 性别不是\"女\" 则\r\n应发合计 = 7\r\n如果完", 0, 0, "", "女", 0},
        // 且 binds closer than 或: true 或 (false 且 false).
        {"如果 奖金 = 1 或 奖金 = 2 且 基本工资 = 3 则\r\n应发合计 = 9\r\n如果完", 0, 1, "", "男", 9},
        {"如果 (奖金 = 1 或 奖金 = 2) 且 基本工资 = 3 则\r\n应发合计 = 9\r\n如果完", 0, 1, "", "男", 0},
        // Comments; a text that reads as a number compares as one.
        {"// 应发合计 = 5\r\n   //应发合计 = 6\r\n应发合计 = 基本工资", 4, 0, "", "男", 4},
        {"如果 部门代码 = 1 则\r\n应发合计 = 8\r\n如果完", 0, 0, "01", "男", 8},
    };
    // A new fixture for each case keeps results apart. 应发合计 starts at 0, so a case that expects 0
    // proves that its branch was not taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Fixture f;
        f.m.setText(QString::fromUtf8(c.method));
        // Values are set after the text and before the run, since run(true) computes with the
        // values held at that moment.
        f.m.setValue(f.base, FValue::num(c.base));
        f.m.setValue(f.bonus, FValue::num(c.bonus));
        f.m.setValue(f.dept, FValue::str(QString::fromUtf8(c.dept)));
        f.m.setValue(f.sex, FValue::str(QString::fromUtf8(c.sex)));
        ASSERT_TRUE(f.m.run(true)) << f.m.errorMessage().toStdString();
        EXPECT_EQ(f.m.value(f.total).number, c.total);
    }
}

// With run(false) the assigned flags cover both branches, although 奖金 is 0 and only the second
// would be executed. The changed flags follow the branch that run(true) really takes.
TEST(PayMethod, AssignedAndChangedFlags) {
    Fixture f;
    f.m.setText(QStringLiteral("如果 奖金 > 0 则\r\n应发合计 = 奖金\r\n否则\r\n奖金补贴 = 1\r\n如果完"));
    ASSERT_TRUE(f.m.run(false));
    EXPECT_TRUE(f.m.isAssigned(f.total));
    EXPECT_TRUE(f.m.isAssigned(f.extra));
    EXPECT_FALSE(f.m.isAssigned(f.bonus));
    EXPECT_FALSE(f.m.isAssigned(f.base));
    f.m.setValue(f.bonus, FValue::num(5));
    ASSERT_TRUE(f.m.run(true));
    EXPECT_TRUE(f.m.changed(f.total));
    EXPECT_FALSE(f.m.changed(f.extra));
    // With 奖金 back at 0 the other branch runs. The flag that the previous run set on 应发合计 must be
    // gone, so each run starts its changed flags afresh.
    f.m.setValue(f.bonus, FValue::num(0));
    ASSERT_TRUE(f.m.run(true));
    EXPECT_FALSE(f.m.changed(f.total));
    EXPECT_TRUE(f.m.changed(f.extra));
}

TEST(PayMethod, ErrorsCarryTheirPosition) {
    struct Case {
        const char* method;
        int position;  // 1-based character position in the text
        const char* message;
    } cases[] = {
        // "奖金X" is no variable: the error points at it.
        {"应发合计 = 基本工资 + 奖金X", 15, "工资计算方法中有未定义的项目：奖金X"},
        {"应发合计 = 1\r\n如果 奖金 > 1 则\r\n应发合计 = 2", 11, "“如果”没有对应的“如果完”"},
        {"否则", 1, "“否则”没有对应的“如果”"},
        {"如果完", 1, "“如果完”没有对应的“如果”"},
        {"如果 奖金 > 1\r\n如果完", 1, "“如果”语句应以“则”结束"},
        {"应发合计 = \"abc\"", 8, "不能把文字赋给数值项目：应发合计"},
        {"应发合计 = 备注", 8, "不能把文字赋给数值项目：应发合计"},
        {"奖金 + 1", 1, "工资计算方法语法错误"},
        {"未知 = 1", 1, "工资计算方法中有未定义的项目：未知"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Fixture f;
        int heardPos = 0;
        QString heard;
        // The handler is in place before the text is set and run, so that it hears the error
        // whichever step finds it. It must get the same position and message that the getters
        // return afterwards.
        f.m.setErrorHandler([&](int pos, const QString& msg) {
            heardPos = pos;
            heard = msg;
        });
        f.m.setText(QString::fromUtf8(c.method));
        EXPECT_FALSE(f.m.run(false));
        // Positions count characters, not bytes, and a line end counts as two. In the second case
        // the digit 1 is character 8, the line end takes 9 and 10, and the unclosed 如果 is at 11.
        EXPECT_EQ(f.m.errorPosition(), c.position);
        EXPECT_EQ(f.m.errorMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(heardPos, c.position);
        EXPECT_EQ(heard, f.m.errorMessage());
    }
}

TEST(PayMethod, RunTimeFailures) {
    Fixture f;
    // Division by zero fails the run at the expression; so does a
    // comparison of a text that reads as no number with a number.
    f.m.setText(QStringLiteral("应发合计 = 基本工资 / 奖金"));
    // The check passes although the divisor 奖金 is still 0, so run(false) does not report a
    // division by zero. Only run(true) fails below, at character 8, where the expression starts
    // after "应发合计 = ".
    ASSERT_TRUE(f.m.run(false));
    f.m.setValue(f.base, FValue::num(10));
    EXPECT_FALSE(f.m.run(true));
    EXPECT_EQ(f.m.errorPosition(), 8);
    // A new text on the same object keeps the variables and their ids.
    f.m.setText(QStringLiteral("如果 部门代码 > 3 则\r\n应发合计 = 1\r\n如果完"));
    // Unlike "01", which equals 1 in the table above, 财务 cannot be read as a number.
    f.m.setValue(f.dept, FValue::str(QStringLiteral("财务")));
    EXPECT_FALSE(f.m.run(true));
    // A null reads as 0 or "".
    f.m.setText(QStringLiteral("备注 = 部门代码\r\n应发合计 = 奖金 + 1"));
    f.m.setValue(f.dept, FValue::empty());
    f.m.setValue(f.bonus, FValue::empty());
    ASSERT_TRUE(f.m.run(true));
    EXPECT_EQ(f.m.value(f.note).text, QString());
    EXPECT_EQ(f.m.value(f.total).number, 1);
}

// The variables are added in capitals and the method writes them in small letters: 3 * 2 must
// arrive in T. indexOf finds the id under either spelling too.
TEST(PayMethod, LatinNamesIgnoreCase) {
    PayMethod m;
    const int jj = m.addVariable(QStringLiteral("JJ"), FValue::num(3));
    const int t = m.addVariable(QStringLiteral("T"), FValue::num(0));
    m.setText(QStringLiteral("t = jj * 2"));
    ASSERT_TRUE(m.run(true));
    EXPECT_EQ(m.value(t).number, 6);
    EXPECT_EQ(m.indexOf(QStringLiteral("jj")), jj);
}

}  // namespace
}  // namespace qb::formula
