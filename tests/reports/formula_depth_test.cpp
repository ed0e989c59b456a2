// Formulas too deep to walk: the parser refuses them with its error at the
// place where the limit was passed, in every language, so neither parsing
// nor calculating a report of another set can exhaust the stack.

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
        {"parentheses_at_the_limit",
         Repeat("(", kMaxFormulaNesting) + "1" + Repeat(")", kMaxFormulaNesting), 0},
        // A chain of one level is one level of the tree, however long.
        {"chain", "1" + Repeat("+1", n), 0},
    };
}

TEST(FormulaDepth, TheReportParserRefusesWhatIsTooDeepAtThePlaceOfTheLimit) {
    for (const DeepCase& c : Cases()) {
        const ParseResult r = Parse(c.text, ReportDialect());
        EXPECT_EQ(r.errorPos, c.errorPos) << c.name;
        EXPECT_EQ(r.root == nullptr, c.errorPos != 0) << c.name;
    }
}

// The report language refused a sum of more than 1,000 terms ("#公式非法" at
// position 3,000 of "A1+A1+..."), while the item languages summed any
// number: each now counts every term, of sums and products alike, left to
// right.
TEST(FormulaDepth, ALongChainCountsEveryTermInEveryLanguage) {
    struct Ones : EvalContext {
        FValue cell(int, int) override { return FValue::num(1); }
        FValue account(const AccountRef&) override { return FValue::num(1); }
    } context;
    struct Case {
        const char* dialect;
        const Dialect* d;
        const char* term;  // a term that counts 1
    };
    for (const Case& c : {Case{"report", &ReportDialect(), "A1"}, Case{"item", &ItemFormulaDialect(), "[1]"},
                          Case{"relation", &RelationDialect(), "<1>"}}) {
        const QString term = QString::fromLatin1(c.term);
        for (const int terms : {999, 1000, 1001, 5000, 50000}) {
            const QString sum = term + QString(QLatin1Char('+') + term).repeated(terms - 1);
            const ParseResult parsed = Parse(sum, *c.d);
            ASSERT_TRUE(parsed.root) << c.dialect << " " << terms << " at " << parsed.errorPos;
            EXPECT_LE(parsed.root->height, 3) << c.dialect << " " << terms;
            EXPECT_EQ(Evaluator(context, *c.d).evaluate(*parsed.root), FValue::num(terms)) << c.dialect << " " << terms;
        }
        const QString product = term + QString(QLatin1Char('*') + term).repeated(5000);
        EXPECT_EQ(EvaluateText(product, context, *c.d), FValue::num(1)) << c.dialect;
    }
    // The operators of a level in turn, left to right.
    EXPECT_EQ(EvaluateText("10-2-3+4", context, ReportDialect()), FValue::num(9));
    EXPECT_EQ(EvaluateText("2*3/4*8", context, ReportDialect()), FValue::num(12));
    EXPECT_EQ(EvaluateText("1-1" + Repeat("-1", 1500), context, ReportDialect()), FValue::num(-1500));
    EXPECT_EQ(EvaluateText("A1/0+1", context, ReportDialect()), FValue::err(Errors::DivideByZero));
}

// The item languages read past what they do not know, but a formula nested
// beyond the limit is refused as the report and pay languages refuse it:
// before, 257 parentheses around 1+2*3 counted 0 and "1+(1+(..." 300 deep
// counted 257, without a word.  At the limit they still count.
TEST(FormulaDepth, TheItemLanguagesRefuseWhatIsNestedTooDeep) {
    struct Ones : EvalContext {
        FValue cell(int, int) override { return FValue::num(1); }
        FValue account(const AccountRef&) override { return FValue::num(1); }
    } context;
    const int limit = kMaxFormulaNesting;
    for (const Dialect* d : {&ItemFormulaDialect(), &RelationDialect()}) {
        SCOPED_TRACE(d->name.toStdString());
        struct Case {
            QString text;
            int errorPos;  // 0: parses
            double value;
        };
        const Case cases[] = {
            {Repeat("(", limit + 1) + "1+2*3" + Repeat(")", limit + 1), limit + 1, 0},
            {Repeat("(", 50000) + "1" + Repeat(")", 50000), limit + 1, 0},
            {Repeat("1+(", 300) + "1" + Repeat(")", 300), 3 * limit + 3, 0},
            {Repeat("(", limit) + "1+2*3" + Repeat(")", limit), 0, 7},
            {Repeat("1+(", limit) + "1" + Repeat(")", limit), 0, limit + 1},
            // A long sum stays one level of the tree and counts every term.
            {"1" + Repeat("+1", 50000), 0, 50001},
        };
        for (const Case& c : cases) {
            const ParseResult parsed = Parse(c.text, *d);
            EXPECT_EQ(parsed.errorPos, c.errorPos) << c.text.left(20).toStdString();
            if (c.errorPos != 0) {
                EXPECT_FALSE(parsed.root);
                EXPECT_EQ(EvaluateText(c.text, context, *d), FValue::err(Errors::Syntax));
                continue;
            }
            ASSERT_TRUE(parsed.root);
            EXPECT_LE(parsed.root->height, kMaxFormulaDepth);
            EXPECT_EQ(Evaluator(context, *d).evaluate(*parsed.root), FValue::num(c.value));
        }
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
    EXPECT_EQ(sheet.cellText(2, 1), "50001");  // a long sum is not deep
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
    auto chain = [](const QString& head, const QString& tail) {
        auto sheet = std::make_unique<spreadsheet::Sheet>();
        sheet->setRowCount(2000);
        sheet->setColCount(1);
        sheet->setCalcMode(2);
        // Row order calculates row 1 first, which reads all the others.
        sheet->setCellFormula(2000, 1, "=1");
        for (int r = 1; r < 2000; ++r)
            sheet->setCellFormula(r, 1, "=" + head + "A" + QString::number(r + 1) + tail);
        sheet->recalculate();
        return sheet;
    };
    // Signs nest: each cell is 250 levels deep before it reads the next.
    const auto deep = chain(Repeat("--", 125), QString());
    EXPECT_EQ(deep->cellText(1, 1), Errors::TooDeep);
    const auto plain = chain(QString(), "+1");
    EXPECT_EQ(plain->cellText(1, 1), "2000");
}

}  // namespace
}  // namespace qb::test
