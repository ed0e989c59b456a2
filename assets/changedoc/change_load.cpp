/*
 * Fills change records from the set's tables and derives the figures the window shows beside them.
 * The record readers form a chain of card, balance row, then stored document, and a later stage
 * overwrites what an earlier one put in the record, so their order matters. Split rows are read
 * into vectors first; the take helpers then set the "more than one" flag and the single value
 * shown from the first row. Optional columns and tables are checked before use, so older sets
 * still load. Failed lookups end in a false, zero or default result, and the current error is
 * cleared on those paths.
 */
#include "assets/changedoc/change_load.h"

#include "assets/asset_row.h"
#include "assets/depreciation.h"
#include "assets/depreciation_rules.h"
#include "assets/depreciation_run.h"
#include "common/messages.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <cmath>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// An amount of a column that may be MONEY (ten-thousandths) or DOUBLE
// (yuan, the impairment columns the upgrade added).
Money amount(const Value& v) {
    // A missing value counts as zero, so sums over optional columns need no test of their own.
    if (v.isMissing())
        return Money();
    if (v.type() == Value::Type::Money)
        return v.toMoney();
    // Doubles are brought to the four decimals of a money value; one that does not convert counts
    // as zero.
    return Money::fromDouble(v.toDouble(), 4).value_or(Money());
}

Money amount(const AssetRow& row, const char* column) {
    return amount(row.value(column));
}

// Expects dept, rate and impairment rate in that column order. A statement that cannot be prepared
// gives an empty list, and a step that fails ends the list at the rows read so far.
std::vector<DeptShare> readDepts(Db& db, bool drift, const QString& sql, const Params& params) {
    std::vector<DeptShare> rows;
    auto q = db.prepare(sql);
    if (!q)
        return rows;
    q->bindAll(params);
    while (q->next().valueOr(false)) {
        DeptShare d;
        d.dept = q->value(0).toText().trimmed();
        d.rate = q->value(1).toDouble();
        // The impairment split follows the depreciation split unless the set is in drift mode and
        // the row has its own rate: a row with rate 60 and no FDevalueRate gets 60 for both.
        d.devalueRate = drift && !q->value(2).isMissing() ? q->value(2).toDouble() : d.rate;
        rows.push_back(d);
    }
    return rows;
}

std::vector<AccountShare> readAccounts(Db& db, const QString& sql, const Params& params) {
    std::vector<AccountShare> rows;
    auto q = db.prepare(sql);
    if (!q)
        return rows;
    q->bindAll(params);
    while (q->next().valueOr(false)) {
        AccountShare a;
        a.account = q->value(0).toText().trimmed();
        a.cls = int(q->value(1).toInt());
        a.item = q->value(2).toText().trimmed();
        // A stored "*" stands for no item and becomes an empty string in the record, so code
        // working on the record tests for empty, not for the star.
        if (a.item == QLatin1String("*"))
            a.item.clear();
        a.rate = q->value(3).toDouble();
        rows.push_back(a);
    }
    return rows;
}

std::vector<CurrencyShare> readCurrencies(Db& db, const QString& sql, const Params& params) {
    std::vector<CurrencyShare> rows;
    auto q = db.prepare(sql);
    if (!q)
        return rows;
    q->bindAll(params);
    while (q->next().valueOr(false)) {
        CurrencyShare c;
        c.cy = q->value(0).toText().trimmed();
        c.rate = q->value(1).toDouble();
        c.amountFor = amount(q->value(2));
        c.amount = amount(q->value(3));
        rows.push_back(c);
    }
    return rows;
}

// Yields the literal NULL as the column name when the table lacks FDevalueRate. The SELECT then
// still has three columns, and readDepts falls back to the plain rate.
QString deptRateColumn(Db& db, const char* table) {
    return db.columnExists(QString::fromLatin1(table), QStringLiteral("FDevalueRate")) ? QStringLiteral("FDevalueRate")
                                                                                       : QStringLiteral("NULL");
}

