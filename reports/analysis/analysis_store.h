#pragma once
// What the financial analysis keeps in the account set: the custom analysis
// reports (GLAnaRpt with their rows in GLAnaRptItem), the saved conditions
// and print title per analysis (TableWork), and the graph choices
// (GraphWork, with the types and styles offered in GraphType and
// GraphStyle).  Plain functions, no widgets; every value is bound.
//
// An analysis is keyed by its type id: 1 the balance-sheet analysis, 2 the
// profit analysis, 4 + the position of a custom report in the report list
// (the list is in report-id order, so a report keeps its type id until a
// report before it is deleted).
#include "platform/result.h"
#include "reports/analysis/analysis_build.h"

#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::reports::analysis {

// Adds the analysis tables (and the graph types and styles) to the template;
// older sets get them from the schema repair.  Registering twice changes
// nothing.
void RegisterAnalysisTables();

// ---- custom analysis reports ----------------------------------------------

struct AnalysisReportEntry {
    std::int32_t id = 0;
    QString name;
};
// Every custom report in report-id order (the list's order).
Result<std::vector<AnalysisReportEntry>> ListAnalysisReports(Db& db);
// The id of the report of that name, nullopt when there is none.
Result<std::optional<std::int32_t>> FindAnalysisReport(Db& db, const QString& name);

// Reads a report's name, data source, base row and rows (captions and
// formulas as typed; the caller normalises them).  A base row beyond the
// rows becomes 0.  An unknown id is an error.
Result<AnalysisReport> LoadAnalysisReport(Db& db, std::int32_t id);

// Writes the report in one transaction: its GLAnaRpt row (a new one when
// report.id is 0 or no longer exists, and report.id then takes the new id),
// its rows 1..n in place of the stored ones, and, for a new report, the full
// rights (15) of its creator `userKey` on it (a stored report keeps its
// rights).  Nothing is written on failure and report.id stays.
Result<void> WriteAnalysisReport(Db& db, AnalysisReport& report, const QByteArray& userKey);

// Deletes the report at list position `position` (0-based, type id
// position + 4) in one transaction: its row, its item and rights rows, the
// saved conditions and graph choices of its type id, and the type ids of
// the reports after it moved down by one.
Result<void> DeleteAnalysisReport(Db& db, std::int32_t id, int position);

// ---- saved conditions (TableWork) ----------------------------------------

struct SavedConditions {
    QString title;  // the print title
    AnalysisConditions conditions;
};
// The conditions saved for the type id, nullopt when none are.  Fields the
// row leaves empty keep the values of `defaults`.
Result<std::optional<SavedConditions>> LoadAnalysisConditions(Db& db, int typeId,
                                                             const AnalysisConditions& defaults);
// Writes the type id's row in one transaction; a blank title is stored as
// "财务分析报表".
Result<void> SaveAnalysisConditions(Db& db, int typeId, const SavedConditions& saved);
QString DefaultAnalysisTitle();

// ---- graph choices (GraphWork, GraphType, GraphStyle) ---------------------

struct GraphChoice {
    int type = 2;
    int style = 2;
};
// The stored choice of (type id, key name, method 1..3): nullopt without a
// row; type 2, style 2 when the row leaves either field empty.
Result<std::optional<GraphChoice>> LoadGraphChoice(Db& db, int typeId, const QString& key, int method);
// Stores the choice; a missing style keeps the stored one.
Result<void> SaveGraphChoice(Db& db, int typeId, const QString& key, int method, int type,
                             std::optional<int> style);

struct GraphStyleEntry {
    int id = 0;
    QString name;
};
// The styles offered for a graph type, in style order; none when the type
// has no GraphType row.
Result<std::vector<GraphStyleEntry>> GraphStylesOf(Db& db, int graphType);

}  // namespace qb::reports::analysis
