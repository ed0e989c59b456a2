#pragma once
// What the depreciation run, the impairment voucher and the change
// documents share beside the module-voucher maker: the split of an amount
// over rated rows, and the entry currency of each account asked once per
// run.

#include "platform/money.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

// Spreads `amount` over rows rated in percent, in their order: every row but
// the last takes its rate of the amount rounded to the cent (to whole units
// with `wholeUnits`), cut so that the running total never passes the
// amount; the last row takes what is left.  A negative amount is spread by
// its magnitude and every share keeps its sign.
std::vector<Money> SplitByRates(Money amount, const std::vector<double>& rates, bool wholeUnits);

// The currency of a run's entries on each account (ChooseEntryCurrency with
// the base currency), asked once per account: nullopt after its message
// when the account is missing or keeps another single currency.
class EntryCurrencies {
public:
    EntryCurrencies(Db& db, QString baseCurrency) : m_db(db), m_base(std::move(baseCurrency)) {}
    std::optional<QString> of(const QString& account);

private:
    Db& m_db;
    QString m_base;
    QHash<QString, std::optional<QString>> m_known;
};

}  // namespace qb::assets