// The flag and the single department must be taken before the move empties the vector. Both
// queries feeding this sort by FDeptID, so the single department is the one with the lowest code.
void takeDepts(AssetChangeRecord& r, std::vector<DeptShare> rows) {
    r.FMoreDept = rows.size() > 1;
    r.FDeptObjID = rows.empty() ? QString() : rows.front().dept;
    r.depts = std::move(rows);
}

// The single share gets rate 100 whatever its row says: rows of 60 and 40 set `more`, leave 60 and
// 40 in `several`, and give `single` the first account at 100. Without rows, `single` is a blank
// account at 100.
void takeAccounts(bool& more, AccountShare& single, std::vector<AccountShare>& several, std::vector<AccountShare> rows) {
    more = rows.size() > 1;
    single = rows.empty() ? AccountShare{QString(), 0, QString(), 100} : rows.front();
    single.rate = 100;
    several = std::move(rows);
}

// Without rows the currency, rate and foreign amount keep their former values; a caller rereading
// a record has to clear them first.
void takeCurrencies(AssetChangeRecord& r, std::vector<CurrencyShare> rows, const QString& baseCy) {
    r.FMoreCy = rows.size() > 1;
    if (!rows.empty()) {
        const CurrencyShare& c = rows.front();
        r.FCyID = c.cy;
        // For the base currency the rate is fixed at "1" and the amount comes from FOrgVal, so the
        // FExchRate and FOrgValFor of that row do not reach the single fields. Other currencies
        // use both.
        const bool base = c.cy.compare(baseCy, Qt::CaseInsensitive) == 0;
        r.FExchrate = base ? QStringLiteral("1") : QString::number(c.rate, 'g', 15);
        r.FOrgValFor = base ? c.amount : c.amountFor;
    }
    r.cys = std::move(rows);
}

int whole(double v) {
    return int(std::nearbyint(v));  // halves to the even neighbour
}

}  // namespace

bool ReadAssetCard(Db& db, const ChangeContext& ctx, const ChangeKind& kind, const QString& code,
                   AssetChangeRecord& r) {
    if (kind.mode == ChangeMode::None || (kind.mode == ChangeMode::New && kind.type == 0))
        return false;
    AssetRow card;
    if (!card.read(db, "FACard", "FAssetID = ?", {code.trimmed()}) || !card.found()) {
        ClearCurrentError();
        return false;
    }
    // Gives the trimmed text of a card column, or the default when it is blank; a card without
    // accounts thus takes the ones of the context.
    auto text = [&](const char* c, const QString& dflt = QString()) {
        const QString t = card.value(c).toText().trimmed();
        return t.isEmpty() ? dflt : t;
    };
    r.FAssetID = text("FAssetID");
    r.FAssetName = text("FAssetName");
    r.FAssetAcID = text("FAssetAcID", ctx.assetAc);
    // With drift on and depreciation off, the depreciation account stays blank even when the card
    // holds one.
    r.FDeprAcID = ctx.drift && !ctx.depreciationOn ? QString() : text("FDeprAcID", ctx.deprAc);
    if (ctx.drift)
        r.FDevalueAcID = text("FDevalueAcID", ctx.devalueAc);
    r.FModel = text("FModel");
    r.FUse = text("FUse");
    r.FLocation = text("FLocation");
    r.FProduceFactory = text("FProduceFactory");
    r.FRemark = text("FRemark");
    r.FJobUnit = text("FJobUnit");
    r.FProduceDate = card.value("FProduceDate").toDate();
    r.FDeprAll = card.value("FDeprAll").toBool();
    r.FUseBeforeService = card.value("FUseBeforeService").toBool();
    // Start date and earlier periods are read only for assets used before service; otherwise the
    // record keeps the values it came with. A missing or invalid start date becomes today.
    if (r.FUseBeforeService) {
        const QDate begin = card.value("FBeginUseDate").toDate();
        r.FBeginUseDate = begin.isValid() ? begin : QDate::currentDate();
        r.FPeriodsBeforeService = card.number("FPeriodsBeforeService");
    }
    r.FFormularyType = card.value("FFormularyType").isMissing() ? 0 : card.integer("FFormularyType");
    // When the accessories cannot be loaded the record keeps those it had, and the card still
    // counts as read; the error is cleared below.
    if (auto extra = LoadAccessories(db, r.FAssetID))
        r.accessories = std::move(*extra);
    ClearCurrentError();
    return true;
}

