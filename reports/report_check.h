#pragma once
// Cross-check relations of a report: rules "expression relation expression"
// that must hold between its figures (total assets = liabilities + equity),
// each with a name and a message for when it fails.  Stored per report in
// GLRptCheck, rewritten as a whole by every save; evaluated on the report's
// sheet, so an expression may use whatever a cell formula may.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}
namespace qb::spreadsheet {
class Sheet;
}

namespace qb::reports {

struct RptRelation {
    QString name;      // may be blank
    QString exp1;      // without a leading "="
    QString val1;      // result of exp1 at the last check
    QString relation;  // "=", ">", "<", ">=", "<=", "<>"
    QString exp2;
    QString val2;
    QString msg;       // shown when the relation does not hold
    QString result;    // "满足条件", "不满足条件", "表达式错误" or blank
};

inline constexpr char kRelationHeld[] = "满足条件";
inline constexpr char kRelationFailed[] = "不满足条件";
inline constexpr char kRelationError[] = "表达式错误";
inline constexpr char kRelationsAllHeld[] = "审核成功,全部条件满足。";
inline constexpr char kNoRelationsText[] = "请先设定审核公式";
inline constexpr char kEnterExpressionText[] = "请输入表达式";
inline constexpr char kChooseRelationText[] = "请选择比较关系";
// The comparisons offered, as the relation column's list shows them.
QStringList RelationOperators();

// Adds GLRptCheck to the template (and so, by the schema repair, to older
// sets).  Called by the module's registration.
void RegisterRelationTable();

// The report's relations in their order; none when the table is missing.
Result<std::vector<RptRelation>> LoadRelations(Db& db, std::int32_t reportId);

// A refused grid: the message and the cell (row from 1, column 2, 4 or 5 of
// the relation grid) that takes the focus.
struct RelationProblem {
    int row = 0;
    int col = 0;
    QString message;
};
// Drops the rows whose two expressions are blank, then checks the rest in
// order; the first problem, or row 0 when the rows may be stored.
RelationProblem ValidateRelations(std::vector<RptRelation>& rows);
// Replaces the report's relations by these (FIndex 1, 2, ... in order, texts
// as given) in one transaction; on failure the former relations stay.
Result<void> WriteRelations(Db& db, std::int32_t reportId, const std::vector<RptRelation>& rows);

// Compares two results.  When both read as numbers (a sign, digits with or
// without thousands separators, one point) they compare as numbers, so
// 100 > 99 and "1,000" = "1000", each first rounded to the coarser of 10
// decimals and 15 significant digits, so that 300.29999999999995 (a sum in
// doubles) = 300.3; otherwise as texts.  An unknown comparison never holds.
bool RelationHolds(const QString& left, const QString& relation, const QString& right);
// The name when it is not blank, else a blank and the row number (" 3").
QString RelationLabel(const RptRelation& relation, int row);

// Evaluates every relation on the sheet, writing val1, val2 and result.
// Returns the messages to show, one per failed relation, in order; when all
// held, the one success message.  The sheet's modified flag is kept.
QStringList CheckRelations(spreadsheet::Sheet& sheet, std::vector<RptRelation>& rows);

// Reads a text as a decimal number (sign, thousands separators in groups of
// three, one point); false when it is not one.  The integer part comes
// without leading zeros, the fraction without trailing zeros, so that equal
// numbers give equal parts.
bool ReadDecimalText(const QString& text, bool* negative, QString* integer, QString* fraction);

}  // namespace qb::reports
