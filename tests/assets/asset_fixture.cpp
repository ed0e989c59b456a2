/*
 * Prepares an account set for the fixed-asset tests and wraps the program's own routines in short
 * steps that fail the test with the routine's message. SetUp adds the accounts and departments
 * that the cards refer to. A test then adds categories and opening cards, enables the set, and
 * from there works with change documents, workloads, provisions, posting and closing. The enabled
 * flag divides the two phases. Change documents also need the change context to be read first, and
 * they pass their voucher through the shared header and entries.
 */
#include "tests/assets/asset_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "assets/changedoc/change_load.h"
#include "assets/changedoc/change_save.h"
#include "assets/changedoc/change_voucher.h"
#include "assets/code_tables.h"
#include "assets/impairment.h"
#include "assets/opening_card.h"
#include "assets/workload.h"
#include "basedata/account_maintenance.h"
#include "basedata/item_maintenance.h"
#include "opening/init_assets.h"
#include "opening/init_enable.h"
#include "opening/init_rows.h"
#include "period/period_close.h"
#include "period/posting_run.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "voucher/voucher_handover.h"

#include <gtest/gtest.h>
#include <tuple>

namespace qb::test {

// A failed ASSERT leaves only the function it stands in. The caller has to ask HasFatalFailure
// itself, or the set-up would go on with a database or an account that is not there.
void AssetFixture::SetUp() {
    VoucherStoreFixture::SetUp();
    if (HasFatalFailure())
        return;
    // Through the chart's editor: 559301 makes 5593 a parent, no detail account.
    for (const auto& [code, name, cls] : std::initializer_list<std::tuple<const char*, const char*, int>>{
             {"1601", "固定资产", 0},
             {"1698", "累计折旧一", 0},
             {"1697", "累计折旧二", 0},
             {"5591", "折旧费用一", 0},
             {"5592", "折旧费用二", 0},
             {"5593", "间接制造费用", 0},
             {"559301", "车间", 0},
             {"5594", "部门费用", 2},
             {"1699", "资产减值准备一", 0},
             // Contra accounts by department.
             {"5595", "资产减值损失一", 2},
             {"5596", "资产减值损失二", 2}}) {
        // The table is worked from top to bottom, so a parent has to stand before its child: 5593
        // is added before 559301, whose proposal is made from it.
        addChartAccount(QString::fromLatin1(code), QString::fromUtf8(name), cls);
        if (HasFatalFailure())
            return;
    }
    addDepartment("01", QStringLiteral("一车间"));
    addDepartment("02", QStringLiteral("二车间"));
    setPref("FDeprAc", QStringLiteral("1698"));
    setPref("FGroupVch", false);
    // The document window's voucher starts empty (an earlier test's stays).
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    // Prompts raised while preparing the set are dropped, so a test sees just those its own steps
    // cause.
    ui.clearRecords();
}

// Adds the account, or modifies it when the code already exists, so callers need not know what the
// chart starts with. It goes through the same check as an edit would, and a refusal fails the test
// with its text.
void AssetFixture::addChartAccount(const QString& code, const QString& name, int cls) {
    auto old = basedata::ReadAccount(*db, code);
    ASSERT_TRUE(old.ok());
    // A code longer than four characters is a child of its first four: 559301 is proposed under
    // 5593. A shorter one is proposed with no parent.
    basedata::AccountRecord r = code.size() > 4 ? basedata::ProposeChildAccount(*db, code.left(4))
                                                : basedata::ProposeChildAccount(*db, QString());
    if (*old)
        r = **old;
    // Code and name are set last, over either the proposal or the existing record. An existing
    // account thus keeps its other fields but takes the given name.
    r.code = code;
    r.name = name;
    if (!*old && code.size() <= 4) {
        // A first-level account in the group of its first digit.
        const int first = code.left(1).toInt();
        // For example, 4001 starts with 4 and goes to group 300, while 1601 goes to 101 and 5591,
        // which matches none of the three digits, to 503. Children skip this and keep the group of
        // their proposal.
        r.group = first == 1 ? 101 : first == 2 ? 201 : first == 4 ? 300 : 503;
    }
    // Class 0 leaves the record's class as it is. Class 2 is the department class, so it also sets
    // the department flag.
    if (cls > 0) {
        r.classId = cls;
        r.department = cls == 2;
    }
    // The code passed last is the one being edited; it is empty for a new account. The result has
    // two layers: ok() tells whether the check could run, and the value inside holds a refusal if
    // there is one.
    auto refusal = basedata::CheckAccount(*db, r, *old ? code : QString());
    ASSERT_TRUE(refusal.ok());
    ASSERT_FALSE(*refusal) << (*refusal)->text.toStdString();
    auto saved = *old ? basedata::ModifyAccount(*db, code, r) : basedata::AddAccount(*db, r);
    ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
}

void AssetFixture::addDepartment(const QString& code, const QString& name) {
    basedata::ItemRecord r;
    r.classId = 2;
    r.code = code;
    r.name = name;
    auto refusal = basedata::CheckItem(*db, r, true);
    ASSERT_TRUE(refusal.ok());
    ASSERT_FALSE(*refusal) << (*refusal)->text.toStdString();
    auto saved = basedata::AddItem(*db, r);
    ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
}

// The rights are saved before the clerk logs on. Logging on opens the set again, so the fixture's
// db is replaced by the current one; later steps would otherwise keep using the earlier
// connection.
void AssetFixture::logOnAsClerk(const std::set<admin::AccessTriple>& rights) {
    ASSERT_TRUE(AddClerk(*db));
    ASSERT_TRUE(SaveUserAccess(*db, QStringLiteral("clerk"), rights));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_TRUE(db);
}

void AssetFixture::addCategories() {
    int expected = 1;
    for (const char* name : {"房屋及建筑物", "机器设备", "运输工具"}) {
        auto saved = assets::SaveCategory(*db, 0, QString::fromUtf8(name), 1, 0);
        ASSERT_TRUE(saved.ok() && saved->saved) << (saved.ok() ? saved->message : saved.error().text).toStdString();
        // The ids must come out as 1, 2 and 3, because tests name a category by number. This holds
        // only if no category was added before.
        ASSERT_EQ(saved->id, expected++);
    }
}

void AssetFixture::postAll() {
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    // Gaps in the numbering are allowed for this run, so a test may post vouchers without filling
    // every number.
    const auto r = period::RunPosting(*db, request);
    ASSERT_EQ(r.outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

// The answer is queued before the closing starts, as the question comes up while ClosePeriod is
// running. The prompts are cleared only after success, so a failure can still print them.
void AssetFixture::closePeriod() {
    // Yes to the question about the period-end tasks not done (the
    // profit-and-loss transfer, the cashier's close).
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(period::ClosePeriod(*db), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
}

// The cells are matched to the sheet by position, so one is built for each asset in the sheet's
// order. An asset that was not typed sends its present job back unchanged. If an id is given
// twice, the later text wins.
void AssetFixture::storeWorkloads(int period, const std::vector<std::pair<QString, QString>>& typed) {
    auto sheet = assets::ReadWorkloadAssets(*db, period);
    ASSERT_TRUE(sheet.ok()) << sheet.error().text.toStdString();
    std::vector<QString> cells;
    for (const assets::WorkloadAsset& a : *sheet) {
        QString cell = QString::number(a.job);
        for (const auto& [id, text] : typed)
            if (id == a.id)
                cell = text;
        cells.push_back(cell);
    }
    auto stored = assets::StoreWorkloads(*db, period, *sheet, cells);
    ASSERT_TRUE(stored.ok()) << stored.error().text.toStdString();
    ASSERT_FALSE(*stored) << (*stored)->message.toStdString();
}

// Only the typed assets are sent here, unlike the workloads, where the whole sheet goes back. Each
// id must be found in the sheet and its amount must pass the check before anything is saved. The
// text has to be a valid amount, since the parsed value is taken without a test.
void AssetFixture::storeProvisions(int period, const std::vector<std::pair<QString, QString>>& typed) {
    auto status = assets::ImpairmentSheetStatus(*db, period);
    ASSERT_TRUE(status.ok() && status->editable) << (status.ok() ? status->label : status.error().text).toStdString();
    auto sheet = assets::ReadImpairmentSheet(*db, period, true, true);
    ASSERT_TRUE(sheet.ok()) << sheet.error().text.toStdString();
    std::vector<assets::SheetEntry> entries;
    for (const auto& [id, text] : typed) {
        bool found = false;
        for (const assets::SheetRow& row : *sheet) {
            if (row.id != id)
                continue;
            found = true;
            ASSERT_EQ(assets::CheckProvision(row, *Money::parse(text)), QString()) << id.toStdString();
            entries.push_back({id, text, row.noAccount});
        }
        ASSERT_TRUE(found) << id.toStdString();
    }
    ASSERT_TRUE(assets::SaveImpairmentSheet(*db, period, entries).ok());
}

int AssetFixture::currentPeriod() {
    return int(db->scalar("SELECT FCurrPeriod FROM GLPref")->toInt());
}

// Turns a plan into an opening card and saves it through the program's own routine. This works
// only before enableSet, because the enabling carries the cards over into their current state.
void AssetFixture::addAsset(const AssetPlan& s) {
    ASSERT_FALSE(enabled) << "cards after the enabling come with an addition";
    auto money = [](const char* t) { return *Money::parse(QString::fromLatin1(t)); };
    assets::OpeningCard c;
    c.drift = s.drift;
    c.id = s.id;
    c.name = s.name.isEmpty() ? s.id : s.name;
    c.assetAcct = cardAssetAccount;
    c.deprAcct = s.deprAccount;
    c.devalueAcct = s.devalueAccount;
    c.entryDate = QDate(2023, 6, 1);
    c.group = s.group;
    c.status = s.status;
    c.method = s.method;
    c.life = s.life;
    c.periods = s.periods;
    c.jobUnit = s.jobUnit;
    // One cost fills both the original value and the value at entry into service, and one
    // accumulated depreciation fills both depreciation fields, so the card has no history between
    // the two dates.
    c.orgValService = c.orgVal = money(s.cost);
    c.deprService = c.accumDepr = money(s.accum);
    c.salvage = money(s.salvage);
    c.devalue = money(s.devalue);
    // The basis is the value at entry: the whole cost over the whole life.
    c.formularyType = s.formularyType;
    c.model = s.model;
    c.location = s.location;
    c.factory = s.factory;
    c.remark = s.remark;
    c.alter = s.alter;
    c.deprAll = s.deprAll;
    // The department flag follows the plan's list, while the expense and contra lists are always
    // marked as several, even with one line or none.
    c.severalDepts = !s.departments.empty();
    for (const auto& [dept, rate] : s.departments)
        c.depts.push_back({dept, rate, rate});
    c.severalExpense = true;
    for (const auto& e : s.expense)
        c.expenses.push_back({e.account, e.cls, e.item, e.rate});
    c.severalContra = true;
    for (const auto& e : s.contra)
        c.contras.push_back({e.account, e.cls, e.item, e.rate});
    const assets::CardContext ctx = assets::ReadCardContext(*db, true);
    auto r = assets::SaveOpeningCard(*db, c, ctx);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    // The saved card is left alone for 1. Other values are written straight into the balance row
    // after the save.
    if (s.post != 1) {
        // The booking state an addition (0) or a reduction (2, 3) leaves,
        // for tests about what is listed by it and not about the document.
        auto set = db->exec("UPDATE FABal SET FPost = ? WHERE FAssetID = ?", {s.post, s.id});
        ASSERT_TRUE(set.ok()) << set.error().text.toStdString();
    }
}

// The order matters: the asset openings are taken from the cards first, then the remaining
// difference is put on the capital account, and only then is the set enabled.
void AssetFixture::enableSet() {
    ASSERT_FALSE(enabled);
    // The asset accounts' openings from the cards, the capital that balances
    // them, and the set enabled: the cards' current state (period 0) comes
    // with it.
    ASSERT_TRUE(opening::RefreshFAData(*db, true).ok());
    // The openings of the accounts without sub-accounts (a parent's row
    // sums its children's).
    auto net = db->scalar("SELECT IFNULL(SUM(I.FBal), 0) FROM GLInitBal I WHERE I.FClsID = 0 AND I.FCyID = 'RMB' AND "
                          "NOT EXISTS (SELECT 1 FROM GLAcct C WHERE C.FAcctID LIKE I.FAcctID || '_%')");
    ASSERT_TRUE(net.ok());
    // If the openings of the lowest accounts add up to 1000, account 4001 gets -1000 and the total
    // is zero. With nothing to balance, the account is not touched. Parents are left out of the
    // sum, for 5593 would count the amounts of 559301 a second time.
    if (!net->toMoney().isZero()) {
        addChartAccount(QStringLiteral("4001"), QStringLiteral("实收资本"), 0);
        opening::InitRow equity;
        equity.v[opening::kBal] = -net->toMoney();
        ASSERT_TRUE(opening::StoreInitRow(*db, "GLInitBal", {QStringLiteral("4001"), 0, QStringLiteral("*"),
                                                             QStringLiteral("RMB")},
                                          equity)
                        .ok());
    }
    QuietEnableReporter reporter;
    ASSERT_TRUE(opening::EnableAccountSet(*db, reporter))
        << reporter.message.toStdString() << ui.prompts().join("|").toStdString();
    enabled = true;
    ui.clearRecords();
}

// Call this before building or saving change documents: they take the base currency and the user
// from this copy. It does not follow a later log-on by itself.
void AssetFixture::readChangeContext() {
    ctx = assets::ReadChangeContext(*db, false, true);
    ctx.user = common::CurrentSession.userName;
}

// Fills a record for an asset to be added but saves nothing. The period number serves as the
// month, so in period 3 the change is dated 20 March 2024. The exchange rate is 1, which is why
// the foreign and the base amount are equal.
assets::AssetChangeRecord AssetFixture::additionOf(const QString& id, const char* cost, int method, int category) {
    assets::AssetChangeRecord r;
    r.FAssetID = id;
    r.FAssetName = QString::fromUtf8("车床") + id;
    r.FAssetAcID = cardAssetAccount;
    r.FDeprAcID = "1698";
    r.FGroupID = category;
    r.FDeptObjID = "01";
    r.expense = {"5591", 0, QString(), 100};
    r.FDeprMethod = 1;
    r.FLife = 60;
    r.FCyID = ctx.baseCy;
    r.FExchrate = "1";
    r.FOrgVal = *Money::parse(QString::fromLatin1(cost));
    r.FOrgValFor = r.FOrgVal;
    r.FFormularyType = 0;
    r.FChangeDate = QDate(2024, currentPeriod(), 20);
    r.FAlterID = method;
    r.accessories.assign(100, assets::Accessory{});
    return r;
}

// Starts from the asset's stored balance and alters its life and, if asked, its status; status 0
// means leave it. It returns false when the balance cannot be read or the document is not saved.
// The shared voucher is emptied first so that no lines of an earlier document are carried along.
bool AssetFixture::saveOtherChange(const QString& id, double life, int status) {
    assets::AssetChangeRecord o;
    if (!assets::ReadAssetBalance(*db, ctx, assets::ChangeKind{1, 2}, currentPeriod(), id, o))
        return false;
    o.FChangeDate = QDate(2024, currentPeriod(), 20);
    o.FAssetAcID = cardAssetAccount;
    o.FLifeAlter = life;
    if (status)
        o.FStatus = status;
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    assets::ChangeBatch b = batchOf({o}, {id});
    return buildAndSave(b, 1, 2);
}

// Keeps the three lists equally long, one entry per record. A record without a matching original
// id gets an empty one, so additions can leave the second argument short or empty.
assets::ChangeBatch AssetFixture::batchOf(std::vector<assets::AssetChangeRecord> records,
                                          std::vector<QString> originals) {
    assets::ChangeBatch b;
    for (size_t i = 0; i < records.size(); ++i) {
        b.records.push_back(records[i]);
        b.originalIds.push_back(i < originals.size() ? originals[i] : QString());
        b.loaded.emplace_back();
    }
    b.current = 0;
    return b;
}

// The voucher is rebuilt from the batch before saving, since the save takes its header and entries
// from the same shared variables the builder is given.
bool AssetFixture::buildAndSave(assets::ChangeBatch& b, int mode, int type, assets::FAChangeKey key,
                                const QString& adjustAc) {
    assets::AssetVoucherBuilder builder(*db, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
    builder.setDocument(&b, mode, type);
    builder.rebuild();
    assets::ChangeSave save{b, mode, type, key, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries, adjustAc};
    return assets::SaveAssetDocument(*db, ctx, save);
}

// Gives the asset, voucher and preference tables as one text, so a test can compare the state
// before and after a step. Sorting by the first three columns keeps the row order from depending
// on storage. A table that cannot be queried is skipped.
QString AssetFixture::dump() {
    QString text;
    for (const char* t : {"FABal", "FABalDept", "FABalExpense", "FABalDevalue", "FAJob", "GLVch", "GLVchMaxNum", "GLPref"}) {
        auto q = db->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QString::fromLatin1(t)));
        if (!q)
            continue;
        while (q->next().valueOr(false)) {
            for (int i = 0; i < q->columnCount(); ++i)
                text += q->value(i).toText() + QLatin1Char('|');
            text += QLatin1Char('\n');
        }
    }
    return text;
}

// Takes the newest log entry of the function, by highest log id. The result is -1 when there is no
// entry or no value.
int AssetFixture::lastLogState(const QString& functionId) {
    auto v = db->scalar("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY FLogID DESC LIMIT 1", {functionId});
    return v && !v->isMissing() ? int(v->toInt()) : -1;
}

}  // namespace qb::test
