// What a reduction takes over from the asset it reduces: the period's
// depreciation as the depreciation run books it.
#include "tests/assets/asset_fixture.h"

#include "assets/changedoc/change_load.h"
#include "assets/depreciation_run.h"
#include "assets/impairment.h"
#include "db/gloptions.h"
#include "voucher/voucher_handover.h"

#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

class ReductionFigures : public test::AssetFixture {
protected:
    Money reducedAccum() {
        AssetChangeRecord r;
        EXPECT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{ChangeMode::New, 10}, currentPeriod(), "A01", r));
        return r.FAccumDepr;
    }
    Money booked() {
        auto v = db->scalar("SELECT FDepr FROM FABal WHERE FPeriod = ? AND FAssetID = 'A01'", {currentPeriod()});
        EXPECT_TRUE(v.ok());
        return v ? v->toMoney() : Money();
    }
};

// The reduction's accumulated depreciation carries the period's
// depreciation; the depreciation voucher credits what the run computed, so
// the reduction takes that figure, or the disposed asset leaves a remainder
// on the accumulated-depreciation account: the run rounds to whole units in
// a set whose vouchers keep none, and re-bases an asset impaired in the
// period on its net value.
class ReductionDepreciation : public ReductionFigures {
protected:
    void check(bool wholeUnits, const char* provision, const char* expected, bool runFirst = true) {
        setPref("FVchNeedDecimal", !wholeUnits);
        const bool impaired = *provision != 0;
        ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), impaired));
        test::AssetPlan a;
        a.id = "A01";
        a.cost = "10000";
        a.life = 21;
        a.formularyType = 2;  // an impairment re-bases on the net value
        addAsset(a);
        enableSet();
        if (impaired) {
            storeProvisions(1, {{"A01", QString::fromLatin1(provision)}});
            ASSERT_EQ(RunImpairmentVoucher(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
        }
        if (runFirst) {
            DepreciationRunOptions o;
            o.summary = u("结转折旧费用");
            ASSERT_EQ(RunDepreciation(*db, o).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
            EXPECT_EQ(booked().toString(2), QString::fromLatin1(expected));
        }
        ctx = ReadChangeContext(*db, true, true);
        EXPECT_EQ(reducedAccum().toString(2), QString::fromLatin1(expected));
    }
};

TEST_F(ReductionDepreciation, InWholeUnits) {
    check(true, "", "476.00");  // 10000 / 21 = 476.19
}

TEST_F(ReductionDepreciation, ImpairedInThePeriod) {
    check(false, "2100", "376.19");  // (10000 - 2100) / 21
}

// Before the run, the figure it would book.
TEST_F(ReductionDepreciation, ImpairedInThePeriodBeforeTheRun) {
    check(false, "2100", "376.19", false);
}

}  // namespace
}  // namespace qb::assets

namespace qb::assets {
namespace {

// An other change that re-computes the accumulated depreciation in a set
// whose vouchers keep no decimals: the document stores the adjustment its
// voucher books, so that posting it leaves the asset and the ledger alike.
TEST_F(ReductionFigures, AnOtherChangesRecomputedAdjustmentIsStoredAsItsVoucherBooksIt) {
    setPref("FVchNeedDecimal", false);
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "10000";
    a.life = 21;
    a.periods = 6;
    a.accum = "2857";
    addAsset(a);
    enableSet();
    readChangeContext();
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{ChangeMode::New, 2}, currentPeriod(), "A01", o));
    o.FChangeDate = QDate(2024, currentPeriod(), 20);
    o.FAssetAcID = cardAssetAccount;
    o.FLifeAlter = 21;
    o.FAdjType = 0;
    o.FAdjAccumDepr = true;
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch b = batchOf({o}, {QStringLiteral("A01")});
    ASSERT_TRUE(buildAndSave(b, 1, 2)) << ui.prompts().join("|").toStdString();
    auto stored = db->scalar("SELECT FAccumDepr FROM FAVch WHERE FType = 2 AND FAssetID = 'A01'");
    auto booked = db->scalar("SELECT SUM(FDebit) - SUM(FCredit) FROM GLVch WHERE FModule = 'DA'");
    ASSERT_TRUE(stored.ok() && booked.ok());
    ASSERT_FALSE(stored->toMoney().isZero());
    // The "DA" line debits a decrease and credits an increase (the sum
    // comes as ten-thousandths).
    EXPECT_EQ(stored->toMoney().toString(2), (-Money::fromRaw(booked->toInt())).toString(2));
}

}  // namespace
}  // namespace qb::assets
