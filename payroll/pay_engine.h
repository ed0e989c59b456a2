#pragma once
// The calculation method's engine as the payroll windows and runs use it:
// variables declared in order (numbered from 0), the method text, then per
// record values written, a run, values read.  It stands on the pay-method
// language of the formula engine (platform/formula/pay_method.h).

#include "platform/formula/pay_method.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qb::payroll {

class PayEngine {
public:
    void ClearVariables() { m_method.clearVariables(); }
    // A number declares a numeric variable, a text a text variable.
    int AddVariable(const QString& name, const formula::FValue& initial) { return m_method.addVariable(name, initial); }
    int AddNumber(const QString& name, double initial = 0) { return AddVariable(name, formula::FValue::num(initial)); }
    int AddText(const QString& name, const QString& initial = {}) {
        return AddVariable(name, formula::FValue::str(initial));
    }
    void SetMethodText(const QString& text) { m_method.setText(text); }
    // False: the next run only checks the method.
    void SetEvaluating(bool evaluating) { m_evaluating = evaluating; }
    // True on success; a failure has been reported to the error handler.
    bool Run() { return m_method.run(m_evaluating); }

    formula::FValue Value(int index) const { return m_method.value(index); }
    formula::FValue Value(const QString& name) const { return m_method.value(m_method.indexOf(name)); }
    void SetValue(int index, const formula::FValue& value) { m_method.setValue(index, value); }
    void SetValue(const QString& name, const formula::FValue& value) { m_method.setValue(m_method.indexOf(name), value); }
    // A variable's number as a value (0 for a text that reads as no number).
    double Number(int index) const;
    QString Text(int index) const;

    bool IsAssignedByMethod(int index) const { return m_method.isAssigned(index); }
    bool ChangedFlag(int index) const { return m_method.changed(index); }
    void SetChangedFlag(int index, bool changed) { m_method.setChanged(index, changed); }

    int VariableCount() const { return m_method.variableCount(); }
    int IndexOf(const QString& name) const { return m_method.indexOf(name); }
    QString NameOf(int index) const { return m_method.nameOf(index); }
    bool IsNumeric(int index) const { return m_method.isNumeric(index); }
    int ErrorPosition() const { return m_method.errorPosition(); }
    QString ErrorMessage() const { return m_method.errorMessage(); }
    // ErrorReported: the character position in the method and the message.
    void SetErrorHandler(std::function<void(int, const QString&)> handler) {
        m_method.setErrorHandler(std::move(handler));
    }

private:
    formula::PayMethod m_method;
    bool m_evaluating = true;
};

// The eleven employee variables of a calculation, in this order: 部门代码,
// 部门, 职员类别, 职务 (texts), 月份 (number), 性别 (text "男"), 职员代码,
// 职员姓名 (texts), 文化程度 (number), 入职日期, 离职日期 (texts).
void DeclarePayAttributeVariables(PayEngine& engine);
// The entry window's item arrays completed by the attribute variables its
// items lack (部门代码 -101, 部门 -102, 职员类别 -103, 职务 -104, 月份 -105,
// 文化程度 -106); each added one is declared in the engine.
void DeclareMissingPayAttributes(PayEngine& engine, std::vector<int>& itemIds, QStringList& itemNames);

}  // namespace qb::payroll
