/*
 * Turns the rows of a query wizard into a WHERE condition in two forms: a text for display, and
 * SQL with bound parameters. RowCondition makes a condition from one row, ConditionStore keeps the
 * conditions by key, and WhereText and BoundWhere both pass them through JoinByColumn, so the two
 * forms group and bracket alike. Captions link a condition to its field in the FieldCollection,
 * which ItemClassFields fills from the class's tables. A condition whose caption or comparison is
 * unknown yields an empty text and drops out of the result.
 */
#include "basedata/query_wizard.h"

#include "common/date_helpers.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace qb::basedata {

namespace {

// SQL operators of the comparisons 等于 to 小于等于, in list order.
const char* const kOperators[] = {"=", "<>", ">", ">=", "<", "<="};

// Positions 6 to 11 in ComparisonTexts(); a lower position indexes kOperators. The three lists
// must keep the same order.
enum Comparison { BeginsWith = 6, NotBeginsWith, EndsWith, NotEndsWith, Contains, NotContains };

// The value as the shown condition writes it: yes/no as the engine's literal.
QString ShownValue(const Value& v) {
    if (v.type() == Value::Type::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toText();
}

// A typed number bound as a number; a text that is none stays a text, which
// matches no number.
Value NumberValue(const Value& v) {
    if (v.type() == Value::Type::Bool) return v;
    const QString text = v.toText().trimmed();
    bool ok = false;
    const double d = QLocale::c().toDouble(text, &ok);
    // Input such as "abc", "inf" or "nan" ends here and is bound as typed.
    if (!ok || !std::isfinite(d)) return Value(v.toText());
    // Below 9.0e15 a double still holds whole numbers exactly, so "12.0" is bound as the integer
    // 12, while "12.5" and "1e20" stay doubles.
    if (d == std::trunc(d) && std::fabs(d) < 9.0e15) return Value(std::int64_t(d));
    return Value(d);
}

// A typed date bound as an ISO date: ISO text or the session's date order.
Value DateValue(const Value& v) {
    if (v.type() == Value::Type::Date) return v;
    const QString text = v.toText().trimmed();
    // ISO is tried first, so that 2024-03-05 does not depend on the session's date order. Text
    // that neither form can read is bound unchanged.
    QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid()) d = common::ParseDateText(text);
    return d.isValid() ? Value(d) : Value(v.toText());
}

// A yes/no value becomes a digit, unlike in ShownValue, because LIKE matches a pattern against the
// column's text.
QString LikeValue(const Value& v) {
    if (v.type() == Value::Type::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toText();
}

// The conditions column by column, the columns in the order they were
// first given a condition, each column's rows in row order.
std::vector<std::vector<const QueryCondition*>> ByColumn(const ConditionStore& store) {
    // The pointers lead into the store, so it must stay unchanged while the result is in use.
    std::vector<std::vector<const QueryCondition*>> columns;
    for (const QueryCondition& c : store.conditions()) {
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const auto& column) { return column.front()->caption() == c.caption(); });
        if (it == columns.end())
            columns.push_back({&c});
        else
            it->push_back(&c);
    }
    for (auto& column : columns)
        std::stable_sort(column.begin(), column.end(), [](const QueryCondition* a, const QueryCondition* b) {
            // The last character of the key is the row digit that RowCondition appended; "代码0"
            // sorts before "代码2" even if it was stored later.
            return a->key.right(1) < b->key.right(1);
        });
    return columns;
}

