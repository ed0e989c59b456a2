// An other change posted before the period's depreciation is made: the new
// basis of the asset is its net value after the depreciation the run then
// books for the period.
#include "tests/assets/asset_fixture.h"

#include "assets/depreciation_run.h"
#include "assets/changedoc/change_load.h"
#include "assets/impairment.h"
#include "db/gloptions.h"
#include "voucher/voucher_handover.h"

#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

class ChangePostingBasis : public test::AssetFixture {
protected:
    Value bal(int period, const char* column) {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM FABal WHERE FPeriod = ? AND FAssetID = 'A01'")
                                .arg(QString::fromLatin1(column)),
                            {period});
        EXPECT_TRUE(v.ok());
        return v ? *v : Value();
    }
    void check(bool wholeUnits, const char* provision) {
        setPref("FVchNeedDecimal", !wholeUnits);
        const bool impaired = *provision != 0;
        ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), impaired));
        test::AssetPlan a;
        a.id = "A01";
        a.cost = "10000";
        a.life = 21;
        a.formularyType = 2;
        addAsset(a);
        enableSet();
        if (impaired) {
            storeProvisions(1, {{"A01", QString::fromLatin1(provision)}});
            ASSERT_EQ(RunImpairmentVoucher(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
        }
        readChangeContext();
        // The life lengthened by 21 periods, re-based on the net value.
        ASSERT_TRUE(saveOtherChange("A01", 21)) << ui.prompts().join("|").toStdString();
        ui.answer(common::MsgResult::Yes);  // go on without the period's depreciation
        postAll();
        DepreciationRunOptions o;
        o.summary = u("结转折旧费用");
        ASSERT_EQ(RunDepreciation(*db, o).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
        postAll();
        Money net = bal(0, "FOrgVal").toMoney() - bal(0, "FAccumDepr").toMoney();
        if (impaired)
            net -= bal(0, "FAccumDevalue").toMoney();
        EXPECT_EQ(bal(0, "FOrgValA").toMoney().toString(2), net.toString(2));
    }
};

// The run books 476 of 10000 / 21 = 476.19; the basis is 9524.00, not
// 9523.81.
TEST_F(ChangePostingBasis, InWholeUnits) {
    check(true, "");
}

// An impairment of the period re-bases the run's figure: (10000 - 2100) / 21.
TEST_F(ChangePostingBasis, ImpairedInThePeriod) {
    check(false, "2100");
}

// A change from straight line to the workload method: the run books the
// period on the period's row, by straight line (12000 / 60 = 200), whatever
// workload the new method will count; the new basis is the net value after
// it, 11800, not the 12000 of a period left undepreciated.
TEST_F(ChangePostingBasis, AChangeToTheWorkloadMethodTakesThePeriodsStraightLineFigure) {
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "12000";
    a.life = 60;
    addAsset(a);
    enableSet();
    readChangeContext();
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, currentPeriod(), "A01", o));
    o.FChangeDate = QDate(2024, currentPeriod(), 20);
    o.FAssetAcID = cardAssetAccount;
    o.FDeprMethodAlter = 2;
    o.FLifeAlter = 5000;  // the total workload
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch b = batchOf({o}, {QStringLiteral("A01")});
    ASSERT_TRUE(buildAndSave(b, 1, 2)) << ui.prompts().join("|").toStdString();
    ui.answer(common::MsgResult::Yes);  // go on without the period's depreciation
    postAll();
    DepreciationRunOptions run;
    run.summary = u("结转折旧费用");
    ASSERT_EQ(RunDepreciation(*db, run).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(bal(1, "FDepr").toMoney().toString(2), "200.00");
    postAll();
    EXPECT_EQ(bal(0, "FOrgValA").toMoney().toString(2), "11800.00");
}

}  // namespace
}  // namespace qb::assets
