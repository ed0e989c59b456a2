#pragma once
// The reports of the report window that are one table (all but the asset
// list and the sub-ledgers): a builder fills a FATableReport, and the
// window asks it for the heading rows and for each body row the grid
// paints.  Body rows are formatted when asked for.

#include "assets/reports/fa_report_options.h"
#include "platform/money.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

class FATableReport {
public:
    virtual ~FATableReport() = default;
    virtual int headerRows() const { return 1; }
    // Heading row `row` (from 1), merge markers ("$" down, "+" across) kept.
    virtual QString headerText(int row) const = 0;
    virtual int bodyRows() const = 0;
    // Body row `index` (from 0): its cells, each followed by "|"; the row's
    // colour (0xRRGGBB, 0 for the default) and whether the line under it
    // is hidden.
    virtual QString bodyText(int index, unsigned* colour) const = 0;
    virtual bool hideLine(int index) const {
        (void)index;
        return false;
    }
    // Text line 3 of the grid ("单位名称：…|会计期间：…|"), "" to keep it.
    QString line3;
    // The period label, "" to keep it.
    QString periodCaption;
    // A query that failed: the report stays empty and says why.
    QString error;
};

struct FATableSettings {
    bool keepDecimals = true;
    bool drift = false;
    int periodsInYear = 12;
    int currentPeriod = 1;
    int currentYear = 0;
    QString company;
    bool depreciationOn = true;
};

// Report 10, 固定资产折旧表.
std::unique_ptr<FATableReport> BuildDepreciationTable(Db& db, const FAReportOptions& o, const FATableSettings& s);
// Reports 2, 8 and 9 over the period `period` (moved to the set's start
// period when it lies before it in the first year; *usedPeriod tells).
std::unique_ptr<FATableReport> BuildCategoryMovements(Db& db, int report, int period, const FATableSettings& s,
                                                      int* usedPeriod = nullptr);

// Report 11, 固定资产折旧汇总表.
std::unique_ptr<FATableReport> BuildDepreciationSummary(Db& db, const FAReportOptions& o, const FATableSettings& s);
// Report 12, 固定资产处理情况表: one row per asset disposed by the method
// within the period range, from its disposal document's period.
std::unique_ptr<FATableReport> BuildDisposalStatement(Db& db, const FAReportOptions& o, const FATableSettings& s);
// Report 13, 固定资产数量统计表 (by category); *usedPeriod as above.
std::unique_ptr<FATableReport> BuildQuantityStatistics(Db& db, const FAReportOptions& o, const FATableSettings& s,
                                                       int* usedPeriod = nullptr);
// Report 14, 固定资产到期提示表.
std::unique_ptr<FATableReport> BuildDueReminder(Db& db, const FAReportOptions& o, const FATableSettings& s);
// Reports 5 (by department) and 6 (by category): 折旧费用分配表.
std::unique_ptr<FATableReport> BuildDepreciationAllocation(Db& db, int report, int period, const FATableSettings& s);
// Report 1, 固定资产增减表.
std::unique_ptr<FATableReport> BuildIncreaseDecreaseTable(Db& db, int period, const FATableSettings& s);

// Report 7's figures by use status, for the grid and the two graphs.
struct UseAnalysisFigures {
    Money org[5], depr[5], devalue[5];
    bool present[5] = {};
    Money totalOrg, totalDepr, totalDevalue;
};
std::unique_ptr<FATableReport> BuildUseAnalysis(Db& db, int period, const FATableSettings& s,
                                                UseAnalysisFigures* figures = nullptr);

// Texts every table uses.
inline constexpr char kSubtotalText[] = "  小  计";
inline constexpr char kTotalText[] = "  合  计";

// Cells joined with "|" after each.
QString JoinCells(const QStringList& cells);
// An amount cell in the report's number mode.
QString Cell(Money m, bool keepDecimals);
// A share or a rate: never rounded.
QString RatioCell(double v);

}  // namespace qb::assets
