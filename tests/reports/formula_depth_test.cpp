// Formulas too deep to walk: the parser refuses them with its error at the
// place where the limit was passed (the item languages, which refuse
// nothing, stop reading there), so neither parsing nor calculating a
// report of another set can exhaust the stack.

#include "platform/formula/formula.h"
#include "platform/spreadsheet/sheet.h"

#include <gtest/gtest.h>
#include <memory>

namespace qb::test {
namespace {

using namespace formula;

QString Repeat(const char* piece, int times) {
    return QString::fromLatin1(piece).repeated(times);
}

struct DeepCase {
    const char* name;
    QString text;
    int errorPos;  // 0: parses
};

// 50,000 levels overflowed the stack before; the limits stop each kind of
// nesting where it passes them.
std::vector<DeepCase> Cases() {
    const int n = 50000;
    return {
        {"parentheses", Repeat("(", n) + "1" + Repeat(")", n), kMaxFormulaNesting + 1},
        {"signs", Repeat("-", n) + "1", kMaxFormulaNesting + 1},
        {"calls", Repeat("SUM(", n) + "1" + Repeat(")", n), 4 * kMaxFormulaNesting + 1},
        // A left-leaning chain is as deep as it is long: the operator that
        // makes the tree one level too deep is refused.
        {"chain", "1" + Repeat("+1", n), 2 * kMaxFormulaDepth},
        {"parentheses_at_the_limit",
         Repeat("(", kMaxFormulaNesting) + "1" + Repeat(")", kMaxFormulaNesting), 0},
        {"chain_at_the_limit", "1" + Repeat("+1", kMaxFormulaDepth - 1), 0},
    };
}

TEST(FormulaDepth, TheReportParserRefusesWhatIsTooDeepAtThePlaceOfTheLimit) {
    for (const DeepCase& c : Cases()) {
        const ParseResult r = Parse(c.text, ReportDialect());
        EXPECT_EQ(r.errorPos, c.errorPos) << c.name;
        EXPECT_EQ(r.root == nullptr, c.errorPos != 0) << c.name;
    }
    // At the limit the formula still counts.
    struct Zero : EvalContext {
        FValue cell(int, int) override { return FValue::num(0); }
    } context;
    EXPECT_EQ(EvaluateText("1" + Repeat("+1", kMaxFormulaDepth - 1), context, ReportDialect()),
              FValue::num(kMaxFormulaDepth));
}

TEST(FormulaDepth, TheItemLanguagesStopReadingAtTheLimit) {
    struct Zero : EvalContext {
        FValue cell(int, int) override { return FValue::num(1); }
        FValue account(const AccountRef&) override { return FValue::num(1); }
    } context;
    for (const Dialect* d : {&ItemFormulaDialect(), &RelationDialect()}) {
        // Nothing is refused: too many parentheses count 0; a long sum
        // stays one level of the tree and counts every term.
        const ParseResult deep = Parse(Repeat("(", 50000) + "1" + Repeat(")", 50000), *d);
        ASSERT_TRUE(deep.root) << d->name.toStdString();
        EXPECT_EQ(Evaluator(context, *d).evaluate(*deep.root), FValue::num(0));
        const ParseResult chain = Parse("1" + Repeat("+1", 50000), *d);
        ASSERT_TRUE(chain.root);
        EXPECT_LE(chain.root->height, kMaxFormulaDepth);
        EXPECT_EQ(Evaluator(context, *d).evaluate(*chain.root), FValue::num(50001));
    }
}

TEST(FormulaDepth, AReportCellTooDeepShowsTheSyntaxErrorAndTheRestCalculates) {
    spreadsheet::Sheet sheet;
    sheet.setRowCount(3);
    sheet.setColCount(2);
    sheet.setCalcMode(2);
    sheet.setCellFormula(1, 1, "=" + Repeat("(", 50000) + "1" + Repeat(")", 50000));
    sheet.setCellFormula(2, 1, "=1" + Repeat("+1", 50000));
    sheet.setCellFormula(3, 1, "=2*3");
    sheet.recalculate();
    EXPECT_EQ(sheet.cellText(1, 1), Errors::Syntax);
    EXPECT_EQ(sheet.cellText(2, 1), Errors::Syntax);
    EXPECT_EQ(sheet.cellText(3, 1), "6");
    int position = 0;
    EXPECT_EQ(sheet.evaluateFormula(Repeat("-", 50000) + "1", &position).left(5), Errors::Syntax);
    EXPECT_EQ(position, kMaxFormulaNesting + 1);
}

// Each formula of a chain of cells may be as deep as the parser allows; the
// depths add up along the chain, so evaluation counts them all and answers
// "#公式嵌套过深" where the stack would run out.  A chain of 2,000 plain
// cells still calculates.
TEST(FormulaDepth, AChainOfDeepCellsAnswersAnErrorAndPlainChainsCalculate) {
    auto chain = [](const QString& tail) {
        auto sheet = std::make_unique<spreadsheet::Sheet>();
        sheet->setRowCount(2000);
        sheet->setColCount(1);
        sheet->setCalcMode(2);
        // Row order calculates row 1 first, which reads all the others.
        sheet->setCellFormula(2000, 1, "=1");
        for (int r = 1; r < 2000; ++r)
            sheet->setCellFormula(r, 1, "=A" + QString::number(r + 1) + tail);
        sheet->recalculate();
        return sheet;
    };
    const auto deep = chain(Repeat("+1", kMaxFormulaDepth - 10));
    EXPECT_EQ(deep->cellText(1, 1), Errors::TooDeep);
    const auto plain = chain("+1");
    EXPECT_EQ(plain->cellText(1, 1), "2000");
}

}  // namespace
}  // namespace qb::test
