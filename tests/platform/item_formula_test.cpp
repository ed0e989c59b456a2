// The item languages of the analysis reports and of the consolidation
// relations: sums of any length count every term, each step is a currency
// amount taken left to right, and an overflowing step keeps its left
// operand.  A division by zero leaves an analysis formula without a value
// (a ratio over a zero is no figure, never its numerator); the relation
// language keeps the left operand.  The report language keeps its own error.

#include "platform/formula/formula.h"

#include <gtest/gtest.h>
#include <optional>

namespace qb::formula {
namespace {

// Row n of the analysis report holds n; every report item or account is 1.
struct Rows : EvalContext {
    FValue cell(int row, int) override { return FValue::num(row); }
    FValue account(const AccountRef& ref) override { return FValue::num(ref.acctSpec == QLatin1String("A") ? 7 : 1); }
};

double Value(const QString& text, const Dialect& dialect) {
    Rows rows;
    const FValue v = EvaluateText(text, rows, dialect);
    EXPECT_TRUE(v.isNumber()) << text.toStdString();
    return v.number;
}

TEST(ItemFormula, ASumOfAnyLengthCountsEveryTerm) {
    for (const int terms : {1000, 1001, 100000}) {
        EXPECT_EQ(Value(QStringLiteral("[1]") + QStringLiteral("+[1]").repeated(terms - 1), ItemFormulaDialect()), terms)
            << terms;
        EXPECT_EQ(Value(QStringLiteral("<B>") + QStringLiteral("+<B>").repeated(terms - 1), RelationDialect()), terms)
            << terms;
    }
    // A long product and a long difference, still left to right.
    EXPECT_EQ(Value(QStringLiteral("[2]") + QStringLiteral("*[1]").repeated(5000), ItemFormulaDialect()), 2);
    EXPECT_EQ(Value(QStringLiteral("[3]") + QStringLiteral("-[1]").repeated(3000), ItemFormulaDialect()), -2997);
}

constexpr std::optional<double> kNoValue = std::nullopt;

struct StepCase {
    const char* text;
    std::optional<double> item;  // the item language (rows [n] hold n, accounts 1, <A> 7)
    double relation;             // the relation language ("[n]" passed over)
};

TEST(ItemFormula, EachLevelJoinsItsOwnOperandsAndAFailedStepKeepsTheLeft) {
    const StepCase cases[] = {
        {"<A>/0", kNoValue, 7},       // the value of the item, as the consolidation's check reads it
        {"10/0", kNoValue, 10},
        {"10/0*2", kNoValue, 20},     // no value passes through every later step
        {"1+10/0", kNoValue, 11},
        {"(5+5)/(3-3)", kNoValue, 10},
        {"[2]/([1]-[1])+[3]", kNoValue, 5},
        {"0/5", 0, 0},
        {"10/3", 3.3333, 3.3333},     // currency: four decimals
        {"(1+2)*3", 9, 9},            // the parenthesis is one operand of the product
        {"2*3+4*5-1", 25, 25},
        {"1-(2-3)", 2, 2},
        {"-[2]+[3]", 1, 1},           // the relation passes over "[" and "]": -2+3
        {"900000000000000+900000000000000-1", 899999999999999, 899999999999999},  // the overflow keeps the left
    };
    for (const StepCase& c : cases) {
        if (c.item) {
            EXPECT_DOUBLE_EQ(Value(QString::fromUtf8(c.text), ItemFormulaDialect()), *c.item) << c.text;
        } else {
            Rows rows;
            EXPECT_EQ(EvaluateText(QString::fromUtf8(c.text), rows, ItemFormulaDialect()),
                      FValue::err(Errors::DivideByZero))
                << c.text;
        }
        EXPECT_DOUBLE_EQ(Value(QString::fromUtf8(c.text), RelationDialect()), c.relation) << c.text;
    }
    // The report language keeps its error for a division by zero.
    Rows rows;
    EXPECT_EQ(EvaluateText(QStringLiteral("10/0"), rows, ReportDialect()), FValue::err(Errors::DivideByZero));
}

// A name runs to the first keyword after which it is a known name; the
// table is asked only while the name could still be one, so a long run of
// letters costs one pass and not one question per keyword.
TEST(ItemFormula, ANameIsReadInOnePassWhateverItsLength) {
    int asked = 0;
    const NameTable names = [&](const QString& name) {
        ++asked;
        return name == QStringLiteral("应发合计") ? 0 : -1;
    };
    const QString known = QStringLiteral("应发合计且");
    EXPECT_EQ(NameEnd(known, 0, names), 4);
    const QString run = QString(100000, QChar(u'且'));
    asked = 0;
    EXPECT_EQ(NameEnd(run, 0, names), run.size());
    EXPECT_LE(asked, kMaxVariableNameLength);
    // A name just within the length still ends at its keyword.
    const QString longName(kMaxVariableNameLength, QChar(u'甲'));
    const NameTable longNames = [&](const QString& name) { return name == longName ? 3 : -1; };
    EXPECT_EQ(NameEnd(longName + QStringLiteral("或") + longName, 0, longNames), kMaxVariableNameLength);
}

}  // namespace
}  // namespace qb::formula
