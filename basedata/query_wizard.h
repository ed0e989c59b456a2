#pragma once
// The rules of the query wizard (WizFind): the columns it offers, the
// conditions the user enters per column, and the condition they make.
//
// A condition is built twice from the same rows:
//  - whereText(): the text shown to the user and kept, in the engine-neutral
//    form the program has always displayed ("FObjName like '*张*' AND
//    FObjName<>'张三'");
//  - boundWhere(): what a query runs: SQL with "?" placeholders and the typed
//    values as parameters, so a value can never change the query's shape.
// Field expressions and FROM clauses are our own SQL text; only values are
// bound.

#include "platform/sql/db.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb::basedata {

// The database engine's field type codes, by which the wizard decides how a
// value is compared.  Only Text, Double, Long and Date give the comparisons
// 等于 to 小于等于; the like comparisons work on any type.
namespace FieldType {
constexpr int YesNo = 1;
constexpr int Byte = 2;
constexpr int Integer = 3;
constexpr int Long = 4;
constexpr int Currency = 5;
constexpr int Single = 6;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Text = 10;
constexpr int LongBinary = 11;
constexpr int Memo = 12;
}  // namespace FieldType

// The field type code of a declared column type ("TEXT(20)" -> Text).
int FieldTypeOfDeclared(const QString& baseType);

// The column whose values are compared as yes/no: "男" is yes, anything else no.
inline constexpr char kSexCaption[] = "性别";
inline constexpr char kMaleText[] = "男";
inline constexpr char kFemaleText[] = "女";

// The twelve comparisons in list order: 等于 ... 不含有.
const QStringList& ComparisonTexts();

struct QueryField {
    QString caption;     // shown to the user; the key of the column
    QString expression;  // SQL of our own: "a.FObjName"
    int dataType = FieldType::Text;
    QString sortExpression;
};

// The offered columns, in the order they are shown.
class FieldCollection {
public:
    void add(QueryField field);
    // The field of that caption, or nullptr.
    const QueryField* find(const QString& caption) const;
    const std::vector<QueryField>& fields() const { return m_fields; }
    QStringList captions() const;
    bool isEmpty() const { return m_fields.empty(); }
    void clear() { m_fields.clear(); }

private:
    std::vector<QueryField> m_fields;
};

struct QueryCondition {
    QString key;         // the column's caption followed by the row number 1 to 3
    QString comparison;  // one of ComparisonTexts()
    Value value;         // the typed text; yes/no for the column "性别"
    QString join;        // "AND", "OR" or ""
    QString caption() const { return key.left(key.size() - 1); }
};

// The conditions entered, in the order they were first added.
class ConditionStore {
public:
    // True for a key held, and for a bare caption when the store holds
    // conditions of that column.
    bool contains(const QString& key) const;
    const QueryCondition* find(const QString& key) const;
    // Updates the condition of the key, or adds it at the end.
    void put(const QueryCondition& condition);
    void remove(const QString& key);
    const std::vector<QueryCondition>& conditions() const { return m_conditions; }
    void clear() { m_conditions.clear(); }

private:
    std::vector<QueryCondition> m_conditions;
};

// SQL text with "?" placeholders and the values to bind, in order.
struct BoundSql {
    QString sql;
    Params params;
    bool isEmpty() const { return sql.isEmpty(); }
};

// The typed text inside a LIKE pattern: "%", "_" and "\" are escaped with
// "\", for "LIKE ? ESCAPE '\'".
QString EscapeLike(const QString& text);

// The condition of one entry row, or nullopt when its comparison or value is
// empty (such a row is not stored).  "与" gives the join "AND", "或" "OR".
std::optional<QueryCondition> RowCondition(const QString& caption, int row,
                                           const QString& comparison, const QString& value,
                                           bool andOn, bool orOn);

// One condition as shown ("a.FObjName like '*张*'"); empty when its field is
// unknown, its comparison none of the twelve, or a comparison 等于 to 小于等于
// meets a field type that has none.
QString ConditionText(const QueryCondition& condition, const FieldCollection& fields);
// The same condition with its value bound: "a.FObjName LIKE ? ESCAPE '\'"
// with "%张%"; dates bind as ISO dates, "性别" as 1/0, numbers as numbers.
BoundSql BoundCondition(const QueryCondition& condition, const FieldCollection& fields);

// All conditions joined column by column: a column's rows in row order,
// each followed by its join ("AND" when it has none) up to the column's last
// row, whose join is dropped; the columns joined by AND, a column of several
// rows in brackets when there are other columns ("名称 = a 或 名称 = b",
// then "代码 = c": "(FObjName='a' OR FObjName='b') AND FObjID='c'").
// Conditions without text are left out.
QString WhereText(const ConditionStore& store, const FieldCollection& fields);
// The same, bound.
BoundSql BoundWhere(const ConditionStore& store, const FieldCollection& fields);

// The condition in brackets when "OR" occurs in it at its second character
// or later, so that it can be joined to other conditions with AND.
QString BracketWhenOr(const QString& where);

// The distinct values of a column that the value lists offer: from the
// caller's FROM clause (which may carry its own WHERE part), real items only
// (`objIdField` <> '*'), no nulls, in the column's order.
QString DistinctValuesSql(const QueryField& field, const QString& tableName,
                          const QString& objIdField);

// What the item list hands the wizard for one item class.
struct ItemClassQuery {
    QString from;        // " FROM GLObj a ... WHERE a.FClsID = n "
    QString objIdField;  // "a.FObjID"
    FieldCollection fields;
};
// Code and name, then for customers (class 1) the columns of GLCust, for
// employees (class 3) those of GLEmp, for other classes every column of the
// class's own table (GLCls.FObjTableName) except FClsID, FObjID, FObjName and
// FDeleted.  Columns missing from the file are not offered.
ItemClassQuery ItemClassFields(Db& db, std::int32_t classId);

}  // namespace qb::basedata
