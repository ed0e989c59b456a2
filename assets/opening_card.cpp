/*
 * Loads a fixed asset's opening card from its card, opening-balance and split rows, and works out
 * the figures shown with it. ReadCardContext comes first: its period selects the balance rows, and
 * its period counts feed the depreciation arithmetic. LoadOpeningCard then gathers the rows into
 * one OpeningCard, which the later functions read or, for this year's movements, adjust in place.
 * Accessories are loaded and saved by row number. No transaction is opened here, so a caller that
 * needs SaveAccessories to be all or nothing has to provide one.
 */
#include "assets/opening_card.h"

#include "assets/asset_row.h"
#include "assets/depreciation.h"
#include "db/calendar.h"
#include "platform/text/vb_format.h"
#include "db/gloptions.h"
#include "platform/current_error.h"

#include <algorithm>
#include <cmath>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString text(Db& db, const QString& sql, const Params& params = {}) {
    auto v = db.scalar(sql, params);
    ClearCurrentError();
    return v && !v->isMissing() ? v->toText() : QString();
}

bool sameCode(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Leaves both counts positive, so they can serve as divisors. The calendar's count wins, then
// periodsPerYear, then 12: a calendar of 0 with periodsPerYear 4 gives 4 and 4, with 0 it gives 12
// and 12. A calendar of 13 fills an empty periodsPerYear with 13.
void SettlePeriodCounts(Db& db, int& periodsInYear, int& periodsPerYear) {
    int year = 0;
    periodsInYear = db::PeriodsInYear(db, year);
    if (periodsInYear <= 0)
        periodsInYear = periodsPerYear > 0 ? periodsPerYear : 12;
    if (periodsPerYear <= 0)
        periodsPerYear = periodsInYear;
}

CardContext ReadCardContext(Db& db, bool depreciationOn) {
    CardContext ctx;
    auto q = db.prepare("SELECT FCurrPeriod, FPeriodsPerYear, FAssetAc, FDeprAc, FBaseCy FROM GLPref");
    if (q && q->next().valueOr(false)) {
        ctx.period = int(q->value(0).toInt());
        ctx.periodsPerYear = int(q->value(1).toInt());
        ctx.assetAc = q->value(2).toText().trimmed();
        ctx.deprAc = q->value(3).toText().trimmed();
        ctx.baseCy = q->value(4).toText().trimmed();
    }
    // Asked for separately because naming an absent column would make the whole statement above
    // fail.
    if (db.columnExists("GLPref", "FDevalueAc"))
        ctx.devalueAc = text(db, QStringLiteral("SELECT FDevalueAc FROM GLPref")).trimmed();
    SettlePeriodCounts(db, ctx.periodsInYear, ctx.periodsPerYear);
    ctx.depreciationOn = depreciationOn;
    ctx.useDevalue = db::GetOption(QStringLiteral("FA_UseDevalue")).toBool();
    ClearCurrentError();
    return ctx;
}

// ---- load -------------------------------------------------------------------

Result<std::optional<OpeningCard>> LoadOpeningCard(Db& db, const QString& code, bool drift, const CardContext& ctx) {
    const QString id = code.trimmed();
    AssetRow card, bal, init;
    if (auto r = card.read(db, "FACard", "FAssetID = ?", {id}); !r)
        return r.error();
    if (auto r = init.read(db, "FAInitBal", "FAssetID = ?", {id}); !r)
        return r.error();
    if (auto r = bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {ctx.period, id}); !r)
        return r.error();
    // All three rows must exist, the balance in the context's period. An empty optional means no
    // complete card and is distinct from an error, which is returned above.
    if (!card.found() || !bal.found() || !init.found())
        return std::optional<OpeningCard>();

    OpeningCard c;
    c.drift = drift;
    c.tag = card.value("FAssetID").toText();
    c.id = c.tag;
    c.name = card.value("FAssetName").toText();
    c.assetAcct = card.value("FAssetAcID").toText();
    c.deprAcct = card.value("FDeprAcID").toText();
    c.devalueAcct = card.value("FDevalueAcID").toText();
    c.model = card.value("FModel").toText();
    c.use = card.value("FUse").toText();
    c.location = card.value("FLocation").toText();
    c.factory = card.value("FProduceFactory").toText();
    c.remark = card.value("FRemark").toText();
    c.produceDate = card.value("FProduceDate").toDate();
    c.entryDate = card.value("FServiceDate").toDate();
    if (!card.value("FAlterID").isMissing())
        c.alter = card.integer("FAlterID");
    c.orgValService = card.money("FOrgValService");
    c.deprService = card.money("FDeprService");
    if (drift)
        c.devalueService = Money::fromDouble(card.number("FDevalueService"), 2).value_or(Money());
    // Codes outside the known range are pulled to its nearest end, so a stored status of 0 loads
    // as 1 and 9 as 4.
    c.status = std::clamp(bal.integer("FStatus"), 1, 4);
    c.method = std::clamp(bal.integer("FDeprMethod"), 0, 4);
    if (!bal.value("FGroupID").isMissing())
        c.group = bal.integer("FGroupID");
    c.life = bal.number("FLife");
    c.periods = bal.number("FPeriods");
    if (c.method == 2)
        c.jobUnit = card.value("FJobUnit").toText();
    // A null basis type means 2, which for methods 1 and 2 spreads the net value over the
    // remaining life in DeriveBasis.
    c.formularyType = card.value("FFormularyType").isMissing() ? 2 : card.integer("FFormularyType");
    c.deprAll = card.value("FDeprAll").toBool();
    c.orgValA = bal.money("FOrgValA");
    c.accumDeprA = bal.money("FAccumDeprA");
    c.lifeA = bal.number("FLifeA");
    c.periodsA = bal.number("FPeriodsA");
    c.orgVal = bal.money("FOrgVal");
    c.accumDepr = bal.money("FAccumDepr");
    c.salvage = bal.money("FSalVage");
    if (drift)
        c.devalue = Money::fromDouble(bal.number("FAccumDevalue"), 2).value_or(Money());
    c.debitOrg = init.money("FDebitOrg");
    c.creditOrg = init.money("FCreditOrg");
    c.debitDepr = init.money("FDebitDepr");
    c.creditDepr = init.money("FCreditDepr");
    c.ytdDepr = init.money("FYtdDepr");
    if (drift)
        c.ytdDevalue = init.money("FYtdDevalue");

    // Departments.
    auto q = db.prepare("SELECT FDeptID, FRate, FDevalueRate FROM FABalDept WHERE FPeriod = ? AND FAssetID = ? "
                        "ORDER BY rowid");
    // The first form fails when FDevalueRate is absent. The second selects FRate twice, which
    // keeps three columns and lets the department rate double as the impairment rate.
    if (!q) {
        q = db.prepare("SELECT FDeptID, FRate, FRate FROM FABalDept WHERE FPeriod = ? AND FAssetID = ? ORDER BY rowid");
        if (!q)
            return q.error();
    }
    q->bindAll({ctx.period, id});
    while (q->next().valueOr(false))
        c.depts.push_back({q->value(0).toText().trimmed(), q->value(1).toDouble(), q->value(2).toDouble()});
    c.severalDepts = c.depts.size() >= 2;
    if (!c.depts.empty())
        c.dept = c.depts.front().dept;

    // Entry currencies (period -1) and the start period's.
    auto currencies = [&](int period, std::vector<CurrencyShare>& out) -> Result<void> {
        auto cy = db.prepare("SELECT FCyID, FExchRate, FOrgValFor, FOrgVal FROM FABalFor WHERE FPeriod = ? AND "
                             "FAssetID = ? ORDER BY rowid");
        if (!cy)
            return cy.error();
        cy->bindAll({period, id});
        while (cy->next().valueOr(false))
            out.push_back({cy->value(0).toText().trimmed(), cy->value(1).toDouble(), cy->value(2).toMoney(),
                           cy->value(3).toMoney()});
        return {};
    };
    if (auto r = currencies(-1, c.entryCys); !r)
        return r.error();
    c.severalEntryCy = c.entryCys.size() >= 2;
    if (!c.entryCys.empty()) {
        const CurrencyShare& first = c.entryCys.front();
        c.entryCy = first.cy;
        c.entryAmountFor = first.amountFor;
        // The rate text is not set for the base currency. Fifteen significant digits keep 7.1 as
        // 7.1 and do not bring out its binary remainder.
        if (!sameCode(first.cy, ctx.baseCy))
            c.entryRateText = QString::number(first.rate, 'g', 15);
    }
    if (auto r = currencies(ctx.period, c.startCys); !r)
        return r.error();
    // A single row in a foreign currency shows as several: the single option
    // stands for the base currency and would store the value in it.
    c.severalStartCy = c.startCys.size() >= 2 || (c.startCys.size() == 1 && !sameCode(c.startCys[0].cy, ctx.baseCy));

    // Expense accounts (the Drift card only while depreciation is on).
    if (!drift || ctx.depreciationOn) {
        auto e = db.prepare("SELECT FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate FROM FABalExpense WHERE "
                            "FPeriod = ? AND FAssetID = ? ORDER BY rowid");
        if (!e)
            return e.error();
        e->bindAll({ctx.period, id});
        while (e->next().valueOr(false)) {
            QString item = e->value(2).toText().trimmed();
            if (item == QLatin1String("*"))
                item.clear();
            c.expenses.push_back({e->value(0).toText().trimmed(), int(e->value(1).toInt()), item, e->value(3).toDouble()});
        }
        c.severalExpense = c.expenses.size() >= 2;
        if (!c.expenses.empty())
            c.expense = c.expenses.front();
    }
    // The Drift card's impairment contra accounts.
    if (drift && db.tableExists("FABalDevalue")) {
        auto d = db.prepare("SELECT FDevAcctID, FDevClsID, FDevObjID, FRate FROM FABalDevalue WHERE FPeriod = ? AND "
                            "FAssetID = ? ORDER BY rowid");
        if (!d)
            return d.error();
        d->bindAll({ctx.period, id});
        while (d->next().valueOr(false)) {
            QString item = d->value(2).toText().trimmed();
            if (item == QLatin1String("*"))
                item.clear();
            c.contras.push_back({d->value(0).toText().trimmed(), int(d->value(1).toInt()), item, d->value(3).toDouble()});
        }
        c.severalContra = c.contras.size() >= 2;
        if (!c.contras.empty())
            c.contra = c.contras.front();
    }
    auto extra = LoadAccessories(db, id);
    if (!extra)
        return extra.error();
    c.accessories = std::move(*extra);
    return std::optional<OpeningCard>(std::move(c));
}

