/*
 * Works out the depreciation per period and the rate shown for an asset, before and after a
 * change, as ready-made texts. An addition, or an asset without a balance row, is previewed from
 * the record alone; otherwise the balance row decides whether its stored figure is shown or a new
 * one computed. The preview after a change builds a basis of value, salvage, accumulated
 * depreciation, life and periods used, drawing on the depreciation before the change and on the
 * adjustment from the loader. When periodFigure cannot compute an amount, it writes that into the
 * preview and the caller returns without a rate.
 */
#include "assets/changedoc/change_preview.h"

#include "assets/asset_row.h"
#include "assets/changedoc/change_load.h"
#include "assets/depreciation.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/text/vb_format.h"

#include <cmath>
#include <optional>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Takes a percentage, not a fraction, so callers multiply by 100 first: 5 is shown as 5.00%.
QString rateText(double percent) {
    return u("折旧率 = ") + VbFormat(percent, QStringLiteral("###0.00")) + QStringLiteral("%");
}

// Method 2 depreciates by work done, so its amount is worded per unit of work instead of per
// period.
QString figureText(int method, Money d) {
    return (method == 2 ? u("预计单位工作量折旧 = ") : u("预计每期折旧 = ")) + StandardText(d);
}

// What one period's depreciation is figured from.
struct PreviewBasis {
    int method;
    Money orgVal, salvage, accumDepr;
    double life, used;
};

// One period's depreciation; when it cannot be figured, nothing, and `p`
// says so (its texts start with `prefix`).
std::optional<Money> periodFigure(DepreciationPreview& p, const QString& prefix, const PreviewBasis& b, int n,
                                  const ChangeContext& ctx) {
    const int m = b.method;
    // Also catches bases whose life was left at zero because no case applied, so those end in the
    // "cannot be computed" text.
    if (b.life <= 0) {
        p.perPeriod = prefix + (m == 2 ? u("单位工作量折旧 = (无法计算)") : u("每期折旧 = (无法计算)"));
        return std::nullopt;
    }
    if ((m == 3 || m == 4) && LifeNeedsWholeYears(m, b.life, n)) {
        p.perPeriod = prefix + u("每期折旧 = (无法计算)");
        return std::nullopt;
    }
    DepreciationFigures f;
    f.method = m;
    // The plain and the A figures get the same basis, so the result does not depend on which of
    // them the method uses. A count of 1 means one period or, for method 2, one unit of work.
    f.orgVal = f.orgValA = b.orgVal;
    f.salvage = b.salvage;
    f.accumDepr = f.accumDeprA = b.accumDepr;
    f.life = f.lifeA = b.life;
    f.count = 1;
    f.periodsUsed = f.periodsUsedA = b.used;
    f.deprAll = false;
    return ShownAmount(ctx, ComputePeriodDepreciation(f, n));
}

}  // namespace

bool LifeNeedsWholeYears(int method, double life, int periodsInYear) {
    // Also keeps the modulo below from dividing by zero.
    if (periodsInYear <= 0)
        return false;
    const long long n = std::llround(std::nearbyint(life));
    const bool whole = n % periodsInYear == 0;
    // Method 3 accepts a broken year up to two years of life, method 4 none. With 12 periods a
    // year, a life of 18 passes for method 3 and fails for method 4; a life of 30 fails for both.
    if (method == 3)
        return !whole && life > 2.0 * periodsInYear;
    if (method == 4)
        return !whole;
    return false;
}

