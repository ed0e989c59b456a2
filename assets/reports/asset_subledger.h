#pragma once
// The asset sub-ledgers (固定资产明细账, 固定资产及累计折旧明细账): per page key
// (all assets, a category, a department or an asset) and period of the
// range, an opening line once, the change documents' lines, the impairment
// and depreciation voucher lines (the second report only), the period and
// year totals, with running balances of original value, accumulated
// depreciation and impairment.  The lines go to the scratch table FASubLdg
// under the window's key, the pages to FASLNav; rows are drawn from there.

#include "assets/reports/fa_report_options.h"
#include "platform/money.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
class Query;
}  // namespace qb

namespace qb::assets {

struct SubLedgerLine {
    QString navId, assetId;
    int period = 0;
    QDate date;
    QString group;
    std::optional<int> num;
    std::optional<int> type;
    int typeNum = -1;
    QString exp, cyId, rate, fcyAmt;
    std::optional<Money> debitOrg, creditOrg, debitDepr, creditDepr, debitDevalue, creditDevalue;
    Money balOrg, balDepr, balDevalue;
};

inline constexpr char kOpeningYearText[] = "    年 初 余 额";
inline constexpr char kOpeningPeriodText[] = "    期 初 余 额";
inline constexpr char kPeriodTotalText[] = "    本 期 合 计";
inline constexpr char kYearTotalText[] = "    本 年 累 计";

struct SubLedgerResult {
    int kind = 0;
    std::vector<FAReportPage> pages;
    int lines = 0;
    QString error;  // a query or write that failed; the lines before it stay
};

// Builds report 3 (depreciation = false) or 4 into the scratch tables of
// `key`.  The window's earlier rows must be deleted first.
SubLedgerResult BuildAssetSubLedger(Db& db, Db& scratch, std::int32_t key, bool depreciation,
                                    const FAReportOptions& options);

// Reads line `rid` of the window's run; nullopt when there is none.
class SubLedgerReader {
public:
    SubLedgerReader(Db& db, Db& scratch, std::int32_t key);
    ~SubLedgerReader();
    std::optional<SubLedgerLine> line(int rid);
    // The row text of a line as the grids show it (23 cells); report 4's
    // print grid puts two empty cells before the period (printKeys).
    QString rowText(const SubLedgerLine& line, bool keepDecimals, bool printKeysOf4, bool* total);
    QString assetName(const QString& id);

private:
    Db& m_db;
    Db& m_scratch;
    std::int32_t m_key;
    QString m_base;
};

// Header rows of the sub-ledgers (one for report 3, two for report 4).
QString SubLedgerHeader(int headerRows, int row);

}  // namespace qb::assets
