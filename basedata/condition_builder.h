#pragma once
// The condition builder of the voucher filters: rows of field, operator and
// value joined by 且/或, turned into one condition over voucher columns.
//
// Two forms come out of the same rows.  The display text is the filter as
// the books show it and as "is a condition given" tests read it:
//   " And ( (FGroup <>  '记'  Or isnull(FGroup))  ) "
// The bound form (BoundSql) is what queries run: no typed value enters the
// SQL text; values are parameters, LIKE patterns escape % and _ (with \),
// dates are ISO text.  Both are empty, or begin with " And ( " and end with
// " ) ", to be appended behind a condition of the caller's own.

#include "basedata/query_wizard.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qb::conditions {

enum class DataType { None = -1, Text = 1, Currency = 2, Account = 3, Number = 4, Date = 5, ItemClass = 6 };

// One filterable column; classId 0 for an ordinary column.
struct QueryField {
    QString field;  // empty for "(无)"
    QString caption;
    DataType type = DataType::None;
    int classId = 0;
};

// Operator codes (the item data of the operator combo).
enum Operator {
    Equal = 1, NotEqual, Greater, GreaterOrEqual, Less, LessOrEqual, IsNull, IsNotNull, Contains, NotContains
};
QString OperatorCaption(int code);
// The operators a field of this type offers, in combo order.
std::vector<int> OperatorsFor(DataType type);

// One row as the dialog holds it.
struct FilterCondition {
    int field = 0;     // position in the field list; below 1 an empty row
    int op = Equal;    // operator code
    QString value;     // as typed, untrimmed
    bool orJoint = false;  // 或 to the row above (ignored on row 0)
};

// The fields of the posting and unposting wizards (with 过账人 when
// `withPoster`): "(无)", 日期, 凭证字, 凭证号, 制单人, 审核人.
std::vector<QueryField> VoucherWizardFields(bool withPoster);
// 凭证字 in those fields: its value is chosen from the set's voucher groups.
inline constexpr int kWizardGroupField = 2;

// A number read whole: optional sign, digits, at most one decimal point and
// nothing else.  "1,500" is not a number.
std::optional<double> ReadWholeNumber(const QString& text);
// A date in the session's date order (or ISO).
std::optional<QDate> ReadFilterDate(const QString& text);

// The display text of the rows, read from the top to the first empty row.
// `prefix` goes before every column ("GLVch." for joined queries).
QString ConditionText(const std::vector<QueryField>& fields, const std::vector<FilterCondition>& rows,
                      const QString& prefix = {});
// The same rows as a bound condition.
basedata::BoundSql BoundConditionSql(const std::vector<QueryField>& fields, const std::vector<FilterCondition>& rows,
                                     const QString& prefix = {});

// The check before a run: the index of the first filled row whose number or
// date cannot be read, with its message ("请输入一个数值。" or the date
// message of the session's date order); -1 when every row reads.
int FirstInvalidRow(const std::vector<QueryField>& fields, const std::vector<FilterCondition>& rows,
                    QString* message);

}  // namespace qb::conditions