// ---- accessories --------------------------------------------------------------

Result<std::vector<Accessory>> LoadAccessories(Db& db, const QString& code) {
    auto n = db.scalar("SELECT COUNT(*) FROM FAExtra WHERE FAssetID = ?", {code.trimmed()});
    if (!n)
        return n.error();
    const int count = int(n->toInt());
    // At least 100 slots, so a short list is followed by blank rows: 3 stored accessories,
    // numbered 1 to 3, come back with 97 empty entries after them.
    std::vector<Accessory> rows(size_t(std::max(count, 100)));
    auto q = db.prepare("SELECT FRowID, FName, FModel, FUnit, FQty, FAmount FROM FAExtra WHERE FAssetID = ? "
                        "ORDER BY FRowID");
    if (!q)
        return q.error();
    q->bind(1, code.trimmed());
    while (q->next().valueOr(false)) {
        const int r = int(q->value(0).toInt());
        // The row number is the slot, number 2 going to index 1. The check keeps the index within
        // the vector and fits the gapless numbers from 1 that SaveAccessories writes.
        if (r < 1 || r > count)
            continue;
        Accessory& a = rows[size_t(r - 1)];
        a.name = q->value(1).toText();
        a.model = q->value(2).toText();
        a.unit = q->value(3).toText();
        a.qty = q->value(4).toDouble();
        a.amount = q->value(5).toMoney();
    }
    return rows;
}

