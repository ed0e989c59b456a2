#pragma once
// The adjustment history report over GLRateAdjHist: the rows of a range of
// periods, one foreign currency or all, an optional account range; each
// period's rows followed by its subtotal, then the grand total.  Totals of a
// set without decimals add each row rounded to whole units.

#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qb {
class Db;
}

namespace qb::period {

struct RateHistoryFilter {
    int fromPeriod = 0, toPeriod = 0;
    QString currency;  // empty: every foreign currency
    QString startAccount, endAccount;
};

// "RateHisAllCy" or "RateHisForCy".
QString RateHistoryLayoutId(bool allCurrencies);

struct RateHistoryRow {
    int period = 0;
    QString group;
    int number = 0;
    QString account;
    int cls = 0;
    QString item;
    QString currency;
    Money foreign, before, after;
    double begRate = 0;  // the currency's FBegRate when the adjustment ran
    double endRate = 0;  // the rate the adjustment used
};

class RateHistoryReport {
public:
    Result<void> load(Db& db, const RateHistoryFilter& filter, bool keepDecimals);

    // Grid lines after the heading: each period's rows and subtotal, then
    // the total; 0 when there is no row (no total either).
    int lineCount() const;
    // The cells (13 columns) of line n from 0 and whether it is the total.
    QStringList lineCells(Db& db, int n, bool* total = nullptr, bool* subtotal = nullptr) const;
    // The voucher of line n; false for a subtotal or total line.
    bool voucherOf(int n, int* period, QString* group, int* number) const;

    const std::vector<RateHistoryRow>& rows() const { return m_rows; }
    Money totalBefore() const { return m_totalBefore; }
    Money totalAfter() const { return m_totalAfter; }

private:
    struct PeriodSum {
        int period = 0;
        int count = 0;
        Money before, after;
    };
    // The row index of line n, or -1 with the period summary index.
    int rowOfLine(int n, int* periodIndex) const;

    std::vector<RateHistoryRow> m_rows;
    std::vector<PeriodSum> m_periods;
    Money m_totalBefore, m_totalAfter;
    mutable QStringList m_names;  // account names by row, filled on demand
};

}  // namespace qb::period
