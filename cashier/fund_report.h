#pragma once
// The fund daily report (资金日报表) and the fund period report (资金月报表),
// free of widgets: for every cash and bank account of a code range, the
// balance before a day (a range of periods), the receipts and payments of
// the day (the range) with their counts and the balance at its end, read
// from the cashier journals and their period balances.
//
// Report kinds (the item data of the chosen currency entry):
//   0 the base currency, 10 columns       1 another currency, 14 columns
//   2 all currencies in base currency (综合本位币), 10 columns
//   4 one column group per currency (所有币别多栏式), 4 N + 10 columns
// where N is the number of currencies.  Foreign amounts turn into base
// currency at the period rates of GLRate (a rate of 0 or none counts as 1),
// rounded to the cent row by row.  A negative balance shows positive with
// "贷", zero with "平".  A parent account sums every code beginning with it.

#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kDailyReportCaption[] = "资金日报表";
inline constexpr char kPeriodReportCaption[] = "资金月报表";

struct FundCurrency {
    QString code;  // "*" for the base-currency total
    QString name;
};

struct DailyAmounts {
    Money opening, receipts, payments, closing;
};

struct DailyReportRow {
    QString account;    // FAcctID
    QString shownCode;  // FAcctID
    QString shownName;  // two blanks per level, then the name
    int itemClass = 0;
    QString item;
    QString openingDirection, closingDirection;
    // opening base, opening in the report currency, closing base, closing
    // in currency, receipts base, receipts in currency, payments base,
    // payments in currency.
    Money openingBase, opening, closingBase, closing, receiptsBase, receipts, paymentsBase, payments;
    std::int32_t receiptCount = 0, paymentCount = 0;
    std::vector<DailyAmounts> perCurrency;  // kind 4: entries 0 to N
};

struct FundReportSettings {
    bool periodReport = false;
    QString startAccount, endAccount;
    int kind = 0;
    QString currency;      // the entry's code; "*" for kinds 2 and 4
    QString currencyName;  // "综合本位币" / "所有币别多栏式" without brackets
    QDate date;            // daily
    int startPeriod = 0, endPeriod = 0;  // period report, of the current year
};

struct FundReport {
    std::vector<FundCurrency> currencies;  // entries 0 to N
    std::vector<DailyReportRow> rows;
    bool stopped = false;
    int n() const { return int(currencies.size()) - 1; }
};

// After each account: the number done and the number of accounts; false
// stops the build, keeping the rows made so far.
using FundProgress = std::function<bool(int done, int total)>;

Result<FundReport> BuildFundReport(Db& db, const FundReportSettings& settings, const FundProgress& progress = {});

// The grid's column count of a kind with N currencies.
int FundColumnCount(int kind, int n);
// Header rows 1 and 2 ("$" spans both rows, "+" the next cell).
QString FundHeaderRow1(bool periodReport, int kind, int n);
QString FundHeaderRow2(int kind, const std::vector<FundCurrency>& currencies);
// The cells of a data row (amounts as plain decimals, counts as numbers).
QStringList FundRowCells(const FundReport& report, int kind, const DailyReportRow& row);
// The stored layout's id: "TRDayRpt"/"TRPRpt" + the currency name, kind 4
// "TRDayRptAllCy"/"TRPRptAllCy" + N.
QString FundLayoutId(bool periodReport, int kind, int n, const QString& currencyName);
// Column names of the export and of the page set-up.
QStringList FundExportNames(bool periodReport, int kind, const std::vector<FundCurrency>& currencies);
QStringList FundPageSetupNames(bool periodReport, int kind, const std::vector<FundCurrency>& currencies);
// Columns shown centred (code, name and the two directions are text).
bool FundTextColumn(int kind, int n, int column);
bool FundCountColumn(int kind, int n, int column);

}  // namespace qb::cashier
