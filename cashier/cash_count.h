#pragma once
// The cash count (现金盘点与对账), free of widgets: for one cash account and
// currency on one date, the cash journal (row B) and the general ledger's
// posted, undeleted vouchers (row D), each with its opening of the period
// used, the movements before the date and on it, and the differences.
//
// The period used P is the smaller of the current period and the date's
// period; its start is the current period's first day, or, for a date before
// it, the first day of the date's own period.  The journal's opening is its
// balance at that start (JournalBalanceAt), as every cashier view reads it,
// so a cashier close that lags the ledger's keeps the balance brought
// forward; its movements are all its rows from that start up to the date,
// also those after the ledger's current period, so the count's balance is
// the journal's.  The ledger's are its posted vouchers of period P.

#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <array>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kCashCountCaption[] = "现金盘点与对账";

// The eight columns of a row: 昨日余额, 今日借方, 今日贷方, 今日余额, 期初余额,
// 本期借方, 本期贷方, 期末余额.
using CashCountRow = std::array<Money, 8>;

struct CashCount {
    int period = 0;
    QDate periodStart;
    CashCountRow journal;  // B
    CashCountRow ledger;   // D
    // E = D - B.
    CashCountRow difference() const {
        CashCountRow e;
        for (size_t i = 0; i < e.size(); ++i)
            e[i] = ledger[i] - journal[i];
        return e;
    }
};

Result<CashCount> ComputeCashCount(Db& db, const QString& account, const QString& currency, const QDate& date);

}  // namespace qb::cashier
