// The workload sheet and the impairment worksheet: who reaches them from the
// depreciation command, and what they store once another workstation has
// booked the period while they were open.
#include "tests/assets/asset_fixture.h"
#include "tests/support/second_workstation.h"
#include "tests/support/walk_set.h"

#include "admin/rights.h"
#include "assets/depreciation_run.h"
#include "assets/dlgDevalue.h"
#include "assets/dlgFAJob.h"
#include "assets/impairment.h"
#include "assets/opening_card.h"
#include "assets/workload.h"
#include "opening/init_assets.h"
#include "opening/init_enable.h"
#include "opening/init_rows.h"
#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "platform/entry_grid/entry_grid.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include "db/glpref.h"

#include <gtest/gtest.h>
#include <memory>

namespace qb::assets {
namespace {

using test::u;

// Closes every modal dialog that shows until `done` is set, keeping their
// names in order.  The state outlives the test: the last timer may fire
// after it.
struct ModalCloser {
    QStringList shown;
    bool done = false;
};

void CloseModals(const std::shared_ptr<ModalCloser>& closer) {
    if (closer->done)
        return;
    if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        closer->shown << w->objectName();
        w->reject();
    }
    QTimer::singleShot(10, [closer] { CloseModals(closer); });
}

class PeriodSheets : public test::AssetFixture {
protected:
    void addWorkloadAsset() {
        test::AssetPlan w;
        w.id = "W01";
        w.method = 2;
        w.life = 1000;
        w.jobUnit = u("小时");
        addAsset(w);
    }
    QString job() {
        auto v = db->scalar("SELECT FJob FROM FAJob WHERE FPeriod = 1 AND FAssetID = 'W01'");
        return v && !v->isMissing() ? QString::number(v->toDouble()) : QStringLiteral("none");
    }
    QString provision(int period) {
        auto v = db->scalar("SELECT FPreDevalue FROM FABal WHERE FPeriod = ? AND FAssetID = 'A01'", {period});
        return v ? v->toMoney().toString(2) : QString();
    }
};

// The depreciation command offers the workload sheet when workloads are
// missing; the sheet asks the workload right, as its own command does.
TEST_F(PeriodSheets, TheDepreciationCommandOpensTheWorkloadSheetOnlyForAUserWithItsRight) {
    addWorkloadAsset();
    enableSet();
    RegisterAssetCommands();
    logOnAsClerk({{2, 0, 4096}});
    ASSERT_TRUE(admin::HasAccess(2, 0, 4096, false));
    ASSERT_FALSE(admin::HasAccess(2, 0, 2048, false));
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);  // enter the workloads now
    auto closer = std::make_shared<ModalCloser>();
    QTimer::singleShot(0, [closer] { CloseModals(closer); });
    common::FindNavigatorCommand("mnuWFADepr")->handler();
    closer->done = true;
    QApplication::processEvents();
    const QStringList shown = closer->shown;
    EXPECT_EQ(ui.boxes().front().prompt, u("本期有些用工作量法折旧的固定资产没有输入工作量，是否要输入工作量？"));
    EXPECT_FALSE(shown.contains("dlgFAJob")) << shown.join(" ").toStdString();
    ASSERT_GE(ui.boxes().size(), 2u);
    EXPECT_TRUE(ui.boxes()[1].prompt.startsWith(u("没有权限［"))) << ui.prompts().join("|").toStdString();
    // The run goes on to its wizard all the same.
    EXPECT_TRUE(shown.contains("dlgDepr")) << shown.join(" ").toStdString();
}

constexpr char kSetVariable[] = "QB_FA_WS2_SET";

// The other workstation: logs on to the same file and books the period's
// impairment voucher, printing "WS2 <outcome>".
class OtherImpairmentWorkstation : public test::AdminFixture {};

TEST_F(OtherImpairmentWorkstation, BooksTheProvisions) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    DepreciationRunOptions o;
    o.summary = u("结转减值准备费用");
    const RunEnd end = RunImpairmentVoucher(*db::CurrentDb(), o).end;
    std::printf("WS2 %s\n", end == RunEnd::Booked ? "booked" : "refused");
    std::fflush(stdout);
}

// A sheet opened before another workstation booked the period (its
// depreciation, its impairment voucher) stores nothing more: the voucher
// holds the figures the sheet showed then, and a later store would part
// the asset books from the ledger at the period's close.
TEST_F(PeriodSheets, AWorkloadTypedWhileAnotherWorkstationDepreciatesIsRefused) {
    addWorkloadAsset();
    test::AssetPlan straight;  // what the other workstation's voucher books
    straight.id = "A01";
    addAsset(straight);
    enableSet();
    dlgFAJob dialog(*db);
    ASSERT_TRUE(dialog.loaded());
    dialog.grid()->setText(1, 3, "40");
    ASSERT_EQ(test::RunSecondWorkstation("OtherAssetWorkstation.Depreciates", kSetVariable, file), "booked");
    ui.clearRecords();
    dialog.save();
    EXPECT_EQ(job(), "none");
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, u("本期已经计提过固定资产折旧，不能再输入工作量。"));
    EXPECT_TRUE(dialog.grid()->locked(1, 3));
}