DepreciationPreview PreviewFromRecord(const AssetChangeRecord& r, const ChangeContext& ctx) {
    DepreciationPreview p;
    const int m = r.FDeprMethod;
    Money v = r.FOrgVal, a = r.FAccumDepr;
    const double u0 = r.FUseBeforeService ? r.FPeriodsBeforeService : 0;
    double life = 0, used = 0;
    // Type 0 figures on the original value with accumulated depreciation and periods used. Type 1
    // figures on the net value over the remaining life: 12000 less 2000 over 60 - 12 gives 10000
    // over 48, with nothing accumulated or used. Other types keep a life of 0, which periodFigure
    // reports as not computable.
    if (r.FFormularyType == 0) {
        life = r.FLife;
        used = u0;
    } else if (r.FFormularyType == 1) {
        v = v - a;
        if (ctx.drift && ctx.useDevalue)
            v -= r.FAccumDevalue;
        a = Money();
        life = r.FLife - u0;
    } else {
        v = a = Money();
    }
    const int n = ctx.periodsInYear;
    const auto figure = periodFigure(p, u("预计"), {m, v, r.FSalVage, a, life, used}, n, ctx);
    if (!figure)
        return p;
    const Money d = *figure;
    p.perPeriod = figureText(m, d);
    if (m == 2)
        return p;
    // The base of the rate depends on the method: 4 relates the amount to value less salvage, 3
    // with at least two years left shows 2 / life (60 periods give 3.33%), and the rest relate it
    // to the original value. Zero divisors leave the rate empty.
    if (m == 4) {
        const Money base = v - r.FSalVage;
        if (!base.isZero())
            p.rate = rateText(d.toDouble() / base.toDouble() * 100);
    } else if (m == 3 && r.FLife - r.FPeriodsBeforeService >= 2.0 * n) {
        if (!r.FOrgVal.isZero() && r.FLife != 0)
            p.rate = rateText(2.0 / r.FLife * 100);
    } else if (!r.FOrgVal.isZero()) {
        p.rate = rateText(d.toDouble() / r.FOrgVal.toDouble() * 100);
    }
    return p;
}

DepreciationPreview PreviewForAsset(Db& db, const AssetChangeRecord& r, const ChangeContext& ctx, int period,
                                    int type) {
    if (type == 0)
        return PreviewFromRecord(r, ctx);
    AssetRow bal;
    if (!bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {period, r.FAssetID.trimmed()}) || !bal.found()) {
        ClearCurrentError();
        return PreviewFromRecord(r, ctx);
    }
    DepreciationPreview p;
    const int m = r.FDeprMethod;
    const int rowMethod = bal.integer("FDeprMethod");
    const int n = ctx.periodsInYear;
    const Money rowOrg = bal.value("FOrgVal").toMoney();
    const Money rowSalvage = bal.value("FSalVage").toMoney();
    const Money stored = bal.value("FDeprPerPeriod").toMoney();
    // Rows of method 3 or 4 show their stored amount. Other rows are recomputed, but in a drift
    // set only when the period has an impairment, since otherwise the stored amount still holds.
    bool recompute = rowMethod != 3 && rowMethod != 4;
    if (ctx.drift)
        recompute = recompute && !bal.value("FDevalue").toMoney().isZero();
    const bool accelerated = m == 3 && r.FLife - r.FPeriodsBeforeService > 2.0 * n;
    if (!recompute) {
        p.perPeriod = figureText(m, ShownAmount(ctx, stored));
        if (m == 2)
            return p;
        if (m == 4) {
            if (!(rowOrg - rowSalvage).isZero())
                p.rate = rateText(stored.toDouble() / (rowOrg - rowSalvage).toDouble() * 100);
        } else if (accelerated) {
            if (!r.FOrgVal.isZero() && r.FLife != 0)
                p.rate = rateText(2.0 / r.FLife * 100);
        } else if (!rowOrg.isZero() && !r.FOrgVal.isZero()) {
            p.rate = rateText(stored.toDouble() / rowOrg.toDouble() * 100);
        }
        return p;
    }
    // Recomputed from the record on the row's own basis.
    Money v = r.FOrgVal, a = r.FAccumDepr;
    double life = r.FLife, used = r.FUseBeforeService ? r.FPeriodsBeforeService : 0;
    if (r.FFormularyType == 1) {
        v = v - a;
        if (ctx.drift && ctx.useDevalue)
            v -= r.FAccumDevalue;
        a = Money();
        used = 0;
        // Whether the row is already on the net value comes from the row itself, or from the card
        // when the row does not say. If it is, the life is taken whole; if not, the periods used
        // come off: 60 with 12 used leaves 48.
        int storedBasis = 0;
        if (!bal.value("FFormularyType").isMissing()) {
            storedBasis = bal.integer("FFormularyType");
        } else if (auto c = db.scalar("SELECT FFormularyType FROM FACard WHERE FAssetID = ?", {r.FAssetID.trimmed()})) {
            storedBasis = int(c->toInt());
        }
        if (storedBasis != 1)
            life = r.FLife - bal.number("FPeriods");
    } else if (r.FFormularyType != 0) {
        v = a = Money();
        life = used = 0;
    }
    DepreciationFigures f;
    f.method = m;
    f.orgVal = f.orgValA = v;
    f.salvage = r.FSalVage;
    f.accumDepr = f.accumDeprA = a;
    f.life = f.lifeA = life;
    f.count = 1;
    f.periodsUsed = f.periodsUsedA = used;
    const Money d = ComputePeriodDepreciation(f, n);
    p.perPeriod = figureText(m, ShownAmount(ctx, d));
    if (m == 2)
        return p;
    // The row's method is neither 3 nor 4 here, so a record with method 4 has had its method
    // changed. The stored amount then replaces the computed one, and the rate is taken from the
    // same row so that both agree.
    if (m == 4) {
        if (!(rowOrg - rowSalvage).isZero()) {
            p.perPeriod = figureText(m, ShownAmount(ctx, stored));
            p.rate = rateText(stored.toDouble() / (rowOrg - rowSalvage).toDouble() * 100);
        }
    } else if (accelerated) {
        if (!r.FOrgVal.isZero() && r.FLife != 0)
            p.rate = rateText(2.0 / r.FLife * 100);
    } else if (!rowOrg.isZero() && !r.FOrgVal.isZero()) {
        if (m == 3) {
            p.perPeriod = figureText(m, ShownAmount(ctx, stored));
            p.rate = rateText(stored.toDouble() / rowOrg.toDouble() * 100);
        } else {
            p.rate = rateText(d.toDouble() / rowOrg.toDouble() * 100);
        }
    }
    ClearCurrentError();
    return p;
}

