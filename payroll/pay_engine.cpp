/*
 * Reads engine variables back as numbers or text and declares the employee attribute variables,
 * either the whole set or those an item list lacks.
 */
#include "payroll/pay_engine.h"

namespace qb::payroll {

double PayEngine::Number(int index) const {
    const formula::FValue v = Value(index);
    if (v.isNumber())
        return v.number;
    if (v.isText()) {
        // The trimmed text goes through ConstantValue(); a result that is not a number falls
        // through to 0.
        const formula::FValue n = formula::ConstantValue(v.text.trimmed());
        if (n.isNumber())
            return n.number;
    }
    return 0;
}

QString PayEngine::Text(int index) const {
    const formula::FValue v = Value(index);
    if (v.isNumber())
        return formula::NumberText(v.number);
    return v.text;
}

void DeclarePayAttributeVariables(PayEngine& engine) {
    engine.AddText(QStringLiteral("部门代码"));
    engine.AddText(QStringLiteral("部门"));
    engine.AddText(QStringLiteral("职员类别"));
    engine.AddText(QStringLiteral("职务"));
    engine.AddNumber(QStringLiteral("月份"));
    engine.AddText(QStringLiteral("性别"), QStringLiteral("男"));
    engine.AddText(QStringLiteral("职员代码"));
    engine.AddText(QStringLiteral("职员姓名"));
    engine.AddNumber(QStringLiteral("文化程度"));
    engine.AddText(QStringLiteral("入职日期"));
    engine.AddText(QStringLiteral("离职日期"));
}

void DeclareMissingPayAttributes(PayEngine& engine, std::vector<int>& itemIds, QStringList& itemNames) {
    const struct {
        const char16_t* name;
        bool numeric;
        int code;
    } missing[] = {{u"部门代码", false, -101}, {u"部门", false, -102}, {u"职员类别", false, -103},
                   {u"职务", false, -104},     {u"月份", true, -105},  {u"文化程度", true, -106}};
    // The outer separators make contains() match whole names: when the list holds only 部门代码,
    // ";部门;" is not found in ";部门代码;", so 部门 is still added.
    const QString joined = u';' + itemNames.join(u';') + u';';
    for (const auto& m : missing) {
        const QString name = QString::fromUtf16(m.name);
        if (joined.contains(u';' + name + u';'))
            continue;
        if (m.numeric)
            engine.AddNumber(name);
        else
            engine.AddText(name);
        // Code and name are appended as a pair, so arrays that came in parallel stay parallel.
        itemIds.push_back(m.code);
        itemNames << name;
    }
}

}  // namespace qb::payroll
