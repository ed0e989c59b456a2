/*
 * Decides whether an asset addition, reduction or other change may be stored, by running the
 * entered record through a fixed chain of tests that ends at the first failure. The helpers show
 * the message themselves and return a ChangeCheck naming the page and control to go back to; a
 * default ChangeCheck means the record passed. ValidateAssetDocument takes one record and leaves
 * it unchanged, while CheckBatchAssetCodes goes over a batch, tests the codes against the stored
 * cards and rewrites repeated ones in place with the help of GetCopyAssetParam. The database is
 * only read here, and no state is kept between calls.
 */
#include "assets/changedoc/change_check.h"

#include "assets/asset_row.h"
#include "assets/changedoc/change_preview.h"
#include "common/messages.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"

#include <cmath>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// An empty message shows no box, for the case where the user has just answered a question and
// needs no second one. Page 0 with an empty focus is used when the failure comes from several
// fields together. The callers set `editor` where the focus is a button that opens a detail list,
// and `list` where it is a list to choose from.
ChangeCheck refuse(const QString& message, int page, const QString& focus, bool editor = false, bool list = false) {
    if (!message.isEmpty())
        common::ShowInfo(message);
    ChangeCheck c;
    c.ok = false;
    c.page = page;
    c.focus = focus;
    c.editor = editor;
    c.list = list;
    return c;
}

bool accountExists(Db& db, const QString& code) {
    auto v = db.scalar("SELECT 1 FROM GLAcct WHERE FAcctID = ?", {code});
    // The error is cleared after the lookup so that it doesn't linger as the current error; a
    // query that failed therefore reads as "no such account".
    ClearCurrentError();
    return v && !v->isEmpty();
}

// An empty prefix accepts every code, and a code equal to the prefix passes too: with prefix
// "1501" both "1501" and "150101" are accepted.
bool under(const QString& code, const QString& prefix) {
    return prefix.isEmpty() || code.left(prefix.length()) == prefix;
}

// The shares are added as whole units, not as doubles, so the comparison with 100% is exact.
// `devalue` picks which of the two rates of a row is summed. Callers test for an empty list first,
// because that case has its own message.
bool sharesAre100(const std::vector<DeptShare>& rows, bool devalue) {
    std::int64_t sum = 0;
    for (const DeptShare& d : rows)
        sum += ShareUnits(devalue ? d.devalueRate : d.rate);
    return sum == kHundredPercent;
}

// Builds the label used in messages about an accounting item. When the class has no readable name
// the label is just the fixed word, so the message still makes sense.
QString className(Db& db, int cls) {
    auto v = db.scalar("SELECT FClsName FROM GLCls WHERE FClsID = ?", {cls});
    ClearCurrentError();
    return (v && !v->isEmpty() ? v->toText().trimmed() : QString()) + u("代码");
}