TEST_F(PeriodSheets, AProvisionTypedWhileAnotherWorkstationBooksTheImpairmentIsRefused) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    storeProvisions(1, {{"A01", "100"}});
    dlgDevalue sheet(*db);
    ASSERT_EQ(sheet.grid()->rows(), 1);
    sheet.grid()->setText(1, 8, "200");
    sheet.cellEntered(1, 8);
    ASSERT_EQ(test::RunSecondWorkstation("OtherImpairmentWorkstation.BooksTheProvisions", kSetVariable, file),
              "booked");
    ui.clearRecords();
    EXPECT_FALSE(sheet.save());
    EXPECT_EQ(provision(1), "100.00");
    EXPECT_EQ(provision(0), "100.00");
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("本期已经生成减值准备凭证"))) << ui.prompts().join("|").toStdString();
    // The sheet shows what is stored, locked.
    EXPECT_EQ(sheet.grid()->text(1, 8), "100.00");
    EXPECT_TRUE(sheet.grid()->locked(1, 8));
}

// Not a test of its own: makes the set a walk of the workload sheet, the
// impairment worksheet and an other change of the small-enterprise window
// uses, in the folders QB_WALK_HOME and QB_WALK_CONFIG.  The cards through
// the opening card's save, the set enabled; no depreciation yet.  Run by
// hand as
//   qb_assets_tests --gtest_also_run_disabled_tests --gtest_filter=PeriodSheetsWalkSet.*
TEST(PeriodSheetsWalkSet, DISABLED_Make) {
    QString home;
    if (!test::UseWalkFolders(home))
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    Db* set = test::CreateAndOpenWalkSet(home + u("/sheets.AIS"), u("期末演示公司"), ui);
    ASSERT_TRUE(set);
    Db& db = *set;
    // The walk set's chart and regime: this helper only makes a set to look
    // at by hand (no test reads it).
    auto acct = [&](const char* code, const char* name, const char* dc) {
        ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, "
                            "FDepartment, FMutiCls, FGroup) VALUES (?, ?, 1, 1, ?, NULL, 0, 0, ?)",
                            {u(code), u(name), u(dc), u(dc) == "D" ? 501 : 101})
                        .ok());
    };
    acct("1601", "固定资产", "D");
    acct("1602", "累计折旧", "C");
    acct("1603", "固定资产减值准备", "C");
    acct("5502", "管理费用", "D");
    acct("5701", "资产减值损失", "D");
    // The asset, depreciation and impairment accounts as the advanced
    // options' save writes them (parameters 22, 23 and 73).
    for (const auto& [index, code] : {std::pair{22, "1601"}, std::pair{23, "1602"}, std::pair{73, "1603"}})
        ASSERT_TRUE(db::SetPref(index, QString::fromLatin1(code)));
    if (db.columnExists("GLPref", "FIsDriftVer")) {
        ASSERT_TRUE(db.exec("UPDATE GLPref SET FIsDriftVer = 1").ok());
    }
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    ASSERT_TRUE(test::AddWalkItems(db, 2, {{"01", "管理部"}}));
    ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO FAGroup (FGroupID, FGroupName, FDeprMethod, FSalvageRate) VALUES "
                        "(2, ?, 1, 0)",
                        {u("机器设备")})
                    .ok());
    ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO FAAlter (FAlterID, FAlterName, FMode) VALUES (1, ?, 0)", {u("购入")}).ok());
    const CardContext ctx = ReadCardContext(db, true);
    for (int k = 0; k < 2; ++k) {
        OpeningCard c;
        c.drift = true;
        c.id = k == 0 ? QStringLiteral("A001") : QStringLiteral("W001");
        c.name = k == 0 ? u("数控车床") : u("挖掘机");
        c.assetAcct = QStringLiteral("1601");
        c.deprAcct = QStringLiteral("1602");
        c.devalueAcct = QStringLiteral("1603");
        c.group = 2;
        c.method = k == 0 ? 1 : 2;
        c.jobUnit = k == 0 ? QString() : u("小时");
        c.alter = 1;
        c.entryDate = QDate(2023, 6, 10);
        c.life = k == 0 ? 60 : 1000;
        c.orgValService = c.orgVal = *Money::parse(k == 0 ? QStringLiteral("12000") : QStringLiteral("50000"));
        c.devalue = k == 0 ? *Money::parse(QStringLiteral("100")) : Money();
        c.dept = QStringLiteral("01");
        c.expense = {QStringLiteral("5502"), 0, QString(), 100};
        c.severalContra = true;
        c.contras.push_back({QStringLiteral("5701"), 0, QStringLiteral("*"), 100});
        auto r = SaveOpeningCard(db, c, ctx);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    ASSERT_TRUE(opening::RefreshFAData(db, true).ok());
    acct("4001", "实收资本", "C");
    const Money net = Money::fromRaw(db.scalar("SELECT SUM(FOrgVal) - SUM(FAccumDepr) FROM FABal")->toInt()) -
                      *Money::parse(QStringLiteral("100"));
    opening::InitRow equity;
    equity.v[opening::kBal] = -net;
    ASSERT_TRUE(opening::StoreInitRow(db, "GLInitBal", {u("4001"), 0, u("*"), u("RMB")}, equity).ok());
    test::QuietEnableReporter reporter;
    EXPECT_TRUE(opening::EnableAccountSet(db, reporter))
        << reporter.message.toStdString() << ui.prompts().join("|").toStdString();
    admin::DetachAccountSet();
}

}  // namespace
}  // namespace qb::assets
