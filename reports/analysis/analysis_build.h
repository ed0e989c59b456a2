#pragma once
// The analysis tables: the conditions a user chooses (method, period kind,
// periods), their check, and the builders of the structure, comparison and
// trend analyses that lay the report's rows out in columns.
#include "reports/analysis/analysis_books.h"

#include <QStringList>

namespace qb::reports::analysis {

enum Method { MethodStructure = 0, MethodComparison = 1, MethodTrend = 2 };
enum PeriodKind { KindOfPeriod = 0, KindOfQuarter = 1, KindOfYear = 2 };
enum CompareBase { CompareYearStart = 0, CompareBudget = 1, CompareChosen = 2 };
enum TrendKind { TrendAbsolute = 0, TrendFixedBase = 1, TrendChain = 2 };

struct AnalysisConditions {
    int method = MethodStructure;
    int periodKind = KindOfPeriod;
    int structYear = 0, structPeriod = 0;
    int compareBase = CompareYearStart;
    int year = 0, period = 0, baseYear = 0, basePeriod = 1;
    int trendKind = TrendAbsolute;
    bool crossYear = false;
    int startYear = 0, startPeriod = 1, endYear = 0, endPeriod = 0;
    int startYear2 = 0, endYear2 = 0, period2 = 0;
};

// The conditions a new analysis starts from: the current year and period.
AnalysisConditions DefaultConditions(int currentYear, int currentPeriod);

// The check of the conditions dialog's OK: the message that refuses them,
// or "" when they pass.  `periodMax` is the period boxes' maximum (periods
// per year, or 4 under quarters); `yearMin`/`yearMax` the year boxes' range.
// A comparison whose report and base periods are equal passes here; the
// dialog asks about it (SameComparisonPeriods).
QString CheckConditions(const AnalysisConditions& c, int periodMax, int yearMin, int yearMax);
bool SameComparisonPeriods(const AnalysisConditions& c);

enum CellFormat { FormatText = 0, FormatAmount = 1, FormatPercent = 2 };

struct AnalysisTable {
    QString layoutId;  // "AnaStruct", "AnaComp", "AnaHistAbs", "AnaHistOth", "AnaHistYear"
    int method = MethodStructure;
    int trendKind = TrendAbsolute;
    int headingRows = 1;
    int columns = 1;                    // column 1 holds the captions
    std::vector<QStringList> headings;  // per heading row, one text per column
    struct Merge {
        int row1, col1, row2, col2;  // 0-based heading rows and columns
    };
    std::vector<Merge> merges;
    std::vector<int> formats;     // per column: CellFormat
    std::vector<bool> hidden;     // per column
    std::vector<int> widthUnits;  // per column: the default width in units (25, 14, 8)
    // [row][column]: the value of a cell, none when empty; column 0 unused
    // (the captions are the items' names).
    std::vector<std::vector<std::optional<double>>> cells;
    QStringList captions;  // the items' names
    // Per row: "#公式非法" where the row's formula does not read whole (its
    // amount columns show it instead of a figure), else empty.
    QStringList rowErrors;
};

// The number formats of the table's cells.
QString AmountFormat();
QString PercentFormat();
QString CellText(const AnalysisTable& table, int row, int col);
// The text a row's refused formula shows in the amount columns.
inline constexpr char kBadItemFormulaText[] = "#公式非法";

class AnalysisCalendar {
public:
    AnalysisCalendar(Db& db, AnalysisBooks& books);
    int currentYear() const { return m_year; }
    int currentPeriod() const { return m_period; }
    int periodsInYear() const { return m_periods; }
    // "2024年1月" ... with period numbers; a single period when last is 0.
    QString periodCaption(int year, int first, int last = 0) const;
    QString yearStartCaption(int year);
    QString periodEndCaption(int year, int period);
    QString yearEndCaption(int year);

private:
    QDate periodEnd(int year, int period);
    Db& m_db;
    AnalysisBooks& m_books;
    int m_year = 0, m_period = 0, m_periods = 12;
    int m_mode = -1, m_beginMonth = 1, m_beginDay = 1;
};

// Builds the analysis of `report` for the conditions; the rows' amounts are
// those of the last column computed.
AnalysisTable BuildAnalysis(AnalysisReport& report, AnalysisBooks& books, AnalysisCalendar& calendar,
                            const AnalysisConditions& conditions);

// The trend's column sequence: (year, period) per column; the period is 0
// for the year kind.
std::vector<std::pair<int, int>> TrendColumns(const AnalysisConditions& c, int periodsInYear);

}  // namespace qb::reports::analysis
