#include "assets/generated_voucher.h"

#include "common/number_helpers.h"
#include "voucher/store/voucher_record.h"

namespace qb::assets {

std::vector<Money> SplitByRates(Money amount, const std::vector<double>& rates, bool wholeUnits) {
    std::vector<Money> shares(rates.size());
    if (rates.empty())
        return shares;
    const bool negative = amount.isNegative();
    const Money whole = negative ? -amount : amount;
    Money taken;
    for (std::size_t i = 0; i + 1 < rates.size(); ++i) {
        Money s = whole.scaled(rates[i] / 100.0, Rounding::HalfAwayFromZero, 2);
        if (wholeUnits)
            s = common::RoundToWhole(s);
        if (s.isNegative())
            s = Money();
        if (taken + s > whole) {
            s = whole - taken;
            taken = whole;
        } else {
            taken += s;
        }
        shares[i] = s;
    }
    Money last = whole - taken;
    if (last.isNegative())
        last = Money();
    shares.back() = last;
    if (negative)
        for (Money& s : shares)
            s = -s;
    return shares;
}

std::optional<QString> EntryCurrencies::of(const QString& account) {
    const QString k = account.toUpper();
    auto at = m_known.find(k);
    if (at == m_known.end()) {
        QString c;
        at = m_known.insert(k, voucher::ChooseEntryCurrency(m_db, c, m_base, account) ? std::optional<QString>(c)
                                                                                     : std::nullopt);
    }
    return *at;
}

}  // namespace qb::assets