// The checks of one expense account (additions and the change side).
ChangeCheck expenseChecks(Db& db, const ChangeContext& ctx, bool more, const AccountShare& one,
                          const std::vector<AccountShare>& rows, bool alter) {
    // The addition side and the change side have the same controls under different names. With
    // `alter` set, page 4 and "txtExpenseAcctIDAlter" are reported in place of page 2 and
    // "txtExpenseAcctID", so the suffix must match the control names of the form.
    const int page = alter ? 4 : 2;
    const QString sfx = alter ? QStringLiteral("Alter") : QString();
    const QString box = QStringLiteral("txtExpenseAcctID") + sfx;
    const QString set = QStringLiteral("btnSetExpense") + sfx;
    const QString pre = alter ? u("调整后的") : QString();
    // For an expense spread over several accounts only the presence of rows and their total are
    // tested here; the account tests below apply to the single account.
    if (more) {
        if (rows.empty())
            return refuse(u("请输入") + pre + u("折旧费用科目代码。"), page, set, true);
        std::int64_t sum = 0;
        for (const AccountShare& s : rows)
            sum += ShareUnits(s.rate);
        if (sum != kHundredPercent)
            return refuse(pre + u("固定资产折旧费用科目的费用分配百分比之和不为100%。"), page, set, true);
        return {};
    }
    const QString acct = one.account.trimmed();
    if (acct.isEmpty())
        return refuse(u("请输入") + pre + u("折旧费用科目代码。"), page, box);
    if (!accountExists(db, acct))
        return refuse(alter ? u("调整后的折旧费用科目“") + acct + u("”不存在。") : u("折旧费用科目不存在。"), page, box);
    if (!db::IsDetailAccount(db, acct))
        return refuse(pre + u("折旧费用科目必须是一个明细科目。"), page, box);
    if (db::IsMultiClassAccount(db, acct) != 0)
        return refuse(pre + u("折旧费用科目不能是一个多核算科目。"), page, box);
    if (db::IsUnderAccount(acct, ctx.assetAc) || db::IsUnderAccount(acct, ctx.deprAc))
        return refuse(pre + u("折旧费用科目不能是“固定资产”或“累计折旧”科目。"), page, box);
    // Class 0 means the account needs no accounting item. Otherwise the item must exist and must
    // not be marked deleted.
    if (one.cls != 0) {
        const QString itemBox = QStringLiteral("txtExpenseObjID") + sfx;
        const QString l = className(db, one.cls);
        const QString item = one.item.trimmed();
        if (item.isEmpty())
            return refuse(u("请输入") + l + u("。"), page, itemBox);
        // IFNULL turns an unset deletion flag into 0, so that an empty result can only mean that
        // the item was not found.
        auto v = db.scalar("SELECT IFNULL(FDeleted, 0) FROM GLObj WHERE FClsID = ? AND FObjID = ?", {one.cls, item});
        ClearCurrentError();
        if (!v || v->isEmpty())
            return refuse(l + u("“") + item + u("”不存在。"), page, itemBox);
        if (v->toBool())
            return refuse(l + u("“") + item + u("”已经删除，不能再使用。"), page, itemBox);
    }
    return {};
}

// With a single department only the choice itself is tested. With several, the rows must exist and
// their shares must add up, depending on the mode.
ChangeCheck deptChecks(const ChangeContext& ctx, const AssetChangeRecord& r, bool alter) {
    const int page = alter ? 4 : 2;
    const QString sfx = alter ? QStringLiteral("Alter") : QString();
    if (!r.FMoreDept) {
        if (r.FDeptObjID.trimmed().isEmpty())
            return refuse(alter ? u("请从列表中选择一个调整后的使用部门。") : u("请从列表中选择一个使用部门。"), page,
                          QStringLiteral("lstDept") + sfx, false, true);
        return {};
    }
    const QString set = QStringLiteral("btnSetDept") + sfx;
    if (r.depts.empty())
        return refuse(alter ? u("请输入调整后的固定资产使用部门。") : u("请输入固定资产使用部门。"), page, set, true);
    // Outside drift both the depreciation and the devaluation shares must total 100%. Under drift
    // the devaluation shares are not tested, and the depreciation shares only while depreciation
    // is on.
    if ((!ctx.drift || ctx.depreciationOn) && !sharesAre100(r.depts, false))
        return refuse(alter ? u("调整后的固定资产使用部门的费用分配百分比之和不为100%。")
                            : u("固定资产使用部门的折旧费用分配百分比之和不为100%。"),
                      page, set, true);
    if (!ctx.drift && !sharesAre100(r.depts, true))
        return refuse(alter ? u("调整后的固定资产使用部门的费用分配百分比之和不为100%。")
                            : u("固定资产使用部门的减值准备分配百分比之和不为100%。"),
                      page, set, true);
    return {};
}

// `rate` becomes 0 when the text is not a number, so the result must be tested before the value;
// the callers do so and can then give "not a number" and "not positive" separate messages.
bool rateNumber(const QString& text, double& rate) {
    bool numeric = false;
    rate = text.trimmed().toDouble(&numeric);
    return numeric;
}

// An invalid date gives period 0 without asking the database. The results are subtracted from one
// another below, so they are used as running numbers.
int periodOf(Db& db, const QDate& d) {
    const int p = d.isValid() ? db::PeriodOfDate(db, d) : 0;
    ClearCurrentError();
    return p;
}

}  // namespace

