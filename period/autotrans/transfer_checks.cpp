/*
 * Decides whether an automatic transfer template can be stored, and turns each fault into a
 * number, a message and a focus place. EntryCode tests one entry against the database and stops at
 * the first fault; CheckTemplateEntry keeps the result in the entry. ValidateTransferTemplate does
 * this for each entry before comparing entries with each other, so its later rules can rely on
 * resolved account codes and on a direction of D or C. A new number needs a text in
 * TemplateErrorText and, unless column 1 will do, a place in TemplateErrorFocus.
 * TemplateSaveRefusal is meant for templates that already passed.
 */
#include "period/autotrans/transfer_checks.h"

#include "admin/admin_globals.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "period/autotrans/transfer_formula.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_settings.h"

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

struct AccountFacts {
    QString code;
    int cls = 0;
    bool multi = false;
    // Kept apart from forCy because NULL is a rule of its own: such an account takes the base
    // currency only.
    bool forCyNull = true;
    QString forCy;
    bool qtyAux = false;
};

// A helper code may match several accounts; the lowest FAcctID is then taken. A failed query and a
// missing row both give nullopt.
std::optional<AccountFacts> ReadAccount(Db& db, const QString& code, bool byHelper) {
    auto q = db.prepare(byHelper ? "SELECT FAcctID, coalesce(FClsID, 0), coalesce(FMutiCls, 0), FForCy, "
                                   "coalesce(FQtyAux, 0) FROM GLAcct WHERE FHelperCode = ? ORDER BY FAcctID LIMIT 1"
                                 : "SELECT FAcctID, coalesce(FClsID, 0), coalesce(FMutiCls, 0), FForCy, "
                                   "coalesce(FQtyAux, 0) FROM GLAcct WHERE FAcctID = ?");
    if (!q)
        return std::nullopt;
    q->bind(1, code);
    auto found = q->next();
    if (!found || !*found)
        return std::nullopt;
    AccountFacts a;
    a.code = q->getText(0);
    a.cls = int(q->getInt(1));
    a.multi = q->getInt(2) != 0;
    a.forCyNull = q->isNull(3);
    a.forCy = q->getText(3).trimmed();
    a.qtyAux = q->getInt(4) != 0;
    return a;
}

bool ItemExists(Db& db, int cls, const QString& item) {
    auto v = db.scalar("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ?", {cls, item});
    return v && !v->isEmpty();
}

// The order of the tests decides which fault is reported when an entry has several.
int EntryCode(Db& db, TransferTemplateEntry& e, const voucher::VoucherSettings& s) {
    if (e.account.trimmed().isEmpty())
        return 1;
    if (admin::DriftRegime) {
        // A blank preference bars no account, hence the isEmpty tests before the comparisons.
        const QString asset = db::GetPrefOfDatabase(db, 22).toText().trimmed();
        const QString depr = db::GetPrefOfDatabase(db, 23).toText().trimmed();
        if ((!asset.isEmpty() && e.account == asset) || (!depr.isEmpty() && e.account == depr))
            return 16;
    }
    // The account code is tried first, so text that is both one account's code and another's
    // helper code means the former.
    auto a = ReadAccount(db, e.account, false);
    if (!a)
        a = ReadAccount(db, e.account, true);
    if (!a)
        return 2;
    if (a->multi)
        return 29;
    // Rewritten before the remaining checks, so the entry keeps the resolved code even when one of
    // them fails.
    e.account = a->code;
    const int c = a->cls;
    if (!e.item.isEmpty() && !ItemExists(db, c, e.item))
        return 11;
    if (c != 0 && e.item.trimmed().isEmpty())
        return 10;
    if (e.dc != QLatin1String("D") && e.dc != QLatin1String("C"))
        return 28;
    if (e.type < 0)
        return 5;
    // A plain transfer-in entry ends here: its unposted flag, ratio, currency and formulas are not
    // examined.
    if (e.type == TransferType::In)
        return db::IsDetailAccount(db, a->code) ? 0 : 3;
    if (e.isNew != -1 && e.isNew != 0)
        return 19;
    if (e.type == TransferType::OutBalance || e.type == TransferType::OutOccurrence) {
        // 0 fails and 100 passes; the negated form also rejects a NaN.
        if (!(e.ratio > 0) || e.ratio > 100)
            return 20;
        return 0;
    }
    if (e.type == TransferType::OutFormula || e.type == TransferType::InFormula) {
        const QString& base = s.baseCurrency;
        // NULL allows the base currency only, "*" any currency, and another value just that one,
        // ignoring case: with USD, "usd" passes and "EUR" gives 21.
        if (a->forCyNull && e.currency.compare(base, Qt::CaseInsensitive) != 0)
            return 21;
        if (!a->forCyNull && a->forCy != QLatin1String("*") && e.currency.compare(a->forCy, Qt::CaseInsensitive) != 0)
            return 21;
        if (e.amountFormula.trimmed().isEmpty())
            return 22;
        if (!CheckTransferFormula(db, s.currentPeriod, e.amountFormula, e.checkDetail))
            return 25;
        // An entry in the base currency needs no foreign amount, so that formula may stay blank.
        if (e.currency != base) {
            if (e.amountForFormula.trimmed().isEmpty())
                return 23;
            if (!CheckTransferFormula(db, s.currentPeriod, e.amountForFormula, e.checkDetail))
                return 26;
        }
        if (a->qtyAux) {
            if (e.qtyFormula.trimmed().isEmpty())
                return 24;
            if (!CheckTransferFormula(db, s.currentPeriod, e.qtyFormula, e.checkDetail))
                return 27;
        }
    }
    return 0;
}

}  // namespace

