#pragma once
// The voucher filter's fields and comparisons, and what the journal makes of
// the filter's condition rows:
//  - a condition group for the selection query over GLVch entries, with
//    every typed value bound (ConditionGroup);
//  - the whole-voucher checks of the negative comparisons (不等于, 为空值,
//    不包含): a voucher qualifies only when none of its entries contradicts
//    them, which a condition on single entries cannot say, so the journal
//    walks each voucher found (EntryContradicts).
//
// Equality follows the columns: codes (account, item, group) compare
// without regard to case, as their columns collate, other texts exactly;
// "包含" is SQL's LIKE, which ignores the case of Latin letters, and the
// walk's "不包含" does the same.

#include "basedata/query_wizard.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

namespace QueryDataType {
constexpr int None = -1;
constexpr int Text = 1;
constexpr int Currency = 2;
constexpr int Account = 3;
constexpr int Number = 4;
constexpr int Date = 5;
constexpr int ItemClass = 6;
}  // namespace QueryDataType

// The item class id of the field "核算项目类别" (FClsID).
inline constexpr int kItemClassFieldId = -10;

struct QueryField {
    QString field;    // GLVch column; empty for "(无)"
    QString caption;
    int dataType = QueryDataType::None;
    int classId = 0;  // 0 plain, -10 the class field, else the item class
};

// Positions 0-20 fixed ("(无)", "日期", ... "核算项目类别"), then one
// "<class name>代码" per item class of GLCls (FClsID not 0) in key order.
std::vector<QueryField> BuildQueryFieldList(Db& db);
// The list the filter dialog built last; the journal reads it.
extern std::vector<QueryField> QueryFieldList;

namespace Comparison {
constexpr int Equal = 1;
constexpr int NotEqual = 2;
constexpr int Greater = 3;
constexpr int GreaterOrEqual = 4;
constexpr int Less = 5;
constexpr int LessOrEqual = 6;
constexpr int IsEmpty = 7;
constexpr int NotEmpty = 8;
constexpr int Contains = 9;
constexpr int NotContains = 10;
}  // namespace Comparison

// The comparison codes offered for a data type, in list order.
std::vector<int> ComparisonsOfType(int dataType);
QString ComparisonCaption(int code);
bool IsNegativeComparison(int code);

// One condition row of the filter dialog.
struct FilterCondition {
    int field = -1;       // index into QueryFieldList; 0 or less ends the list
    int comparePos = -1;  // position in the row's comparison list
    int compare = 0;      // comparison code
    QString value;        // as typed
    int joiner = 0;       // 0 "且", otherwise "或"; ignored on the first row
};
using ConditionRows = std::array<FilterCondition, 6>;

// " AND ( ... )" joining the rows that contribute; empty when none does.
// A row contributes unless its comparison needs a value and the value is
// blank, not a number (number and class fields) or not a date (dates).
basedata::BoundSql ConditionGroup(const ConditionRows& rows, const std::vector<QueryField>& fields);

// The rows (up to the first unused one) whose comparison is negative, i.e.
// those the walk must re-check.
std::vector<FilterCondition> NegativeRows(const ConditionRows& rows, const std::vector<QueryField>& fields);

// The entry columns the walk may read.  A walk reads only those its rows
// look at (EntryColumnsOf); the others stay empty.
struct EntryFacts {
    QString FAcctID, FExp, FTransID, FSettleCode, FSettleNo, FCyID, FCustID, FDeptID, FEmplID, FObjID;
    Value FClsID, FQty, FPrice, FDebit, FFcyAmt, FCredit;
};
// The columns the rows and, with `accountRights`, the account-right check
// look at, as names of GLVch in a fixed order.
QStringList EntryColumnsOf(const std::vector<FilterCondition>& rows, const std::vector<QueryField>& fields,
                           bool accountRights);
// Reads an entry from a query that selects `columns` (EntryColumnsOf's
// names) in that order.
class EntryFactReader {
public:
    explicit EntryFactReader(const QStringList& columns);
    void read(const Query& q, EntryFacts& entry) const;

private:
    std::vector<int> m_columns;  // in the table of readable columns
};

// True when the entry makes its voucher fail the negative row.
bool EntryContradicts(const FilterCondition& row, const QueryField& field, const EntryFacts& entry);

}  // namespace qb::voucher
