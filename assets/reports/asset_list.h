#pragma once
// The asset list (固定资产清单): the assets of one period at its beginning or
// end, with card data, state of use, depreciation settings and values, in
// pages by category or by department, narrowed by the condition grid, and
// its total row.  Built once per refresh; rows are drawn from memory when
// a grid asks for them.

#include "assets/reports/fa_report_options.h"
#include "platform/money.h"
#include "platform/value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

struct AssetListEntry {
    int period = 0;
    QString assetId;
    int groupId = 0;
    QString deptId;  // department pages: the page's department
    QString name, model, location, factory, jobUnit;
    QDate produceDate, serviceDate, beginUseDate;
    bool useBefore = false;
    int alterId = 0;
    int status = 0, method = 0;
    double life = 0, periods = 0, lifeA = 0;
    Money orgVal, accumDepr, accumDevalue, salvage, orgValA, depr, devalue;
};

struct AssetListSettings {
    int currentPeriod = 1;
    bool keepDecimals = true;
    bool deprPosted = true;  // the period's depreciation voucher is posted
};

// The one heading row of the base-currency list, one text per column.
QStringList AssetListHeadings();

class AssetList {
public:
    // Builds the list; false with the database's error text when the query
    // failed (the list is then empty).
    bool build(Db& db, const FAReportOptions& options, const ReportConditions& conditions,
               const AssetListSettings& settings, QString* error = nullptr);

    int kind() const { return m_kind; }
    int period() const { return m_period; }
    const std::vector<AssetListEntry>& rows() const { return m_rows; }
    const std::vector<FAReportPage>& pages() const { return m_pages; }
    bool allCurrencies() const { return m_allCurrencies; }

    // Header rows: 1, or 2 with all currencies.
    int headerRows() const { return m_allCurrencies ? 2 : 1; }
    QString headerText(int row) const;
    // The cells of list row i (0-based), each followed by "|".
    QString rowText(int index) const;
    // 合计： with the sums over every listed row; "" when nothing is listed.
    QString totalRowText() const;
    // "固定资产：(A01)车床 - (A09)钻床" for a range page and the like.
    QString pageCaption(const FAReportPage& page, const QString& startAsset, const QString& endAsset) const;

    // The SQL condition of a condition list and its bound values
    // (" AND (1=1 AND ...) "); "" for an empty list.
    static QString conditionClause(const ReportConditions& conditions, std::vector<Value>& params);

private:
    QString departmentsText(const QString& assetId) const;
    Money extraDepr(const AssetListEntry& e) const;
    Money extraDevalue(const AssetListEntry& e) const;

    Db* m_db = nullptr;
    AssetListSettings m_settings;
    int m_kind = 0;
    int m_period = 1;
    int m_splitPeriod = 1;
    bool m_endOfCurrent = false;
    bool m_allCurrencies = false;
    QString m_cyString;
    int m_cyCount = 0;
    std::vector<AssetListEntry> m_rows;
    std::vector<FAReportPage> m_pages;
    std::map<QString, std::vector<std::pair<QString, double>>> m_depts;  // asset -> (department, rate)
    std::map<QString, QString> m_deptNames;
    std::map<int, QString> m_groupNames;
    std::map<int, QString> m_alterNames;
};

// Category page keys: the number written with ten digits.
QString CategoryPageKey(int groupId);

}  // namespace qb::assets
