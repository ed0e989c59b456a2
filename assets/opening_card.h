#pragma once
// The opening asset card of a set that is not enabled yet: one record per
// asset with its static and entry data, its depreciation data, its figures
// at the start period and its movements earlier in the same year, and its
// splits.  The card window fills the record; loading, the checks, the save
// and the derived figures are plain functions over it.

#include "assets/asset_splits.h"
#include "platform/money.h"
#include "platform/result.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace qb::assets {

struct Accessory {
    QString name, model, unit;
    double qty = 0;
    Money amount;
};

struct OpeningCard {
    QString tag;         // the code loaded; blank for a new card
    bool drift = false;  // the small-enterprise card: impairment fields

    QString id, name;
    QString assetAcct, deprAcct, devalueAcct;
    QString model, use, location, factory, remark;
    QDate produceDate;  // invalid: none
    QDate entryDate;    // invalid: not a date
    std::optional<int> alter;  // FAAlter.FAlterID
    std::optional<int> group;  // FAGroup.FGroupID
    int status = 1;            // 1..4
    int method = 1;            // 0..4
    double life = 0;           // periods, or the total workload
    double periods = 0;        // periods depreciated, or the workload used
    QString jobUnit;

    Money orgValService, deprService, devalueService;
    Money orgVal, accumDepr, salvage, devalue;
    Money debitOrg, creditOrg, debitDepr, creditDepr, ytdDepr, ytdDevalue;

    // The depreciation basis.
    int formularyType = 2;
    bool deprAll = true;
    Money orgValA, accumDeprA, devalueA;
    double lifeA = 0, periodsA = 0;

    // Splits: the single value, or several entries.
    bool severalDepts = false;
    QString dept;
    std::vector<DeptShare> depts;
    bool severalExpense = false;
    AccountShare expense{QString(), 0, QString(), 100};
    std::vector<AccountShare> expenses;
    bool severalContra = false;
    AccountShare contra{QString(), 0, QString(), 100};
    std::vector<AccountShare> contras;
    bool severalEntryCy = false;
    QString entryCy;      // the single entry currency
    QString entryRateText;
    Money entryAmountFor;
    std::vector<CurrencyShare> entryCys;
    bool severalStartCy = false;
    std::vector<CurrencyShare> startCys;

    std::vector<Accessory> accessories;  // grid rows; a row without name is not stored
};

// The periods of the current year from the calendar, and the set's periods
// per year as read: each stands in for the other where it is missing (12
// when both are).
void SettlePeriodCounts(Db& db, int& periodsInYear, int& periodsPerYear);

// What the card reads of the set.
struct CardContext {
    int period = 0;          // FCurrPeriod, the start period
    int periodsPerYear = 12; // FPeriodsPerYear
    int periodsInYear = 12;  // of the current year (the calendar's)
    QString assetAc, deprAc, devalueAc;
    QString baseCy;
    bool depreciationOn = true;
    bool useDevalue = false;  // FA_UseDevalue
};
CardContext ReadCardContext(Db& db, bool depreciationOn);

// The card of `code`; nullopt when its FACard, FAInitBal or FABal row of the
// start period is missing (it then opens as a new card).
Result<std::optional<OpeningCard>> LoadOpeningCard(Db& db, const QString& code, bool drift, const CardContext& ctx);

// Where a refused check sends the user.
enum class CheckThen { Nothing, Drop, Press };
struct CardCheck {
    bool ok = true;
    int check = 0;       // the number of the check that refused
    int page = 0;        // 1..3, 0: none
    QString focus;       // the control's name
    CheckThen then = CheckThen::Nothing;
};
// The checks of the OK command, in order; each refusal shows its message
// (questions are asked) and stops.  The code is trimmed, or put back to the
// tag when it was changed.
CardCheck ValidateOpeningCard(Db& db, OpeningCard& card, const CardContext& ctx);

// Stores the card in one transaction (log "E002002" for a new card,
// "E002003" for an existing one): FACard, FABal of the start period with
// the depreciation basis, FAInitBal, FABalFor of -1 and the start period,
// FABalDept, FABalExpense, on the Drift card FABalDevalue, and the
// accessories.  A failing write rolls everything back and is returned; an
// existing card whose rows are missing is refused (log state 4).
Result<void> SaveOpeningCard(Db& db, const OpeningCard& card, const CardContext& ctx);

// The basis columns the save derives from the card: FLifeA, FPeriodsA,
// FOrgValA, FAccumDeprA.
struct CardBasis {
    double lifeA = 0, periodsA = 0;
    Money orgValA, accumDeprA;
};
CardBasis DeriveBasis(const OpeningCard& card, const CardContext& ctx);

// Accessories of an asset: the grid rows (at least 100; a stored line r
// fills row r).
Result<std::vector<Accessory>> LoadAccessories(Db& db, const QString& code);
// Stores the rows with a name as lines 1..k in row order and deletes the
// lines above k.  No transaction of its own: the caller's covers it.
Result<void> SaveAccessories(Db& db, const QString& code, const std::vector<Accessory>& rows);

// ---- field rules and derived figures ----------------------------------------

// The periods after the entry period and before the start period (may be
// negative); `entryPeriod` is PeriodOfDate of the entry date.
int PeriodsSinceEntry(const CardContext& ctx, int entryPeriod);
// "（2年6期）", "（2年）", or blank for no whole year.
QString LifeInYearsText(double life, int periodsInYear);
// "预计每期折旧 = …    折旧率 …%", "预计单位工作量折旧 = …" or
// "预计每期折旧 = (无法计算)".
QString ExpectedDepreciationText(const OpeningCard& card, const CardContext& ctx);
// The base amount of a foreign amount: times the rate for a "*" currency,
// divided by it otherwise; two decimals.
Money ConvertToBase(Money amountFor, double rate, bool multiply);
// Salvage from a category's rate in hundredths of a percent.
Money SalvageFromRate(Money orgVal, int salvageRate);

// The this-year identities of an asset entered this year: the partner box
// of the one changed.
enum class ThisYearField { DebitOrg, CreditOrg, DebitDepr, CreditDepr, YtdDepr };
void BalanceThisYear(OpeningCard& card, ThisYearField changed);
// The decreases of an asset entered this year, from the entry and start
// figures and the increases.
void BalanceEnteredThisYear(OpeningCard& card);
// Year-begin value, accumulated depreciation and impairment of an asset
// entered before this year.
struct YearBegin {
    Money orgVal, accumDepr, devalue;
};
YearBegin YearBeginFigures(const OpeningCard& card);

// "Standard": thousands separators and two decimals.
QString StandardText(Money m);

}  // namespace qb::assets
