// The save and the checks of the opening asset card.
#include "assets/opening_card.h"

#include "assets/asset_row.h"
#include "assets/depreciation.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/text/gbk_text.h"

#include <cmath>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Trimming and ignoring case makes " rmb" and "RMB" one currency, so a code typed differently from
// the set's base currency still gets the base treatment.
bool sameCode(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Drops what the statement returned and keeps only success or the error, so the steps of the save
// can share one form of failure test.
Result<void> run(Db& db, const QString& sql, const Params& params) {
    auto r = db.exec(sql, params);
    if (!r)
        return r.error();
    return {};
}

// Adds the key row when the card is new; an existing card's row must be
// there.
Result<bool> keyRow(Db& db, bool isNew, const QString& insert, const QString& exists, const Params& key) {
    // For a new card the insert itself is the proof that the row is there, so false can come back
    // only for an existing card. The callers therefore test twice: an error is a failed statement,
    // false is a stored card with a row missing.
    if (isNew) {
        if (auto r = run(db, insert, key); !r)
            return r.error();
        return true;
    }
    auto v = db.scalar(exists, key);
    if (!v)
        return v.error();
    return !v->isEmpty();
}

}  // namespace

// The three one-row tables FACard, FABal and FAInitBal follow one pattern: keyRow makes or finds
// the row, AssetRow reads it, set changes the named columns, and write stores it under the same
// key. The split tables are emptied for their period and inserted again. The card is taken as it
// stands; ValidateOpeningCard has to have accepted it first, since dates, rates and sums are not
// tested again here.
Result<void> SaveOpeningCard(Db& db, const OpeningCard& c, const CardContext& ctx) {
    const bool isNew = c.tag.trimmed().isEmpty();
    const QString logId = isNew ? QStringLiteral("E002002") : QStringLiteral("E002003");
    // An existing card is stored under the code it was loaded with, not the one in the code box,
    // so an edited code cannot send the writes to another asset.
    const QString id = isNew ? c.id.trimmed() : c.tag.trimmed();
    const int p = ctx.period;
    const bool impairment = c.drift && ctx.useDevalue;

    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    const common::WaitScope wait;
    db::WriteLog(db, logId, 1);
    // The common way out once the transaction is open. The rollback comes before the log entry, so
    // that state 4 is not among the writes being undone.
    auto fail = [&](Error e) -> Result<void> {
        tx.rollback();
        db::WriteLog(db, logId, 4);
        return e;
    };
    // Reached for existing cards only, because keyRow reports a missing row for those alone.
    auto missing = [&]() -> Result<void> {
        return fail(Error::data(u("固定资产“") + id + u("”的卡片数据不完整，不能保存。")));
    };

    // FACard.
    auto found = keyRow(db, isNew, "INSERT INTO FACard (FAssetID) VALUES (?)",
                        "SELECT 1 FROM FACard WHERE FAssetID = ?", {id});
    if (!found)
        return fail(found.error());
    if (!*found)
        return missing();
    AssetRow card;
    if (auto r = card.read(db, "FACard", "FAssetID = ?", {id}); !r)
        return fail(r.error());
    card.set("FAssetName", c.name.trimmed());
    card.set("FAssetAcID", c.assetAcct.trimmed());
    // A Drift card may pass the checks without this account while depreciation is off. Its blank
    // is then not set, and the column is left out of the change; on the other card a blank is
    // written.
    if (!(c.drift && c.deprAcct.trimmed().isEmpty()))
        card.set("FDeprAcID", c.deprAcct.trimmed());
    if (c.drift) {
        card.set("FDevalueAcID", c.devalueAcct.trimmed());
        card.set("FDevalueService", c.devalueService);
        // True as soon as some periods, or some workload, were used up before the start period.
        card.set("FUseBeforeService", c.periods > 0);
    }
    card.set("FModel", c.model.trimmed());
    card.set("FLocation", c.location.trimmed());
    card.set("FProduceFactory", c.factory.trimmed());
    // An invalid date stands for "none" and goes in as null. The entry date below has no such
    // branch, because check 23 refuses an invalid one.
    card.set("FProduceDate", c.produceDate.isValid() ? Value(c.produceDate) : Value());
    card.set("FRemark", c.remark.trimmed());
    card.set("FUse", c.use.trimmed());
    card.set("FServiceDate", c.entryDate);
    // No addition method is stored as null rather than as 0, which would be a number like any
    // other.
    card.set("FAlterID", c.alter ? Value(*c.alter) : Value());
    card.set("FOrgValService", c.orgValService);
    card.set("FDeprService", c.deprService);
    // The unit belongs to the workload method (2). Under another method it is blanked, even if the
    // card still carries a text from an earlier choice.
    card.set("FJobUnit", c.method == 2 ? c.jobUnit.trimmed() : QString());
    card.set("FDeprAll", c.deprAll);
    card.set("FFormularyType", c.formularyType);
    if (auto r = card.write(db, "FACard", DeclaredTypes(db, "FACard"), "FAssetID = ?", {id}); !r)
        return fail(r.error());

    // FABal of the start period with the basis.
    found = keyRow(db, isNew, "INSERT INTO FABal (FPeriod, FAssetID) VALUES (?, ?)",
                   "SELECT 1 FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {p, id});
    if (!found)
        return fail(found.error());
    if (!*found)
        return missing();
    AssetRow bal;
    if (auto r = bal.read(db, "FABal", "FPeriod = ? AND FAssetID = ?", {p, id}); !r)
        return fail(r.error());
    // The key of this row is the start period plus the asset, so these figures describe the asset
    // at the start of the set. What happened earlier in the year goes to FAInitBal further down.
    bal.set("FGroupID", c.group ? Value(*c.group) : Value());
    bal.set("FStatus", c.status);
    bal.set("FDeprMethod", c.method);
    bal.set("FLife", c.life);
    bal.set("FOrgVal", c.orgVal);
    bal.set("FSalVage", c.salvage);
    bal.set("FAccumDepr", c.accumDepr);
    if (c.drift)
        bal.set("FAccumDevalue", c.devalue);
    bal.set("FPeriods", c.periods);
    // The basis columns come from DeriveBasis and not straight from the card's own lifeA,
    // periodsA, orgValA and accumDeprA, so a change to the basis rules belongs there.
    const CardBasis basis = DeriveBasis(c, ctx);
    bal.set("FPeriodsA", basis.periodsA);
    bal.set("FLifeA", basis.lifeA);
    bal.set("FOrgValA", basis.orgValA);
    bal.set("FAccumDeprA", basis.accumDeprA);
    // The plain and the "A" fields get the same basis values, so the result rests on the basis
    // whichever of the two the calculation reads. For the same reason deprAll is fixed at false
    // here, while the card's own flag is stored in FACard. Only the salvage comes directly from
    // the card.
    DepreciationFigures f;
    f.method = c.method;
    f.orgVal = f.orgValA = basis.orgValA;
    f.salvage = c.salvage;
    f.accumDepr = f.accumDeprA = basis.accumDeprA;
    f.life = f.lifeA = basis.lifeA;
    f.periodsUsed = f.periodsUsedA = basis.periodsA;
    f.count = 1;
    f.deprAll = false;
    // Uses the period count of the current year from the calendar, not the set's periods per year,
    // which the whole-year checks use.
    bal.set("FDeprPerPeriod", ComputePeriodDepreciation(f, ctx.periodsInYear));
    // 2 marks a card with neither value nor depreciation at the start, 1 the rest. An original
    // value of 0 with accumulated depreciation 0 gives 2; 5000.00 with 0 gives 1.
    bal.set("FPost", c.orgVal.isZero() && c.accumDepr.isZero() ? 2 : 1);
    if (auto r = bal.write(db, "FABal", DeclaredTypes(db, "FABal"), "FPeriod = ? AND FAssetID = ?", {p, id}); !r)
        return fail(r.error());

    // FAInitBal.
    found = keyRow(db, isNew, "INSERT INTO FAInitBal (FAssetID) VALUES (?)",
                   "SELECT 1 FROM FAInitBal WHERE FAssetID = ?", {id});
    if (!found)
        return fail(found.error());
    if (!*found)
        return missing();
    AssetRow init;
    if (auto r = init.read(db, "FAInitBal", "FAssetID = ?", {id}); !r)
        return fail(r.error());
    init.set("FDebitOrg", c.debitOrg);
    init.set("FCreditOrg", c.creditOrg);
    init.set("FDebitDepr", c.debitDepr);
    init.set("FCreditDepr", c.creditDepr);
    init.set("FYtdDepr", c.ytdDepr);
    if (c.drift)
        init.set("FYtdDevalue", c.ytdDevalue);
    if (auto r = init.write(db, "FAInitBal", DeclaredTypes(db, "FAInitBal"), "FAssetID = ?", {id}); !r)
        return fail(r.error());

    // Currencies of the entry value (period -1) and of the start period.
    const auto forTypes = DeclaredTypes(db, "FABalFor");
    // The two amounts are converted to the declared types of their columns before binding. The
    // types are looked up by upper-case column names and were read once, ahead of the inserts.
    auto currency = [&](int period, const QString& cy, double rate, Money amountFor, Money amount) {
        return run(db, "INSERT INTO FABalFor (FPeriod, FAssetID, FCyID, FExchRate, FOrgValFor, FOrgVal) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                   {period, id, cy, rate, StoredAs(forTypes.value("FORGVALFOR"), Value(amountFor)),
                    StoredAs(forTypes.value("FORGVAL"), Value(amount))});
    };
    // Both periods are emptied before the first insert, so a currency taken out of a split does
    // not survive from the previous save.
    for (int period : {-1, p}) {
        if (auto r = run(db, "DELETE FROM FABalFor WHERE FPeriod = ? AND FAssetID = ?", {period, id}); !r)
            return fail(r.error());
    }
    if (c.severalEntryCy) {
        for (const CurrencyShare& s : c.entryCys) {
            // The base currency is stored at rate 1 with both amounts equal, whatever the entry
            // says. A base line of 1000.00 with a rate of 6.5 becomes rate 1, 1000.00 and 1000.00.
            const bool base = sameCode(s.cy, ctx.baseCy);
            if (auto r = currency(-1, s.cy, base ? 1.0 : s.rate, base ? s.amount : s.amountFor, s.amount); !r)
                return fail(r.error());
        }
    } else {
        // A blank currency means the base currency, in which case the rate text and the foreign
        // amount are ignored.
        const QString cy = c.entryCy.trimmed().isEmpty() ? ctx.baseCy : c.entryCy.trimmed();
        const bool base = sameCode(cy, ctx.baseCy);
        // Text that is not a number would turn into 0 here without an error. Checks 25 to 27 keep
        // blank, non-numeric and non-positive rates from getting this far.
        const double rate = base ? 1.0 : c.entryRateText.trimmed().toDouble();
        if (auto r = currency(-1, cy, rate, base ? c.orgValService : c.entryAmountFor, c.orgValService); !r)
            return fail(r.error());
    }
    // Without a split the start value is held as one base-currency row, even if the entry value
    // was in a foreign currency.
    if (c.severalStartCy) {
        for (const CurrencyShare& s : c.startCys) {
            const bool base = sameCode(s.cy, ctx.baseCy);
            if (auto r = currency(p, s.cy, base ? 1.0 : s.rate, base ? s.amount : s.amountFor, s.amount); !r)
                return fail(r.error());
        }
    } else if (auto r = currency(p, ctx.baseCy, 1.0, c.orgVal, c.orgVal); !r) {
        return fail(r.error());
    }

    // Departments.
    if (auto r = run(db, "DELETE FROM FABalDept WHERE FPeriod = ? AND FAssetID = ?", {p, id}); !r)
        return fail(r.error());
    // A database whose table lacks this column gets the shorter insert, and the impairment rate of
    // the department is then not stored.
    const bool devalueRates = db.columnExists("FABalDept", "FDevalueRate");
    auto dept = [&](const QString& code, double rate, double devalueRate) {
        return devalueRates ? run(db, "INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate, FDepr, FDevalueRate) "
                                      "VALUES (?, ?, ?, ?, 0, ?)",
                                  {p, id, code, rate, devalueRate})
                            : run(db, "INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate, FDepr) "
                                      "VALUES (?, ?, ?, ?, 0)",
                                  {p, id, code, rate});
    };
    // The old rows are already deleted at this point, so an empty split or a blank single
    // department leaves the asset with no department row for the period.
    if (c.severalDepts) {
        for (const DeptShare& s : c.depts)
            if (auto r = dept(s.dept.trimmed(), s.rate, s.devalueRate); !r)
                return fail(r.error());
    } else if (!c.dept.trimmed().isEmpty()) {
        // A single department carries the whole cost, hence 100 for both rates.
        if (auto r = dept(c.dept.trimmed(), 100, 100); !r)
            return fail(r.error());
    }

    // Expense accounts ("*" for no item).
    auto item = [](const QString& i) { return i.trimmed().isEmpty() ? QStringLiteral("*") : i.trimmed(); };
    if (auto r = run(db, "DELETE FROM FABalExpense WHERE FPeriod = ? AND FAssetID = ?", {p, id}); !r)
        return fail(r.error());
    // The amount starts at 0; only the account, class, item and percentage come from the card.
    auto expense = [&](const AccountShare& s) {
        return run(db, "INSERT INTO FABalExpense (FPeriod, FAssetID, FExpenseAcctID, FExpenseClsID, FExpenseObjID, "
                       "FRate, FDepr) VALUES (?, ?, ?, ?, ?, ?, 0)",
                   {p, id, s.account.trimmed(), s.cls, item(s.item), s.rate});
    };
    if (c.severalExpense) {
        for (const AccountShare& s : c.expenses)
            if (auto r = expense(s); !r)
                return fail(r.error());
    } else if (!c.expense.account.trimmed().isEmpty()) {
        // The share is built anew with 100, so a different rate left in the single entry has no
        // effect.
        if (auto r = expense({c.expense.account, c.expense.cls, c.expense.item, 100}); !r)
            return fail(r.error());
    }

    // The Drift card's impairment contra accounts, which the impairment
    // voucher books against.
    if (c.drift && db.tableExists("FABalDevalue")) {
        // Emptied even when no contra account is given, so clearing the account on the card
        // removes its row as well.
        if (auto r = run(db, "DELETE FROM FABalDevalue WHERE FPeriod = ? AND FAssetID = ?", {p, id}); !r)
            return fail(r.error());
        auto contra = [&](const AccountShare& s) {
            return run(db, "INSERT INTO FABalDevalue (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID, FRate, "
                           "FDevalue) VALUES (?, ?, ?, ?, ?, ?, 0)",
                       {p, id, s.account.trimmed(), s.cls, item(s.item), s.rate});
        };
        if (c.severalContra) {
            for (const AccountShare& s : c.contras)
                if (auto r = contra(s); !r)
                    return fail(r.error());
        } else if (!c.contra.account.trimmed().isEmpty()) {
            if (auto r = contra({c.contra.account, c.contra.cls, c.contra.item, 100}); !r)
                return fail(r.error());
        }
    }

    // Runs before the commit, so an accessory that cannot be stored also undoes the card, its
    // balances and its splits.
    if (auto r = SaveAccessories(db, id, c.accessories); !r)
        return fail(r.error());
    (void)impairment;
    // State 3 is logged ahead of the commit; if the commit then fails, a state 4 follows it.
    db::WriteLog(db, logId, 3);
    if (auto r = tx.commit(); !r) {
        db::WriteLog(db, logId, 4);
        return r.error();
    }
    return {};
}