// `kind.type` selects the steps: 0 is an addition, 10 a reduction, 2 any other change. Steps 1, 6
// and 7 apply to all three. The order decides which message the user sees first, and later tests
// rely on earlier ones, such as an account being known to exist before its properties are asked
// for.
ChangeCheck ValidateAssetDocument(Db& db, const ChangeContext& ctx, const ChangeKind& kind, const FAChangeKey& key,
                                  const AssetChangeRecord& r) {
    // Relies on the order of ChangeMode: View and whatever follows it are accepted untested.
    if (kind.mode >= ChangeMode::View)
        return {};
    const QString code = r.FAssetID.trimmed();
    const QString id = QStringLiteral("txtAssetID");
    // Step 1: code and accounts.
    if (code.isEmpty())
        return refuse(u("请输入固定资产代码。"), 1, id);
    if (code.contains(QLatin1Char('\'')))
        return refuse(u("固定资产代码中不能有单引号“'”。"), 1, id);
    const QString asset = r.FAssetAcID.trimmed();
    const QString assetBox = QStringLiteral("txtAssetAcct");
    if (asset.isEmpty())
        return refuse(u("请输入固定资产科目。"), 1, assetBox);
    if (!accountExists(db, asset))
        return refuse(u("固定资产科目“") + asset + u("”不存在。"), 1, assetBox);
    if (!db::IsDetailAccount(db, asset))
        return refuse(u("固定资产科目“") + asset + u("”不是一个明细科目。"), 1, assetBox);
    if (!under(asset, ctx.assetAc))
        return refuse(u("固定资产科目“") + asset + u("”不是一个合法的固定资产科目。合法的固定资产科目应为“") +
                          ctx.assetAc + u("”(如有明细应为明细科目）。"),
                      1, assetBox);
    // The accumulated depreciation account is not asked for under drift while depreciation is off.
    if (!ctx.drift || ctx.depreciationOn) {
        const QString depr = r.FDeprAcID.trimmed();
        const QString box = QStringLiteral("txtDeprAcct");
        if (depr.isEmpty())
            return refuse(u("请输入累计折旧科目。"), 1, box);
        if (!accountExists(db, depr))
            return refuse(u("累计折旧科目“") + depr + u("”不存在。"), 1, box);
        if (!db::IsDetailAccount(db, depr))
            return refuse(u("累计折旧科目“") + depr + u("”不是一个明细科目。"), 1, box);
        if (!under(depr, ctx.deprAc))
            return refuse(u("累计折旧科目“") + depr + u("”不是一个合法的累计折旧科目。合法的累计折旧科目应为“") +
                              ctx.deprAc + u("”的明细科目。"),
                          1, box);
    }
    ClearCurrentError();
    // Step 2: reductions and other changes need a card still in the books.
    if (kind.type == 10 || kind.type == 2) {
        // The asset must have both a card and a balance row for period 0. In that row FPost 2
        // marks a retired asset, which takes no further documents.
        auto card = db.scalar("SELECT 1 FROM FACard WHERE FAssetID = ?", {code});
        ClearCurrentError();
        if (!card || card->isEmpty())
            return refuse(u("固定资产“") + code + u("”不存在。"), 1, id);
        auto post = db.scalar("SELECT FPost FROM FABal WHERE FPeriod = 0 AND FAssetID = ?", {code});
        ClearCurrentError();
        if (!post || post->isEmpty())
            return refuse(u("固定资产“") + code + u("”不存在。"), 1, id);
        if (post->toInt() == 2)
            return refuse(u("固定资产“") + code + u("”") + u("已退役。"), 1, id);
        // Looks for a reduction of this asset other than the document being checked. Without the
        // exclusion by period, type and number, a stored reduction opened for modification would
        // be refused because of itself.
        auto other = db.scalar("SELECT COUNT(*) FROM FAVch WHERE FAssetID = ? AND FType = 10 AND NOT (FPeriod = ? AND "
                               "FType = ? AND FTypeNum = ?)",
                               {code, key.FPeriod, key.type, key.number});
        ClearCurrentError();
        if (other && other->toInt() > 0)
            return refuse(u("固定资产“") + code + u("”已经减少，不能再录入变动资料。"), 1, id);
    }
    // Step 3: name and descriptive texts.
    if (kind.type == 0 || kind.type == 2) {
        // Each row ties a field to its limit, message and control. The limits count bytes, not
        // characters, and apply to the trimmed text. The pointers refer to fields of `r` and are
        // used only within this block.
        struct Text {
            const QString* text;
            int limit;
            const char* message;
            const char* box;
        };
        if (r.FAssetName.trimmed().isEmpty())
            return refuse(u("请输入固定资产名称。"), 1, QStringLiteral("txtAssetName"));
        const Text texts[] = {{&r.FAssetName, 40, "固定资产名称长度超过40个字节。", "txtAssetName"},
                              {&r.FModel, 60, "固定资产型号长度超过60个字节。", "txtModel"},
                              {&r.FUse, 20, "固定资产经济用途长度超过20个字节。", "txtUse"},
                              {&r.FLocation, 20, "固定资产存放地点长度超过20个字节。", "txtLocation"},
                              {&r.FProduceFactory, 40, "固定资产生产厂家长度超过40个字节。", "txtProduceFactory"},
                              {&r.FRemark, 60, "固定资产备注长度超过60个字节。", "txtRemark"}};
        for (const Text& t : texts)
            if (ByteLen(t.text->trimmed()) > t.limit)
                return refuse(u(t.message), 1, QString::fromLatin1(t.box));
    }
    // Serves both the whole-year tests of the life and, in step 6, the limit on how far ahead an
    // addition may be dated.
    const int n = ctx.periodsInYear;
    // Step 4: additions.
    if (kind.type == 0) {
        // Asks for confirmation only when the life is shorter than one year, for example 6 periods
        // where a year has 12. Method 2 is exempt because its life is an amount of work, not a
        // number of periods. A "no" leads back to the life box without a further message.
        if (r.FDeprMethod != 2 && r.FLife < ctx.periodsPerYear &&
            !common::AskYesNo(u("您是否确认从入账日期起该固定资产的预计使用期间数为") + QString::number(r.FLife, 'g', 15) +
                                  u("？"),
                              -1))
            return refuse(QString(), 3, QStringLiteral("txtLife"));
        if (r.FGroupID <= 0)
            return refuse(u("请从列表中选择一个固定资产类别。"), 2, QStringLiteral("lstGroup"), false, true);
        if (auto c = deptChecks(ctx, r, false); !c.ok)
            return c;
        // Outside drift the option is not even read and an expense account is required. Under
        // drift either the option or switched-off depreciation makes it unnecessary.
        const bool noDepr = ctx.drift && (db::GetOption(QStringLiteral("FANoCalcDepr")).toBool() || !ctx.depreciationOn);
        if (!noDepr)
            if (auto c = expenseChecks(db, ctx, r.FMoreExpense, r.expense, r.expenses, false); !c.ok)
                return c;
        if (!r.FMoreCy) {
            // Rate and foreign amount are needed only for a currency other than the base one. An
            // empty currency counts as the base currency, and case is ignored.
            if (!r.FCyID.trimmed().isEmpty() && r.FCyID.trimmed().compare(ctx.baseCy, Qt::CaseInsensitive) != 0) {
                double rate = 0;
                if (r.FExchrate.trimmed().isEmpty())
                    return refuse(u("请输入汇率。"), 3, QStringLiteral("txtExchRate"));
                if (!rateNumber(r.FExchrate, rate))
                    return refuse(u("请输入一个数值。"), 3, QStringLiteral("txtExchRate"));
                if (rate <= 0)
                    return refuse(u("汇率必须是一个正数。"), 3, QStringLiteral("txtExchRate"));
                if (r.FOrgValFor <= Money())
                    return refuse(u("请输入固定资产原值原币金额。"), 3, QStringLiteral("txtOrgValFor"));
            }
        } else if (r.cys.empty()) {
            return refuse(u("请输入固定资产原币。"), 3, QStringLiteral("btnSetMoreCyService"), true);
        }
        if (r.FOrgVal <= Money())
            return refuse(u("请输入固定资产原值。"), 3, QStringLiteral("txtOrgValService"));
        if (r.FSalVage < Money())
            return refuse(u("固定资产预计净残值不能是负数。"), 3, QStringLiteral("txtSalvage"));
        // Devaluation reduces the net value only under drift. With a value of 1000, depreciation
        // of 900 and devaluation of 150 the net is -50 and refused there, but 100 and accepted
        // otherwise.
        const Money net = r.FOrgVal - r.FAccumDepr - (ctx.drift ? r.FAccumDevalue : Money());
        if (net < Money())
            return refuse(u("固定资产净值不能是负数。"), 0, QString());
        const bool workload = r.FDeprMethod == 2;
        if (r.FUseBeforeService) {
            // `e` is the period of entry and `uBegin` the period in which use began. For 20 and
            // 12, at most 7 periods can have been depreciated, those from 13 to 19, and the whole
            // life must be at least 8.
            const int e = periodOf(db, r.FChangeDate);
            const int uBegin = periodOf(db, r.FBeginUseDate);
            const QDate d = db::PeriodDate(db, ctx.currYear, e - 1, 2);
            ClearCurrentError();
            if (d.isValid() && r.FBeginUseDate > d)
                return refuse(u("“开始使用日期”不能在") + d.toString(QStringLiteral("yyyy/MM/dd")) + u("之后。"), 3,
                              QStringLiteral("txtUseDate"));
            if (workload) {
                // For the workload method the "periods" field holds work already done. It is
                // compared with the rounded total, so the message shows the same number that was
                // used in the test.
                const long long w = std::llround(r.FLife);
                if (r.FPeriodsBeforeService > double(w))
                    return refuse(u("“已提折旧工作量”不能大于") + QString::number(w) + u("。"), 3,
                                  QStringLiteral("txtPeriods"));
            } else {
                if (r.FPeriodsBeforeService > e - uBegin - 1)
                    return refuse(u("“已提折旧期间数”不能大于") + QString::number(e - uBegin - 1) + u("。"), 3,
                                  QStringLiteral("txtPeriods"));
                if (e - uBegin > r.FLife)
                    return refuse(u("“从使用日期起的预计使用期间数”不能小于") + QString::number(e - uBegin) + u("。"), 3,
                                  QStringLiteral("txtLife"));
            }
        }
        // An asset used before entry with formulary type 1 is calculated on what is left of its
        // life: 60 periods less 24 gives 36. In the other cases the full life counts.
        const bool reduced = r.FUseBeforeService && r.FFormularyType == 1;
        const double remaining = reduced ? r.FLife - r.FPeriodsBeforeService : r.FLife;
        if (remaining <= 0) {
            QString text;
            if (reduced)
                text = workload ? u("“从开始使用日期起的预计工作总量”必须大于“已提折旧工作量”。")
                                : u("“从开始使用日期起的预计使用期间数”必须大于“已提折旧期间数”。");
            else if (r.FUseBeforeService)
                text = workload ? u("请输入“从开始使用日期起的预计工作总量”。")
                                : u("请输入“从开始使用日期起的预计使用期间数”。");
            else
                text = workload ? u("请输入“从入账日期起的预计工作总量”。") : u("请输入“从入账日期起的预计使用期间数”。");
            return refuse(text, 3, QStringLiteral("txtLife"));
        }
        // Tests the remaining life, not the one entered: with type 1, a life of 60 with 25 used
        // leaves 35, which is not a whole number of 12-period years although 60 is.
        if (LifeNeedsWholeYears(r.FDeprMethod, remaining, n)) {
            const QString text = reduced              ? u("加速折旧法的剩余使用期间数必须为整年。")
                                 : r.FUseBeforeService ? u("加速折旧法“从开始使用日期起的预计使用期间数”必须为整年。")
                                                       : u("加速折旧法“从入账日期起的预计使用期间数”必须为整年。");
            return refuse(text, 3, QStringLiteral("txtLife"));
        }
    }
    // Step 5: other changes.
    if (kind.type == 2) {
        // From here on group, departments and expense accounts are read as the state after the
        // change, whereas the amounts come in pairs: the present value and a signed difference in
        // the "Alter" field.
        if (r.FGroupID <= 0)
            return refuse(u("请从列表中选择一个调整后的固定资产类别。"), 4, QStringLiteral("lstGroupAlter"), false, true);
        if (auto c = deptChecks(ctx, r, true); !c.ok)
            return c;
        if (!ctx.drift || ctx.depreciationOn)
            if (auto c = expenseChecks(db, ctx, r.FMoreExpense, r.expense, r.expenses, true); !c.ok)
                return c;
        double life = LifeAfterChange(r, r.FLife);
        // True when the change touches an amount, the life or the method, that is, when the basis
        // of depreciation is affected. A change of department alone leaves the life as it is.
        const bool something = !r.FOrgValAlter.isZero() || !r.FAccumDeprAlter.isZero() || !r.FSalVageAlter.isZero() ||
                               r.FLifeAlter != 0 || r.FDeprMethodAlter != r.FDeprMethod;
        if (!WorkloadMethodSwitched(r) && r.FAdjType == 1 && something) {
            // Re-based on the net value, the basis keeps the life less every
            // period the asset has used (posting forms it so), not only
            // those of its present basis: an asset carried on its net value
            // and remaining life would otherwise pass a life that leaves its
            // net value no period to be depreciated in.
            auto a = db.scalar("SELECT FPeriods FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {ctx.currPeriod, code});
            ClearCurrentError();
            // No balance row counts as no period used, and then nothing is deducted. Otherwise one
            // more than the used periods goes off: a life of 30 with 28 used leaves 1 and passes,
            // with 29 used it leaves 0 and is refused below.
            const double used = a && !a->isMissing() ? a->toDouble() : 0;
            if (used != 0)
                life -= used + 1;
        }
        if (life <= 0)
            return refuse(r.FDeprMethodAlter == 2 ? u("变动后加固定资产用于折旧计算的预计工作总量必须为正数。")
                                                  : u("变动后固定资产用于折旧计算的预计使用期间数必须是正数。"),
                          5, QStringLiteral("txtLifeAlter"));
        if (LifeNeedsWholeYears(r.FDeprMethodAlter, life, n))
            return refuse(u("变动后加速折旧法用于折旧计算的预计使用期间数必须为整年。"), 5, QStringLiteral("txtLifeAlter"));
        if (!r.FMoreCy) {
            if (!r.FCyID.trimmed().isEmpty() && r.FCyID.trimmed().compare(ctx.baseCy, Qt::CaseInsensitive) != 0) {
                double rate = 0;
                if (r.FExchrate.trimmed().isEmpty())
                    return refuse(u("请输入汇率。"), 5, QStringLiteral("txtExchRateAlter"));
                if (!rateNumber(r.FExchrate, rate))
                    return refuse(u("请输入一个数值。"), 5, QStringLiteral("txtExchRateAlter"));
                if (rate <= 0)
                    return refuse(u("汇率必须是一个正数。"), 5, QStringLiteral("txtExchRateAlter"));
                // Only zero is refused here, unlike in step 4, because the amount is a change and
                // may be negative.
                if (r.FOrgValFor.isZero())
                    return refuse(u("请输入固定资产原值原币金额。"), 5, QStringLiteral("txtOrgValForAlter"));
            }
        } else if (r.cys.empty()) {
            return refuse(u("请输入固定资产原币。"), 5, QStringLiteral("btnSetMoreCyAlter"), true);
        }
        // Values after the change. A value of 1000 altered by -400 gives 600; with accumulated
        // depreciation of 700 the net would be -100 and is refused.
        const Money v = r.FOrgVal + r.FOrgValAlter, a = r.FAccumDepr + r.FAccumDeprAlter,
                    s = r.FSalVage + r.FSalVageAlter;
        // A card whose value was zero may stay at zero. A negative result is still caught by the
        // net value test, since `a` is known not to be negative by then.
        if (v <= Money() && !r.FOrgVal.isZero())
            return refuse(u("调整后的固定资产原值必须是正数。"), 5, QStringLiteral("txtOrgValAlter"));
        if (a < Money())
            return refuse(u("调整后的累计折旧不能是负数。"), 5, QStringLiteral("txtAccumDeprAlter"));
        if (s < Money())
            return refuse(u("调整后的预计净残值不能是负数。"), 5, QStringLiteral("txtSalvageAlter"));
        if (v - a < Money())
            return refuse(u("调整后的固定资产净值不能是负数。"), 5, QStringLiteral("txtOrgValAlter"));
        // A salvage value equal to the asset value is refused as well. Zero-value cards are left
        // out, as zero salvage would otherwise fail for them.
        if (s >= v && !v.isZero())
            return refuse(u("调整后的固定资产原值不能低于调整后的预计净残值。"), 0, QString());
        if (!r.FOrgValAlter.isZero()) {
            if (r.FAlterID <= 0)
                return refuse(u("请从列表中选择一种固定资产变动方式。"), 1, QStringLiteral("lstAlter"), false, true);
            auto mode = db.scalar("SELECT FMode FROM FAAlter WHERE FAlterID = ?", {r.FAlterID});
            ClearCurrentError();
            // Mode 0 stands for methods that increase the value, any other mode for those that
            // decrease it; a method without a readable mode counts as 0. An alteration of -400
            // with a mode 0 method is therefore refused.
            const int fmode = mode && !mode->isMissing() ? int(mode->toInt()) : 0;
            if ((fmode == 0 && r.FOrgValAlter < Money()) || (fmode != 0 && r.FOrgValAlter > Money()))
                return refuse(u("固定资产原值调整值与固定资产原值变动方式不相符。"), 1, QStringLiteral("lstAlter"), false,
                              true);
        }
    }
    // Step 6: the date.
    const QString dateBox = QStringLiteral("txtDate");
    if (!r.FChangeDate.isValid())
        return refuse(kind.type == 0    ? u("请输入入账日期。")
                      : kind.type == 10 ? u("请输入固定资产减少日期。")
                                        : u("请输入固定资产变动日期。"),
                      1, dateBox);
    const int p = periodOf(db, r.FChangeDate);
    const QString shown = r.FChangeDate.toString(QStringLiteral("yyyy-MM-dd"));
    // Reductions and other changes must fall in the current period. Additions may lie ahead, but
    // by less than `n` periods: with current period 15 and `n` 12, periods 15 to 26 pass and 27 is
    // refused.
    if (kind.type != 0 && p != ctx.currPeriod)
        return refuse(u("固定资产减少和其它变动的日期必须在当前会计期间内。"), 1, dateBox);
    if (kind.type == 0 && p < ctx.currPeriod)
        return refuse(shown + u("已结账，不能新增固定资产。"), 1, dateBox);
    if (kind.type == 0 && p - ctx.currPeriod >= n)
        return refuse(shown + u("太大，不能新增固定资产。"), 1, dateBox);
    // Step 7: the change method.
    if (!(kind.type == 2 && r.FOrgValAlter.isZero()) && r.FAlterID <= 0)
        return refuse(u("请从列表中选择一种固定资产变动方式。"), 1, QStringLiteral("lstAlter"), false, true);
    return {};
}

// Splits a code into its base ("Asset") and copy number ("Num"); any other `part` gives an empty
// string. "A_5" gives "A" and "5". A code without a usable number, such as "A5" or "A_x", is
// returned whole with number "0".
QString GetCopyAssetParam(const QString& code, const QString& part) {
    if (part != QLatin1String("Asset") && part != QLatin1String("Num"))
        return {};
    const int first = code.indexOf(QLatin1Char('_'));
    QString head = code;
    int number = 0;
    if (first >= 0) {
        // The suffix is what follows the last "_".
        const int last = code.lastIndexOf(QLatin1Char('_'));
        const QString tail = code.mid(last + 1);
        bool numeric = !tail.isEmpty();
        for (QChar c : tail)
            numeric = numeric && c.isDigit();
        const long long value = numeric ? tail.toLongLong() : -1;
        // With a single "_" a numeric tail is enough. A number above 32767 is not taken as a copy
        // number, so "A_40000" stays whole.
        if (numeric && value <= 32767 && code.count(QLatin1Char('_')) == 1) {
            head = code.left(last);
            number = int(value);
        } else if (numeric && value <= 32767) {
            // Only the part after the last "_" may be numeric: "A_B_C_5".
            bool earlierNumeric = true;
            // With several "_" the pieces between the first and the last decide. "A_B_C_5" yields
            // "B" and "C", so it splits into "A_B_C" and 5; in "A_1_2" the middle piece is
            // numeric, and the code stays whole.
            const QString before = code.mid(first + 1, last - first - 1);
            for (const QString& piece : before.split(QLatin1Char('_'))) {
                bool digits = !piece.isEmpty();
                for (QChar c : piece)
                    digits = digits && c.isDigit();
                earlierNumeric = earlierNumeric && digits;
            }
            if (!earlierNumeric) {
                head = code.left(last);
                number = int(value);
            }
        }
    }
    return part == QLatin1String("Asset") ? head : QString::number(number);
}

// Works through the batch from front to back and edits it: codes are trimmed, and later records
// that repeat a code get a new one. These edits remain even when a later record is refused.
ChangeCheck CheckBatchAssetCodes(Db& db, const ChangeKind& kind, ChangeBatch& batch) {
    if (kind.type == 0 && !batch.records.empty()) {
        // The first record sets the period that the others must share; the test for an empty batch
        // above protects front().
        const int first = periodOf(db, batch.records.front().FChangeDate);
        for (const AssetChangeRecord& r : batch.records)
            if (periodOf(db, r.FChangeDate) != first)
                return refuse(u("固定资产增加的入账日期必须在一个期间内。"), 1, QStringLiteral("txtDate"));
    }
    // Lives across the whole batch, so numbering continues from one duplicate to the next. Three
    // records "A" first become "A", "A_0", "A_0"; when the outer loop reaches the second, the
    // third is renamed again, to "A_1".
    int c = 0;
    for (int i = 0; i < batch.count(); ++i) {
        AssetChangeRecord& r = batch.records[size_t(i)];
        r.FAssetID = r.FAssetID.trimmed();
        auto card = db.scalar("SELECT 1 FROM FACard WHERE FAssetID = ?", {r.FAssetID});
        ClearCurrentError();
        const bool exists = card && !card->isEmpty();
        // A stored addition being modified keeps its own cards.
        const bool own = kind.mode == ChangeMode::Modify &&
                         batch.originalIds[size_t(i)].compare(r.FAssetID, Qt::CaseInsensitive) == 0;
        // An addition must bring a new code, except that a modified document may keep the code it
        // was stored with. In Modify mode `originalIds` must therefore have an entry at the same
        // index for each record.
        if (kind.type == 0 && exists && !own && kind.mode <= ChangeMode::Modify) {
            ChangeCheck x = refuse(u("代码为“") + r.FAssetID + u("”的固定资产已经存在。"), 1, QStringLiteral("txtAssetID"));
            // Tells the caller which record of the batch was refused.
            x.asset = i;
            return x;
        }
        if (kind.type != 0 && !exists) {
            ChangeCheck x = refuse(u("代码为“") + r.FAssetID + u("”的固定资产不存在。"), 1, QStringLiteral("txtAssetID"));
            x.asset = i;
            return x;
        }
        for (int k = i + 1; k < batch.count(); ++k) {
            AssetChangeRecord& later = batch.records[size_t(k)];
            if (later.FAssetID.trimmed().compare(r.FAssetID, Qt::CaseInsensitive) != 0)
                continue;
            const QString code = later.FAssetID.trimmed();
            const int us = code.indexOf(QLatin1Char('_'));
            // Takes what follows the first "_", or the whole code when there is none, so a
            // repeated "100" becomes "100_101".
            const QString after = us >= 0 ? code.mid(us + 1) : code;
            bool numeric = !after.isEmpty();
            for (QChar ch : after)
                numeric = numeric && ch.isDigit();
            // At most nine digits keep both toInt and the added 1 within an int. With a
            // non-numeric part `c` keeps its earlier value.
            if (numeric && after.length() <= 9)
                c = after.toInt() + 1;
            const QString base = GetCopyAssetParam(code, QStringLiteral("Asset"));
            auto taken = [&](const QString& candidate) {
                for (int j = k + 1; j < batch.count(); ++j)
                    if (batch.records[size_t(j)].FAssetID.trimmed().compare(candidate, Qt::CaseInsensitive) == 0)
                        return true;
                return false;
            };
            // A repeated "A_5" is tried as "A_6"; if a record further on already holds that code,
            // "A_7" follows, and so on.
            QString candidate = base + QLatin1Char('_') + QString::number(c);
            while (taken(candidate))
                candidate = base + QLatin1Char('_') + QString::number(++c);
            // The new code is not compared with the stored cards here; that happens when the outer
            // loop arrives at this record.
            later.FAssetID = candidate;
        }
    }
    return {};
}

}  // namespace qb::assets
