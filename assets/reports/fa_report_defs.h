#pragma once
// The fifteen fixed-asset reports: titles, operation-log ids, layout keys,
// the grid structure each report sets up and its default column layout,
// column captions, and the currency helpers the asset list uses.
//
// Report indexes (the order of the chooser's list):
//   0 asset list, 1 increase and decrease table, 2 change statement,
//   3 asset sub-ledger, 4 asset and depreciation sub-ledger,
//   5/6 depreciation allocation by department / by category, 7 use analysis,
//   8 structure analysis, 9 value-structure analysis, 10 depreciation table,
//   11 depreciation summary, 12 disposal statement, 13 quantity statistics,
//   14 due reminder.

#include "platform/money.h"

#include <QString>
#include <QStringList>

namespace qb {
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::assets {

inline constexpr int kFAReportCount = 15;

// Formats of the report columns.
inline constexpr char kFAAmountFormat[] = "#,###,###,##0.00;-#,###,###,##0.00; ";
inline constexpr char kFAWholeFormat[] = "###,###,###,###,###";
inline constexpr char kFARatioFormat[] = "0.00%;-0.00%; ";

// Row colours of subtotal and total rows.
inline constexpr unsigned kFASubtotalColor = 0xC0FFFF;  // 0xRRGGBB
inline constexpr unsigned kFATotalColor = 0xFFFFC0;     // 0xRRGGBB: light yellow

QString FAReportTitle(int report);
// The run's log id ("H005001" for the asset list).
QString FAReportLogId(int report);
// The key of the stored layout; "" for reports 11 and 12 (none is kept).
QString FAReportLayoutKey(int report);
// Log ids of page setup (0), title font (1), table font (2), print (3).
QString FAReportCommandLogId(int report, int command);
// The export's log id.
QString FAReportExportLogId(int report);

// Whether the grid draws its rows through the row request (otherwise the
// builder's cells).
bool FAReportRowsFromEvent(int report);

// The grid structure of the report: frozen columns, column count, header
// rows, alignments and formats; every column shown.  `extraCy` extra
// currency columns (asset list and due reminder).
void SetUpReportColumns(LedgerGrid& grid, int report, int extraCy);
// The default widths and hidden columns (impairment columns hidden under
// the small-enterprise regime) and, for the screen grid, its title.
void ApplyDefaultLayout(LedgerGrid& grid, int report, bool drift, bool screen);
// The width unit: twelve times the body font's size, in twips.
int FAWidthUnit(const LedgerGrid& grid);

// The caption of a column as page setup and export name it; `firstHeading`
// is the text of the column's first heading cell, used where the report
// takes its captions from the grid.
QString ReportColumnCaption(int report, int col, const QString& firstHeading);

// Currency helpers.
// The columns of the currency block: one per currency, then "综合本位币".
int GetCyCount(Db& db);
// "USD|EUR|综合本位币|", or "|" when the set has no currency besides "*".
QString GetCyString(Db& db);
// "美元 / 欧元" for "USD/EUR"; "" for a blank list; unknown codes skipped.
QString GetCyNames(Db& db, const QString& codes);
// One cell per currency (except "*"), in key order: the asset's original
// value in that currency for the period (rounded to whole units without
// decimals), empty when it has none.
QString GetOrgValues(Db& db, const QString& assetId, int period, bool keepDecimals);

// Texts of state of use and depreciation method.
QString AssetStatusText(int status);
QString DeprMethodText(int method);

// A value written into a row: exact with decimals, whole units otherwise.
Money RoundedAmount(Money m, bool keepDecimals);
QString AmountCell(Money m, bool keepDecimals);

}  // namespace qb::assets
