/*
 * Turns filter rows of field, operator and value into one condition, once as readable text and
 * once as SQL with bound values. Both forms come from walk(), which decides which rows count and
 * how they are joined, and has literalOf() read the values, so both use the same rows. A row whose
 * value cannot be read is left out silently; FirstInvalidRow is the check to run beforehand for
 * numbers and dates. Dates are read in the session's order, so the same text can mean another day
 * in another session.
 */
#include "basedata/condition_builder.h"

#include "common/app_session.h"

#include <QDate>
#include <QRegularExpression>

namespace qb::conditions {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Currency and account codes are compared as strings, while an item class goes by its number and
// is read like one.
bool isTextual(DataType t) {
    return t == DataType::Text || t == DataType::Currency || t == DataType::Account;
}
bool isNumeric(DataType t) {
    return t == DataType::Number || t == DataType::ItemClass;
}
bool needsValue(int op) {
    return op != IsNull && op != IsNotNull;
}

// What one row contributes: its display literal and its bound value.
struct Literal {
    QString shown;  // " '记' ", " 5 ", " #01/31/2024# "
    Value bound;
};

// Gives nothing when the value is blank or does not fit the field's type, and walk() then skips
// the row. Text keeps its outer spaces; only the blank test trims.
std::optional<Literal> literalOf(const QueryField& f, const FilterCondition& row) {
    if (row.value.trimmed().isEmpty())
        return std::nullopt;
    if (isTextual(f.type)) {
        if (row.op == Contains || row.op == NotContains) {
            // The backslash is doubled first; done later, it would also double the ones put before
            // % and _. A typed 5%_a is bound as %5\%\_a% and shown as '*5%_a*'.
            QString escaped = row.value;
            escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('%'), QStringLiteral("\\%"))
                .replace(QLatin1Char('_'), QStringLiteral("\\_"));
            return Literal{QStringLiteral(" '*") + row.value + QStringLiteral("*' "),
                           QString(QStringLiteral("%") + escaped + QStringLiteral("%"))};
        }
        return Literal{QStringLiteral(" '") + row.value + QStringLiteral("' "), row.value};
    }
    if (isNumeric(f.type)) {
        const auto n = ReadWholeNumber(row.value);
        if (!n)
            return std::nullopt;
        return Literal{QStringLiteral(" ") + QString::number(*n, 'g', 15) + QStringLiteral(" "), *n};
    }
    if (f.type == DataType::Date) {
        const auto d = ReadFilterDate(row.value);
        if (!d)
            return std::nullopt;
        // ISO text sorts in date order, so > and < work on it as plain text. The shown form is
        // month first whatever the session's order.
        return Literal{QStringLiteral(" #") + d->toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("# "),
                       d->toString(Qt::ISODate)};
    }
    return std::nullopt;
}

// Walks the rows as the builder reads them; `add` gets the joint text and
// the row's field, operator and literal (none for 为空值/不为空值).
template <class Add>
void walk(const std::vector<QueryField>& fields, const std::vector<FilterCondition>& rows, Add add) {
    // Stays true until a row really contributes: if row 0 is skipped, the next usable row opens
    // the bracket and its own OR is dropped.
    bool first = true;
    for (const FilterCondition& row : rows) {
        if (row.field < 1 || row.field >= int(fields.size()))
            break;
        const QueryField& f = fields[std::size_t(row.field)];
        std::optional<Literal> lit;
        if (needsValue(row.op)) {
            lit = literalOf(f, row);
            if (!lit)
                continue;
        }
        // The bracket keeps an OR inside it from reaching the caller's own condition. Within it
        // the rows stand flat, so AND binds before OR: a OR b AND c means a OR (b AND c).
        const QString joint = first ? QStringLiteral(" And ( ") : row.orJoint ? QStringLiteral(" OR ")
                                                                             : QStringLiteral(" And ");
        first = false;
        add(joint, f, row.op, lit);
    }
}

