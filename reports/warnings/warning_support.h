#pragma once
// Small pieces shared by the budget and warning code: the set's year,
// period and base currency, plain decimal texts, the SQL test "account code
// under a parent" and the sums of stored voucher rows.

#include "platform/money.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QString>
#include <optional>

namespace qb {
class Db;
class Query;
}

namespace qb::reports {

// Operation-log function ids of the warning commands, in the accounts'
// family beside the account editor's D003002-D003004 and the budget's
// D003006.
inline constexpr char kLogAddWarning[] = "D003007";
inline constexpr char kLogModifyWarning[] = "D003008";
inline constexpr char kLogDeleteWarning[] = "D003009";
inline constexpr char kLogCopyWarning[] = "D003010";
inline constexpr char kLogWarningQuery[] = "D003011";

// The next row of a query; false at the end and on an error.  Code that
// must not take a failed read for a missing row steps with Query::next and
// uses the Load... readers below.
bool NextRow(Query& q);

struct SetCalendar {
    int year = 0;
    int period = 0;
    int periodsPerYear = 12;
    QString baseCurrency;
};
// GLPref's figures; defaults when it has no row.  Read... answers the
// defaults also when the read fails, Load... the error.
Result<SetCalendar> LoadSetCalendar(Db& db);
SetCalendar ReadSetCalendar(Db& db);

// 1500, 1234.5, -20.25: no grouping, no trailing zeros.
QString PlainDecimal(Money amount);

// "(<column> >= ? AND <column> < ?)": the codes that begin with a prefix, in
// a form the account index serves; bind PrefixLow and PrefixHigh.
QString UnderPrefixSql(const QString& column);
QString PrefixHigh(const QString& prefix);

// A limit column: nullopt for Null.
std::optional<Money> OptionalMoney(const Value& v);
// A limit as a check reads it: nullopt for Null; an error for a value that
// is no amount (a text, a number beyond any amount), which must never pass
// for a limit left open or for a limit of 0.
Result<std::optional<Money>> LimitAmount(const Value& v);

// One row of GLBal or GLPnL by the balance key with FBase False; the
// columns are read as money, a missing row or value as 0.
struct BalanceRow {
    bool found = false;
    Money begBal, debit, credit, ytdDebit, ytdCredit, endBal;  // GLBal
    Money amt, ytd;                                            // GLPnL
};
Result<BalanceRow> LoadBalanceRow(Db& db, bool pnl, int period, const QString& account, std::int64_t cls,
                                  const QString& item, const QString& currency);
// As LoadBalanceRow, a failed read counting as a missing row.
BalanceRow ReadBalanceRow(Db& db, bool pnl, int period, const QString& account, std::int64_t cls,
                          const QString& item, const QString& currency);

// GLAcct's FDC, FGroup and FClsID of an account; nullopt when it is missing.
struct AccountFacts {
    QString code;
    int direction = 1;  // +1 for a debit-side account
    int group = 0;
    std::int64_t cls = 0;  // 0 when the account keeps no items
    bool keepsItems = false;
};
Result<std::optional<AccountFacts>> LoadAccountFacts(Db& db, const QString& account);
// As LoadAccountFacts, a failed read counting as a missing account.
std::optional<AccountFacts> ReadAccountFacts(Db& db, const QString& account);

}  // namespace qb::reports