// One column's rows joined by their own joins ("与" AND, "或" OR, none
// AND; the last row's join leads nowhere and is dropped), and the columns
// joined by AND.  A column of several rows is bracketed when other columns
// follow or precede it, so that its "或" stays inside it.  Rows without a
// text are left out.
template <typename Part, typename TextOf, typename Append>
void JoinByColumn(const ConditionStore& store, const TextOf& textOf, const Append& append, Part& out) {
    // Shared by both forms: textOf renders one condition, and append adds a part to a longer one,
    // with its parameters where the part has them.
    std::vector<Part> columns;
    std::vector<int> sizes;
    for (const auto& column : ByColumn(store)) {
        Part joined{};
        QString join;
        int size = 0;
        for (const QueryCondition* c : column) {
            Part one = textOf(*c);
            if (one.sql.isEmpty()) continue;
            if (size > 0) joined.sql += QLatin1Char(' ') + join + QLatin1Char(' ');
            append(joined, one);
            // Kept until the next row that has a text, so a row's join links it to the row after
            // it. If that next row is skipped, the same join reaches on to the one after.
            join = c->join.isEmpty() ? QStringLiteral("AND") : c->join;
            ++size;
        }
        // A column without usable rows must not leave a stray AND behind.
        if (size == 0) continue;
        columns.push_back(joined);
        sizes.push_back(size);
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out.sql += QStringLiteral(" AND ");
        Part column = columns[i];
        // Two 代码 rows joined by OR and one 名称 row give (a.FObjID like '1*' OR a.FObjID like '2*')
        // AND a.FObjName like '*A*'. Without the brackets AND would bind tighter and the name
        // would restrict just the second code.
        if (columns.size() > 1 && sizes[i] > 1) column.sql = QLatin1Char('(') + column.sql + QLatin1Char(')');
        append(out, column);
    }
}

}  // namespace