const char* comparison(int op) {
    switch (op) {
    case Equal: return " = ";
    case NotEqual: return " <> ";
    case Greater: return " > ";
    case GreaterOrEqual: return " >= ";
    case Less: return " < ";
    case LessOrEqual: return " <= ";
    case Contains: return " Like ";
    case NotContains: return " Not Like ";
    default: return "";
    }
}

}  // namespace

// The captions stand in the order of the Operator codes, with an empty entry for the unused 0;
// codes outside 1 to 10 give an empty string.
QString OperatorCaption(int code) {
    static const char* const captions[] = {"",       "等于",     "不等于", "大于",   "大于或等于", "小于",
                                           "小于或等于", "为空值", "不为空值", "包含", "不包含"};
    return code >= 1 && code <= 10 ? u(captions[code]) : QString();
}

// ConditionRows preselects the first entry, so the order also sets the default operator, Equal for
// each type that has operators.
std::vector<int> OperatorsFor(DataType type) {
    switch (type) {
    case DataType::Text: return {Equal, NotEqual, Contains, NotContains, IsNull, IsNotNull};
    case DataType::Currency:
    case DataType::ItemClass: return {Equal, NotEqual, IsNull, IsNotNull};
    case DataType::Account:
        return {Equal, NotEqual, Greater, GreaterOrEqual, Less, LessOrEqual, IsNull, IsNotNull, Contains, NotContains};
    case DataType::Number:
    case DataType::Date: return {Equal, NotEqual, Greater, GreaterOrEqual, Less, LessOrEqual, IsNull, IsNotNull};
    case DataType::None: break;
    }
    return {};
}

std::vector<QueryField> VoucherWizardFields(bool withPoster) {
    std::vector<QueryField> f = {{{}, u("(无)"), DataType::None, 0},
                                 {QStringLiteral("FDate"), u("日期"), DataType::Date, 0},
                                 {QStringLiteral("FGroup"), u("凭证字"), DataType::Text, 0},
                                 {QStringLiteral("FNum"), u("凭证号"), DataType::Number, 0},
                                 {QStringLiteral("FPreparer"), u("制单人"), DataType::Text, 0},
                                 {QStringLiteral("FChecker"), u("审核人"), DataType::Text, 0}};
    // Added last, so the positions before it, kWizardGroupField among them, are the same with and
    // without it.
    if (withPoster)
        f.push_back({QStringLiteral("FPoster"), u("过账人"), DataType::Text, 0});
    return f;
}

