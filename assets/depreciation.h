#pragma once
// One period's depreciation of an asset.  A pure function: the caller passes
// the figures of the asset's balance row (book figures and depreciation
// basis) and of its card; nothing is read or written.

#include "platform/money.h"
#include "platform/value.h"

#include <QDate>

namespace qb {
class Db;
}

namespace qb::assets {

enum class DeprMethod : int {
    None = 0,            // 不计提折旧
    StraightLine = 1,    // 平均年限法
    Workload = 2,        // 工作量法
    DoubleDeclining = 3, // 双倍余额递减法
    SumOfYears = 4,      // 年数总和法
};

struct DepreciationFigures {
    int method = 0;
    Money orgVal;           // FOrgVal
    Money salvage;          // FSalVage (one value for book and basis)
    Money accumDepr;        // FAccumDepr
    double life = 0;        // FLife: periods, or the total workload (method 2)
    double count = 1;       // periods to depreciate now; the period's workload for method 2
    double periodsUsed = 0; // FPeriods
    bool deprAll = false;   // FACard.FDeprAll: take the whole remainder in the last period
    Money orgValA;          // ForgValA
    Money accumDeprA;       // FAccumDeprA
    double lifeA = 0;       // FLifeA
    double periodsUsedA = 0;// FPeriodsA
};

// The depreciation of `count` periods (of `count` units of work for the
// workload method), with two decimals; the remainder of a last period comes
// back unrounded.  0 for every case that cannot depreciate: negative salvage,
// no count, no value, negative accumulated depreciation, nothing left above
// the salvage, or no life (each tested on the book figures and on the basis).
// `periodsInYear` is the number of periods of the current year.
Money ComputePeriodDepreciation(const DepreciationFigures& f, int periodsInYear);

// The figures of an asset after a change: book and basis cost, salvage and
// lives, and the number of periods counted from the start of the basis.
struct ChangeFigures {
    int method = 0;
    Money orgVal;
    Money salvage;
    int life = 0;
    int periods = 0;
    bool deprAll = false;
    Money orgValA;
    int lifeA = 0;
};

// The depreciation accumulated on the basis after `periods` periods, each
// period's amount rounded to the cent before it is multiplied or added.
// 0 for no cost, a negative salvage, no basis life or no periods; the
// whole remainder (unrounded) once the periods reach the life, for every
// method but straight line without FDeprAll.
Money ComputeChangeDepreciation(const ChangeFigures& f, int periodsInYear);

// True when the date lies before the first day of the set's start period
// (under its calendar); true also for a null date.
bool IsBeforeStartPeriod(Db& db, const QDate& date);

// The depreciation-base formula type a balance row without one takes from
// its card: the card's own type for an asset in service before the set's
// start, else 1 when the card's type is 0 and 2 otherwise.
Value FormularyTypeFromCard(Db& db, const QDate& serviceDate, const Value& cardFormularyType);

}  // namespace qb::assets
