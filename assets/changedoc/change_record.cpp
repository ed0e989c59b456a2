/*
 * Holds the record rules behind a fixed-asset change document and the one read of account-set
 * settings they work with. ChangeBatch keeps three parallel vectors, records, originalIds and
 * loaded, so its methods change all three together and one index names the same asset in each;
 * current is that index, or -1 once the batch is cleared. ReadChangeContext fills the
 * ChangeContext that the amount rules take by reference.
 */
#include "assets/changedoc/change_record.h"

#include "common/number_helpers.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <algorithm>

namespace qb::assets {

FAChangeKey FAChangeToOpen;

// FDeprMethodAlter of -1 means no method was chosen and does not count as a switch. Going from
// method 1 to 2 or back gives true, from 1 to 3 false.
bool WorkloadMethodSwitched(const AssetChangeRecord& r) {
    return r.FDeprMethodAlter >= 0 && r.FDeprMethod != r.FDeprMethodAlter &&
           (r.FDeprMethod == 2 || r.FDeprMethodAlter == 2);
}

// With a life of 60 before and FLifeAlter of 12 the result is 72; after a switch to or from method
// 2 it is 12.
double LifeAfterChange(const AssetChangeRecord& r, double lifeBefore) {
    return WorkloadMethodSwitched(r) ? r.FLifeAlter : lifeBefore + r.FLifeAlter;
}

// Copies the single values and the split rows alike, so what was entered on either side of a
// switch survives.
void KeepChosenChange(AssetChangeRecord& r, const AssetChangeRecord& chosen) {
    r.FGroupID = chosen.FGroupID;
    r.FStatus = chosen.FStatus;
    r.FMoreDept = chosen.FMoreDept;
    r.FDeptObjID = chosen.FDeptObjID;
    r.depts = chosen.depts;
    r.FMoreExpense = chosen.FMoreExpense;
    r.expense = chosen.expense;
    r.expenses = chosen.expenses;
    r.FMoreDevalue = chosen.FMoreDevalue;
    r.contra = chosen.contra;
    r.contras = chosen.contras;
    r.FDeprMethodAlter = chosen.FDeprMethodAlter;
}

bool AssetAmountsChanged(const AssetChangeRecord& a, const AssetChangeRecord& b, bool drift) {
    return a.FAccumDeprAlter != b.FAccumDeprAlter || a.FOrgVal != b.FOrgVal || a.FOrgValAlter != b.FOrgValAlter ||
           a.FSalVage != b.FSalVage || a.FSalVageAlter != b.FSalVageAlter || a.FAccumDepr != b.FAccumDepr ||
           (drift && a.FAccumDevalue != b.FAccumDevalue);
}

// The returned reference holds only until records next grows or loses an element.
AssetChangeRecord& ChangeBatch::add(const QDate& changeDate, const QString& baseCy) {
    AssetChangeRecord r;
    r.FCyID = baseCy;
    r.FChangeDate = changeDate;
    if (!records.empty()) {
        // prev points into records and must not be used after the push_back below, which may move
        // the elements.
        const AssetChangeRecord& prev = records.back();
        r.FMoreDept = prev.FMoreDept;
        r.FDeptObjID = prev.FDeptObjID;
        r.depts = prev.depts;
        r.FMoreExpense = prev.FMoreExpense;
        r.expense = prev.expense;
        r.expenses = prev.expenses;
        r.FMoreDevalue = prev.FMoreDevalue;
        r.contra = prev.contra;
        r.contras = prev.contras;
        r.FAlterID = prev.FAlterID;
    } else {
        // Zero replaces the default of -1; the save writes FAlterID only from zero upwards.
        r.FAlterID = 0;
    }
    records.push_back(std::move(r));
    originalIds.emplace_back();
    loaded.emplace_back();
    current = count() - 1;
    return records.back();
}

void ChangeBatch::addLoaded(const AssetChangeRecord& r, const QString& originalId) {
    records.push_back(r);
    originalIds.push_back(originalId);
    loaded.emplace_back(r);
    current = count() - 1;
}

void ChangeBatch::removeCurrent() {
    if (count() <= 1 || current < 0 || current >= count())
        return;
    records.erase(records.begin() + current);
    originalIds.erase(originalIds.begin() + current);
    loaded.erase(loaded.begin() + current);
    // Removing the last of three assets (index 2) moves current back to 1; otherwise it now names
    // the asset that followed.
    if (current >= count())
        current = count() - 1;
}

void ChangeBatch::fillImpairmentFromCurrent() {
    if (count() < 2 || current < 0 || current >= count())
        return;
    const AssetChangeRecord from = records[size_t(current)];
    // Looks only at the side that FMoreDevalue makes count. A split without rows is blank too, as
    // all_of is true for an empty range.
    auto blankContra = [](const AssetChangeRecord& r) {
        if (!r.FMoreDevalue)
            return r.contra.account.trimmed().isEmpty();
        return std::all_of(r.contras.begin(), r.contras.end(),
                           [](const AccountShare& a) { return a.account.trimmed().isEmpty(); });
    };
    for (AssetChangeRecord& r : records) {
        if (r.FDevalueAcID.trimmed().isEmpty())
            r.FDevalueAcID = from.FDevalueAcID;
        if (!blankContra(r))
            continue;
        // The switch is copied with the side it selects; the other side keeps what the asset had.
        r.FMoreDevalue = from.FMoreDevalue;
        if (!from.FMoreDevalue)
            r.contra = from.contra;
        else
            r.contras = from.contras;
    }
}

void ChangeBatch::clear() {
    records.clear();
    originalIds.clear();
    loaded.clear();
    current = -1;
}

// A failed read leaves the defaults of ChangeContext in place, and the error is cleared at the end
// so that no later step reports it. The user field is not set here.
ChangeContext ReadChangeContext(Db& db, bool drift, bool depreciationOn) {
    ChangeContext ctx;
    ctx.drift = drift;
    ctx.depreciationOn = depreciationOn;
    auto q = db.prepare("SELECT FCurrYear, FCurrPeriod, FPeriodsPerYear, FAssetAc, FDeprAc, FBaseCy, "
                        "FVchNeedDecimal, FGroupVch, FPLAdjAc FROM GLPref");
    if (q && q->next().valueOr(false)) {
        ctx.currYear = int(q->value(0).toInt());
        ctx.currPeriod = int(q->value(1).toInt());
        ctx.periodsPerYear = int(q->value(2).toInt());
        ctx.assetAc = q->value(3).toText().trimmed();
        ctx.deprAc = q->value(4).toText().trimmed();
        ctx.baseCy = q->value(5).toText().trimmed();
        // A null or blank switch keeps decimals.
        ctx.keepDecimals = db::VchNeedDecimalValue(q->value(6));
        ctx.groupVch = q->value(7).toBool();
        ctx.plAdjAc = q->value(8).toText().trimmed();
    }
    // The column is tested first, so a set without it keeps devalueAc empty.
    if (db.columnExists("GLPref", "FDevalueAc")) {
        if (auto v = db.scalar("SELECT FDevalueAc FROM GLPref"))
            ctx.devalueAc = v->toText().trimmed();
    }
    if (db.columnExists("GLPref", "fDeprMade")) {
        if (auto v = db.scalar("SELECT fDeprMade FROM GLPref"))
            ctx.deprMade = v->toBool();
    }
    // Must follow the GLPref read, because it is handed the periodsPerYear found there.
    SettlePeriodCounts(db, ctx.periodsInYear, ctx.periodsPerYear);
    ctx.useDevalue = drift && db::GetOption(QStringLiteral("FA_UseDevalue")).toBool();
    ClearCurrentError();
    return ctx;
}

Money ShownAmount(const ChangeContext& ctx, Money m) {
    return ctx.keepDecimals ? m : common::RoundToWhole(m);
}

}  // namespace qb::assets