Result<void> SaveAccessories(Db& db, const QString& code, const std::vector<Accessory>& rows) {
    const QString id = code.trimmed();
    const auto types = DeclaredTypes(db, QStringLiteral("FAExtra"));
    // Numbers only the named rows, closing gaps: a named row, a blank one and another named one
    // are stored as 1 and 2.
    int k = 0;
    for (const Accessory& a : rows) {
        if (a.name.trimmed().isEmpty())
            continue;
        ++k;
        // The upsert relies on a unique key over FAssetID and FRowID; it rewrites existing numbers
        // in place and adds the rest.
        auto r = db.exec("INSERT INTO FAExtra (FAssetID, FRowID, FName, FModel, FUnit, FQty, FAmount) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (FAssetID, FRowID) DO UPDATE SET "
                         "FName = excluded.FName, FModel = excluded.FModel, FUnit = excluded.FUnit, "
                         "FQty = excluded.FQty, FAmount = excluded.FAmount",
                         {id, k, a.name.trimmed(), a.model.trimmed(), a.unit.trimmed(), a.qty,
                          StoredAs(types.value(QStringLiteral("FAMOUNT")), Value(a.amount))});
        if (!r)
            return r.error();
    }
    // Removes what a longer earlier list left behind. With no named row k is 0 and all accessories
    // of the asset go.
    if (auto r = db.exec("DELETE FROM FAExtra WHERE FAssetID = ? AND FRowID > ?", {id, k}); !r)
        return r.error();
    return {};
}

// ---- derived figures --------------------------------------------------------------

