#pragma once
// The opening open items of the open set rebuilt from another account set:
// every open-item posting of the source (its vouchers' entries on accounts
// that keep open items, and its own opening open items) dated before the
// first day of the open set's current period becomes an opening open item,
// with a running balance per item and business number.
//
// Read and planned first (ReadSourceOpenItems), written inside the caller's
// transaction (WriteOpenItems); nothing is kept in a scratch table.

#include "platform/money.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::exchange {

struct OpenItemRow {
    QString acct;
    int cls = 0;
    QString obj, cust, dept, empl, cy, transId;  // "*" for none
    QDate date;
    int serial = 0;
    QString exp;
    Money debit, credit, bal;
};

// How the reader takes the source's amounts, and the running balances it
// works out from them: `read` a stored value, `kept` a figure made from such
// values.  Each gives the amount, or notes one that is none the set can keep
// (naming where it stands and the column or figure) and gives 0; the caller
// then refuses the import.
struct SourceAmounts {
    std::function<Money(const Value& v, const QString& where, const char* field)> read;
    std::function<Money(Money figure, const QString& where, const char* field)> kept;
};

// The rows to write, keys and serial numbers made unique, running balances
// set.  `baseCy`: the base currency of the set after the import; entries in
// another currency carry their foreign amounts.
Result<std::vector<OpenItemRow>> ReadSourceOpenItems(Db& source, const QDate& cutoff, const QString& baseCy,
                                                     const SourceAmounts& amounts);

// Appends the rows to GLTrans (inside the caller's transaction).
Result<void> WriteOpenItems(Db& target, const std::vector<OpenItemRow>& rows);

}  // namespace qb::exchange