// Makes wildcards in typed text match themselves: 5%_a becomes 5\%\_a. The backslash is escaped
// too, as it is the escape character that BoundCondition names in its ESCAPE clause.
QString EscapeLike(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Compares the whole type name without regard to case; a name not in the table, such as VARCHAR,
// counts as text.
int FieldTypeOfDeclared(const QString& baseType) {
    static const struct {
        const char* name;
        int type;
    } types[] = {
        {"YESNO", FieldType::YesNo},    {"BOOLEAN", FieldType::YesNo},     {"BYTE", FieldType::Byte},
        {"TINYINT", FieldType::Byte},   {"SMALLINT", FieldType::Integer},  {"INTEGER", FieldType::Long},
        {"INT", FieldType::Long},       {"MONEY", FieldType::Currency},    {"CURRENCY", FieldType::Currency},
        {"FLOAT", FieldType::Single},   {"DOUBLE", FieldType::Double},     {"REAL", FieldType::Double},
        {"DATE", FieldType::Date},      {"DATETIME", FieldType::Date},     {"BLOB", FieldType::LongBinary},
        {"LONGTEXT", FieldType::Memo},
    };
    for (const auto& t : types)
        if (baseType.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return t.type;
    return FieldType::Text;
}

// Conditions store these texts themselves, and their position is looked up again by exact match
// when the SQL is built.
const QStringList& ComparisonTexts() {
    static const QStringList texts{
        QStringLiteral("等于"), QStringLiteral("不等于"), QStringLiteral("大于"),
        QStringLiteral("大于等于"), QStringLiteral("小于"), QStringLiteral("小于等于"),
        QStringLiteral("始于"), QStringLiteral("不始于"), QStringLiteral("止于"),
        QStringLiteral("不止于"), QStringLiteral("含有"), QStringLiteral("不含有")};
    return texts;
}

void FieldCollection::add(QueryField field) { m_fields.push_back(std::move(field)); }

// The pointer leads into the collection, so use it before adding more fields. Null when no caption
// matches.
const QueryField* FieldCollection::find(const QString& caption) const {
    for (const QueryField& f : m_fields)
        if (f.caption == caption) return &f;
    return nullptr;
}

QStringList FieldCollection::captions() const {
    QStringList out;
    for (const QueryField& f : m_fields) out << f.caption;
    return out;
}

// Accepts a full key or a bare caption, so it can also tell whether a column has a condition in
// any row.
bool ConditionStore::contains(const QString& key) const {
    for (const QueryCondition& c : m_conditions)
        if (c.key == key || c.caption() == key) return true;
    return false;
}

const QueryCondition* ConditionStore::find(const QString& key) const {
    for (const QueryCondition& c : m_conditions)
        if (c.key == key) return &c;
    return nullptr;
}

void ConditionStore::remove(const QString& key) {
    m_conditions.erase(std::remove_if(m_conditions.begin(), m_conditions.end(),
                                      [&](const QueryCondition& c) { return c.key == key; }),
                       m_conditions.end());
}

// A known key is overwritten in place, which keeps its position and with it the order of the
// columns in ByColumn.
void ConditionStore::put(const QueryCondition& condition) {
    for (QueryCondition& c : m_conditions)
        if (c.key == condition.key) {
            c = condition;
            return;
        }
    m_conditions.push_back(condition);
}

// Nothing comes back while the comparison or value is empty. The key is the caption plus the row
// number, so row 2 of 代码 gives "代码2". The sex column stores a yes/no value, true for the male text
// and false for any other. When both join flags are on, AND wins.
std::optional<QueryCondition> RowCondition(const QString& caption, int row,
                                           const QString& comparison, const QString& value,
                                           bool andOn, bool orOn) {
    if (comparison.isEmpty() || value.isEmpty()) return std::nullopt;
    QueryCondition c;
    c.key = caption + QString::number(row);
    c.comparison = comparison;
    c.value = caption == QString::fromUtf8(kSexCaption) ? Value(value == QString::fromUtf8(kMaleText))
                                                    : Value(value);
    c.join = andOn ? QStringLiteral("AND") : orOn ? QStringLiteral("OR") : QString();
    return c;
}

// The display form, with quotes round texts, # round dates and * as the wildcard: 代码, 大于等于 and 100
// give a.FObjID>='100'. The first six comparisons cover text, double, long and date fields and
// come out empty for other types; the pattern comparisons take any type.
QString ConditionText(const QueryCondition& condition, const FieldCollection& fields) {
    const QueryField* field = fields.find(condition.caption());
    const int pos = int(ComparisonTexts().indexOf(condition.comparison));
    if (!field || field->expression.isEmpty() || pos < 0) return QString();
    const QString& f = field->expression;
    const QString v = ShownValue(condition.value);
    if (pos < BeginsWith) {
        const QString op = QLatin1String(kOperators[pos]);
        switch (field->dataType) {
        case FieldType::Text:
            return f + op + QLatin1Char('\'') + v + QLatin1Char('\'');
        case FieldType::Double:
        case FieldType::Long:
            return f + op + v;
        case FieldType::Date:
            return f + op + QLatin1Char('#') + v + QLatin1Char('#');
        default:
            return QString();
        }
    }
    const QString like = QStringLiteral(" like '");
    const QString notLike = QStringLiteral(" not ") + f + like;
    switch (pos) {
    case BeginsWith: return f + like + v + QStringLiteral("*'");
    case NotBeginsWith: return notLike + v + QStringLiteral("*'");
    case EndsWith: return f + like + QLatin1Char('*') + v + QLatin1Char('\'');
    case NotEndsWith: return notLike + QLatin1Char('*') + v + QLatin1Char('\'');
    case Contains: return f + like + QLatin1Char('*') + v + QStringLiteral("*'");
    default: return notLike + QLatin1Char('*') + v + QStringLiteral("*'");
    }
}

// The executable form of ConditionText. It makes the same choices by field type, so both forms
// leave out the same rows, but the value travels as a parameter and the wildcard is %.
BoundSql BoundCondition(const QueryCondition& condition, const FieldCollection& fields) {
    const QueryField* field = fields.find(condition.caption());
    const int pos = int(ComparisonTexts().indexOf(condition.comparison));
    if (!field || field->expression.isEmpty() || pos < 0) return {};
    const QString& f = field->expression;
    if (pos < BeginsWith) {
        const QString sql = f + QLatin1Char(' ') + QLatin1String(kOperators[pos]) + QStringLiteral(" ?");
        switch (field->dataType) {
        case FieldType::Text:
            return {sql, {condition.value.type() == Value::Type::Bool ? condition.value
                                                                     : Value(condition.value.toText())}};
        case FieldType::Double:
        case FieldType::Long:
            return {sql, {NumberValue(condition.value)}};
        case FieldType::Date:
            return {sql, {DateValue(condition.value)}};
        default:
            return {};
        }
    }
    const QString v = EscapeLike(LikeValue(condition.value));
    // Text is open at the start unless the comparison is about beginnings, and at the end unless
    // it is about endings. So 始于 with A gives A%, 止于 gives %A, and 含有 with 50% gives %50\%%.
    const bool negated = pos == NotBeginsWith || pos == NotEndsWith || pos == NotContains;
    const bool anyStart = pos != BeginsWith && pos != NotBeginsWith;
    const bool anyEnd = pos != EndsWith && pos != NotEndsWith;
    const QString pattern = (anyStart ? QStringLiteral("%") : QString()) + v +
                            (anyEnd ? QStringLiteral("%") : QString());
    return {(negated ? QStringLiteral("NOT ") : QString()) + f + QStringLiteral(" LIKE ? ESCAPE '\\'"),
            {Value(pattern)}};
}

QString WhereText(const ConditionStore& store, const FieldCollection& fields) {
    struct Text {
        QString sql;
    } out;
    JoinByColumn(
        store, [&](const QueryCondition& c) { return Text{ConditionText(c, fields)}; },
        [](Text& to, const Text& part) { to.sql += part.sql; }, out);
    return out.sql;
}

BoundSql BoundWhere(const ConditionStore& store, const FieldCollection& fields) {
    BoundSql out;
    JoinByColumn(
        store, [&](const QueryCondition& c) { return BoundCondition(c, fields); },
        [](BoundSql& to, const BoundSql& part) {
            // Text and parameters are added in the same step, which keeps the values in the order
            // of their question marks.
            to.sql += part.sql;
            to.params.insert(to.params.end(), part.params.begin(), part.params.end());
        },
        out);
    return out;
}

// Lets the condition be combined with others by AND. The search is for capital OR anywhere after
// the first character, so a value containing OR also brings brackets, which do not change the
// meaning.
QString BracketWhenOr(const QString& where) {
    if (where.indexOf(QLatin1String("OR")) >= 1) return QLatin1Char('(') + where + QLatin1Char(')');
    return where;
}

// Despite its name, tableName goes straight after the column and must bring its own FROM, as
// ItemClassQuery::from does. If it already holds a WHERE, the filters continue with AND: SELECT
// DISTINCT a.FObjName FROM GLObj a WHERE a.FClsID = 5 AND a.FObjID <> '*' AND a.FObjName IS NOT
// NULL ORDER BY a.FObjName.
QString DistinctValuesSql(const QueryField& field, const QString& tableName,
                          const QString& objIdField) {
    const QString& f = field.expression;
    const bool hasWhere = tableName.indexOf(QLatin1String("where"), 0, Qt::CaseInsensitive) >= 1;
    return QStringLiteral("SELECT DISTINCT ") + f + QLatin1Char(' ') + tableName.trimmed() +
           (hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + objIdField +
           QStringLiteral(" <> '*' AND ") + f + QStringLiteral(" IS NOT NULL ORDER BY ") + f;
}

namespace {

// A name read from the catalogue, written so that SQL takes it as a name:
// plain names bare (they are shown in the condition text), others quoted.
QString SqlName(const QString& name) {
    // Bare names are limited to ASCII letters, digits and underscores, so a Chinese column name is
    // quoted.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_')) return Db::quoteName(name);
    if (name.isEmpty() || name.at(0).isDigit()) return Db::quoteName(name);
    return name;
}

struct ExtraColumn {
    const char* caption;
    const char* column;
    int type;  // 0: from the declared type
};

// The columns of a class's own table that the item list offers, as
// "b.<column>" joined to the item on class and code.
void AddJoinedColumns(Db& db, const QString& table, const std::vector<ExtraColumn>& wanted,
                      ItemClassQuery& q) {
    for (const ExtraColumn& w : wanted) {
        const auto info = db.columnInfo(table, QString::fromUtf8(w.column));
        // A column the table lacks is passed over, as naming it would make the query fail.
        if (!info) continue;
        const QString expr = QStringLiteral("b.") + SqlName(info->name);
        q.fields.add({QString::fromUtf8(w.caption), expr,
                      w.type ? w.type : FieldTypeOfDeclared(info->baseType), expr});
    }
}

// The LEFT JOIN keeps items without a row in the class's table; their b columns are then NULL.
// FClsID joins the condition when the table has it, since the code alone need not be unique across
// classes there.
QString JoinedFrom(Db& db, const QString& table, std::int32_t classId) {
    QString on = QStringLiteral("b.FObjID = a.FObjID");
    if (db.columnExists(table, QStringLiteral("FClsID"))) on.prepend(QStringLiteral("b.FClsID = a.FClsID AND "));
    return QStringLiteral(" FROM GLObj a LEFT JOIN %1 b ON %2 WHERE a.FClsID = %3 ")
        .arg(SqlName(table), on)
        .arg(classId);
}

// The class's own item table as the catalogue spells it, or "" when the
// class names none or it is missing.
QString OwnTable(Db& db, std::int32_t classId) {
    const auto name = db.scalar(QStringLiteral("SELECT FObjTableName FROM GLCls WHERE FClsID = ?"),
                                {Value(classId)});
    if (!name) return QString();
    const QString wanted = name->toText().trimmed();
    // GLObj is already the main table of the query, so it does not count as a table of its own.
    if (wanted.isEmpty() || wanted.compare(QLatin1String("GLObj"), Qt::CaseInsensitive) == 0)
        return QString();
    for (const QString& t : db.tables())
        if (t.compare(wanted, Qt::CaseInsensitive) == 0) return t;
    return QString();
}

}  // namespace

// Starts with a query on GLObj alone that offers code and name, and widens it when the class has a
// further table. Classes 1 and 3 use fixed tables and captions; other classes take the table named
// in GLCls and show its column names as captions.
ItemClassQuery ItemClassFields(Db& db, std::int32_t classId) {
    ItemClassQuery q;
    q.objIdField = QStringLiteral("a.FObjID");
    q.from = QStringLiteral(" FROM GLObj a WHERE a.FClsID = %1 ").arg(classId);
    q.fields.add({QStringLiteral("代码"), QStringLiteral("a.FObjID"), FieldType::Text,
                  QStringLiteral("a.FObjID")});
    q.fields.add({QStringLiteral("名称"), QStringLiteral("a.FObjName"), FieldType::Text,
                  QStringLiteral("a.FObjName")});

    QString table;
    std::vector<ExtraColumn> wanted;
    if (classId == 1) {
        table = QStringLiteral("GLCust");
        wanted = {{"地址", "FAddress", FieldType::Text},   {"电话", "FPhone", FieldType::Text},
                  {"传真", "FFax", FieldType::Text},
                  {"联系人", "FContact", FieldType::Text}, {"税号", "FTaxID", FieldType::Text},
                  {"银行账号", "FBank", FieldType::Text}};
    } else if (classId == 3) {
        table = QStringLiteral("GLEmp");
        wanted = {{"部门", "FDeptObjID", FieldType::Text},    {"类别", "FEmpGroup", FieldType::Long},
                  {kSexCaption, "FSex", FieldType::Long},      {"出生日期", "FBirthday", FieldType::Date},
                  {"地址", "FAddress", FieldType::Text},       {"学历", "FDegree", FieldType::Text},
                  {"电话", "FPhone", FieldType::Text},         {"职务", "FDuty", FieldType::Text},
                  {"入职日期", "FHireDate", FieldType::Date},  {"离职日期", "FLeaveDate", FieldType::Date},
                  {"银行账号", "FBankAccount", FieldType::Text}};
    } else {
        table = OwnTable(db, classId);
        if (!table.isEmpty())
            for (const ColumnInfo& c : db.columns(table)) {
                // Code and name are already offered from GLObj, and the class is fixed by the
                // WHERE.
                static const QStringList skipped{QStringLiteral("FClsID"), QStringLiteral("FObjID"),
                                                 QStringLiteral("FObjName"), QStringLiteral("FDeleted")};
                if (skipped.contains(c.name, Qt::CaseInsensitive)) continue;
                const QString expr = QStringLiteral("b.") + SqlName(c.name);
                q.fields.add({c.name, expr, FieldTypeOfDeclared(c.baseType), expr});
            }
    }
    // Without the table the plain query stands. Otherwise the FROM must be replaced, because the b
    // fields need the join. For classes other than 1 and 3 the wanted list is empty, their fields
    // having been added above.
    if (table.isEmpty() || !db.tableExists(table)) return q;
    AddJoinedColumns(db, table, wanted, q);
    q.from = JoinedFrom(db, table, classId);
    return q;
}

}  // namespace qb::basedata
