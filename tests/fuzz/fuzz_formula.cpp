// Formulas of every dialect (reports, pay methods, analysis items, report
// relations): parsed and evaluated against cells that all read 1.  A report
// or a pay method of another set brings its formulas in unchecked.
#include "platform/formula/formula.h"
#include "platform/formula/pay_method.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

class Ones : public qb::formula::EvalContext {
public:
    qb::formula::FValue cell(int, int) override { return qb::formula::FValue::num(1.0); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qb::fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    using namespace qb::formula;
    for (const Dialect* d : {&ReportDialect(), &ItemFormulaDialect(), &RelationDialect(), &PayMethodDialect()}) {
        Ones ctx;
        int errorPos = 0;
        (void)EvaluateText(text, ctx, *d, &errorPos);
    }
    return 0;
}