void CheckTemplateEntry(Db& db, TransferTemplateEntry& entry) {
    const auto settings = voucher::ReadVoucherSettings(db);
    entry.checkDetail.clear();
    entry.checkCode = EntryCode(db, entry, settings);
    // The formula checks are handed checkDetail to write to, so it is emptied again once the entry
    // has passed.
    if (entry.checkCode == 0)
        entry.checkDetail.clear();
}

TemplateProblem ValidateTransferTemplate(Db& db, TransferTemplate& t, bool groupVch) {
    // Stops at the first faulty entry; those after it keep their earlier check codes.
    for (size_t i = 0; i < t.entries.size(); ++i) {
        CheckTemplateEntry(db, t.entries[i]);
        if (t.entries[i].checkCode != 0)
            return {t.entries[i].checkCode, int(i)};
    }
    if (t.entries.size() < 2)
        return {9, 0};
    if (t.transInCount() == 0)
        return {6, 0};
    // Stays -1 when no entry has type In; the direction rules below are then skipped.
    int firstIn = -1;
    for (size_t i = 0; i < t.entries.size(); ++i) {
        if (t.entries[i].type != TransferType::In)
            continue;
        if (firstIn < 0)
            firstIn = int(i);
        else if (t.entries[i].dc != t.entries[size_t(firstIn)].dc)
            return {15, int(i)};
    }
    if (firstIn >= 0) {
        const QString& d = t.entries[size_t(firstIn)].dc;
        for (size_t i = 0; i < t.entries.size(); ++i)
            if (!IsTransferIn(t.entries[i].type) && t.entries[i].dc == d)
                return {15, int(i)};
    }
    // Compares each pair once and blames the later entry. Related accounts must be the same
    // account with two different items: a parent beside its sub-account gives 4, as does one
    // account twice without items; an item on only one side gives 13, and equal items 12. With
    // entries 0 and 2 on one account, both without an item, the result is {4, 2}.
    for (size_t j = 0; j < t.entries.size(); ++j) {
        for (size_t k = j + 1; k < t.entries.size(); ++k) {
            const auto& a = t.entries[j];
            const auto& b = t.entries[k];
            if (!db::IsUnderAccount(a.account, b.account) && !db::IsUnderAccount(b.account, a.account))
                continue;
            if (a.account != b.account)
                return {4, int(k)};
            const bool blankA = a.item.trimmed().isEmpty(), blankB = b.item.trimmed().isEmpty();
            if (blankA && blankB)
                return {4, int(k)};
            if (blankA != blankB)
                return {13, int(k)};
            if (a.item == b.item)
                return {12, int(k)};
        }
    }
    bool explained = false;
    for (const auto& e : t.entries)
        explained = explained || !e.exp.trimmed().isEmpty();
    if (!explained)
        return {14, 0};
    if (t.name.trimmed().isEmpty())
        return {17, 0};
    if (groupVch && t.group.trimmed().isEmpty())
        return {8, 0};
    return {};
}

