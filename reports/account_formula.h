#pragma once
// The answer to an account formula ("<2202>.DY@-1"): the request the sheet
// hands over (spreadsheet::AcctDataRequest), checked in a fixed order (the
// first failing check is its error code), then the figures of the balance,
// profit-and-loss, quantity and budget tables summed over the accounts,
// items and periods it names, exactly in ten-thousandths.
//
// Callers: the report window with its report period, the consolidation
// export with its period, and the transfer-voucher dialog with the current
// period, which alone may ask for the current period's unposted entries to
// be counted (simulated_posting.h).

#include "platform/spreadsheet/sheet_requests.h"

namespace qb {
class Db;
}

namespace qb::reports {

// Error codes of the request (the sheet shows their texts).
namespace AcctDataError {
constexpr int BadAccount = 209;       // an account end is no account or helper code; different parents
constexpr int NoItems = 210;          // a class named, no detail account of the range keeps items
constexpr int ClassNotKept = 211;     // no detail account of the range keeps the class
constexpr int BadClass = 212;         // the class name is no class
constexpr int BadItem = 213;          // an item end is no item of the class
constexpr int BadPeriod = 216;        // a period above the year's, or a range over two years
constexpr int RangeOfSingle = 217;    // a year-to-date type over a range of periods
constexpr int Overflow = 6;           // a sum beyond the money type
}  // namespace AcctDataError

// Answers the request: Value, or ErrorCode (Value then as received; a
// failed read gives the database's error number, never a partial sum).
// Year, PeriodFrom, PeriodTo and a blank CurrencyCode ("*") come back
// normalised on every path.  `simulate`: the unposted entries of the
// current period count when the request's periods run over it.
void GetAccountFormulaValue(Db& db, spreadsheet::AcctDataRequest& request, int basePeriod, bool simulate);

}  // namespace qb::reports
