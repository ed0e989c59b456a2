// The life an other change leaves for the depreciation basis: the basis is
// re-formed on the periods the asset has used in all, so an asset carried
// on its net value and remaining life is refused a life that leaves it no
// period to depreciate what is left.
#include "tests/assets/asset_fixture.h"

#include "assets/changedoc/change_check.h"
#include "assets/changedoc/change_load.h"

#include <gtest/gtest.h>

namespace qb::assets {
namespace {

class ChangeLifeCheck : public test::AssetFixture {};

TEST_F(ChangeLifeCheck, ARebasedAssetKeepsAPeriodAfterTheChange) {
    // 12000 over 60 periods, 30 used, its card based on the net value and
    // the remaining life (FPeriodsA 0).
    test::AssetPlan a;
    a.id = "A01";
    a.cost = "12000";
    a.life = 60;
    a.periods = 30;
    a.accum = "6000";
    a.formularyType = 2;
    addAsset(a);
    enableSet();
    readChangeContext();
    struct Case {
        double lifeChange;
        bool valid;
    };
    // Re-based on the net value, the basis keeps 60 + change - 30 - 1
    // periods after this one.
    const Case cases[] = {{-30, false}, {-29, false}, {-28, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifeChange);
        AssetChangeRecord o;
        ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, currentPeriod(), "A01", o));
        o.FChangeDate = QDate(2024, currentPeriod(), 20);
        o.FAssetAcID = cardAssetAccount;
        o.FLifeAlter = c.lifeChange;
        o.FAdjType = 1;
        const ChangeCheck check = ValidateAssetDocument(*db, ctx, ChangeKind{1, 2}, FAChangeKey{}, o);
        EXPECT_EQ(check.ok, c.valid) << ui.prompts().join("|").toStdString();
        if (!c.valid) {
            EXPECT_EQ(ui.prompts().join("|"), test::u("变动后固定资产用于折旧计算的预计使用期间数必须是正数。"));
            EXPECT_EQ(check.page, 5);
        }
        ui.clearRecords();
    }
}

}  // namespace
}  // namespace qb::assets
