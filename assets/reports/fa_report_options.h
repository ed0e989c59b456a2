#pragma once
// What the report chooser holds: the options every report window reads at
// its refresh, as plain values so that the builders run without the dialog.

#include <QString>
#include <vector>

namespace qb::assets {

struct FAReportOptions {
    int report = 0;
    // Asset scope: 0 all assets, 1 pages per category, 2 per department,
    // 3 one asset or a code range.
    int scope = 0;
    QString startAsset, endAsset;
    // Sub-ledger period range.
    int startPeriod = 1, endPeriod = 1;
    bool unposted = false;  // 包括未过账变动资料
    // Asset list (and due reminder).
    int listPeriod = 1;
    bool listEnd = true;     // 期末, else 期初
    bool incNormal = true;   // 在册固定资产
    bool incRetired = false; // 退役固定资产
    bool incService = false; // 当期新增的固定资产
    bool allCurrencies = false;
    // Depreciation reports.
    int deprPeriod = 1;
    bool deprEnd = false;
    int alterId = -1;
    QString alterName;
    int alterStart = 1, alterEnd = 1;
    bool byDept = false;
    bool hasZeroDepr = true;
    bool incluFA = true;
};

// One condition of the asset list's condition grid.  `field` is one of the
// grid's fixed field names, `op` an operator code ("1", "2", "9", "10") or
// a comparison symbol; the value is bound, never written into the query.
struct ReportCondition {
    QString field;
    int type = 10;
    QString op;
    QString value;
    QString connector = QStringLiteral(" And ");
};
using ReportConditions = std::vector<ReportCondition>;

// A page of the paged reports (asset list, sub-ledgers): its key, its first
// row and its row count.
struct FAReportPage {
    QString key;
    int start = 0;
    int length = 0;
};

}  // namespace qb::assets
