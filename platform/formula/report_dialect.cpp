// The language of spreadsheet reports: aggregates, period-date functions,
// cell, sheet and account references; other names go to the host.
#include "platform/formula/formula.h"

#include <cmath>

namespace qb::formula {

namespace {

// Walks the numbers of every argument; the first error stops the walk and
// becomes the result.  Texts and blank cells are passed over.
template <typename F>
std::optional<FValue> eachNumber(Evaluator& eval, const Node& call, F&& onNumber) {
    // Set inside the callback below; an empty result tells the caller that the total it gathered
    // is complete.
    std::optional<FValue> error;
    for (const NodePtr& arg : call.args) {
        eval.values(*arg, [&](const FValue& v) {
            if (v.isError()) {
                error = v;
                return false;
            }
            if (v.isNumber())
                onNumber(v.number);
            return true;
        });
        // Returning false from the callback ends the walk over one argument, so the remaining
        // arguments must be stopped here.
        if (error)
            return error;
    }
    return std::nullopt;
}

// Without any number the result is 0, not an error.
FValue sum(Evaluator& eval, const Node& call) {
    double total = 0;
    if (auto e = eachNumber(eval, call, [&](double v) { total += v; }))
        return *e;
    return FValue::num(total);
}

FValue average(Evaluator& eval, const Node& call) {
    double total = 0;
    int n = 0;
    if (auto e = eachNumber(eval, call, [&](double v) { total += v, ++n; }))
        return *e;
    // Arguments holding only texts and blanks leave nothing to divide by, which is reported as an
    // error instead of yielding a NaN.
    if (n == 0)
        return FValue::err(Errors::DivideByZero);
    return FValue::num(total / n);
}

FValue count(Evaluator& eval, const Node& call) {
    int n = 0;
    if (auto e = eachNumber(eval, call, [&](double) { ++n; }))
        return *e;
    return FValue::num(n);
}

// `best` stays unset until the first number, so the maximum of -5 and -3 is -3 and not a starting
// 0. With no numbers at all the result is 0.
FValue extreme(Evaluator& eval, const Node& call, bool wantMax) {
    std::optional<double> best;
    if (auto e = eachNumber(eval, call, [&](double v) {
            if (!best || (wantMax ? v > *best : v < *best))
                best = v;
        }))
        return *e;
    return FValue::num(best.value_or(0));
}

// The period-date functions: (year, period), both optional whole numbers.
BuiltinFunction periodDate(int kind) {
    return [kind](Evaluator& eval, const Node& call) -> FValue {
        if (call.args.size() > 2)
            return FValue::err(Errors::Syntax);
        // An argument left out, or given as an empty text, stays 0 when it is handed to the host's
        // periodDate().
        int parts[2] = {0, 0};
        for (size_t i = 0; i < call.args.size(); ++i) {
            const FValue v = eval.evaluate(*call.args[i]);
            if (v.isError())
                return v;
            if (v.isText() && v.text.isEmpty())
                continue;  // left out
            // A text is read as a constant first, so "2024" in quotes works like the number.
            const FValue n = v.isText() ? ConstantValue(v.text) : v;
            if (!n.isNumber() && !n.isEmpty())
                return FValue::err(Errors::NotANumber);
            // The fraction is cut toward zero: 2024.9 gives 2024 and -1.5 gives -1. The range is
            // checked while the value is still a double, because converting one too large for an
            // int is undefined.
            const double whole = std::trunc(n.number);
            if (whole < -32768 || whole > 32767)
                return FValue::err(Errors::DateRefused);
            parts[i] = int(whole);
        }
        return eval.context().periodDate(kind, parts[0], parts[1]);
    };
}

Dialect makeReportDialect() {
    Dialect d;
    d.name = QStringLiteral("report");
    d.cellReferences = true;
    d.sheetReferences = true;
    d.accountFormulas = true;
    d.externalFunctions = true;
    // The function names and value codes are keyed in capitals; ReportValueTypeOfCode() raises its
    // input to match.
    d.functions[QStringLiteral("SUM")] = sum;
    d.functions[QStringLiteral("AVG")] = average;
    d.functions[QStringLiteral("COUNT")] = count;
    d.functions[QStringLiteral("MAX")] = [](Evaluator& e, const Node& c) { return extreme(e, c, true); };
    d.functions[QStringLiteral("MIN")] = [](Evaluator& e, const Node& c) { return extreme(e, c, false); };
    // One function per kind of the period-date request.
    const char* dateNames[] = {"RPTYEAR", "CURPERIOD", "RPTPERIOD", "PERIODDAY", "PERIODENDDAY", "VCHDAY"};
    // The kind follows from the place in the table, RPTYEAR being 1 and VCHDAY 6, so the order of
    // the names must not change.
    for (int k = 0; k < 6; ++k)
        d.functions[QLatin1String(dateNames[k])] = periodDate(k + 1);
    const char* codes[] = {"C",   "JC",  "DC",  "AC",  "JF",  "DF",  "JL",  "DL",  "Y",   "JY",
                           "DY",  "AY",  "SY",  "SL",  "B",   "TC",  "TJC", "TDC", "TAC", "TJF",
                           "TDF", "TJL", "TDL", "TY",  "TJY", "TDY", "TAY", "TSY", "TSL"};
    // The codes are numbered by place as well, from C = 1 to TSL = 29. Inserting one in the middle
    // would renumber all that follow it.
    for (int i = 0; i < 29; ++i)
        d.valueTypes[QLatin1String(codes[i])] = i + 1;
    const char* quantities[] = {"QC", "QJF", "QDF", "QJL", "QDL", "QY"};
    // The quantity codes run from QC = 31 to QY = 36; 30 is not given out here.
    for (int i = 0; i < 6; ++i)
        d.valueTypes[QLatin1String(quantities[i])] = 31 + i;
    d.valueTypes[QStringLiteral("BL")] = 48;
    return d;
}

}  // namespace

// Built once at the first call and kept until the program ends, so callers may hold on to the
// reference.
const Dialect& ReportDialect() {
    static const Dialect d = makeReportDialect();
    return d;
}

// Blanks around the code and its case do not matter: " jf " finds JF and gives 5. An unknown code
// gives no value.
std::optional<int> ReportValueTypeOfCode(const QString& code) {
    const auto& types = ReportDialect().valueTypes;
    const auto it = types.find(code.trimmed().toUpper());
    if (it == types.end())
        return std::nullopt;
    return it->second;
}

}  // namespace qb::formula