bool ReadAssetBalance(Db& db, const ChangeContext& ctx, const ChangeKind& kind, int period, const QString& code,
                      AssetChangeRecord& r) {
    if (!ReadAssetCard(db, ctx, kind, code, r))
        return false;
    const QString id = code.trimmed();
    AssetRow bal;
    // The card's fields are already in the record when this fails, so a false result does not mean
    // an untouched record.
    if (!bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {period, id}) || !bal.found()) {
        ClearCurrentError();
        return false;
    }
    r.FGroupID = bal.value("FGroupID").isMissing() ? 0 : bal.integer("FGroupID");
    r.FStatus = bal.value("FStatus").isMissing() ? 1 : bal.integer("FStatus");
    takeDepts(r, readDepts(db, ctx.drift,
                           QStringLiteral("SELECT FDeptID, FRate, %1 FROM FABalDept WHERE FPeriod = ? AND FAssetID = ? "
                                          "ORDER BY FDeptID")
                               .arg(deptRateColumn(db, "FABalDept")),
                           {period, id}));
    // A reduction starts with no currency figures; ReadStoredAssetChange fills them from FAVchFor
    // when it reads a stored document.
    if (kind.type == 10) {
        r.FCyID.clear();
        r.FExchrate.clear();
        r.FOrgValFor = Money();
    }
    r.FOrgVal = amount(bal, "FOrgVal");
    r.FAccumDepr = amount(bal, "FAccumDepr");
    // The impairment to date is the accumulated amount plus that booked in this period: 500 and 20
    // give 520.
    if (ctx.drift)
        r.FAccumDevalue = amount(bal, "FAccumDevalue") + amount(bal, "FDevalue");
    auto expenses = readAccounts(db,
                                 "SELECT FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate FROM FABalExpense "
                                 "WHERE FPeriod = ? AND FAssetID = ? ORDER BY rowid",
                                 {period, id});
    // Only the account is blanked. Class, item and rate stay, so the number of rows, and with it
    // FMoreExpense, is unaffected.
    if (ctx.drift && !ctx.depreciationOn)
        for (AccountShare& a : expenses)
            a.account.clear();
    takeAccounts(r.FMoreExpense, r.expense, r.expenses, std::move(expenses));
    if (ctx.drift && db.tableExists("FABalDevalue"))
        takeAccounts(r.FMoreDevalue, r.contra, r.contras,
                     readAccounts(db,
                                  "SELECT FDevAcctID, FDevClsID, FDevObjID, FRate FROM FABalDevalue WHERE FPeriod = ? "
                                  "AND FAssetID = ? ORDER BY rowid",
                                  {period, id}));
    r.FDeprMethod = bal.value("FDeprMethod").isMissing() ? 0 : bal.integer("FDeprMethod");
    r.FLife = bal.number("FLife");
    r.FSalVage = amount(bal, "FSalVage");
    // The altered method starts equal to the present one, because ComputeDeprAdjustment compares
    // the two to see whether the factors changed. Left at another value, an untouched method would
    // look like a change.
    if (kind.type == 2)
        r.FDeprMethodAlter = r.FDeprMethod;

    if (kind.type == 10) {
        // The period's depreciation as the depreciation run books it (its
        // voucher credits that figure): once the run is made, what it
        // wrote; before, what it would write (whole units, an impairment of
        // the period re-basing the asset, the cut to what is left).
        if (IsAssetDepreciable(bal.integer("FPost"), bal.integer("FStatus"), bal.integer("FGroupID"), false,
                               ctx.drift)) {
            // Once the run of the current period is made, its result is in FDepr and is only
            // added; computing it again could differ from what was booked.
            if (ctx.deprMade && period == ctx.currPeriod) {
                r.FAccumDepr += amount(bal, "FDepr");
            } else {
                // Work is a plain 1 except for method 2, where it is the period's quantity from
                // FAJob, rounded to a whole number with halves to even: 12.5 gives 12 and 13.5
                // gives 14. Without a job row it is 0.
                double work = 1;
                if (r.FDeprMethod == 2) {
                    auto job = db.scalar("SELECT FJob FROM FAJob WHERE FPeriod = ? AND FAssetID = ?", {period, id});
                    work = job && !job->isMissing() ? double(whole(job->toDouble())) : 0;
                }
                RunCard card;
                card.deprAll = r.FDeprAll;
                // RunCard needs the service date and the raw FFormularyType value, which the
                // record does not carry in that form, so the card is asked once more. Without a
                // row both keep their defaults.
                auto c = db.prepare("SELECT FServiceDate, FFormularyType FROM FACard WHERE FAssetID = ?");
                if (c) {
                    c->bind(1, id);
                    if (c->next().valueOr(false)) {
                        card.serviceDate = c->value(0).toDate();
                        card.formularyType = c->value(1);
                    }
                }
                r.FAccumDepr += RunAssetDepreciation(db, bal, card, work,
                                                     db::GetOption(QStringLiteral("FA_UseDevalue")).toBool(),
                                                     ctx.keepDecimals, ctx.periodsInYear);
            }
        }
        // The other changes of the asset in the current period.
        auto q = db.prepare(ctx.drift && db.columnExists("FAVch", "FAccumDevalue")
                                ? "SELECT FOrgVal, FAccumDepr, FAccumDevalue FROM FAVch WHERE FPeriod = ? AND FType = 2 "
                                  "AND FAssetID = ?"
                                : "SELECT FOrgVal, FAccumDepr, NULL FROM FAVch WHERE FPeriod = ? AND FType = 2 "
                                  "AND FAssetID = ?");
        if (q) {
            // The changes are those of the context's current period, even when `period` is another
            // one. FAVch rows of type 2 hold differences, so they are added: an original value of
            // 10000 with a stored change of 2000 becomes 12000.
            q->bindAll({ctx.currPeriod, id});
            while (q->next().valueOr(false)) {
                r.FOrgVal += amount(q->value(0));
                r.FAccumDepr += amount(q->value(1));
                if (ctx.drift)
                    r.FAccumDevalue += amount(q->value(2));
            }
        }
    }
    ClearCurrentError();
    return true;
}

