#include "assets/depreciation.h"

#include "common/number_helpers.h"
#include "db/calendar.h"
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

// An amount per period times a number of periods.
Money Times(Money m, long n) { return Money::fromRaw(m.raw() * n); }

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
            // The last two years of a basis the period close has not
            // re-based (its own basis, or a life changed past the point):
            // what is left of it is spread over the periods left, as the
            // re-basing spreads the net value.  (The whole basis over two
            // years would take it long before the end.)  The last-period
            // rule above leaves more than one period here.
            d = ToMoney((basis - Amount(f.accumDeprA)) / Real(f.lifeA - f.periodsUsedA));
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

Money ComputeChangeDepreciation(const ChangeFigures& f, int periodsInYear) {
    const Money zero;
    const long n = f.periods;
    const long life = f.lifeA;
    if (f.orgVal <= zero || f.salvage < zero || life <= 0 || n <= 0 || f.orgValA <= zero)
        return zero;
    const auto method = DeprMethod(f.method);
    if (method != DeprMethod::StraightLine || f.deprAll) {
        if (n >= f.life)
            return f.orgVal - f.salvage;
        if (n >= life)
            return f.orgValA - f.salvage;
    }
    const long p = periodsInYear > 0 ? periodsInYear : 12;
    const Real cost = Amount(f.orgValA);
    const Real salvage = Amount(f.salvage);
    // Each period's amount is rounded before it is multiplied or added.
    auto perPeriod = [](Real amount) { return Rounded(amount); };
    auto yearly = [&](long years, long y) {
        return method == DeprMethod::SumOfYears ? Syd(cost, salvage, Real(years), y)
                                                : Ddb(cost, salvage, Real(years), y);
    };
    auto wholeYears = [&](long from, long to, long years) {
        Money sum;
        for (long j = from; j <= to; ++j)
            if (const auto y = yearly(years, j))
                sum += Times(perPeriod(*y / Real(p)), p);
        return sum;
    };
    Money d;
    switch (method) {
    case DeprMethod::StraightLine:
    case DeprMethod::Workload:
        d = Times(perPeriod((cost - salvage) / Real(life)), n);
        break;
    case DeprMethod::DoubleDeclining:
    case DeprMethod::SumOfYears: {
        if (method == DeprMethod::DoubleDeclining && life <= 2 * p) {
            d = Times(perPeriod((cost - salvage) / Real(life)), n);
            break;
        }
        if (method == DeprMethod::DoubleDeclining && life - n < 2 * p) {
            // The years by the method, then the last two years straight on
            // what they left, as the period close re-bases the asset.
            const long years = life / p;
            const Money byMethod = wholeYears(1, years - 2, years);
            d = byMethod + Times(perPeriod((cost - Amount(byMethod) - salvage) / Real(2 * p)), n + 2 * p - life);
            break;
        }
        const long k = (n - 1) / p;
        const long years = WholeCount(double(life) / double(p));
        d = wholeYears(1, k, years);
        if (const auto y = yearly(years, k + 1))
            d += Times(perPeriod(*y / Real(p)), n - p * k);
        break;
    }
    default:
        return zero;
    }
    if (f.orgVal - d < f.salvage)
        d = f.orgVal - f.salvage;
    if (f.orgValA - d < f.salvage)
        d = f.orgValA - f.salvage;
    return common::RoundMoney(d);
}

bool IsBeforeStartPeriod(Db& db, const QDate& date) {
    // A date that cannot be read counts as before the start: such a card
    // keeps its own formula type.
    if (!date.isValid())
        return true;
    const int year = int(db::GetPrefOfDatabase(db, 3).toInt());
    const int period = int(db::GetPrefOfDatabase(db, 4).toInt());
    // The first day of the start period under the set's calendar; a calendar
    // that cannot place it falls back to reading the period as the month.
    const QDate start = db::PeriodDate(db, year, period, 1);
    if (start.isValid())
        return date < start;
    return date.year() < year || (date.year() == year && date.month() < period);
}

Value FormularyTypeFromCard(Db& db, const QDate& serviceDate, const Value& cardFormularyType) {
    if (IsBeforeStartPeriod(db, serviceDate))
        return cardFormularyType;
    return Value(!cardFormularyType.isMissing() && cardFormularyType.toInt() == 0 ? 1 : 2);
}

}  // namespace qb::assets
