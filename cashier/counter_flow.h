#pragma once
// How much money moved, within single vouchers, from one group of accounts
// to another in a date range (for instance from the bank accounts into the
// cash accounts).

#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace qb {
class Db;
}

namespace qb::cashier {

// True when the code, trimmed, is one of the list's codes.  The list's last
// slot is spare and never read; an empty code ends the list.
bool IsAccountInList(const QString& code, const QStringList& list);

// Voucher by voucher (entries of one serial number, word and number), with
// side "JF" the debits of accounts in A against the credits of accounts in
// B, with any other side A's credits against B's debits; a voucher that has
// both moved the smaller of the two sums.  The base amounts are turned into
// the currency with the rate of the last entry counted (with "*", the
// opening rate of the GLCy row "*"): divided by it when the currency's
// operator is "*", else multiplied.  A rate of 0, or a currency without a
// row, counts as 1.
Result<Money> CounterAccountFlow(Db& db, const QStringList& a, const QStringList& b, const QDate& from,
                                 const QDate& to, const QString& currency, const QString& side);

}  // namespace qb::cashier