int PeriodsSinceEntry(const CardContext& ctx, int entryPeriod) {
    // Counts the periods strictly between entry and current: period 15 with entry in 10 gives 4.
    // Entry in the current period gives -1, so callers must expect a negative result.
    return ctx.period - entryPeriod - 1;
}

QString LifeInYearsText(double life, int periodsInYear) {
    if (periodsInYear <= 0)
        return {};
    // With 12 periods a year, 24 reads 2 years, 30 reads 2 years and 6 periods, and 11 gives an
    // empty text because no full year is reached.
    const long long n = std::llround(life);
    const long long years = n / periodsInYear;
    if (years <= 0)
        return {};
    const long long r = n % periodsInYear;
    return r == 0 ? u("（%1年）").arg(years) : u("（%1年%2期）").arg(years).arg(r);
}

QString StandardText(Money m) {
    return VbFormat(m, QStringLiteral("Standard"));
}

// Chooses the value, depreciation, life and used periods that depreciation is computed from. Type
// 3 takes the card's own A figures; otherwise method and type decide, and a combination with no
// branch of its own keeps the cost at entry with full life and accumulated depreciation.
CardBasis DeriveBasis(const OpeningCard& c, const CardContext& ctx) {
    CardBasis b;
    const bool impairment = c.drift && ctx.useDevalue;
    if (c.formularyType == 3) {
        b.periodsA = c.periodsA;
        b.lifeA = c.lifeA;
        b.orgValA = impairment ? c.orgValA - c.devalueA : c.orgValA;
        b.accumDeprA = c.accumDeprA;
        return b;
    }
    b.periodsA = c.periods;
    b.lifeA = c.life;
    b.orgValA = c.orgValService;
    b.accumDeprA = c.accumDepr;
    const bool straight = c.method == 1 || c.method == 2;
    if (straight && c.formularyType == 1) {
        // Type 1 starts from the net value at entry: cost 10000 with 2000 depreciated then and
        // 3000 by now gives a basis of 8000 and 1000.
        b.orgValA = c.orgValService - c.deprService;
        if (impairment)
            b.orgValA -= c.devalueService;
        b.accumDeprA = c.accumDepr - c.deprService;
        if (b.accumDeprA.isNegative())
            b.accumDeprA = Money();
    } else if (straight && c.formularyType == 2) {
        // Type 2 starts afresh from the current net value: 10000 less 4000 over 60 - 24 = 36
        // periods. Accumulated depreciation and used periods go to zero because both are already
        // taken off.
        b.orgValA = c.orgVal - c.accumDepr;
        if (impairment)
            b.orgValA -= c.devalue;
        b.accumDeprA = Money();
        b.lifeA = c.life - c.periods;
        b.periodsA = 0;
    } else if (c.method == 3 && ctx.periodsInYear * 2 >= c.life - c.periods) {
        // The net value, as the period close re-bases such an asset: less
        // the provision made when impairment is in use.
        b.orgValA = c.orgVal - c.accumDepr;
        if (impairment)
            b.orgValA -= c.devalue;
        // Reached by method 3 once two years or less remain. With 12 periods a year and a life of
        // 60, 36 used periods leave 24 and qualify; 35 leave 25 and do not.
        b.accumDeprA = Money();
        b.lifeA = c.life - c.periods;
        b.periodsA = 0;
    }
    return b;
}

