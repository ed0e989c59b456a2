// Deleting and restoring, in the voucher journal, the vouchers that the
// period-end runs made: the impairment and depreciation vouchers of the
// fixed assets and the exchange-rate adjustment voucher, each made by its
// own run on a set made and opened as the program does.
#include "tests/assets/asset_fixture.h"
#include "tests/period/period_end_fixture.h"
#include "tests/support/query_rows.h"

#include "assets/depreciation_run.h"
#include "assets/dlgFAJob.h"
#include "assets/impairment.h"
#include "basedata/currency_maintenance.h"
#include "db/gloptions.h"
#include "period/period_end/period_end_support.h"
#include "period/period_end/rate_adjustment_run.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/journal/journal_selection.h"

#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

using test::u;

// The grid row of the first entry of the voucher that the module made;
// 0 when the journal lists none.
int RowOfModule(Db& db, frmJournal& journal, const char* module) {
    const std::vector<JournalRow>& rows = journal.rowEntryIds();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto m = db.scalar("SELECT FModule FROM GLVch WHERE FID = ?", {qint64(rows[i].entryFid)});
        if (m && m->toText() == QLatin1String(module) && rows[i].entryId == 0)
            return int(i) + 2;
    }
    return 0;
}

class JournalAssetVouchers : public test::AssetFixture {
protected:
    int deprMade() { return int(db->scalar("SELECT fDeprMade FROM GLPref")->toInt()); }
    // The journal's Delete on the voucher of the module, confirmed.
    void deleteInJournal(const char* module) {
        frmJournal journal(*db);
        journal.BuildVoucherJournal();
        const int row = RowOfModule(*db, journal, module);
        ASSERT_GT(row, 0) << module;
        journal.grid().setCurrentRow(row);
        ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
        ASSERT_TRUE(journal.runCommand(QStringLiteral("Delete"))) << module;
        ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = ?", {QString::fromLatin1(module)}), 0)
            << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
};

// The impairment voucher is made before the depreciation voucher of the
// period.  Deleting it takes back the period's impairment, not the
// depreciation: the period stays depreciated, so the workloads stay closed
// and change documents keep to the depreciated state.  Deleting the
// depreciation voucher opens the period again.
TEST_F(JournalAssetVouchers, DeletingTheImpairmentVoucherLeavesThePeriodDepreciated) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    storeProvisions(currentPeriod(), {{QStringLiteral("A01"), QStringLiteral("100")}});
    assets::DepreciationRunOptions o;
    o.summary = u("计提减值准备");
    ASSERT_EQ(assets::RunImpairmentVoucher(*db, o).end, assets::RunEnd::Booked) << ui.prompts().join("|").toStdString();
    o.summary = u("结转折旧费用");
    ASSERT_EQ(assets::RunDepreciation(*db, o).end, assets::RunEnd::Booked) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(deprMade(), 1);
    ui.clearRecords();

    deleteInJournal("DV");
    EXPECT_EQ(deprMade(), 1);
    EXPECT_GT(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'FD'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FPeriod = ? AND IFNULL(FDevalue, 0) <> 0", {currentPeriod()}), 0);
    readChangeContext();
    EXPECT_TRUE(ctx.deprMade);
    ui.answer(common::MsgResult::No);
    { assets::dlgFAJob workloads(*db); }
    ASSERT_FALSE(ui.prompts().isEmpty());
    EXPECT_EQ(ui.prompts().front(), u("本期已经计提过固定资产折旧，不能再输入工作量，是否要查看工作量数据?"));
    ui.clearRecords();

    deleteInJournal("FD");
    EXPECT_EQ(deprMade(), 0);
    readChangeContext();
    EXPECT_FALSE(ctx.deprMade);
}

class JournalRateVouchers : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        if (HasFatalFailure())
            return;
        addCurrency("USD", 7.0);
        addSubAccount("1002", "100202", u("美元户"));
        changeAccount("100202", [](basedata::AccountRecord& a) {
            a.forCy = "USD";
            a.rateAdj = true;
        });
    }
    QString rows(const char* sql) { return test::QueryRows(*db, QString::fromUtf8(sql)).join('\n'); }
    // The journal's command on the adjustment voucher 转-1, confirmed.
    void onAdjustment(const char* command) {
        frmJournal journal(*db);
        journal.filterDialog().setPostOption(PostFilter::All);
        journal.BuildVoucherJournal();
        const int row = RowOfModule(*db, journal, "RA");
        ASSERT_GT(row, 0);
        journal.grid().setCurrentRow(row);
        ui.answer({common::MsgResult::Yes, common::MsgResult::Yes});
        ASSERT_TRUE(journal.runCommand(QString::fromLatin1(command))) << command;
        ui.clearRecords();
    }
};

// A voided adjustment voucher keeps the rates it set and their history, so
// that restoring it (恢复作废) finds them as they were; only when it goes
// for good are the rates of before the run given back.
TEST_F(JournalRateVouchers, AVoidedAdjustmentVoucherKeepsItsRatesUntilItGoes) {
    voucher({foreign("100202", "USD", 7.0, *Money::parse("1000"), true, *Money::parse("7000")),
             entry("1001", {}, *Money::parse("7000"))});
    post();
    period::RateAdjustmentRequest r;
    r.rates = {{"USD", 7.1}};
    r.exchangeAccount = "6603";
    r.group = u("转");
    r.summary = u("结转汇兑损益");
    ASSERT_EQ(period::AdjustExchangeRates(*db, r).outcome, period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    // A later voucher of the group: deleting 转-1 voids it.
    VoucherHeader h = header(u("转"), 0);
    std::vector<VoucherEntry> later{entry("1001", Money::units(1), {}), entry("6603", {}, Money::units(1))};
    ASSERT_EQ(save(VoucherMode::New, h, later), 0) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    const QString adjusted = rows("SELECT FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD'");
    ASSERT_EQ(adjusted.toStdString(), "7|7.1");

    onAdjustment("Delete");
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'RA' AND FDeleted = 1"), 2);
    EXPECT_EQ(rows("SELECT FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD'"), adjusted);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLRateAdjHist WHERE FGroup = ? AND FNum = 1", {u("转")}), 1);
    // While it may come back, the run is not made again over it: deleting
    // it for good later would give back rates that a new run had moved on.
    r.rates = {{"USD", 7.2}};
    EXPECT_EQ(period::AdjustExchangeRates(*db, r).outcome, period::RunOutcome::Refused);
    EXPECT_TRUE(ui.prompts().contains(u(period::kRateAdjRerunText))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD'"), adjusted);
    ui.clearRecords();

    onAdjustment("Undelete");
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'RA' AND FDeleted = 0"), 2);
    EXPECT_EQ(rows("SELECT FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD'"), adjusted);
    EXPECT_EQ(rows("SELECT FBegRate, FEndRate FROM GLRateAdjHist").toStdString(), "7|7");

    // Voided, then deleted for good: the rates of before the run come back.
    onAdjustment("Delete");
    onAdjustment("Delete");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'RA'"), 0);
    EXPECT_EQ(rows("SELECT FBegRate, FEndRate FROM GLCy WHERE FCyID = 'USD'").toStdString(), "7|7");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLRateAdjHist"), 0);
}

}  // namespace
}  // namespace qb::voucher
