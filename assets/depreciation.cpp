#include "assets/depreciation.h"

#include "common/number_helpers.h"
#include "db/glpref.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qb::assets {
namespace {

using Real = long double;

Real Amount(Money m) { return Real(m.raw()) / Real(Money::Scale); }

// A computed amount as money with four decimals; 0 when it does not fit.
Money ToMoney(Real x) {
    if (!std::isfinite(double(x))) return Money();
    return Money::fromDouble(double(x), Money::Decimals).value_or(Money());
}

Money Rounded(Real x) { return common::RoundMoney(ToMoney(x)); }

// Double-declining balance (factor 2) of year y of an asset of `life`
// years, as spreadsheets define it: min(B × 2 / life, B − salvage), never
// negative, B being the cost less the amounts of the years before.  nullopt
// for a year that cannot be computed (outside 1 … life).
std::optional<Real> Ddb(Real cost, Real salvage, Real life, long y) {
    if (life <= 0 || y < 1 || Real(y) > std::ceil(life)) return std::nullopt;
    Real book = cost;
    Real amount = 0;
    for (long year = 1; year <= y; ++year) {
        amount = std::min(book * 2 / life, book - salvage);
        if (amount < 0) amount = 0;
        book -= amount;
    }
    return amount;
}

// Sum of the years' digits of year y of an asset of `life` years.
std::optional<Real> Syd(Real cost, Real salvage, Real life, long y) {
    if (life <= 0 || y < 1 || Real(y) > life) return std::nullopt;
    return (cost - salvage) * (life - Real(y) + 1) * 2 / (life * (life + 1));
}

// The whole number of periods in `count`, halves to even.
long WholeCount(double count) { return long(std::nearbyint(count)); }

}  // namespace

Money ComputePeriodDepreciation(const DepreciationFigures& f, int periodsInYear) {
    const Money zero;
    if (f.salvage < zero || f.count <= 0) return zero;
    if (f.orgVal <= zero || f.accumDepr < zero || f.salvage >= f.orgVal - f.accumDepr || f.life <= 0)
        return zero;
    if (f.orgValA <= zero || f.accumDeprA < zero || f.salvage >= f.orgValA - f.accumDeprA || f.lifeA <= 0)
        return zero;

    const auto method = DeprMethod(f.method);
    const bool lastPeriodRule = method == DeprMethod::Workload || method == DeprMethod::DoubleDeclining ||
                                method == DeprMethod::SumOfYears ||
                                (method == DeprMethod::StraightLine && f.deprAll);
    if (lastPeriodRule) {
        if (f.life <= f.count + f.periodsUsed) {
            const Money rest = f.orgVal - f.accumDepr - f.salvage;
            return rest < zero ? zero : rest;
        }
        if (f.lifeA <= f.count + f.periodsUsedA) {
            const Money rest = f.orgValA - f.accumDeprA - f.salvage;
            return rest < zero ? zero : rest;
        }
    }

    const Real basis = Amount(f.orgValA) - Amount(f.salvage);
    const int p = periodsInYear > 0 ? periodsInYear : 12;
    Money d;
    switch (method) {
    case DeprMethod::StraightLine:
    case DeprMethod::Workload:
        d = ToMoney(basis / Real(f.lifeA) * Real(f.count));
        break;
    case DeprMethod::DoubleDeclining:
    case DeprMethod::SumOfYears: {
        const Real twoYears = 2 * p;
        if (method == DeprMethod::DoubleDeclining && f.lifeA <= twoYears) {
            d = ToMoney(basis / Real(f.lifeA));
            break;
        }
        if (method == DeprMethod::DoubleDeclining && f.lifeA - f.periodsUsedA <= twoYears) {
            d = ToMoney(basis / twoYears);
            break;
        }
        const long n = WholeCount(f.count);
        const Real years = Real(f.lifeA) / p;
        for (long i = 1; i <= n; ++i) {
            const long y = long(std::floor((f.periodsUsedA + double(i) - 1) / p)) + 1;
            const auto yearly = method == DeprMethod::DoubleDeclining
                                    ? Ddb(Amount(f.orgValA), Amount(f.salvage), years, y)
                                    : Syd(Amount(f.orgValA), Amount(f.salvage), years, y);
            if (yearly) d += Rounded(*yearly / p);
        }
        break;
    }
    default:
        return zero;
    }

    if (f.orgVal - (f.accumDepr + d) < f.salvage) d = f.orgVal - f.accumDepr - f.salvage;
    if (f.orgValA - (f.accumDeprA + d) < f.salvage) d = f.orgValA - f.accumDeprA - f.salvage;
    return common::RoundMoney(d);
}

bool IsBeforeStartPeriod(Db& db, const QDate& date) {
    // A date that cannot be read counts as before the start: such a card
    // keeps its own formula type.
    if (!date.isValid())
        return true;
    const int year = int(db::GetPrefOfDatabase(db, 3).toInt());
    const int period = int(db::GetPrefOfDatabase(db, 4).toInt());
    // Compared as numbers, so a start period beyond 12 (a calendar of 13
    // periods) still orders every month of its year before it.
    return date.year() < year || (date.year() == year && date.month() < period);
}

Value FormularyTypeFromCard(Db& db, const QDate& serviceDate, const Value& cardFormularyType) {
    if (IsBeforeStartPeriod(db, serviceDate))
        return cardFormularyType;
    return Value(!cardFormularyType.isMissing() && cardFormularyType.toInt() == 0 ? 1 : 2);
}

}  // namespace qb::assets