Money ComputeDeprBeforeChange(Db& db, const ChangeContext& ctx, const AssetChangeRecord& r, int period) {
    const QString code = r.FAssetID.trimmed();
    AssetRow bal;
    if (!bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {period, code}) || !bal.found()) {
        ClearCurrentError();
        return Money();
    }
    AssetRow card;
    if (!card.read(db, "FACard", "FAssetID = ?", {code}))
        ClearCurrentError();
    const int n = ctx.periodsInYear;
    const int rowMethod = bal.integer("FDeprMethod");
    // Rows of method 3 or 4, and in a drift set also rows without an impairment this period, are
    // figured from the balance row's own factors. The others are rebuilt from the record.
    bool fromRow = rowMethod == 3 || rowMethod == 4;
    if (ctx.drift)
        fromRow = fromRow || bal.money("FDevalue").isZero();
    DepreciationFigures f;
    f.count = 1;
    if (fromRow) {
        f.method = rowMethod;
        // Here the plain and the A figures are filled separately, because the row may hold
        // different values for them, unlike the rebuilt basis further down.
        f.orgVal = bal.money("FOrgVal");
        f.salvage = bal.money("FSalVage");
        f.accumDepr = bal.money("FAccumDepr");
        f.life = bal.number("FLife");
        f.periodsUsed = bal.number("FPeriods");
        f.deprAll = card.found() && card.value("FDeprAll").toBool();
        f.orgValA = bal.money("FOrgValA");
        f.accumDeprA = bal.money("FAccumDeprA");
        f.lifeA = bal.number("FLifeA");
        f.periodsUsedA = bal.number("FPeriodsA");
        return ComputePeriodDepreciation(f, n);
    }
    const double before = r.FUseBeforeService ? std::nearbyint(r.FPeriodsBeforeService) : 0;
    Money v, a;
    double life = 0, used = 0;
    if (r.FFormularyType == 0) {
        v = r.FOrgVal;
        a = r.FAccumDepr;
        life = r.FLife;
        used = before;
    } else if (r.FFormularyType == 1) {
        v = r.FOrgVal - r.FAccumDepr;
        if (ctx.drift && ctx.useDevalue)
            v -= r.FAccumDevalue;
        const Value periods = bal.value("FPeriods");
        // The periods in the balance row count first; the periods before service stand in only
        // when the row has none.
        life = r.FLife - (periods.isMissing() || periods.isNull() ? before : periods.toDouble());
        // A basis already on the net value keeps the whole life.
        const Value basis = bal.value("FFormularyType");
        const int stored = basis.isMissing() || basis.isNull()
                               ? (card.found() ? card.integer("FFormularyType") : 0)
                               : int(basis.toInt());
        if (stored == 1)
            life = r.FLife;
    }
    f.method = r.FDeprMethod;
    f.orgVal = f.orgValA = v;
    f.salvage = r.FSalVage;
    f.accumDepr = f.accumDeprA = a;
    f.life = f.lifeA = life;
    f.periodsUsed = f.periodsUsedA = used;
    f.deprAll = false;
    return ComputePeriodDepreciation(f, n);
}

