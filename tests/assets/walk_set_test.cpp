// Not a test of its own: makes the account set a walk of the asset reports,
// card printing and the reports' drill-down on a display uses, in the data
// and config folders QB_WALK_HOME and QB_WALK_CONFIG.  The manager
// database's Manager creates the set and logs on; departments through the
// item editor's rules, the cards through the opening card's save, the
// period's depreciation through the depreciation run.  Run by hand, with
// both variables set, as
//   qb_assets_tests --gtest_also_run_disabled_tests --gtest_filter=AssetWalkSet.*
// (QB_WALK_DOCUMENTS set adds change documents, see below).
#include "admin/account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/sample_set.h"
#include "assets/changedoc/change_load.h"
#include "assets/changedoc/change_save.h"
#include "assets/changedoc/change_voucher.h"
#include "assets/depreciation_run.h"
#include "assets/opening_card.h"
#include "basedata/currency_maintenance.h"
#include "basedata/item_maintenance.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "opening/init_assets.h"
#include "opening/init_enable.h"
#include "opening/init_rows.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "voucher/voucher_handover.h"
#include "tests/assets/asset_fixture.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/walk_set.h"

#include <QDir>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

TEST(AssetWalkSet, DISABLED_Make) {
    const QString home = qEnvironmentVariable("QB_WALK_HOME"), config = qEnvironmentVariable("QB_WALK_CONFIG");
    if (home.isEmpty() || config.isEmpty())
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    QDir().mkpath(home);
    QDir().mkpath(config);
    qputenv("QUILLBOOK_HOME", (home + "/").toUtf8());
    qputenv("QUILLBOOK_CONFIG", (config + "/").toUtf8());
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    modules::RegisterModules();
    ASSERT_TRUE(admin::OpenManagerDb().ok());
    ASSERT_TRUE(admin::EnsureRegisterLocation());
    ASSERT_TRUE(db::EnsureTemplateAccountSet().ok());
    const QString file = home + u("/assets.AIS");
    admin::NewAccountSetPlan plan = admin::SampleAccountSetPlan(2024);
    plan.company = u("固定资产演示公司");
    ASSERT_TRUE(admin::CreateAccountSetAsManager(*admin::ManagerDb(), file, plan).ok())
        << ui.prompts().join("|").toStdString();
    admin::VerifiedUser manager;
    ASSERT_TRUE(admin::ReadVerifiedUser(*admin::ManagerDb(), QStringLiteral("Manager"), &manager));
    admin::ApplyVerifiedUser(manager);
    ASSERT_TRUE(admin::OpenAccountSet(file, false)) << ui.prompts().join("|").toStdString();
    Db& db = *db::CurrentDb();
    // The walk set's chart: the sample plan has no asset accounts, and this
    // helper only makes a set to look at by hand (no test reads it).
    auto acct = [&](const char* code, const char* name, const char* dc, int cls) {
        ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, "
                            "FDepartment, FMutiCls, FGroup) VALUES (?, ?, 1, 1, ?, ?, ?, 0, ?)",
                            {u(code), u(name), u(dc), cls > 0 ? Value(cls) : Value::null(), cls == 2,
                             u(dc) == "D" ? 501 : 101})
                        .ok());
    };
    acct("1601", "固定资产", "D", 0);
    acct("1602", "累计折旧", "C", 0);
    acct("1603", "固定资产减值准备", "C", 0);
    acct("5502", "管理费用", "D", 0);
    acct("5101", "制造费用", "D", 2);
    acct("5701", "资产减值损失", "D", 0);
    ASSERT_TRUE(db.exec("UPDATE GLPref SET FAssetAc = '1601', FDeprAc = '1602'").ok());
    ASSERT_TRUE(test::AddWalkItems(db, 2, {{"01", "管理部"}, {"02", "一车间"}, {"03", "二车间"}, {"04", "旧车间"}}));
    ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO FAGroup (FGroupID, FGroupName, FDeprMethod, FSalvageRate) VALUES "
                        "(1, ?, 1, 500), (2, ?, 1, 0)",
                        {u("机器设备"), u("运输工具")})
                    .ok());
    ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO FAAlter (FAlterID, FAlterName, FMode) VALUES (1, ?, 0)", {u("购入")}).ok());

    const CardContext ctx = ReadCardContext(db, true);
    struct A {
        const char *id, *name, *location;
        int group;
        const char* cost;
        double life;
        std::vector<DeptShare> depts;
        int accessories;
    };
    const A assets[] = {
        {"A001", "数控车床", "一号厂房", 1, "120000", 120, {}, 3},
        {"A002", "空压机", "二号厂房", 1, "36000", 62, {{QStringLiteral("02"), 60}, {QStringLiteral("03"), 40}}, 27},
        {"B001", "货车", "车库", 2, "180000", 96, {{QStringLiteral("04"), 100}}, 0},
    };
    for (const A& a : assets) {
        OpeningCard c;
        c.id = u(a.id);
        c.name = u(a.name);
        c.location = u(a.location);
        c.model = QStringLiteral("X-%1").arg(a.group);
        c.assetAcct = QStringLiteral("1601");
        c.deprAcct = QStringLiteral("1602");
        c.group = a.group;
        c.method = 1;
        c.alter = 1;
        c.entryDate = QDate(2023, 6, 10);
        c.life = a.life;
        c.periods = 6;
        c.orgValService = *Money::parse(u(a.cost));
        c.orgVal = c.orgValService;
        c.accumDepr = Money::units(std::int64_t(c.orgVal.toDouble() / a.life * 6));
        if (a.depts.size() <= 1) {
            c.dept = a.depts.empty() ? QStringLiteral("01") : a.depts.front().dept;
        } else {
            c.severalDepts = true;
            c.depts = a.depts;
        }
        c.expense = {QStringLiteral("5502"), 0, QString(), 100};
        for (int k = 1; k <= a.accessories; ++k)
            c.accessories.push_back({QString(u("附件") + QString::number(k)), QStringLiteral("M%1").arg(k), u("个"), 1,
                                     Money::units(10 * k)});
        auto r = SaveOpeningCard(db, c, ctx);
        ASSERT_TRUE(r.ok()) << a.id << " " << r.error().text.toStdString();
    }
    // With QB_WALK_OPENING set the set stays in its opening data, where the
    // opening cards are edited.
    if (!qEnvironmentVariableIsEmpty("QB_WALK_OPENING")) {
        admin::DetachAccountSet();
        return;
    }
    // The asset accounts' openings from the cards, the equity that balances
    // them, and the set enabled: the cards' current state comes with it.
    ASSERT_TRUE(opening::RefreshFAData(db, true).ok());
    acct("4001", "实收资本", "C", 0);
    const Money net = Money::fromRaw(db.scalar("SELECT SUM(FOrgVal) - SUM(FAccumDepr) FROM FABal")->toInt());
    opening::InitRow equity;
    equity.v[opening::kBal] = -net;
    ASSERT_TRUE(opening::StoreInitRow(db, "GLInitBal", {u("4001"), 0, u("*"), u("RMB")}, equity).ok());
    test::QuietEnableReporter reporter;
    ASSERT_TRUE(opening::EnableAccountSet(db, reporter))
        << reporter.message.toStdString() << ui.prompts().join("|").toStdString();
    // The truck's department closed since: marked deleted, for a reduction
    // to show.
    auto closed = basedata::DeleteItem(db, 2, QStringLiteral("04"));
    ASSERT_TRUE(closed.ok() && closed->kind == basedata::ItemDeletion::MarkDeleted);
    // US dollars for the change page's currencies, and the period's
    // depreciation booked.
    ASSERT_TRUE(basedata::AddCurrency(db, {QStringLiteral("USD"), u("美元"), 7, QStringLiteral("*")}).ok());
    DepreciationRunOptions run;
    run.summary = u("结转折旧费用");
    EXPECT_EQ(RunDepreciation(db, run).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    // With QB_WALK_DOCUMENTS set: an other change of A001's life, posted
    // with the depreciation, then an addition of N1 and N2 (in use before
    // its entry) saved as the document window saves it, for the change
    // journal's walk.
    if (!qEnvironmentVariableIsEmpty("QB_WALK_DOCUMENTS")) {
        ASSERT_TRUE(db.exec("UPDATE FAAlter SET FAcctID = '4001', FVchGroup = '    ', FExp = ? WHERE FAlterID = 1",
                            {u("购入固定资产")})
                        .ok());
        ChangeContext cc = ReadChangeContext(db, false, true);
        cc.user = QStringLiteral("Manager");
        const auto save = [&](ChangeBatch& b, int type) {
            voucher::SharedVoucherHeader = {};
            voucher::SharedVoucherEntries.clear();
            AssetVoucherBuilder builder(db, cc, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
            builder.setDocument(&b, ChangeMode::New, type);
            builder.rebuild();
            ChangeSave saved{b, ChangeMode::New, type, {}, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries,
                             QString()};
            return SaveAssetDocument(db, cc, saved);
        };
        AssetChangeRecord life;
        ASSERT_TRUE(ReadAssetBalance(db, cc, ChangeKind{ChangeMode::New, 2}, cc.currPeriod, u("A001"), life));
        life.FChangeDate = QDate(2024, 1, 20);
        life.FLifeAlter = 12;
        ChangeBatch other;
        other.addLoaded(life, u("A001"));
        ASSERT_TRUE(save(other, 2)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(db.exec("UPDATE GLPref SET fCheckVch = 0").ok());
        period::PostingRequest posting;
        posting.gapRule = period::GapRule::Allow;
        ASSERT_EQ(period::RunPosting(db, posting).outcome, period::PostingOutcome::Posted)
            << ui.prompts().join("|").toStdString();
        ChangeBatch added;
        for (const char* id : {"N1", "N2"}) {
            AssetChangeRecord& r = added.add(QDate(2024, 1, 20), cc.baseCy);
            r.FAssetID = u(id);
            r.FAssetName = u("新设备") + u(id);
            r.FAssetAcID = QStringLiteral("1601");
            r.FDeprAcID = QStringLiteral("1602");
            r.FGroupID = 1;
            r.FDeptObjID = QStringLiteral("02");
            r.expense = {QStringLiteral("5502"), 0, QString(), 100};
            r.FLife = 60;
            r.FCyID = cc.baseCy;
            r.FExchrate = QStringLiteral("1");
            r.FOrgVal = r.FOrgValFor = Money::units(3000);
            r.FChangeDate = QDate(2024, 1, 20);
            r.FAlterID = 1;
            r.FUseBeforeService = QLatin1String(id) == QLatin1String("N2");
            if (r.FUseBeforeService) {
                r.FBeginUseDate = QDate(2023, 1, 1);
                r.FPeriodsBeforeService = 12;
            }
            r.accessories.assign(100, Accessory{});
        }
        ASSERT_TRUE(save(added, 0)) << ui.prompts().join("|").toStdString();
    }
    admin::DetachAccountSet();
}

}  // namespace
}  // namespace qb::assets
