#pragma once
// The pay-method language: a calculation method is lines of statements over
// named variables (the pay items and the employee attributes), checked once
// and then run for one record after another.
//
//   NAME = expression                      assigns (only at a line's start)
//   如果 condition 则                        opens a block; blocks nest
//   否则                                     its alternative
//   如果完                                   closes it
//   // ...                                  a comment line
//
// Expressions are those of the formula engine's pay dialect: numbers, texts
// in double quotes, variables, + - * / and parentheses, comparisons
// (= <> > >= < <=, "是" and "不是") joined by "且" (before) and "或".  A null
// value reads 0 or "".  A numeric variable takes numbers only (a text that
// reads as a number is one); a text variable takes any value as text.

#include "platform/formula/formula.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace qb::formula {

// The pay dialect of the engine: variables and comparisons, no cells, no
// functions.
const Dialect& PayMethodDialect();

// The deepest nesting of "如果" blocks a method may have.  The blocks run
// (and are freed) recursively, so a method nested far deeper would exhaust
// the stack of the calculation; no real method comes near the bound.
inline constexpr int kPayMethodMaxNesting = 1000;
// The message for a method whose "如果" blocks nest deeper than
// kPayMethodMaxNesting, "" for one within it.  Reads the block lines only
// (no names are needed), so a method of another set can be checked before
// it is taken in; `position`, when given, receives the 1-based place of the
// first "如果" too deep.
QString PayMethodNestingError(const QString& text, int* position = nullptr);

class PayMethod {
public:
    PayMethod();
    ~PayMethod();
    PayMethod(const PayMethod&) = delete;
    PayMethod& operator=(const PayMethod&) = delete;

    void clearVariables();
    // A number declares a numeric variable, anything else a text variable.
    // The number of the new variable (declaration order from 0); a name
    // declared before keeps its number and takes the value.
    int addVariable(const QString& name, const FValue& initial);
    int variableCount() const { return int(m_vars.size()); }
    // The number of a name (Latin letters without regard to case), -1 when
    // unknown.
    int indexOf(const QString& name) const;
    QString nameOf(int index) const;
    bool isNumeric(int index) const;

    // Replaces the method; it is checked again at the next run.
    void setText(const QString& text);
    const QString& text() const { return m_text; }

    // Checks the method (evaluate false) or checks and runs it for the values
    // set now.  False on a failure: errorPosition() and errorMessage() say
    // where and what; the error handler, when set, hears it first.
    bool run(bool evaluate);

    FValue value(int index) const;
    // Numbers for numeric variables (a null is 0), texts for the others.
    void setValue(int index, const FValue& value);
    // The method assigns the variable somewhere (known after a check).
    bool isAssigned(int index) const;
    // The last run assigned the variable (a run clears the flags first).
    bool changed(int index) const;
    void setChanged(int index, bool changed);

    int errorPosition() const { return m_errorPos; }  // 1-based in the text
    const QString& errorMessage() const { return m_errorText; }
    void setErrorHandler(std::function<void(int position, const QString& message)> handler) {
        m_onError = std::move(handler);
    }

private:
    struct Statement;
    struct Variable {
        QString name;
        QString key;  // name in capitals, for the look-up
        bool numeric = true;
        FValue value;
        bool assigned = false;
        bool changed = false;
    };
    class Context;

    bool compile();
    bool exec(const std::vector<Statement>& block);
    bool fail(int position, const QString& message);

    std::vector<Variable> m_vars;
    QString m_text;
    std::vector<Statement> m_program;
    bool m_compiled = false;
    int m_errorPos = 0;
    QString m_errorText;
    std::function<void(int, const QString&)> m_onError;
};

}  // namespace qb::formula