void ReadStoredAssetChange(Db& db, const ChangeContext& ctx, const ChangeKind& kind, const FAChangeKey& key,
                           const QString& code, AssetChangeRecord& r) {
    // The balance is that of the document's own period, not of the current one. If it cannot be
    // read, the stored document is not looked at either.
    if (!ReadAssetBalance(db, ctx, kind, key.FPeriod, code, r))
        return;
    // Relies on the numeric order of the ChangeMode values: modes below Modify have no stored
    // document and stop at the balance.
    if (kind.mode < ChangeMode::Modify)
        return;
    const QString id = code.trimmed();
    const Params k{key.FPeriod, key.type, key.number, id};
    AssetRow row;
    if (!row.read(db, "FAVch", "FPeriod = ? AND FType = ? AND FTypeNum = ? AND FAssetID = ?", k) || !row.found()) {
        ClearCurrentError();
        return;
    }
    r.FChangeDate = row.value("fDate").toDate();
    // -1 marks a row without an alteration code, which keeps it apart from a stored 0.
    r.FAlterID = row.value("FAlterID").isMissing() ? -1 : row.integer("FAlterID");
    // For an other change, the value, life and salvage columns of FAVch hold differences and go to
    // the Alter fields, while the balance figures stay as the state before the change. Category,
    // status and splits are new states and replace those of the balance.
    if (kind.type == 2) {
        r.FGroupID = row.integer("FGroupID");
        r.FStatus = row.integer("FStatus");
        takeDepts(r, readDepts(db, ctx.drift,
                               QStringLiteral("SELECT FDeptID, FRate, %1 FROM FAVchDept WHERE FPeriod = ? AND FType = ? "
                                              "AND FTypeNum = ? AND FAssetID = ? ORDER BY FDeptID")
                                   .arg(deptRateColumn(db, "FAVchDept")),
                               k));
        takeAccounts(r.FMoreExpense, r.expense, r.expenses,
                     readAccounts(db,
                                  "SELECT FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate FROM FAVchExpense WHERE "
                                  "FPeriod = ? AND FType = ? AND FTypeNum = ? AND FAssetID = ? "
                                  "ORDER BY rowid",
                                  k));
        if (ctx.drift && db.tableExists("FAVchDevalue"))
            takeAccounts(r.FMoreDevalue, r.contra, r.contras,
                         readAccounts(db,
                                      "SELECT FDevAcctID, FDevClsID, FDevObjID, FRate FROM FAVchDevalue WHERE "
                                      "FPeriod = ? AND FType = ? AND FTypeNum = ? AND FAssetID = ? "
                                      "ORDER BY rowid",
                                      k));
        // A missing method becomes -1, which differs from a stored method 0.
        r.FDeprMethodAlter = row.value("FDeprMethod").isMissing() ? -1 : row.integer("FDeprMethod");
        r.FLifeAlter = row.number("FLife");
        r.FOrgValAlter = amount(row, "FOrgVal");
        // FEnterDeprAlter tells an entered adjustment from a computed one. A computed one is not
        // loaded, so the field is zero and ComputeDeprAdjustment works it out again instead of
        // taking it for the user's figure.
        const bool entered = row.value("FEnterDeprAlter").toBool();
        r.FAccumDeprAlter = entered ? amount(row, "FAccumDepr") : Money();
        r.FAccumDevalueAlter = entered && ctx.drift ? amount(row, "FAccumDevalue") : Money();
        r.FSalVageAlter = amount(row, "FSalVage");
        if (!row.value("FAdjType").isMissing())
            r.FAdjType = row.integer("FAdjType");
        if (!row.value("FAdjAccumDepr").isMissing())
            r.FAdjAccumDepr = row.value("FAdjAccumDepr").toBool();
    } else if (kind.type == 0) {
        // An addition's row holds full figures, not differences. Each replaces the balance figure
        // only when present. A reduction (type 10) enters neither branch and keeps the
        // rolled-forward balance.
        if (!row.value("FDeprMethod").isMissing())
            r.FDeprMethod = row.integer("FDeprMethod");
        if (!row.value("FLife").isMissing())
            r.FLife = row.number("FLife");
        if (!row.value("FOrgVal").isMissing())
            r.FOrgVal = amount(row, "FOrgVal");
        if (!row.value("FAccumDepr").isMissing())
            r.FAccumDepr = amount(row, "FAccumDepr");
        if (ctx.drift && row.has("FAccumDevalue") && !row.value("FAccumDevalue").isMissing())
            r.FAccumDevalue = amount(row, "FAccumDevalue");
        if (!row.value("FSalVage").isMissing())
            r.FSalVage = amount(row, "FSalVage");
    }
    // Cleared first because takeCurrencies leaves the single fields alone when there are no rows;
    // otherwise the currency of an asset loaded earlier into the same record would remain.
    r.FCyID.clear();
    r.FExchrate.clear();
    r.FOrgValFor = Money();
    r.cys.clear();
    takeCurrencies(r,
                   readCurrencies(db,
                                  "SELECT FCyID, FExchRate, FOrgValFor, FOrgVal FROM FAVchFor WHERE FPeriod = ? AND "
                                  "FType = ? AND FTypeNum = ? AND FAssetID = ? ORDER BY FCyID",
                                  k),
                   ctx.baseCy);
    ClearCurrentError();
}