// ---- the checks ----------------------------------------------------------------

namespace {

// The accepting returns hand back result, which keeps its defaults with ok set. refuse builds a
// separate CardCheck and does not touch it, so an earlier call cannot spoil the outcome.
struct Walk {
    CardCheck result;
    CardCheck refuse(int check, const QString& message, int page, const char* focus,
                     CheckThen then = CheckThen::Nothing, bool wrapped = false) {
        common::ShowInfo(wrapped ? common::WrapText(message, 34) : message);
        CardCheck c;
        c.ok = false;
        c.check = check;
        c.page = page;
        c.focus = QString::fromLatin1(focus);
        c.then = then;
        return c;
    }
};

// The defaults describe an account that was not found. A lookup that fails leaves them too, so a
// check refuses such an account instead of passing it.
struct AccountFacts {
    bool exists = false;
    bool detail = false;
    int cls = 0;
};

AccountFacts account(Db& db, const QString& code) {
    AccountFacts a;
    // IFNULL keeps two cases apart: an account without a class gives 0, while an empty answer
    // means there is no such account.
    auto v = db.scalar("SELECT IFNULL(FClsID, 0) FROM GLAcct WHERE FAcctID = ?", {code});
    ClearCurrentError();
    if (!v || v->isEmpty())
        return a;
    a.exists = true;
    a.cls = int(v->toInt());
    a.detail = db::IsDetailAccount(db, code);
    return a;
}

// A special account that is not set matches nothing, so it puts no limit on the code being
// checked.
bool under(const QString& code, const QString& special) {
    return !special.trimmed().isEmpty() && db::IsUnderAccount(code, special.trimmed());
}

}  // namespace

