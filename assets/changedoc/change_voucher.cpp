/*
 * Books an asset document into a voucher header and entry list that the caller owns. rebuild drops
 * what the last build made, tests whether the remaining lines balance, books the records as
 * additions, reductions or other changes, and sweeps out lines without amounts. Generated lines
 * carry the tag FA or DA, except counter lines and split lines, which stay untagged and are
 * recognised again only through m_generated. For a stored document that memory starts empty, so
 * adoptStoredLines has to fill it before the first rebuild. The free functions at the end filter
 * and check a list of entries.
 */
#include "assets/changedoc/change_voucher.h"

#include "admin/rights.h"
#include "assets/changedoc/change_load.h"
#include "assets/generated_voucher.h"
#include "common/messages.h"
#include "common/silent_ui_service.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/rules/group_rules.h"
#include "voucher/store/module_voucher.h"
#include "voucher/store/voucher_numbering.h"

#include <algorithm>

namespace qb::assets {

using voucher::VoucherEntry;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Codes match regardless of case and surrounding blanks, and two blank codes are equal, so a line
// without an item matches a memory without one.
bool same(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

struct Account {
    bool found = false;
    Value forCy;  // Null: no foreign currency; "*": all; else the one
    int cls = 0;
};

// A blank FForCy is turned into Null, so callers test isNull() alone for "no foreign currency". A
// failed query and an unknown code both come back as found == false, and the error is cleared so
// that it does not surface later as the failure of another step.
Account account(Db& db, const QString& code) {
    Account a;
    auto q = db.prepare("SELECT FForCy, IFNULL(FClsID, 0) FROM GLAcct WHERE FAcctID = ?");
    if (q) {
        q->bind(1, code.trimmed());
        if (q->next().valueOr(false)) {
            a.found = true;
            a.forCy = q->value(0).isMissing() || q->value(0).toText().trimmed().isEmpty() ? Value::null()
                                                                                            : q->value(0);
            a.cls = int(q->value(1).toInt());
        }
    }
    ClearCurrentError();
    return a;
}

// The accumulated-depreciation account exists and keeps no single foreign
// currency; otherwise false after saying so.
bool deprAccountUsable(Db& db, const QString& code) {
    const Account depr = account(db, code);
    if (!depr.found) {
        common::ShowInfo(u("累计折旧科目“") + code + u("”不存在。"));
        return false;
    }
    if (!depr.forCy.isNull() && depr.forCy.toText().trimmed() != QLatin1String("*")) {
        common::ShowInfo(u("累计折旧科目“") + code + u("”不能核算单一外币。"));
        return false;
    }
    return true;
}

// The asset line's currency and amount: `amount` in the base currency at
// rate 1, else the entry's foreign amount at its rate.
void assetAmount(voucher::VoucherEntry& e, const QString& cy, const QString& baseCy, double rate, Money amount,
                 Money amountFor) {
    // Amounts are added, not set, because several assets of one document can share a line: two
    // assets of 1000 and 500 on the same account give one line of 1500.
    e.FCyID = cy;
    if (same(cy, baseCy)) {
        e.FExchRate = 1;
        e.FFcyAmt += amount;
    } else {
        e.FExchRate = rate;
        e.FFcyAmt += amountFor;
    }
}

// The rate is stored as text; text that is no number gives 0, which is why counterLine tests the
// rate before it converts.
double rateOf(const AssetChangeRecord& r) {
    return r.FExchrate.trimmed().toDouble();
}

// An amount that cannot be represented becomes zero instead of failing.
Money round2(double v) {
    return Money::fromDouble(v, 2).value_or(Money());
}

}  // namespace

// Header and entries are held by reference and edited in place, so both must outlive the builder.
AssetVoucherBuilder::AssetVoucherBuilder(Db& db, const ChangeContext& ctx, voucher::VoucherHeader& header,
                                         std::vector<VoucherEntry>& entries)
    : m_db(db), m_ctx(ctx), m_header(header), m_entries(entries) {}

// Only the pointer to the batch is kept: the batch must stay alive and in place until the last
// rebuild, which reads its records afresh each time.
void AssetVoucherBuilder::setDocument(const ChangeBatch* batch, int mode, int type) {
    m_batch = batch;
    m_mode = mode;
    m_type = type;
}

// groupSet tells a voucher word that is Null from one that is merely blank; headerRule lets an
// other change override the header's word only in the second case or when a word is given. An
// unknown id leaves found false.
AssetVoucherBuilder::Method AssetVoucherBuilder::method(int id) const {
    Method m;
    auto q = m_db.prepare("SELECT FAcctID, FVchGroup, FExp FROM FAAlter WHERE FAlterID = ?");
    if (q) {
        q->bind(1, id);
        if (q->next().valueOr(false)) {
            m.found = true;
            m.account = q->value(0).toText().trimmed();
            m.groupSet = !q->value(1).isMissing();
            m.group = q->value(1).toText().trimmed();
            m.summary = q->value(2).toText();
        }
    }
    ClearCurrentError();
    return m;
}

// Records without a valid date are passed over; the result is an invalid date when none has one,
// and headerRule then leaves the header's date alone.
QDate AssetVoucherBuilder::latestChangeDate() const {
    QDate latest;
    if (m_batch)
        for (const AssetChangeRecord& r : m_batch->records)
            if (r.FChangeDate.isValid() && (!latest.isValid() || r.FChangeDate > latest))
                latest = r.FChangeDate;
    return latest;
}

// Keeps the voucher's number as long as it still fits, and takes a new one when there is none yet,
// when the period differs, or when the presence of a voucher word contradicts the groupVch
// setting. For example, a header numbered 12 in period 3 is renumbered once the change date falls
// in period 4. An invalid date counts as the current period.
void AssetVoucherBuilder::headerRule(const QDate& date, const Method& m, bool otherChange) {
    const int p = date.isValid() ? db::PeriodOfDate(m_db, date) : m_ctx.currPeriod;
    const bool blank = common::IsBlank(m_header.FGroup);
    // A trial build must not get here: it would propose a number and move the stored serial
    // counter for a voucher that is never kept.
    if (!m_trial && (m_header.FNum == 0 || m_header.FPeriod != p || (m_ctx.groupVch && blank) || (!m_ctx.groupVch && !blank))) {
        m_header.FPeriod = p;
        if (!m_ctx.groupVch) {
            m_header.FGroup = voucher::kNoGroup;
        } else {
            // An addition or a reduction fills only a blank word with its
            // method's; an other change's method (when it names a word at
            // all) sets the word whatever the header held.
            if (blank || (otherChange && m.groupSet))
                m_header.FGroup = m.group;
            if (common::IsBlank(m_header.FGroup))
                m_header.FGroup = voucher::DefaultGeneratedGroup(m_db, u("转"));
        }
        // The number depends on period and word, so both have to be settled first. When no number
        // can be proposed, 1 is used.
        m_header.FNum = voucher::ProposeVoucherNumber(m_db, p, m_header.FGroup).valueOr(1);
        if (auto serial = voucher::NextSerialNumber(m_db)) {
            m_header.FSerialNum = *serial;
            (void)voucher::WriteSerialCounter(m_db, *serial);
        }
        ClearCurrentError();
    }
    const QDate latest = latestChangeDate();
    if (latest.isValid())
        m_header.FDate = latest;
}

// Sorts in a stable way, so lines keep their order within each part. The entries are moved out and
// put back, which makes line positions and references taken before the call invalid. An addition
// of 1000 with 200 depreciated ends as asset debit, depreciation credit, counter credit.
void AssetVoucherBuilder::orderLines(bool otherChange) {
    // Generated debit lines first (for an other change "FA" then "DA"),
    // then (additions and reductions) the "FA" credit lines, then the rest
    // in their order.
    std::vector<VoucherEntry> first, second, third, rest;
    for (VoucherEntry& e : m_entries) {
        const bool debit = !e.FDebit.isZero();
        if (e.FModule == QLatin1String("FA") && debit)
            first.push_back(std::move(e));
        else if (otherChange && e.FModule == QLatin1String("DA") && debit)
            second.push_back(std::move(e));
        else if (!otherChange && e.FModule == QLatin1String("FA") && !e.FCredit.isZero())
            third.push_back(std::move(e));
        else
            rest.push_back(std::move(e));
    }
    m_entries.clear();
    for (auto* part : {&first, &second, &third, &rest})
        for (VoucherEntry& e : *part)
            m_entries.push_back(std::move(e));
}

// Fills the first line only, and only when it is blank; rebuild spreads the summary over the other
// lines at the end.
void AssetVoucherBuilder::summary(const Method& m) {
    if (!m_entries.empty() && common::IsBlank(m_entries.front().FExp))
        m_entries.front().FExp = m.summary;
}

// Records an untagged line with the amounts it has now, because dropGenerated and adoptStoredLines
// recognise it by exact amounts. Call it after the amounts are final for this step.
void AssetVoucherBuilder::remember(int position, bool merged) {
    const VoucherEntry& e = m_entries[size_t(position)];
    // A line the build merges into keeps one memory with its latest amounts.
    for (GeneratedLine& g : m_generated)
        if (merged && same(g.account, e.FAcctID) && same(g.cy, e.FCyID) && g.cls == (e.FClsID.isMissing() ? 0 : int(e.FClsID.toInt())) &&
            same(g.item, e.FObjID)) {
            // If a split line of 30 grows to 50 through a second asset, the memory has to follow
            // to 50; an entry still saying 30 would match no line, and the old line would survive
            // the next rebuild as if typed by the user.
            g.debit = e.FDebit;
            g.credit = e.FCredit;
            return;
        }
    m_generated.push_back({e.FAcctID, e.FCyID, e.FObjID, e.FClsID.isMissing() ? 0 : int(e.FClsID.toInt()), e.FDebit,
                           e.FCredit});
}

// Books the line opposite the asset, on the account named by the change method. True also covers
// the cases where nothing is booked: no usable account (missing, with a class, or not a detail
// account), a matching line already present, or a voucher that balances. False means that the
// account's currency does not fit the asset's.
bool AssetVoucherBuilder::counterLine(const AssetChangeRecord& r, const Method& m, Money n, bool credit,
                                      bool balanced, int assetIndex, bool reductionRules, Money d, Money i) {
    if (!m.found || m.account.isEmpty())
        return true;
    const Account a = account(m_db, m.account);
    if (!a.found || a.cls != 0 || !db::IsDetailAccount(m_db, m.account)) {
        ClearCurrentError();
        return true;
    }
    const double rate = rateOf(r);
    for (size_t k = 0; k < m_entries.size(); ++k) {
        const VoucherEntry& e = m_entries[k];
        if (!same(e.FAcctID, m.account))
            continue;
        // A reduction's own asset and depreciation lines may lie on the method's account; they are
        // not the counter line and must not suppress it.
        if (reductionRules && e.FModule == QLatin1String("FA"))
            continue;
        // For an addition the position decides. With shared accounts the first asset leaves its
        // debit at 0, depreciation at 1 and counter line at 2; the second asset (index 1) accepts
        // only positions above 2, so it does not mistake that line for its own and books another.
        // Changing the line order or the number of lines ahead of it changes what this test finds.
        if (a.forCy.isNull()) {
            if (reductionRules || int(k) > assetIndex + 1)
                return true;
        } else if (same(e.FCyID, r.FCyID) && e.FExchRate == rate) {
            return true;
        }
    }
    if (balanced)
        return true;
    // An account without foreign currency books in the base currency. One that takes any currency
    // uses the asset's currency for an addition document and the base currency for reductions and
    // type 2. One tied to a single currency accepts only an asset in that currency; otherwise cy
    // stays empty.
    QString cy;
    const QString forCy = a.forCy.isNull() ? QString() : a.forCy.toText().trimmed();
    if (a.forCy.isNull())
        cy = m_ctx.baseCy;
    else if (forCy == QLatin1String("*"))
        cy = reductionRules || m_type == 2 ? m_ctx.baseCy : r.FCyID;
    else if (same(forCy, r.FCyID))
        cy = r.FCyID;
    voucher::InsertVoucherEntry(m_header, m_entries, int(m_entries.size()));
    VoucherEntry& e = m_entries.back();
    e.FAcctID = m.account;
    // The line has been inserted already and stays behind without amounts; the sweep at the end of
    // rebuild takes it out.
    if (cy.isEmpty()) {
        if (reductionRules)
            common::ShowInfo(u("固定资产“") + r.FAssetID + u("”的入账外币“") + r.FCyID + u("”与科目“") + m.account +
                             u("”核算的外币“") + forCy + u("”不符."));
        return false;
    }
    e.FCyID = cy;
    if (same(cy, m_ctx.baseCy)) {
        e.FExchRate = 1;
        e.FFcyAmt += n;
    } else {
        e.FExchRate = rate;
        // With no depreciation (or, under drift, impairment) deducted, the asset's own foreign
        // amount is used as stored, which avoids a rounding difference from converting back.
        const bool own = m_ctx.drift ? d.isZero() && i.isZero() : d.isZero();
        if (own) {
            e.FFcyAmt += r.FOrgValFor;
        } else if (rate != 0) {
            // FOper tells how the currency converts to the base currency. With "*", base is
            // foreign times rate, so 700 at rate 7 gives 100 foreign; otherwise the base amount is
            // multiplied by the rate. A rate of 0 never reaches the division.
            auto oper = m_db.scalar("SELECT FOper FROM GLCy WHERE FCyID = ?", {cy.trimmed()});
            ClearCurrentError();
            const bool times = oper && oper->toText().trimmed() == QLatin1String("*");
            e.FFcyAmt = times ? round2(n.toDouble() / rate) : round2(n.toDouble() * rate);
        }
    }
    if (credit) {
        e.FCredit += n;
        e.FDebit = Money();
    } else {
        e.FDebit += n;
        e.FCredit = Money();
    }
    // Without a tag the line looks like one the user typed, and KeepManualVoucherLines keeps it.
    // The memory made next is the one thing that lets a rebuild replace it.
    e.FModule.clear();
    remember(int(m_entries.size()) - 1, false);
    return true;
}

// Debits the asset account, credits accumulated depreciation and leaves the rest to the counter
// line: value 1000 with 200 depreciated gives debit 1000, credit 200 and credit 800. With
// changeOnly just the change of the original value is booked, without depreciation. On false,
// lines booked up to then stay in the list; the caller only notes the stop.
bool AssetVoucherBuilder::addition(int index, bool changeOnly, bool balanced) {
    const AssetChangeRecord& r = m_batch->records[size_t(index)];
    const Method m = method(r.FAlterID);
    if (!m.found) {
        common::ShowInfo(u("固定资产的变动方式不对。"));
        return false;
    }
    headerRule(r.FChangeDate, m, false);
    const Money v = changeOnly ? r.FOrgValAlter : r.FOrgVal;
    const Money d = changeOnly ? Money() : r.FAccumDepr;
    const Money i = changeOnly || !m_ctx.drift ? Money() : r.FAccumDevalue;
    const Account asset = account(m_db, r.FAssetAcID);
    if (!asset.found) {
        common::ShowInfo(u("固定资产科目“") + r.FAssetAcID + u("”不存在。"));
        return false;
    }
    const double rate = rateOf(r);
    int pos = -1;
    // Assets on the same account share one debit line. Where the account keeps a foreign currency,
    // currency and rate must agree too, since one line holds a single currency, rate and foreign
    // amount.
    for (size_t k = 0; k < m_entries.size() && pos < 0; ++k) {
        const VoucherEntry& e = m_entries[k];
        if (e.FModule == QLatin1String("FA") && same(e.FAcctID, r.FAssetAcID) && !e.FDebit.isZero() &&
            (asset.forCy.isNull() || (same(e.FCyID, r.FCyID) && e.FExchRate == rate)))
            pos = int(k);
    }
    if (pos < 0) {
        voucher::InsertVoucherEntry(m_header, m_entries, 0);
        pos = 0;
    }
    {
        // The reference lives in its own block because the insertion of a depreciation line below
        // can move the vector's elements.
        VoucherEntry& e = m_entries[size_t(pos)];
        e.FAcctID = r.FAssetAcID;
        QString cy;
        const QString forCy = asset.forCy.isNull() ? QString() : asset.forCy.toText().trimmed();
        if (asset.forCy.isNull() || forCy == QLatin1String("*"))
            cy = m_ctx.baseCy;
        else if (same(forCy, r.FCyID))
            cy = r.FCyID;
        else
            return false;
        assetAmount(e, cy, m_ctx.baseCy, rate, v, r.FOrgValFor);
        e.FDebit += v;
        e.FCredit = Money();
        e.FModule = QStringLiteral("FA");
    }
    // The account is checked even when there is no depreciation to book, so an addition with zero
    // depreciation still stops on a missing account. Under drift the check and the line apply only
    // with depreciation switched on.
    if (!m_ctx.drift || m_ctx.depreciationOn) {
        if (!deprAccountUsable(m_db, r.FDeprAcID))
            return false;
        if (d > Money()) {
            int dp = -1;
            for (size_t k = 0; k < m_entries.size() && dp < 0; ++k)
                if (m_entries[k].FModule == QLatin1String("FA") && same(m_entries[k].FAcctID, r.FDeprAcID))
                    dp = int(k);
            if (dp < 0) {
                // A new depreciation line goes directly below the asset line, ahead of the counter
                // line, in keeping with the positions counterLine relies on.
                dp = pos + 1;
                voucher::InsertVoucherEntry(m_header, m_entries, dp);
            }
            VoucherEntry& e = m_entries[size_t(dp)];
            e.FAcctID = r.FDeprAcID;
            e.FFcyAmt += d;
            e.FDebit = Money();
            e.FCredit += d;
            e.FModule = QStringLiteral("FA");
        }
    }
    if (!counterLine(r, m, v - d - i, true, balanced, index, false, d, i))
        return false;
    orderLines(false);
    summary(m);
    return true;
}

// The mirror of addition: the asset is credited, depreciation debited, and the counter line takes
// the remaining value as a debit. Value 1000 with 800 depreciated gives credit 1000, debit 800 and
// debit 200. An unknown method is not refused here; counterLine then simply books nothing.
bool AssetVoucherBuilder::reduction(int index, bool changeOnly, bool balanced) {
    const AssetChangeRecord& r = m_batch->records[size_t(index)];
    const Method m = method(r.FAlterID);
    headerRule(r.FChangeDate, m, false);
    // A lowering arrives as a negative change and is turned round: -300 becomes a credit of 300.
    const Money v = changeOnly ? -r.FOrgValAlter : r.FOrgVal;
    const Money d = changeOnly ? Money() : r.FAccumDepr;
    const Money i = changeOnly || !m_ctx.drift ? Money() : r.FAccumDevalue;
    const Account asset = account(m_db, r.FAssetAcID);
    if (!asset.found) {
        common::ShowInfo(u("固定资产科目“") + r.FAssetAcID + u("”不存在。"));
        return false;
    }
    const double rate = rateOf(r);
    int pos = -1;
    // Searches from the end, where reductions append their credit lines, and merges only into a
    // line under the configured asset account.
    for (int k = int(m_entries.size()) - 1; k >= 0 && pos < 0; --k) {
        const VoucherEntry& e = m_entries[size_t(k)];
        if (e.FModule == QLatin1String("FA") && same(e.FAcctID, r.FAssetAcID) && !e.FCredit.isZero() &&
            db::IsUnderAccount(e.FAcctID, m_ctx.assetAc) &&
            (asset.forCy.isNull() || (same(e.FCyID, r.FCyID) && e.FExchRate == rate)))
            pos = k;
    }
    if (pos < 0) {
        pos = int(m_entries.size());
        voucher::InsertVoucherEntry(m_header, m_entries, pos);
    }
    {
        VoucherEntry& e = m_entries[size_t(pos)];
        e.FAcctID = r.FAssetAcID;
        const QString forCy = asset.forCy.isNull() ? QString() : asset.forCy.toText().trimmed();
        QString cy;
        if (asset.forCy.isNull() || forCy == QLatin1String("*"))
            cy = m_ctx.baseCy;
        else if (same(forCy, r.FCyID))
            cy = r.FCyID;
        if (cy.isEmpty()) {
            common::ShowInfo(u("固定资产“") + r.FAssetID + u("”的入账外币“") + r.FCyID + u("”与固定资产科目核算的外币“") +
                             forCy + u("”不符。"));
            return false;
        }
        assetAmount(e, cy, m_ctx.baseCy, rate, v, r.FOrgValFor);
        e.FDebit = Money();
        e.FCredit += v;
        e.FModule = QStringLiteral("FA");
    }
    if (!m_ctx.drift || m_ctx.depreciationOn) {
        if (!deprAccountUsable(m_db, r.FDeprAcID))
            return false;
        if (d > Money()) {
            int dp = -1;
            for (int k = int(m_entries.size()) - 1; k >= 0 && dp < 0; --k)
                if (m_entries[size_t(k)].FModule == QLatin1String("FA") && same(m_entries[size_t(k)].FAcctID, r.FDeprAcID))
                    dp = k;
            if (dp < 0) {
                // Inserting at pos pushes the asset line down by one, so the depreciation line
                // stands before it and pos no longer names the asset line.
                dp = pos;
                voucher::InsertVoucherEntry(m_header, m_entries, dp);
            }
            VoucherEntry& e = m_entries[size_t(dp)];
            e.FAcctID = r.FDeprAcID;
            e.FFcyAmt += d;
            e.FDebit += d;
            e.FCredit = Money();
            e.FModule = QStringLiteral("FA");
        }
    }
    if (!counterLine(r, m, v - d - i, false, balanced, index, true, d, i))
        return false;
    orderLines(false);
    summary(m);
    return true;
}

// Books a change of accumulated depreciation or impairment as a DA line. The size is positive and
// the sign picks the side; splitLines puts the same sign on the opposite side, so the two balance.
// With merge the amount may join an existing line. False means that no currency could be chosen
// for the account.
bool AssetVoucherBuilder::adjustmentLine(const QString& account, Money amount, const QString& text, bool merge) {
    QString cy;
    if (!voucher::ChooseEntryCurrency(m_db, cy, m_ctx.baseCy, account))
        return false;
    const Money size = amount < Money() ? -amount : amount;
    const int line = voucher::MergeGeneratedEntry(m_db, m_header, m_entries, account, cy, 1, Value(0),
                                                  QStringLiteral("*"), QString(), QStringLiteral("DA"),
                                                  amount > Money() ? Money() : size, amount > Money() ? size : Money(),
                                                  size, false, true, merge);
    if (line >= 0 && line < int(m_entries.size()))
        m_entries[size_t(line)].FExp = text;
    return true;
}

// The balancing split is left out when the voucher balanced before the build, because the user's
// own lines already stand against the impairment.
bool AssetVoucherBuilder::impairmentLines(const AssetChangeRecord& r, const Method& m, Money amount, bool balanced) {
    const QString text = m.found && !common::IsBlank(m.summary) ? m.summary : u("调整累计减值准备");
    if (!adjustmentLine(r.FDevalueAcID, amount, text, true))
        return false;
    if (balanced)
        return true;
    return splitLines(r.FAssetID, false, amount, text);
}

// Spreads an adjustment over the asset's accounts of the current period, by the expense shares for
// depreciation or the impairment shares otherwise. An asset without a balance row in the period,
// or a database without the impairment table, books nothing and still returns true.
bool AssetVoucherBuilder::splitLines(const QString& asset, bool expense, Money amount, const QString& text) {
    auto has = m_db.scalar("SELECT 1 FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {m_ctx.currPeriod, asset});
    if (!has || has->isEmpty() || (!expense && !m_db.tableExists(QStringLiteral("FABalDevalue")))) {
        ClearCurrentError();
        return true;
    }
    std::vector<AccountShare> rows;
    // Reading in rowid order gives the shares the same sequence in each build, which matters
    // because adoptStoredLines compares a new build with stored lines to the exact amount.
    auto q = m_db.prepare(expense ? "SELECT FExpenseAcctID, IFNULL(FExpenseClsID, 0), FExpenseObjID, FRate FROM "
                                    "FABalExpense WHERE FPeriod = ? AND FAssetID = ? ORDER BY rowid"
                                  : "SELECT FDevAcctID, IFNULL(FDevClsID, 0), FDevObjID, FRate FROM FABalDevalue WHERE "
                                    "FPeriod = ? AND FAssetID = ? ORDER BY rowid");
    if (q) {
        q->bindAll({m_ctx.currPeriod, asset});
        while (q->next().valueOr(false))
            rows.push_back({q->value(0).toText().trimmed(), int(q->value(1).toInt()), q->value(2).toText().trimmed(),
                            q->value(3).toDouble()});
    }
    ClearCurrentError();
    std::vector<double> rates;
    for (const AccountShare& s : rows)
        rates.push_back(s.rate);
    // Whole units when vouchers keep none: the lines are stored so and must
    // still add up to the amount they balance.
    const std::vector<Money> shares = SplitByRates(amount, rates, !m_ctx.keepDecimals);
    for (size_t k = 0; k < rows.size() && k < shares.size(); ++k) {
        // A zero share would only add an empty line. A negative one is booked with its size on the
        // other side: -30 becomes 30.
        const Money share = shares[k];
        if (share.isZero())
            continue;
        QString cy;
        if (!voucher::ChooseEntryCurrency(m_db, cy, m_ctx.baseCy, rows[k].account))
            return false;
        const Money size = share < Money() ? -share : share;
        const int at = voucher::MergeGeneratedEntry(m_db, m_header, m_entries, rows[k].account, cy, 1,
                                                    Value(rows[k].cls), rows[k].item, QString(), QString(),
                                                    share > Money() ? size : Money(), share > Money() ? Money() : size,
                                                    size, false, true, true);
        if (at >= 0 && at < int(m_entries.size())) {
            m_entries[size_t(at)].FExp = text;
            // Split lines carry no module tag and may have been merged, so the memory is updated
            // with the line's new totals.
            remember(at, true);
        }
    }
    return true;
}

// Works through the records, booking for each the change of value, then of impairment, then of
// depreciation. The first record's method supplies the summary for the adjustment lines and the
// voucher word; value changes use each record's own method. A failed value change only sets
// m_stopped and the record goes on, while a failed adjustment or split ends the build, before the
// final header rule and ordering.
void AssetVoucherBuilder::otherChange(bool balanced) {
    if (!m_batch || m_batch->empty())
        return;
    const Method m = method(m_batch->records.front().FAlterID);
    for (int i = 0; i < m_batch->count(); ++i) {
        const AssetChangeRecord& r = m_batch->records[size_t(i)];
        const Money o = r.FOrgValAlter;
        const Money a = ComputeDeprAdjustment(m_db, m_ctx, r, true);
        // The Drift variant books its change of accumulated impairment too,
        // so that the ledger follows what the document stores.
        const Money impairment = m_ctx.drift ? r.FAccumDevalueAlter : Money();
        if (o.isZero() && a.isZero() && impairment.isZero())
            continue;
        if (o > Money())
            m_stopped = !addition(i, true, balanced) || m_stopped;
        else if (o < Money())
            m_stopped = !reduction(i, true, balanced) || m_stopped;
        if (!impairment.isZero() && !impairmentLines(r, m, impairment, balanced)) {
            m_stopped = true;
            return;
        }
        if (a.isZero())
            continue;
        // Without a summary from the method, the text depends on whether the record itself changes
        // accumulated depreciation or the adjustment was only computed.
        const QString text = m.found && !common::IsBlank(m.summary)
                                 ? m.summary
                                 : (r.FAccumDeprAlter.isZero() ? u("调整以前折旧") : u("调整累计折旧"));
        if (!adjustmentLine(r.FDeprAcID, a, text, false)) {
            m_stopped = true;
            return;
        }
        if (balanced)
            continue;
        if (!splitLines(r.FAssetID, true, a, text)) {
            m_stopped = true;
            return;
        }
    }
    if (m_entries.empty())
        return;
    // Runs after the loop so that the method's word can replace the one addition or reduction
    // proposed, and so that the DA debits are placed after the FA debits.
    headerRule(m_batch->records.front().FChangeDate, m, true);
    orderLines(true);
}

void AssetVoucherBuilder::dropGenerated() {
    // The untagged lines of the last build go, unless the user changed them.
    for (const GeneratedLine& g : m_generated) {
        // Each memory removes at most one line, so two equal generated lines need two memories. If
        // the user changed 800 to 750, nothing matches and the line stays; since the memory is
        // cleared afterwards, it counts as the user's own from then on.
        for (size_t k = 0; k < m_entries.size(); ++k) {
            const VoucherEntry& e = m_entries[k];
            if (e.FModule.isEmpty() && same(e.FAcctID, g.account) && same(e.FCyID, g.cy) && same(e.FObjID, g.item) &&
                e.FDebit == g.debit && e.FCredit == g.credit) {
                voucher::RemoveVoucherEntry(m_header, m_entries, int(k));
                break;
            }
        }
    }
    m_generated.clear();
}

// Type 0 books additions, 10 reductions, and any other type an other change. The first two use
// m_batch unchecked, so the caller must make sure it is set.
void AssetVoucherBuilder::bookDocument(bool balanced) {
    if (m_type == 0) {
        // The call stands before the || on purpose: with m_stopped first, one failed asset would
        // keep the following ones from being booked.
        for (int i = 0; i < m_batch->count(); ++i)
            m_stopped = !addition(i, false, balanced) || m_stopped;
    } else if (m_type == 10) {
        for (int i = 0; i < m_batch->count(); ++i)
            m_stopped = !reduction(i, false, balanced) || m_stopped;
    } else {
        otherChange(balanced);
    }
}

// Restores the memory of untagged generated lines for a stored document. Without it a rebuild
// would take them for typed lines, find the voucher balanced by them and keep their old amounts
// after the document changes. Lines the user altered match nothing and remain theirs.
void AssetVoucherBuilder::adoptStoredLines(const ChangeBatch& stored, int type) {
    m_generated.clear();
    if (stored.empty() || m_entries.empty())
        return;
    // The document as stored, booked from nothing into a copy of the
    // voucher's header: the untagged lines that build makes are the ones
    // the save booked.
    voucher::VoucherHeader header = m_header;
    // Declared before the trial builder, which holds references to both the header copy and this
    // list.
    std::vector<VoucherEntry> entries;
    AssetVoucherBuilder trial(m_db, m_ctx, header, entries);
    trial.m_trial = true;
    trial.setDocument(&stored, ChangeMode::Modify, type);
    {
        // Its checks have nothing to tell the user: the voucher is only read.
        common::SilentUiService silent;
        // The previous service has to be put back before `silent` goes out of scope, or the
        // application would be left with a dangling one.
        common::UiService* shown = common::InstallUiService(&silent);
        // Passing false makes the build produce its counter and split lines, which are exactly the
        // ones to be recognised.
        trial.bookDocument(false);
        common::InstallUiService(shown);
    }
    // Marks lines already claimed, so two generated lines of 500 on the same account are matched
    // to two different entries and not twice to the first.
    std::vector<bool> taken(m_entries.size(), false);
    for (const GeneratedLine& g : trial.m_generated) {
        for (size_t k = 0; k < m_entries.size(); ++k) {
            const VoucherEntry& e = m_entries[k];
            if (!taken[k] && e.FModule.isEmpty() && same(e.FAcctID, g.account) && same(e.FCyID, g.cy) &&
                same(e.FObjID, g.item) && e.FDebit == g.debit && e.FCredit == g.credit) {
                taken[k] = true;
                m_generated.push_back(g);
                break;
            }
        }
    }
}

// Can be run again after each edit of the document: typed lines survive and generated ones are
// replaced. It does nothing in View mode and the modes above it, or without a batch.
void AssetVoucherBuilder::rebuild() {
    if (m_mode >= ChangeMode::View || !m_batch)
        return;
    m_stopped = false;
    // Taken before anything is removed, because the first line is usually a generated one and the
    // user's wording would go with it.
    const QString firstSummary = m_entries.empty() ? QString() : m_entries.front().FExp;
    dropGenerated();
    // The sum is taken after the untagged generated lines are gone but while the tagged ones still
    // stand. Asset debit 1000 against a typed credit of 1000 gives 0, so no counter line is
    // booked. If that credit was generated it is gone by now, the sum is 1000, and the counter
    // line is made again. Moving this above dropGenerated or below the next loop would break the
    // distinction.
    Money sum;
    for (const VoucherEntry& e : m_entries)
        sum += e.FDebit - e.FCredit;
    const bool balanced = sum.isZero() && !m_entries.empty();
    // The generated lines are booked afresh.  Kept in place with no amount
    // they would shift the positions the counter-line rule counts on, so
    // that a rebuild could book less than the first build; they go now
    // (the ordering puts the new ones where the old ones stood).
    for (size_t k = 0; k < m_entries.size();) {
        // After a removal the next line slides into position k, so k advances only when a line is
        // kept.
        if (voucher::IsFixedAssetEntry(m_entries[k]))
            voucher::RemoveVoucherEntry(m_header, m_entries, int(k));
        else
            ++k;
    }
    bookDocument(balanced);
    voucher::VoucherToOpen.mode = voucher::VoucherMode::Edit;
    // Removes lines with neither debit nor credit, including those left by a step that stopped
    // halfway and blank lines the user had added.
    for (size_t k = 0; k < m_entries.size();) {
        if (m_entries[k].FDebit.isZero() && m_entries[k].FCredit.isZero())
            voucher::RemoveVoucherEntry(m_header, m_entries, int(k));
        else
            ++k;
    }
    if (!firstSummary.trimmed().isEmpty() && !m_entries.empty())
        m_entries.front().FExp = firstSummary;
    // Every line carries the summary, as the lines of a typed voucher do.
    voucher::RepeatSummary(m_entries);
}

// Returns copies and leaves the input as it was. The test looks at the tag alone, so untagged
// counter and split lines are kept along with typed ones.
std::vector<VoucherEntry> KeepManualVoucherLines(const std::vector<VoucherEntry>& entries) {
    std::vector<VoucherEntry> kept;
    for (const VoucherEntry& e : entries)
        if (e.FModule != QLatin1String("FA") && e.FModule != QLatin1String("DA"))
            kept.push_back(e);
    return kept;
}

// Stops at the first account the user has no right to. Lines with a blank account are skipped,
// except under drift, where they go through the right check too. An empty list passes.
bool HasValidateAcctRight(const std::vector<VoucherEntry>& entries, bool drift) {
    for (const VoucherEntry& e : entries) {
        if (!drift && e.FAcctID.trimmed().isEmpty())
            continue;
        if (!admin::UserHasAccountRight(QString(), e.FAcctID.trimmed()))
            return false;
    }
    return true;
}

// An empty voucher passes, since there is nothing to number. A single line or unequal totals fail
// without a message here, so the caller cannot count on the user having been told. The group rules
// come next and the number last.
bool CheckVoucherNumberFree(Db& db, const voucher::VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                            const FAChangeKey& key) {
    if (entries.empty())
        return true;
    if (entries.size() == 1)
        return false;
    Money debit, credit;
    for (const VoucherEntry& e : entries) {
        debit += e.FDebit;
        credit += e.FCredit;
    }
    if (debit != credit)
        return false;
    if (!voucher::CheckVoucherGroupRules(db, header, entries, false))
        return false;
    // When a document is modified, its own voucher already occupies the number. If word and number
    // are still those stored with the document, the search below would find that very voucher and
    // refuse it, so the check ends here.
    auto q = db.prepare("SELECT IFNULL(FGroup, ''), IFNULL(FNum, 0) FROM FAVch WHERE FPeriod = ? AND FType = ? AND "
                        "FTypeNum = ? ORDER BY FAssetID LIMIT 1");
    if (q) {
        q->bindAll({key.FPeriod, key.type, key.number});
        if (q->next().valueOr(false) && q->value(0).toText() == header.FGroup && int(q->value(1).toInt()) == header.FNum)
            return true;
    }
    auto used = db.scalar("SELECT 1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? LIMIT 1",
                          {header.FPeriod, header.FGroup, header.FNum});
    ClearCurrentError();
    if (used && !used->isEmpty()) {
        common::ShowMessageBox(u("凭证字号已经被使用"), 64, u("信息提示"));
        return false;
    }
    return true;
}

}  // namespace qb::assets