Money ComputeDeprAdjustment(Db& db, const ChangeContext& ctx, const AssetChangeRecord& r, bool recompute) {
    const QString id = r.FAssetID.trimmed();
    if (id.isEmpty())
        return Money();
    // One query serves two ends: no result means there is no card and so no adjustment, and the
    // value itself is the "depreciate all" flag used for the old figure.
    auto card = db.scalar("SELECT FDeprAll FROM FACard WHERE FAssetID = ?", {id});
    if (!card || card->isEmpty()) {
        ClearCurrentError();
        return Money();
    }
    // The period follows the change date when that is valid, so the balance row may belong to a
    // period other than the current one.
    const int period = r.FChangeDate.isValid() ? db::PeriodOfDate(db, r.FChangeDate) : ctx.currPeriod;
    AssetRow bal;
    if (!bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {period, id}) || !bal.found()) {
        ClearCurrentError();
        return Money();
    }
    // In a set whose vouchers keep no decimals the adjustment is the whole
    // amount its voucher line books, and the document stores that.
    if (!r.FAccumDeprAlter.isZero())
        return ShownAmount(ctx, r.FAccumDeprAlter);
    // An asset with no periods used, in either of the two counts, has no past depreciation to
    // correct. A missing count is not taken for zero and goes on.
    if ((!bal.value("FPeriods").isMissing() && bal.number("FPeriods") == 0) ||
        (!bal.value("FPeriodsA").isMissing() && bal.number("FPeriodsA") == 0))
        return Money();
    // Nothing that affects depreciation has changed, so the old and new factors would give the
    // same amount.
    if (r.FDeprMethodAlter == r.FDeprMethod && r.FLifeAlter == 0 && r.FOrgValAlter.isZero() &&
        r.FSalVageAlter.isZero())
        return Money();
    // Such a switch carries no adjustment; ChangeDepreciationPreview spreads the net value over
    // the remaining life instead.
    if (WorkloadMethodSwitched(r))
        return Money();
    if (recompute && !r.FAdjAccumDepr)
        return Money();

    Money old;
    double work = 0;
    // Before the run, the current period is added on both sides: `work` lengthens the periods used
    // and `old` is that period's depreciation on the old factors. After the run both stay zero,
    // since the balance is used as it stands.
    if (!ctx.deprMade) {
        work = 1;
        if (r.FDeprMethod == 2) {
            // For method 2 the quantity of work takes the place of the 1. Without a job row the
            // user is asked to enter the period's workload and the result is zero, so this
            // function can show a message.
            auto job = db.scalar("SELECT FJob FROM FAJob WHERE FPeriod = ? AND FAssetID = ?", {ctx.currPeriod, id});
            if (!job || job->isEmpty()) {
                ClearCurrentError();
                common::ShowInfo(u("要变更按工作量法计提折旧的固定资产的折旧要素，请您先输入本期该固定资产使用的工作量。"));
                return Money();
            }
            work = job->toDouble();
        }
        DepreciationFigures f;
        f.method = bal.integer("FDeprMethod");
        f.orgVal = amount(bal, "FOrgVal");
        f.salvage = amount(bal, "FSalVage");
        f.accumDepr = amount(bal, "FAccumDepr");
        f.life = bal.number("FLife");
        f.count = work;
        f.periodsUsed = bal.number("FPeriods");
        f.deprAll = card->toBool();
        f.orgValA = amount(bal, "FOrgValA");
        f.accumDeprA = amount(bal, "FAccumDeprA");
        f.lifeA = bal.number("FLifeA");
        f.periodsUsedA = bal.number("FPeriodsA");
        old = ComputePeriodDepreciation(f, ctx.periodsInYear);
    }
    // The new factors are the balance figures plus the entered differences: a life of 60 with
    // FLifeAlter 12 is figured as 72. The method is no difference but replaces the old one.
    ChangeFigures c;
    c.method = r.FDeprMethodAlter;
    c.orgVal = amount(bal, "FOrgVal") + r.FOrgValAlter;
    c.salvage = amount(bal, "FSalVage") + r.FSalVageAlter;
    c.life = whole(bal.number("FLife") + r.FLifeAlter);
    c.periods = whole(bal.number("FPeriodsA") + work);
    c.deprAll = r.FDeprAll;
    c.orgValA = amount(bal, "FOrgValA") + r.FOrgValAlter;
    c.lifeA = whole(bal.number("FLifeA") + r.FLifeAlter);
    const Money fresh = ComputeChangeDepreciation(c, ctx.periodsInYear);
    if (bal.value("FAccumDeprA").isMissing())
        return Money();
    // What the new factors would have depreciated, less this period's old amount and what is
    // already accumulated: 1320 - 100 - 1000 gives an adjustment of 220. A negative result lowers
    // the accumulated depreciation.
    return ShownAmount(ctx, fresh - old - amount(bal, "FAccumDeprA"));
}