// Pass the entry that was checked, with its checkDetail intact, since codes 25 to 27 append it.
// Code 2 with account 1001 gives "科目1001不存在。".
QString TemplateErrorText(int code, const TransferTemplateEntry& e) {
    switch (code) {
    case 1: return u("科目代码不能为空。");
    case 2: return u("科目") + e.account + u("不存在。");
    case 3: return u("转入科目必须是一个明细科目。");
    case 4: return u("存在重复的会计科目：") + e.account + u("。");
    case 5: return u("请选择转入或转出方式。");
    case 6: return u("转账凭证中没有转入科目。");
    case 7: return u("存在多个转入科目。");
    case 8: return u("必须输入凭证类别，请从凭证字列表中选择一个凭证字。");
    case 9: return u("转账凭证缺少转账分录。");
    case 10: return u("核算项目代码不能为空。");
    case 11: return u("核算项目'") + e.item + u("'不存在。");
    case 12: return u("存在重复的会计科目'") + e.account + u("' 或核算项目'") + e.item + u("'。");
    case 13: return u("存在重复的会计科目'") + e.account + u("'， 或需要选择核算项目。");
    case 14: return u("转账凭证至少需要一条摘要。");
    case 15: return u("转出分录的借贷方向不能与转入分录的借贷方向相同。");
    case 16:
        return u("您不能直接输入有关固定资产的记账凭证，请在固定资产处理部分输入固定资产的详细资料，并输入本凭证。");
    case 17: return u("自动转账名称不能为空。");
    case 18: return u("分录必须有借贷方向。");
    case 19: return u("请输入“是否包含未过账凭证”。");
    case 20: return u("转账比例必须在0至100之间(不包含0)。");
    case 21: return u("币别与科目下设币种不符。");
    case 22: return u("本位币金额公式不能为空。");
    case 23: return u("原币金额公式不能为空。");
    case 24: return u("数量公式不能为空。");
    case 25: return u("本位币金额公式非法：") + e.checkDetail;
    case 26: return u("原币金额公式非法：") + e.checkDetail;
    case 27: return u("数量公式非法：") + e.checkDetail;
    case 28: return u("请输入借贷方向。");
    case 29: return u("科目下设多核算,不能进行自动转账!");
    case 30: return u("存在多个转入科目时，其转账比率之和必须等于100。");
    default: return u("未知错误。");
    }
}

// The positive results are the values of dlgTransVoucher::Col (2 is ColAcct, 11 is ColQty), so
// renumbering that enum means changing this table too. Code 14 falls to the default 1, the
// explanation column.
int TemplateErrorFocus(int code) {
    switch (code) {
    case 1: case 2: case 3: case 4: case 12: case 13: case 16: case 29: return 2;
    case 5: case 6: return 5;
    case 8: return kFocusGroup;
    case 10: case 11: return 3;
    case 15: case 28: return 4;
    case 17: return kFocusName;
    case 19: return 6;
    case 20: return 7;
    case 21: return 8;
    case 22: case 25: return 10;
    case 23: case 26: return 9;
    case 24: case 27: return 11;
    default: return 1;
    }
}

std::optional<QString> TemplateSaveRefusal(Db& db, const TransferTemplate& t, std::int32_t ownId, bool detailRule) {
    // No value means the lookup failed, which refuses the save; 0 means the name is free. With
    // ownId 7, holder 7 is the template itself and passes, while holder 3 is refused; with ownId 0
    // any holder refuses.
    auto holder = FindTemplateByName(db, t.name.trimmed());
    if (!holder)
        return u(kTemplateWriteFailed);
    if (*holder != 0 && *holder != ownId)
        return u(kDuplicateTemplateName);
    if (detailRule) {
        // Only formula entries are tested: EntryCode already demands a detail account for type In,
        // and balance or occurrence entries may name a parent account.
        for (const auto& e : t.entries) {
            if (e.type != TransferType::OutFormula && e.type != TransferType::InFormula)
                continue;
            if (!db::IsDetailAccount(db, e.account))
                return (e.type == TransferType::OutFormula ? u("按公式转出科目 ") : u("按公式转入科目 ")) + e.account +
                       u(" 不是明细科目，自动转账凭证未保存。");
        }
    }
    return std::nullopt;
}

}  // namespace qb::period