DepreciationPreview ChangeDepreciationPreview(Db& db, const ChangeContext& ctx, const AssetChangeRecord& r,
                                              int period, Money alteredOrgVal) {
    DepreciationPreview p;
    AssetRow bal;
    if (!bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {period, r.FAssetID.trimmed()}) || !bal.found()) {
        ClearCurrentError();
        return p;
    }
    const int n = ctx.periodsInYear;
    const Money before = ComputeDeprBeforeChange(db, ctx, r, period);
    double life = LifeAfterChange(r, bal.number("FLifeA"));
    const double usedA = bal.number("FPeriodsA");
    const int m = r.FDeprMethodAlter;
    // The order of these tests matters. A switch reported by WorkloadMethodSwitched overrides the
    // chosen adjustment type with 1, and a change that touches no value, depreciation, salvage or
    // life overrides both with 2, the unchanged basis.
    int kind = r.FAdjType;
    double fallbackLife = 0;
    if (WorkloadMethodSwitched(r)) {
        kind = 1;
        fallbackLife = life;
    }
    if (r.FOrgValAlter.isZero() && r.FAccumDeprAlter.isZero() && r.FSalVageAlter.isZero() && r.FLifeAlter == 0)
        kind = 2;
    const Money orgValA = bal.money("FOrgValA");
    const Money accumDeprA = bal.money("FAccumDeprA");
    const Money salvage = bal.money("FSalVage");
    Money v, s, a;
    double used = 0;
    switch (kind) {
    // Keeps the full basis: altered values, accumulated depreciation including the adjustment, and
    // the periods already used.
    case 0: {
        const Money g = ComputeDeprAdjustment(db, ctx, r, true);
        v = orgValA + r.FOrgValAlter;
        s = salvage + r.FSalVageAlter;
        a = accumDeprA + g;
        used = usedA;
        break;
    }
    case 1: {
        const Money g = ComputeDeprAdjustment(db, ctx, r, true);
        // Spreads what is left over the remaining life, so `a` and `used` stay zero. A value of
        // 12000 with 3000 accumulated and an adjustment of 200 leaves 8800; a life of 60 with 15
        // used leaves 45.
        life -= usedA;
        s = salvage + r.FSalVageAlter;
        Money w = orgValA + r.FOrgValAlter;
        if (ctx.drift && ctx.useDevalue)
            w -= bal.money("FDevalue");
        const Money x = accumDeprA + g;
        // A period already in the books counts its depreciation as made.
        if (bal.integer("FPost") == 1) {
            // Continuing that example with 200 for the posted period, 8600 remains over 44
            // periods.
            v = w - x - before;
            life -= 1;
        } else {
            v = w - x;
        }
        break;
    }
    case 2:
        life = bal.number("FLifeA");
        v = orgValA;
        s = salvage;
        a = accumDeprA;
        used = usedA;
        break;
    default:
        // An adjustment type outside 0 to 2 arrives with a life of 0, so periodFigure answers that
        // the amount cannot be computed.
        life = fallbackLife;
        break;
    }
    const auto figure = periodFigure(p, u("预计变动后"), {m, v, s, a, life, used}, n, ctx);
    if (!figure)
        return p;
    const Money d = *figure;
    const int shown = r.FDeprMethod;
    if (shown == 2) {
        p.perPeriod = u("预计变动后单位工作量折旧 = ") + StandardText(d);
        return p;
    }
    p.perPeriod = u("预计变动后每期折旧 = ") + StandardText(d);
    if (shown == 4) {
        if (!(v - s).isZero())
            p.rate = rateText(d.toDouble() / (v - s).toDouble() * 100);
    } else if (shown == 3 && life - used >= 2.0 * n) {
        if (life != 0 && !v.isZero() && !r.FOrgVal.isZero())
            p.rate = rateText(2.0 / life * 100);
    } else if (!v.isZero()) {
        // A given altered original value takes precedence as the base of the rate: 200 on 10000
        // shows 2.00%, whatever net value the amount was figured from.
        const Money base = alteredOrgVal.isZero() ? v : alteredOrgVal;
        p.rate = rateText(d.toDouble() / base.toDouble() * 100);
    }
    return p;
}

}  // namespace qb::assets