// Stops at the first refusal, so later checks may build on earlier ones: the entry date, for
// instance, is known to be valid by the time the year-begin figures are tested. The card is
// changed on the way: the code is trimmed or restored, and the single expense account receives its
// class, which SaveOpeningCard then stores.
CardCheck ValidateOpeningCard(Db& db, OpeningCard& c, const CardContext& ctx) {
    Walk w;
    // On a Drift card with depreciation off, the checks on the depreciation account, the sum of
    // the department rates and the expense accounts are left out. A department is still required.
    const bool skipDepr = c.drift && !ctx.depreciationOn;
    const QString code = c.id.trimmed();
    // 1-3: the code.
    if (code.isEmpty())
        return w.refuse(1, u("请输入固定资产代码。"), 1, "txtAssetID");
    // The comparison minds case, so "a01" for a card loaded as "A01" counts as changed. The code
    // is put back but the call still refuses, without a page or a focus; the next call gets past
    // this point.
    if (!c.tag.trimmed().isEmpty() && code != c.tag.trimmed()) {
        const QString tag = c.tag.trimmed();
        common::ShowInfo(u("原有固定资产代码不允许修改！将现代码") + code + u("改回原代码") + tag +
                         u(",如要修改只能删除原有固定资产再新增！"));
        c.id = tag;
        CardCheck r;
        r.ok = false;
        r.check = 2;
        return r;
    }
    if (c.tag.trimmed().isEmpty()) {
        // A quote is refused as a used code: the change documents refuse it too.
        auto used = db.scalar("SELECT 1 FROM FACard WHERE FAssetID = ?", {code});
        ClearCurrentError();
        // A failed query is treated like a code in use, so a new card is not let through when its
        // code could not be looked up.
        if (code.contains(QLatin1Char('\'')) || !used || !used->isEmpty())
            return w.refuse(3, u("固定资产代码不允许重复！请重新输入代码！"), 1, "txtAssetID");
    }
    c.id = code;
    // 4-5: the name.
    if (c.name.trimmed().isEmpty())
        return w.refuse(4, u("请输入固定资产名称。"), 1, "txtAssetName");
    // The limit counts bytes, not characters, so a Chinese name reaches it with fewer than 40
    // characters. The text limits 18 to 21 work the same way.
    if (ByteLen(c.name.trimmed()) > 40)
        return w.refuse(5, u("固定资产名称长度超过40个字节，请重输。"), 1, "txtAssetName");
    // 6-9: the fixed-asset account.
    const QString assetAcct = c.assetAcct.trimmed();
    if (assetAcct.isEmpty())
        return w.refuse(6, u("请输入固定资产科目。"), 1, "txtAssetAcct");
    // Existence is tested before the detail flag, because a missing account also has detail false
    // and would otherwise get the wrong message.
    const AccountFacts asset = account(db, assetAcct);
    if (!asset.exists)
        return w.refuse(7, u("固定资产科目“") + assetAcct + u("”不存在。"), 1, "txtAssetAcct");
    if (!asset.detail)
        return w.refuse(8, u("固定资产科目“") + assetAcct + u("”不是一个明细科目。"), 1, "txtAssetAcct");
    // With no fixed-asset account set in the context, a detail account under any heading is
    // accepted.
    if (!ctx.assetAc.isEmpty() && !db::IsUnderAccount(assetAcct, ctx.assetAc))
        return w.refuse(9,
                        u("固定资产科目“") + assetAcct + u("”不是一个合法的固定资产科目。合法的固定资产科目应为“") +
                            ctx.assetAc + u("”的明细科目。"),
                        1, "txtAssetAcct");
    // 10-13: the accumulated-depreciation account.
    if (!skipDepr) {
        const QString deprAcct = c.deprAcct.trimmed();
        if (deprAcct.isEmpty())
            return w.refuse(10, u("请输入累计折旧科目。"), 1, "txtDeprAcct");
        const AccountFacts depr = account(db, deprAcct);
        if (!depr.exists)
            return w.refuse(11, u("累计折旧科目“") + deprAcct + u("”不存在。"), 1, "txtDeprAcct");
        if (!depr.detail)
            return w.refuse(12, u("累计折旧科目“") + deprAcct + u("”不是一个明细科目。"), 1, "txtDeprAcct");
        if (!ctx.deprAc.isEmpty() && !db::IsUnderAccount(deprAcct, ctx.deprAc))
            return w.refuse(13,
                            u("累计折旧科目“") + deprAcct +
                                u("”不是一个合法的累计折旧科目。合法的累计折旧科目应为“") + ctx.deprAc +
                                u("”的明细科目。"),
                            1, "txtDeprAcct");
    }
    // 14: category.
    if (!c.group)
        return w.refuse(14, u("请从列表中选择一个固定资产类别。"), 1, "lstGroup", CheckThen::Drop, true);
    // 15-17: departments.
    if (!c.severalDepts) {
        if (c.dept.trimmed().isEmpty())
            return w.refuse(15, u("请从列表中选择一个使用部门。"), 1, "lstDept", CheckThen::Drop);
    } else {
        if (c.depts.empty())
            return w.refuse(16, u("请设置使用部门。"), 1, "btnSetDept", CheckThen::Press);
        // Summed as decimals: 0.01 + 70.68 + 29.31 is 100.
        if (!skipDepr && SumShares(c.depts) != kHundredPercent)
            return w.refuse(17, u("部门费用分配百分比率之和不是100。"), 1, "btnSetDept", CheckThen::Press);
    }
    // 18-21: text lengths.
    if (ByteLen(c.use.trimmed()) > 20)
        return w.refuse(18, u("固定资产的经济用途长度超过20个字节，请重输。"), 1, "txtUse");
    if (ByteLen(c.location.trimmed()) > 20)
        return w.refuse(19, u("固定资产的存放地点长度超过20个字节，请重输。"), 1, "txtLocation");
    if (ByteLen(c.factory.trimmed()) > 40)
        return w.refuse(20, u("固定资产的生产厂家长度超过40个字节，请重输。"), 1, "txtProduceFactory");
    if (ByteLen(c.remark.trimmed()) > 50)
        return w.refuse(21, u("固定资产的备注长度超过50个字节，请重输。"), 1, "txtRemark");
    // The life and the periods used; under method 2 both are workloads, which is why the question
    // about a short life skips that method. A life of 0 under method 1 is first asked about here,
    // and after a yes it is still refused by check 31.
    const double L = c.life, K = c.periods;
    // 22: a life under a year.
    if (L < ctx.periodsPerYear && c.method != 2 &&
        !common::AskYesNo(u("您是否确认从入账日期起该固定资产的预计使用期间数为") + QString::number(L) + u("？"), 1)) {
        CardCheck r;
        r.ok = false;
        r.check = 22;
        r.page = 2;
        r.focus = QStringLiteral("txtLife");
        return r;
    }
    // 23: the entry date lies before the start period.
    if (!c.entryDate.isValid() || db::PeriodOfDate(db, c.entryDate) >= ctx.period)
        return w.refuse(23, u("初始固定资产的入账日期应该在账套启用期间以前。"), 1, "txtDate", CheckThen::Nothing, true);
    // 24: addition method.
    if (!c.alter)
        return w.refuse(24, u("请从列表中选择一种固定资产增加方式。"), 1, "lstAlter", CheckThen::Drop);
    // 25-30: the entry value and its currencies.
    if (!c.severalEntryCy && !c.entryCy.trimmed().isEmpty() && !sameCode(c.entryCy, ctx.baseCy)) {
        // A rate and a foreign amount are demanded only for a single foreign currency. For a split
        // this function tests just that it has entries and that the base value is positive.
        const QString rateText = c.entryRateText.trimmed();
        if (rateText.isEmpty())
            return w.refuse(25, u("请输入汇率。"), 1, "txtExchRate");
        bool numeric = false;
        const double rate = rateText.toDouble(&numeric);
        if (!numeric)
            return w.refuse(26, u("请输入一个数值。"), 1, "txtExchRate");
        if (rate <= 0)
            return w.refuse(27, u("汇率必须是一个正数。"), 1, "txtExchRate");
        if (c.entryAmountFor <= Money())
            return w.refuse(28, u("固定资产入账时，原值原币金额必须是一个正数。"), 1, "txtOrgValFor");
    }
    if (c.severalEntryCy && c.entryCys.empty())
        return w.refuse(29, u("请设置固定资产入账原币。"), 1, "btnSetMoreCyService", CheckThen::Press);
    // The condition is the same either way; only the place to correct it differs, the split's
    // button or the amount box.
    if (c.orgValService <= Money())
        return c.severalEntryCy ? w.refuse(30, u("固定资产入账时，原值本位币金额必须是一个正数。"), 1,
                                           "btnSetMoreCyService", CheckThen::Press)
                                : w.refuse(30, u("固定资产入账时，原值本位币金额必须是一个正数。"), 1,
                                           "txtOrgValService");
    // 31: life.
    if (L <= 0)
        return w.refuse(31, u("请输入预计使用期间。"), 2, "txtLife");
    // 32-38: expense accounts.
    if (!skipDepr) {
        if (!c.severalExpense) {
            const QString acct = c.expense.account.trimmed();
            if (acct.isEmpty())
                return w.refuse(32, u("请输入折旧费用科目代码。"), 2, "txtExpenseAcctID");
            const AccountFacts e = account(db, acct);
            // Covers a missing account as well, since its facts keep detail false; there is no
            // separate message for that case.
            if (!e.detail)
                return w.refuse(33, u("折旧费用科目必须是一个明细科目。"), 2, "txtExpenseAcctID", CheckThen::Nothing,
                                true);
            if (under(acct, ctx.assetAc) || under(acct, ctx.devalueAc) || under(acct, ctx.deprAc))
                return w.refuse(34, u("折旧费用科目不能是“固定资产”或“累计折旧”或“减值准备”科目。"), 2,
                                "txtExpenseAcctID");
            // An account with a class needs an item of that class. The messages name the class
            // when it can be read: the class "部门" gives "请输入部门代码。", otherwise the general label
            // stays.
            if (e.cls != 0) {
                QString label = u("核算项目代码");
                auto name = db.scalar("SELECT FClsName FROM GLCls WHERE FClsID = ?", {e.cls});
                ClearCurrentError();
                if (name && !name->isEmpty())
                    label = name->toText().trimmed() + u("代码");
                const QString itemCode = c.expense.item.trimmed();
                // "*" is how the save writes "no item", so it counts as blank here.
                if (itemCode.isEmpty() || itemCode == QLatin1String("*"))
                    return w.refuse(35, u("请输入") + label + u("。"), 2, "txtExpenseObjID", CheckThen::Nothing, true);
                auto found = db.scalar("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ?", {e.cls, itemCode});
                ClearCurrentError();
                if (!found || found->isEmpty())
                    return w.refuse(36, label + u("“") + itemCode + u("”不存在。"), 2, "txtExpenseObjID",
                                    CheckThen::Nothing, true);
            }
            // The class follows the account, including 0 for one without a class, so a class left
            // from an account chosen earlier is not stored.
            c.expense.cls = e.cls;
        } else {
            if (c.expenses.empty())
                return w.refuse(37, u("请输入折旧费用科目代码。"), 2, "btnSetExpense", CheckThen::Press);
            if (SumShares(c.expenses) != kHundredPercent)
                return w.refuse(38, u("折旧费用科目分配百分比率之和不是100。"), 2, "btnSetExpense", CheckThen::Press);
        }
    }
    // 39-47: figures.
    if (c.orgVal.isNegative())
        return w.refuse(39, u("固定资产期初原值不能是负数。"), 2, "txtOrgVal");
    if (c.salvage.isNegative())
        return w.refuse(40, u("固定资产预计净残值不能是负数。"), 2, "txtSalvage");
    // Equal figures are refused too: 1000.00 with a salvage of 1000.00 stops here, 999.99 passes.
    // At an original value of 0 the comparison is skipped.
    if (!c.orgVal.isZero() && c.salvage >= c.orgVal)
        return w.refuse(41, u("固定资产原值不能低于预计净残值。"), 0, "");
    // Impairment counts on the Drift card only. With 10000 original value, 9000 depreciation and
    // 1500 impairment the net is -500 and is refused; on the other card the same figures give
    // 1000.
    const Money net = c.orgVal - c.accumDepr - (c.drift ? c.devalue : Money());
    if (net.isNegative())
        return w.refuse(42, u("固定资产净值不能是负数。"), 0, "");
    // A set that starts in period 1 has no earlier periods in its year, so the this-year and
    // year-begin figures are not tested.
    const bool laterStart = ctx.period > 1;
    if (laterStart) {
        if (c.ytdDepr.isNegative())
            return w.refuse(43, u("固定资产本年累计折旧不能是负数。"), 0, "");
        // A period of 0 or less means the asset was entered before this year, so it must have had
        // a value when the year began. One entered during the year skips these checks.
        if (db::PeriodOfDate(db, c.entryDate) <= 0) {
            const YearBegin y = YearBeginFigures(c);
            if (y.orgVal <= Money())
                return w.refuse(44, u("固定资产年初原值必须是正数。"), 0, "");
            if (y.accumDepr.isNegative())
                return w.refuse(45, u("固定资产年初累计折旧不能是负数。"), 0, "");
            // Equality passes: an asset may be fully depreciated at the beginning of the year.
            if (y.orgVal < y.accumDepr)
                return w.refuse(46, u("固定资产年初原值不能低于年初累计折旧。"), 0, "", CheckThen::Nothing, true);
        }
    }
    // A start value of 0 is accepted if the year shows a movement, as for an asset of 8000 whose
    // decrease of 8000 came before the start period.
    if (c.orgVal.isZero() && c.debitOrg.isZero() && c.creditOrg.isZero())
        return w.refuse(47, u("固定资产“期初原值”和“本年原值调增”及“本年原值减少”不能同时为零。"), 0, "");

    // The method's own checks.
    auto stop = [](int check, const char* focus, CheckThen then = CheckThen::Nothing) {
        // Carries no message, because the question the user has just answered with no was the
        // message.
        CardCheck r;
        r.ok = false;
        r.check = check;
        r.page = 2;
        r.focus = QString::fromLatin1(focus);
        r.then = then;
        return r;
    };
    // The fallback of 12 keeps the remainders below from dividing by zero when the period count is
    // not positive.
    const int P = ctx.periodsPerYear > 0 ? ctx.periodsPerYear : 12;
    // The workload method ends here, since the whole-year rules below concern periods and mean
    // nothing for a workload. Using more than the total is refused, using exactly the total is
    // asked about.
    if (c.method == 2) {
        if (L < K)
            return w.refuse(48, u("“累计使用工作量”不能大于“从入账日期起的预计工作总量”"), 2, "txtPeriods");
        if (L == K && !common::AskYesNo(u("“累计使用工作量”等于“从入账日期起的预计工作总量”，该固定资产以无工作量可以使用，是否继续？"), 0))
            return stop(48, "txtPeriods");
        return w.result;
    }
    if (L < K)
        return w.refuse(48, u("“累计计提折旧期间数”不能大于“从入账日期起的预计使用期间数”"), 2, "txtPeriods");
    if (L == K && !common::AskYesNo(u("累计计提折旧期间数”等于“从入账日期起的预计使用期间数”，是否继续？"), 0))
        return stop(48, "txtPeriods");
    // A life that is not whole years is only questioned under method 1. With 12 periods a year, 60
    // passes at once, while 66 leaves a remainder of 6 and asks.
    if (c.method == 1) {
        if (std::llround(L) % P != 0 && !common::AskYesNo(u("预计使用期间不满整年，是否继续？"), 0))
            return stop(49, "txtLife");
        return w.result;
    }
    // Methods 3 and 4 refuse where method 1 asks. Which life must be whole years depends on the
    // formula type: type 0 tests the card's life, type 3 the separate basis life, and other types
    // have no such rule. With 12 periods, type 3 and a basis life of 30 is refused even if the
    // card's life is 60.
    if (c.method == 3 || c.method == 4) {
        if (c.formularyType == 0 && std::llround(L) % P != 0)
            return w.refuse(49, u("加速折旧法预计使用期间必须为整年。"), 2, "txtLife");
        if (c.formularyType == 3 && std::llround(c.lifeA) % P != 0)
            return w.refuse(49, u("加速折旧法用于折旧计算的预计使用期间必须为整年。"), 2, "btnFormula",
                            CheckThen::Press);
    }
    return w.result;
}

}  // namespace qb::assets
