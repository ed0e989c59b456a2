#pragma once
// The row commands of a custom report's design: inserting and deleting rows
// (the structure base row follows; formulas are never rewritten, so [n]
// points at whatever row n has become), the rows for the children of an
// account, and the structure base.  Plain functions over the report's items
// (caption and formula of each row); rows count from 1.
#include "reports/analysis/analysis_model.h"

namespace qb::reports::analysis {

// A report of `rows` empty rows, no name, id 0, data source "余额", no base.
AnalysisReport EmptyAnalysisReport(int rows);

// Inserts `count` empty rows before `row`; a base row at or below it moves
// down by `count`.
void InsertDesignRows(AnalysisReport& report, int row, int count);
// Deletes rows r1..r2; a base row among them becomes 0, one below moves up.
void DeleteDesignRows(AnalysisReport& report, int r1, int r2);

inline constexpr char kNotParentAccountText[] = "请选择一个非明细科目。";
// The children one level below `code`, from `activeRow` down (rows are
// added past the end as needed), then a total row "  <name>合计" with
// "[first:last]", which becomes the base row.  A detail or unknown account
// changes nothing and gives kNotParentAccountText.
QString AddChildAccountRows(AnalysisReport& report, const AccountChart& chart, const QString& code, int activeRow);

// With a block r1..r2 selected (r2 > r1 or `block`): the row after it gets
// "[r1:r2]" and becomes the base; nothing when the block ends on the last
// row.  Without a block: row r1 becomes the base.  True when it changed.
bool SetStructureBase(AnalysisReport& report, int r1, int r2, bool block);

}  // namespace qb::reports::analysis
