/*
 * Turns the filter rows of a journal query into SQL conditions on GLVch and tests single entries
 * against the negative ones. Rows name their field by its index in the list from
 * BuildQueryFieldList, so rows and list must belong together in each call. ConditionGroup joins
 * the comparisons that RowSql makes, with their values as bound parameters. For negative
 * comparisons, NegativeRows picks the rows, EntryColumnsOf names the columns to select,
 * EntryFactReader copies them from the query, and EntryContradicts tells whether an entry speaks
 * against a row.
 */
#include "voucher/journal/journal_conditions.h"

#include "common/date_helpers.h"
#include "platform/money.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QSet>
#include <cmath>
#include <iterator>

namespace qb::voucher {

// BuildQueryFieldList returns a new list and does not fill this one; the caller has to assign it.
std::vector<QueryField> QueryFieldList;

namespace {

using basedata::BoundSql;
using namespace QueryDataType;

struct FixedField {
    const char* field;
    const char* caption;
    int type;
};
// The position is the index a filter row holds, so inserting or moving a line changes what
// existing indexes mean. Index 0 stands for no field and ends the evaluation of the rows.
const FixedField kFixedFields[] = {
    {"", "(无)", None},
    {"FDate", "日期", Date},
    {"FPeriod", "会计期间", Number},
    {"FGroup", "凭证字", Text},
    {"FNum", "凭证号", Number},
    {"FExp", "摘要", Text},
    {"FAcctID", "会计科目", Account},
    {"FCyID", "币别", Currency},
    {"FFcyAmt", "原币金额", Number},
    {"FExchRate", "汇率", Number},
    {"FQty", "数量", Number},
    {"FPrice", "单价", Number},
    {"FTransID", "业务编号", Text},
    {"FSettleCode", "结算方式", Text},
    {"FSettleNo", "结算号", Text},
    {"FDebit", "借方金额", Number},
    {"FCredit", "贷方金额", Number},
    {"FPreparer", "制单人", Text},
    {"FChecker", "审核人", Text},
    {"FPoster", "过账人", Text},
    {"FClsID", "核算项目类别", ItemClass},
};

// Typed values for these columns are converted to Money both in RowValue and in EntryContradicts,
// so that the SQL and the entry test judge the same amount.
bool IsMoneyColumn(const QString& f) {
    return f == QLatin1String("FFcyAmt") || f == QLatin1String("FDebit") || f == QLatin1String("FCredit") ||
           f == QLatin1String("FPrice");
}

bool IsIntegerColumn(const QString& f) {
    return f == QLatin1String("FPeriod") || f == QLatin1String("FNum") || f == QLatin1String("FClsID");
}

// Columns declared COLLATE NOCASE: codes.
bool IsCodeColumn(const QString& f) {
    for (const char* c : {"FAcctID", "FObjID", "FCustID", "FDeptID", "FEmplID", "FGroup"})
        if (f.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Decides both how a value is bound and whether an empty string counts as blank; ItemClass is left
// out because it is numeric.
bool IsTextType(int type) { return type == Text || type == Currency || type == Account; }

bool ReadNumber(const QString& text, double& out) {
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(out);
}

QDate ReadDate(const QString& text) {
    const QString t = text.trimmed();
    // ISO text is tried first; other spellings are left to ParseDateText.
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = common::ParseDateText(t);
    return d;
}

// The bound value of a row; Empty when the row has none to offer.
Value RowValue(const FilterCondition& row, const QueryField& f) {
    // An empty Value makes RowSql drop the row, so a comparison without a usable value does not
    // restrict the query.
    if (row.value.trimmed().isEmpty())
        return Value();
    // Blankness is tested on the trimmed text, but the text is bound as typed, with its outer
    // spaces.
    if (IsTextType(f.dataType))
        return Value(row.value);
    if (f.dataType == Number || f.dataType == ItemClass) {
        double d = 0;
        if (!ReadNumber(row.value, d))
            return Value();
        if (IsMoneyColumn(f.field)) {
            const auto m = Money::fromDouble(d);
            // An amount that cannot be converted leaves the row without a value, just as
            // unreadable text does.
            return m ? Value(*m) : Value();
        }
        // 5 is bound as an integer, while 5.5 stays a double; cutting it to 5 would match rows the
        // user did not ask for.
        if (IsIntegerColumn(f.field) || f.dataType == ItemClass)
            return d == std::trunc(d) ? Value(std::int64_t(d)) : Value(d);
        return Value(d);
    }
    if (f.dataType == Date) {
        const QDate d = ReadDate(row.value);
        // Year-first text sorts in date order, so the greater and less comparisons work on it.
        return d.isValid() ? Value(d.toString(Qt::ISODate)) : Value();
    }
    return Value();
}

// The escaping relies on the ESCAPE clause that RowSql adds to each LIKE.
QString LikeOf(const QString& value) { return QLatin1Char('%') + basedata::EscapeLike(value) + QLatin1Char('%'); }

// Covers just the four ordering comparisons. Other codes would end up as " <= ?", so callers must
// handle them before they get here.
QString Op(int code) {
    switch (code) {
    case Comparison::Greater: return QStringLiteral(" > ?");
    case Comparison::GreaterOrEqual: return QStringLiteral(" >= ?");
    case Comparison::Less: return QStringLiteral(" < ?");
    default: return QStringLiteral(" <= ?");
    }
}

// Classes 1 to 3 have a column of their own; for the others the empty name sends RowSql to FObjID
// together with FClsID.
QString ItemColumnOfClass(int classId) {
    switch (classId) {
    case 1: return QStringLiteral("FCustID");
    case 2: return QStringLiteral("FDeptID");
    case 3: return QStringLiteral("FEmplID");
    default: return QString();
    }
}

// NULL and the empty string both count as blank, here and in the opposite test below. A single arg
// call replaces both %1 marks.
QString Filled(const QString& col) { return QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(col); }
QString Blank(const QString& col) { return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col); }

// One row's comparison; empty sql when it contributes nothing.
BoundSql RowSql(const FilterCondition& row, const QueryField& f) {
    const int code = row.compare;
    // The two emptiness tests work without a typed value; the other comparisons return empty sql
    // when RowValue has none to offer.
    const bool needsValue = code != Comparison::IsEmpty && code != Comparison::NotEmpty;
    const Value v = RowValue(row, f);
    if (needsValue && v.isEmpty())
        return {};
    const bool like = code == Comparison::Contains || code == Comparison::NotContains;
    const Value bound = like ? Value(LikeOf(v.toText())) : v;
    const QString F = QStringLiteral("GLVch.") + f.field;
    const QString escape = QStringLiteral(" ESCAPE '\\'");
    Params one{bound};

    // classId 0 marks a plain voucher column and kItemClassFieldId the item class itself; other
    // values are the number of the class whose item code is compared.
    if (f.classId == 0 || f.classId == kItemClassFieldId) {
        // Classes 1 to 3 are recognised by their filled column: "equal 1" becomes a test that
        // FCustID is filled, without a parameter, and "not equal 1" a test that it is blank. Class
        // 5 has no such column and falls through to the comparison with FClsID.
        if (f.classId == kItemClassFieldId && (code == Comparison::Equal || code == Comparison::NotEqual)) {
            const QString x = ItemColumnOfClass(int(v.toInt()));
            if (!x.isEmpty()) {
                const QString X = QStringLiteral("GLVch.") + x;
                return {code == Comparison::Equal ? Filled(X) : Blank(X), {}};
            }
        }
        // An empty string counts as blank in text columns; for numbers and dates just NULL does.
        const bool text = IsTextType(f.dataType);
        switch (code) {
        case Comparison::Equal: return {F + QStringLiteral(" = ?"), one};
        // In SQL, NULL <> 'A' is not true, so without the IS NULL part entries with nothing in the
        // column would be lost from a "not equal" result.
        case Comparison::NotEqual: return {QStringLiteral("(%1 <> ? OR %1 IS NULL)").arg(F), one};
        case Comparison::IsEmpty: return {text ? Blank(F) : F + QStringLiteral(" IS NULL"), {}};
        case Comparison::NotEmpty: return {text ? Filled(F) : F + QStringLiteral(" IS NOT NULL"), {}};
        case Comparison::Contains: return {F + QStringLiteral(" LIKE ?") + escape, one};
        case Comparison::NotContains:
            return {QStringLiteral("(%1 NOT LIKE ?%2 OR %1 IS NULL)").arg(F, escape), one};
        default: return {F + Op(code), one};
        }
    }
    const QString cls = QStringLiteral("GLVch.FClsID = %1").arg(f.classId);  // our own number
    const QString x = ItemColumnOfClass(f.classId);
    if (!x.isEmpty()) {
        const QString X = QStringLiteral("GLVch.") + x;
        switch (code) {
        case Comparison::Equal: return {X + QStringLiteral(" = ?"), one};
        // Other than for plain columns, blanks are excluded here: "not equal A1" on class 1 finds
        // entries with some other FCustID, not those without one.
        case Comparison::NotEqual: return {QStringLiteral("(%1 <> ? AND %1 IS NOT NULL AND %1 <> '')").arg(X), one};
        case Comparison::IsEmpty: return {Blank(X), {}};
        case Comparison::NotEmpty: return {Filled(X), {}};
        case Comparison::Contains: return {X + QStringLiteral(" LIKE ?") + escape, one};
        case Comparison::NotContains:
            return {QStringLiteral("(%1 NOT LIKE ?%2 AND %1 IS NOT NULL AND %1 <> '')").arg(X, escape), one};
        default: return {QStringLiteral("(%1%2 AND %3)").arg(F, Op(code), cls), one};
        }
    }
    // The remaining classes share FObjID, so the class has to be tested too; otherwise code A1 of
    // class 4 would also match A1 of class 5.
    switch (code) {
    case Comparison::Equal: return {QStringLiteral("(%1 = ? AND %2)").arg(F, cls), one};
    case Comparison::NotEqual: return {QStringLiteral("(%1 <> ? AND %2)").arg(F, cls), one};
    case Comparison::IsEmpty: return {QStringLiteral("GLVch.FClsID IS NULL"), {}};
    case Comparison::NotEmpty: return {cls, {}};
    case Comparison::Contains: return {QStringLiteral("(%1 LIKE ?%2 AND %3)").arg(F, escape, cls), one};
    case Comparison::NotContains: return {QStringLiteral("(%1 NOT LIKE ?%2 AND %3)").arg(F, escape, cls), one};
    default: return {QStringLiteral("(%1%2 AND %3)").arg(F, Op(code), cls), one};
    }
}

bool NotEmpty(const QString& s) { return !s.trimmed().isEmpty(); }
bool NotEmpty(const Value& v) { return !v.isMissing() && !v.toText().trimmed().isEmpty(); }

// The code flag ignores case, in step with the NOCASE columns, so "a01" equals "A01"; other text
// has to match exactly.
bool SameText(const QString& a, const QString& b, bool code) {
    return a.compare(b, code ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

}  // namespace

// The fixed fields come first, so their indexes are the same in each database; the item classes
// follow by ascending number. If the class query fails, the list ends with the fixed fields.
std::vector<QueryField> BuildQueryFieldList(Db& db) {
    std::vector<QueryField> list;
    for (const FixedField& f : kFixedFields)
        list.push_back({QString::fromLatin1(f.field), QString::fromUtf8(f.caption), f.type,
                        f.type == ItemClass ? kItemClassFieldId : 0});
    // Class 0 is left out because classId 0 already marks a plain column.
    auto q = db.prepare(QStringLiteral("SELECT FClsID, FClsName FROM GLCls WHERE FClsID <> 0 ORDER BY FClsID"));
    if (q) {
        (void)q->forEach([&] {
            // All classes share the column name FObjID, so the class number in the last member is
            // what tells these fields apart.
            list.push_back({QStringLiteral("FObjID"), q->getText(1).trimmed() + QStringLiteral("代码"), Text,
                            int(q->getInt(0))});
        });
    }
    return list;
}

// Plain text gets no ordering comparisons and numbers get no "contains"; account codes allow both.
// Type None yields an empty list.
std::vector<int> ComparisonsOfType(int dataType) {
    switch (dataType) {
    case Text: return {1, 2, 9, 10, 7, 8};
    case Currency:
    case ItemClass: return {1, 2, 7, 8};
    case Account: return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    case Number:
    case Date: return {1, 2, 3, 4, 5, 6, 7, 8};
    default: return {};
    }
}

QString ComparisonCaption(int code) {
    static const char* const kCaptions[] = {"等于", "不等于", "大于", "大于或等于", "小于",
                                            "小于或等于", "为空值", "不为空值", "包含", "不包含"};
    // Codes start at 1 and the array at 0, so code 3 takes kCaptions[2], "大于". The range test
    // keeps other codes from reading outside the array.
    return code >= 1 && code <= 10 ? QString::fromUtf8(kCaptions[code - 1]) : QString();
}

// A single entry can refute these: a filled column refutes "is empty" just as an equal value
// refutes "not equal".
bool IsNegativeComparison(int code) {
    return code == Comparison::NotEqual || code == Comparison::IsEmpty || code == Comparison::NotContains;
}

// The text begins with " AND ( " and so has to follow an existing condition in a WHERE clause. It
// stays empty when no row contributes, which leaves that clause unchanged.
basedata::BoundSql ConditionGroup(const ConditionRows& rows, const std::vector<QueryField>& fields) {
    BoundSql group;
    bool first = true;
    for (const FilterCondition& row : rows) {
        // The first row without a valid field ends the list, even when later rows are filled.
        // NegativeRows stops at the same place, so both work on the same rows.
        if (row.field < 1 || row.field >= int(fields.size()))
            break;
        const BoundSql one = RowSql(row, fields[size_t(row.field)]);
        if (one.isEmpty())
            continue;
        // Rows A and B joined by OR give " AND ( A OR B )". The first contributing row's joiner is
        // not used, and a dropped row takes its joiner with it. No inner brackets are added, so
        // SQL reads A AND B OR C as (A AND B) OR C.
        group.sql += first ? QStringLiteral(" AND ( ") : (row.joiner != 0 ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
        group.sql += one.sql;
        // The values are appended in the same order as the question marks in the text, which is
        // what ties them together.
        group.params.insert(group.params.end(), one.params.begin(), one.params.end());
        first = false;
    }
    if (!first)
        group.sql += QStringLiteral(" )");
    return group;
}

std::vector<FilterCondition> NegativeRows(const ConditionRows& rows, const std::vector<QueryField>& fields) {
    std::vector<FilterCondition> out;
    for (const FilterCondition& row : rows) {
        if (row.field < 1 || row.field >= int(fields.size()))
            break;
        if (IsNegativeComparison(row.compare))
            out.push_back(row);
    }
    return out;
}

namespace {

// Exactly one of the two member pointers is set; read uses it to choose between text and Value.
struct FactColumn {
    const char* name;
    QString EntryFacts::*text;
    Value EntryFacts::*number;
};

// EntryColumnsOf returns names in this order, and EntryFactReader keeps indexes into this table.
constexpr FactColumn kFactColumns[] = {
    {"FAcctID", &EntryFacts::FAcctID, nullptr},   {"FExp", &EntryFacts::FExp, nullptr},
    {"FTransID", &EntryFacts::FTransID, nullptr}, {"FSettleCode", &EntryFacts::FSettleCode, nullptr},
    {"FSettleNo", &EntryFacts::FSettleNo, nullptr}, {"FCyID", &EntryFacts::FCyID, nullptr},
    {"FCustID", &EntryFacts::FCustID, nullptr},   {"FDeptID", &EntryFacts::FDeptID, nullptr},
    {"FEmplID", &EntryFacts::FEmplID, nullptr},   {"FObjID", &EntryFacts::FObjID, nullptr},
    {"FClsID", nullptr, &EntryFacts::FClsID},     {"FQty", nullptr, &EntryFacts::FQty},
    {"FPrice", nullptr, &EntryFacts::FPrice},     {"FDebit", nullptr, &EntryFacts::FDebit},
    {"FFcyAmt", nullptr, &EntryFacts::FFcyAmt},   {"FCredit", nullptr, &EntryFacts::FCredit},
};

}  // namespace

QStringList EntryColumnsOf(const std::vector<FilterCondition>& rows, const std::vector<QueryField>& fields,
                           bool accountRights) {
    QSet<QString> wanted;
    // The account is needed for the rights even when no condition mentions it.
    if (accountRights)
        wanted.insert(QStringLiteral("FAcctID"));
    for (const FilterCondition& row : rows) {
        if (row.field < 1 || row.field >= int(fields.size()))
            continue;
        const QueryField& f = fields[size_t(row.field)];
        if (f.classId == 0) {
            wanted.insert(f.field);
        } else {
            // Item conditions look at the class and the item columns.
            for (const char* c : {"FClsID", "FCustID", "FDeptID", "FEmplID", "FObjID"})
                wanted.insert(QString::fromLatin1(c));
        }
    }
    QStringList out;
    // Going through the table gives each column once and in a fixed order, however the rows are
    // arranged. Wanted fields without a table line, such as FPeriod or FChecker, drop out here.
    for (const FactColumn& c : kFactColumns)
        if (wanted.contains(QLatin1String(c.name)))
            out << QString::fromLatin1(c.name);
    return out;
}

// Names are resolved once, which spares read the text comparisons for each entry. An unknown name
// is skipped and would shift the positions after it, so the list should come from EntryColumnsOf.
EntryFactReader::EntryFactReader(const QStringList& columns) {
    for (const QString& name : columns)
        for (int i = 0; i < int(std::size(kFactColumns)); ++i)
            if (name == QLatin1String(kFactColumns[i].name))
                m_columns.push_back(i);
}

// Column k of the query goes to the k-th resolved member, so the SELECT must begin with these
// columns in the same order. Members that were not asked for keep what they held.
void EntryFactReader::read(const Query& q, EntryFacts& entry) const {
    for (int k = 0; k < int(m_columns.size()); ++k) {
        const FactColumn& c = kFactColumns[m_columns[size_t(k)]];
        if (c.text)
            entry.*c.text = q.getText(k);
        else
            entry.*c.number = q.value(k);
    }
}

// True when the entry holds what the row rules out: with FExp "does not contain rent", an entry
// reading "Rent March" contradicts it. Comparisons that are not negative give false.
bool EntryContradicts(const FilterCondition& row, const QueryField& f, const EntryFacts& e) {
    const int code = row.compare;
    const QString w = row.value;
    // A null pointer means the field is not among the texts, and the caller goes on to numberOf.
    const auto textOf = [&](const QString& name) -> const QString* {
        if (name == QLatin1String("FExp")) return &e.FExp;
        if (name == QLatin1String("FTransID")) return &e.FTransID;
        if (name == QLatin1String("FSettleCode")) return &e.FSettleCode;
        if (name == QLatin1String("FSettleNo")) return &e.FSettleNo;
        if (name == QLatin1String("FAcctID")) return &e.FAcctID;
        if (name == QLatin1String("FCyID")) return &e.FCyID;
        return nullptr;
    };
    const auto numberOf = [&](const QString& name) -> const Value* {
        if (name == QLatin1String("FQty")) return &e.FQty;
        if (name == QLatin1String("FPrice")) return &e.FPrice;
        if (name == QLatin1String("FDebit")) return &e.FDebit;
        if (name == QLatin1String("FFcyAmt")) return &e.FFcyAmt;
        if (name == QLatin1String("FCredit")) return &e.FCredit;
        return nullptr;
    };
    const auto itemText = [&](int cls) -> const QString& {
        // Numbers other than 1 and 2 end at FEmplID, so callers must first make sure that the
        // class lies between 1 and 3.
        return cls == 1 ? e.FCustID : cls == 2 ? e.FDeptID : e.FEmplID;
    };
    double wn = 0;
    // The not-equal tests on numbers and on the item class take unreadable text as 0.
    const bool wNumeric = ReadNumber(w, wn);

    if (f.classId == 0) {
        if (const QString* t = textOf(f.field)) {
            const bool code_ = IsCodeColumn(f.field);
            if (code == Comparison::NotEqual) return NotEmpty(*t) && SameText(*t, w, code_);
            if (code == Comparison::IsEmpty) return NotEmpty(*t);
            if (code == Comparison::NotContains) return NotEmpty(*t) && t->contains(w, Qt::CaseInsensitive);
            return false;
        }
        if (const Value* n = numberOf(f.field)) {
            if (code == Comparison::NotEqual) {
                // A blank column does not contradict "not equal", which agrees with the IS NULL
                // part of the SQL for plain columns.
                if (!NotEmpty(*n)) return false;
                if (IsMoneyColumn(f.field)) {
                    // Both sides are compared as Money, so the binary fraction of a double does
                    // not decide whether two amounts are equal.
                    const auto m = Money::fromDouble(wNumeric ? wn : 0);
                    return m && n->toMoney() == *m;
                }
                return n->toDouble() == (wNumeric ? wn : 0);
            }
            if (code == Comparison::IsEmpty) return NotEmpty(*n);
            return false;
        }
        // Fields without an entry fact, such as FPeriod, cannot contradict here.
        return false;
    }
    if (f.classId == kItemClassFieldId) {
        const std::int64_t wc = wNumeric ? std::int64_t(wn) : 0;
        if (code == Comparison::NotEqual) {
            // For classes 1 to 3 a filled item column is enough, whatever FClsID says, matching
            // the Blank test that RowSql builds for "not equal".
            if (wc >= 1 && wc <= 3) return NotEmpty(itemText(int(wc)));
            return NotEmpty(e.FClsID) && e.FClsID.toInt() == wc;
        }
        // An item class counts as present when either the class number or one of the three item
        // columns is filled.
        if (code == Comparison::IsEmpty)
            return NotEmpty(e.FClsID) || NotEmpty(e.FCustID) || NotEmpty(e.FDeptID) || NotEmpty(e.FEmplID);
        return false;
    }
    const bool ofClass = NotEmpty(e.FClsID) && e.FClsID.toInt() == f.classId;
    if (f.classId >= 1 && f.classId <= 3) {
        const QString& x = itemText(f.classId);
        if (code == Comparison::NotEqual) return NotEmpty(x) && SameText(x, w, true);
        // For class 2, "is empty" is contradicted by a filled FDeptID, or by a filled FObjID on an
        // entry whose FClsID is 2.
        if (code == Comparison::IsEmpty) return NotEmpty(x) || (NotEmpty(e.FObjID) && ofClass);
        if (code == Comparison::NotContains) return NotEmpty(x) && x.contains(w, Qt::CaseInsensitive);
        return false;
    }
    if (code == Comparison::NotEqual) return NotEmpty(e.FObjID) && SameText(e.FObjID, w, true);
    // FObjID serves many classes, so a code that belongs to another class does not contradict "is
    // empty" for this one.
    if (code == Comparison::IsEmpty) return NotEmpty(e.FObjID) && ofClass;
    if (code == Comparison::NotContains) return NotEmpty(e.FObjID) && e.FObjID.contains(w, Qt::CaseInsensitive);
    return false;
}

}  // namespace qb::voucher