QString ExpectedDepreciationText(const OpeningCard& c, const CardContext& ctx) {
    const int P = ctx.periodsInYear > 0 ? ctx.periodsInYear : 12;
    const double L = c.life, K = c.periods;
    // Method 4 needs a life of whole years, method 3 only when it exceeds two: at 12 periods a
    // year, 18 periods stop method 4 but not method 3, and 30 stop both.
    const long long whole = std::llround(L);
    if ((c.method == 3 && whole % P != 0 && L > 2.0 * P) || (c.method == 4 && whole % P != 0))
        return u("预计每期折旧 = (无法计算)");
    Money value, accum;
    double life = L, used = 0;
    if (c.formularyType == 3) {
        value = c.orgValA;
        accum = c.accumDeprA;
        life = c.lifeA;
        used = c.periodsA;
    } else if (c.method == 1 || c.method == 2) {
        if (c.formularyType == 0) {
            value = c.orgValService;
            accum = c.accumDepr;
        } else if (c.formularyType == 1) {
            value = c.orgValService - c.deprService;
            accum = c.accumDepr - c.deprService;
            used = K;
        } else {
            value = c.orgVal - c.accumDepr;
            life = L - K;
        }
    } else if (c.method == 3 && 2.0 * P >= L - K) {
        value = c.orgVal - c.accumDepr;
        if (c.drift && ctx.useDevalue)
            value -= c.devalue;
        life = L - K;
    } else if (c.method == 3 || c.method == 4) {
        value = c.orgValService;
        accum = c.accumDepr;
        used = K;
    } else {
        value = c.orgValService;
        accum = c.accumDepr;
    }
    DepreciationFigures f;
    f.method = c.method;
    // Plain and A fields get the same figures, so the result does not depend on which of the pair
    // the calculation reads.
    f.orgVal = f.orgValA = value;
    f.salvage = c.salvage;
    f.accumDepr = f.accumDeprA = accum;
    f.life = f.lifeA = life;
    f.periodsUsed = f.periodsUsedA = used;
    f.count = 1;
    f.deprAll = false;
    const Money d = ComputePeriodDepreciation(f, P);
    if (c.method == 2)
        return u("预计单位工作量折旧 = ") + StandardText(d);
    QString line = u("预计每期折旧 = ") + StandardText(d);
    // Stays unset when its divisor would be zero; the text then ends after the amount.
    std::optional<double> rate;
    if (c.method == 4) {
        // Method 4 relates the amount to the depreciable value: 300 on 10000 less 1000 salvage is
        // 3.33%.
        const Money base = value - c.salvage;
        if (!base.isZero())
            rate = d.toDouble() / base.toDouble() * 100;
    } else if (c.method == 3 && c.lifeA - c.periodsA >= 2.0 * P) {
        if (!c.orgVal.isZero() && c.lifeA != 0)
            rate = 2.0 / c.lifeA * 100;
    } else if (!c.orgVal.isZero()) {
        rate = d.toDouble() / c.orgVal.toDouble() * 100;
    }
    if (rate)
        line += u("    折旧率 ") + QString::number(*rate, 'f', 2) + QLatin1Char('%');
    return line;
}

Money ConvertToBase(Money amountFor, double rate, bool multiply) {
    // A rate of zero or less yields zero, which also avoids the division. Otherwise 100 at 7.1
    // gives 710.00 when multiplying, and 710 at 7.1 gives 100.00 when dividing.
    if (rate <= 0)
        return Money();
    return amountFor.scaled(multiply ? rate : 1.0 / rate, Rounding::HalfAwayFromZero, 2);
}

Money SalvageFromRate(Money orgVal, int salvageRate) {
    // The rate counts hundredths of a percent: 500 on 10000.00 gives 500.00.
    return orgVal.scaled(double(salvageRate) / 10000.0, Rounding::HalfAwayFromZero, 2);
}

// Keeps two equations true: cost at entry plus debit less credit is the current cost, and
// depreciation at entry plus debit, plus the year's charge, less credit is the current
// depreciation. The field just changed is kept and its counterpart solved for: 1000 at entry, 1200
// now and a debit of 300 give a credit of 100. The result is not limited, so it can be negative.
void BalanceThisYear(OpeningCard& c, ThisYearField changed) {
    switch (changed) {
    case ThisYearField::DebitOrg:
        c.creditOrg = c.orgValService + c.debitOrg - c.orgVal;
        break;
    case ThisYearField::CreditOrg:
        c.debitOrg = c.orgVal - c.orgValService + c.creditOrg;
        break;
    case ThisYearField::CreditDepr:
        c.debitDepr = c.accumDepr - c.deprService + c.creditDepr - c.ytdDepr;
        break;
    case ThisYearField::DebitDepr:
    case ThisYearField::YtdDepr:
        c.creditDepr = c.deprService + c.debitDepr + c.ytdDepr - c.accumDepr;
        break;
    }
}

// Solves both credits in one go from the equations of BalanceThisYear, taking the debits and the
// year's charge as given.
void BalanceEnteredThisYear(OpeningCard& c) {
    c.creditOrg = c.orgValService - c.orgVal + c.debitOrg;
    c.creditDepr = c.deprService - c.accumDepr + c.debitDepr + c.ytdDepr;
}

// Takes this year's movements back out of the current figures. While the equations of
// BalanceThisYear hold, this returns the entry figures: 1200 - 300 + 100 = 1000. Impairment has
// only a yearly charge to undo.
YearBegin YearBeginFigures(const OpeningCard& c) {
    YearBegin y;
    y.orgVal = c.orgVal - c.debitOrg + c.creditOrg;
    y.accumDepr = c.accumDepr - c.debitDepr + c.creditDepr - c.ytdDepr;
    y.devalue = c.devalue - c.ytdDevalue;
    return y;
}

}  // namespace qb::assets
