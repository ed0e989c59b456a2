// The formula engine on long texts: checking a pay method whose expression
// is one long run of keywords ("应发合计 = " and n times "且", a name the
// method does not know), and an item formula of n terms.  Both read their
// text once: the time grows with n, not with n squared.
//
//   build/bench/qb_bench --benchmark_filter=Formula
//
// Target: 100,000 keywords checked under 50 ms (they took 8.9 s when every
// keyword asked the name table for the whole run before it).

#include "platform/formula/formula.h"
#include "platform/formula/pay_method.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb::formula;

void FormulaPayMethodLongName(benchmark::State& state) {
    const QString text = QStringLiteral("应发合计 = ") + QString(int(state.range(0)), QChar(u'且'));
    for (auto _ : state) {
        PayMethod method;
        method.addVariable(QStringLiteral("应发合计"), FValue::num(0));
        method.setText(text);
        benchmark::DoNotOptimize(method.run(false));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(FormulaPayMethodLongName)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

struct Rows : EvalContext {
    FValue cell(int, int) override { return FValue::num(1); }
};

void FormulaItemTerms(benchmark::State& state) {
    const QString text = QStringLiteral("[1]") + QStringLiteral("+[1]").repeated(int(state.range(0)) - 1);
    Rows rows;
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluateText(text, rows, ItemFormulaDialect()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(FormulaItemTerms)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