std::optional<double> ReadWholeNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// With date order 1, "03/04/24" is 3 April 2024, with 2 it is 4 March 2024, and otherwise 24 April
// 2003. Impossible days such as 30 February give nothing.
std::optional<QDate> ReadFilterDate(const QString& text) {
    const QString t = text.trimmed();
    const QStringList parts = t.split(QRegularExpression(QStringLiteral("[-/.]")));
    if (parts.size() != 3)
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    bool ok[3] = {};
    const int a = parts[0].toInt(&ok[0]), b = parts[1].toInt(&ok[1]), c = parts[2].toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    // A four-digit first part is always year first.
    const int order = parts[0].size() == 4 ? 3 : common::CurrentSession.dateOrder;
    if (order == 1) {
        d = a, m = b, y = c;
    } else if (order == 2) {
        m = a, d = b, y = c;
    } else {
        y = a, m = b, d = c;
    }
    // Two-digit years turn at 30: 29 becomes 2029 and 30 becomes 1930.
    if (y < 100)
        y += y < 30 ? 2000 : 1900;
    const QDate date(y, m, d);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString ConditionText(const std::vector<QueryField>& fields, const std::vector<FilterCondition>& rows,
                      const QString& prefix) {
    QString text;
    walk(fields, rows, [&](const QString& j, const QueryField& f, int op, const std::optional<Literal>& lit) {
        const QString F = prefix + f.field;
        const QString L = lit ? lit->shown : QString();
        switch (op) {
        case Equal: text += j + QStringLiteral(" ") + F + QStringLiteral(" = ") + L; break;
        // In SQL a comparison with null is not true, so without the added test the rows with a
        // null column would be missing from "not equal". NotContains does the same.
        case NotEqual: text += j + QStringLiteral("(") + F + QStringLiteral(" <> ") + L + QStringLiteral(" Or isnull(") + F + QStringLiteral(")) "); break;
        case IsNull: text += j + QStringLiteral(" isnull(") + F + QStringLiteral(") "); break;
        case IsNotNull: text += j + QStringLiteral(" Not isnull(") + F + QStringLiteral(") "); break;
        case Contains: text += j + F + QStringLiteral(" Like ") + L + QStringLiteral(" "); break;
        case NotContains: text += j + QStringLiteral("(") + F + QStringLiteral(" Not Like ") + L + QStringLiteral(" or isnull(") + F + QStringLiteral(")) "); break;
        default: text += j + F + QString::fromLatin1(comparison(op)) + L; break;
        }
    });
    return text.isEmpty() ? text : text + QStringLiteral(" ) ");
}

// FGroup <> 记 followed by an OR row FNum > 5 gives " And ( (FGroup <> ? OR FGroup IS NULL)  OR
// FNum > ?  ) " with the parameters 记 and 5. Field names and prefix enter the SQL as they are, so
// they must come from the program and not from typed input.
basedata::BoundSql BoundConditionSql(const std::vector<QueryField>& fields, const std::vector<FilterCondition>& rows,
                                     const QString& prefix) {
    basedata::BoundSql out;
    walk(fields, rows, [&](const QString& j, const QueryField& f, int op, const std::optional<Literal>& lit) {
        const QString F = prefix + f.field;
        const QString joint = j == QStringLiteral(" OR ") ? QStringLiteral(" OR ") : j;
        switch (op) {
        case NotEqual: out.sql += joint + QStringLiteral("(") + F + QStringLiteral(" <> ? OR ") + F + QStringLiteral(" IS NULL) "); break;
        case IsNull: out.sql += joint + F + QStringLiteral(" IS NULL "); break;
        case IsNotNull: out.sql += joint + F + QStringLiteral(" IS NOT NULL "); break;
        case Contains: out.sql += joint + F + QStringLiteral(" LIKE ? ESCAPE '\\' "); break;
        case NotContains: out.sql += joint + QStringLiteral("(") + F + QStringLiteral(" NOT LIKE ? ESCAPE '\\' OR ") + F + QStringLiteral(" IS NULL) "); break;
        default: out.sql += joint + F + QString::fromLatin1(comparison(op)) + QStringLiteral("? "); break;
        }
        // A literal exists just when the branch above wrote its single ?, so the parameters keep
        // the order of the placeholders.
        if (lit)
            out.params.emplace_back(lit->bound);
    });
    if (!out.sql.isEmpty())
        out.sql += QStringLiteral(" ) ");
    return out;
}

// Stops at the same empty row as walk(). A blank number or date is reported, while a blank text
// passes and adds no condition. The index counts skipped rows too, so the caller can find the
// widgets with it.
int FirstInvalidRow(const std::vector<QueryField>& fields, const std::vector<FilterCondition>& rows,
                    QString* message) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FilterCondition& row = rows[i];
        if (row.field < 1 || row.field >= int(fields.size()))
            break;
        const DataType t = fields[std::size_t(row.field)].type;
        if (!needsValue(row.op))
            continue;
        if (t == DataType::Number && !ReadWholeNumber(row.value)) {
            if (message)
                *message = u("请输入一个数值。");
            return int(i);
        }
        if (t == DataType::Date && !ReadFilterDate(row.value)) {
            if (message) {
                const int order = common::CurrentSession.dateOrder;
                *message = order == 1   ? u("请输入一个正确的日期(日/月/年)。")
                           : order == 2 ? u("请输入一个正确的日期(月/日/年)。")
                                        : u("请输入一个正确的日期(年/月/日)。");
            }
            return int(i);
        }
    }
    return -1;
}

}  // namespace qb::conditions