// The parts are read independently: without a balance row the status stays 1 and hasBalance false,
// yet splits, card and currencies are still looked up. Callers must test hasBalance and hasCard
// before trusting the defaults.
AssetCurrentState ReadAssetCurrentState(Db& db, const ChangeContext& ctx, int period, const QString& code) {
    AssetCurrentState s;
    const QString id = code.trimmed();
    AssetRow bal;
    if (bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {period, id}) && bal.found()) {
        s.hasBalance = true;
        s.group = bal.integer("FGroupID");
        s.status = bal.value("FStatus").isMissing() ? 1 : bal.integer("FStatus");
    }
    s.depts = readDepts(db, ctx.drift,
                        QStringLiteral("SELECT FDeptID, FRate, %1 FROM FABalDept WHERE FPeriod = ? AND FAssetID = ? "
                                       "ORDER BY FDeptID")
                            .arg(deptRateColumn(db, "FABalDept")),
                        {period, id});
    s.expenses = readAccounts(db,
                              "SELECT FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate FROM FABalExpense WHERE "
                              "FPeriod = ? AND FAssetID = ? ORDER BY rowid",
                              {period, id});
    // Same blanking as in ReadAssetBalance, so the state shown and the record agree on the expense
    // accounts.
    if (ctx.drift && !ctx.depreciationOn)
        for (AccountShare& a : s.expenses)
            a.account.clear();
    if (ctx.drift && db.tableExists("FABalDevalue"))
        s.contras = readAccounts(db,
                                 "SELECT FDevAcctID, FDevClsID, FDevObjID, FRate FROM FABalDevalue WHERE FPeriod = ? "
                                 "AND FAssetID = ? ORDER BY rowid",
                                 {period, id});
    AssetRow card;
    if (card.read(db, "FACard", "FAssetID = ?", {id}) && card.found()) {
        s.hasCard = true;
        s.serviceDate = card.value("FServiceDate").toDate();
        s.orgValService = amount(card, "FOrgValService");
        s.deprService = amount(card, "FDeprService");
        if (ctx.drift)
            s.devalueService = amount(card, "FDevalueService");
    }
    const char* cys = "SELECT FCyID, FExchRate, FOrgValFor, FOrgVal FROM FABalFor WHERE FPeriod = ? AND FAssetID = ? "
                      "ORDER BY FCyID";
    // The entry figures are kept in the same table under period -1, so one statement serves both
    // lists.
    s.entryCys = readCurrencies(db, cys, {-1, id});
    s.currentCys = readCurrencies(db, cys, {period, id});
    ClearCurrentError();
    return s;
}

// The codes come back as stored, untrimmed; the readers above trim the code they are given. An
// empty list means no rows or a statement that could not be prepared.
std::vector<QString> StoredDocumentAssets(Db& db, const FAChangeKey& key) {
    std::vector<QString> ids;
    auto q = db.prepare("SELECT FAssetID FROM FAVch WHERE FPeriod = ? AND FType = ? AND FTypeNum = ? ORDER BY FAssetID");
    if (!q)
        return ids;
    q->bindAll({key.FPeriod, key.type, key.number});
    while (q->next().valueOr(false))
        ids.push_back(q->value(0).toText());
    ClearCurrentError();
    return ids;
}

int OtherChangeOfPeriod(Db& db, int period, const QString& code) {
    // With several such documents the lowest number is the answer: 3 and 7 give 3.
    auto v = db.scalar("SELECT FTypeNum FROM FAVch WHERE FPeriod = ? AND FType = 2 AND FAssetID = ? ORDER BY FTypeNum",
                       {period, code.trimmed()});
    ClearCurrentError();
    return v && !v->isMissing() ? int(v->toInt()) : 0;
}

}  // namespace qb::assets
