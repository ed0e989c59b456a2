// A set whose vouchers keep no decimals stores every voucher line in whole
// units: the lines a change document spreads over its expense accounts are
// whole units too, so that they still add up to the adjustment they
// balance.
#include "tests/assets/change_fixture.h"

#include "assets/changedoc/change_load.h"
#include "voucher/voucher_handover.h"

#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::m;

class WholeUnitShares : public test::ChangeDocumentFixture {};

TEST_F(WholeUnitShares, AnOtherChangesExpenseSharesAddUpToItsAdjustment) {
    setPref("FVchNeedDecimal", false);
    test::AssetPlan plan;
    plan.id = "B1";
    plan.expense = {{"5591", 0, "*", 33.33333}, {"5592", 0, "*", 33.33333}, {"559301", 0, "*", 33.33334}};
    addAsset(plan);
    enableSet();
    readChangeContext();
    AssetChangeRecord r;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, period, "B1", r));
    r.FChangeDate = QDate(2024, period, 20);
    r.FAssetAcID = cardAssetAccount;
    r.FAccumDeprAlter = m("100");
    ChangeBatch b = batchOf({r}, {"B1"});
    ASSERT_TRUE(buildAndSave(b, 1, 2)) << ui.prompts().join("|").toStdString();
    auto q = db->prepare("SELECT FAcctID, FDebit / 10000, FCredit / 10000 FROM GLVch WHERE FPeriod = ? ORDER BY FEntryID");
    ASSERT_TRUE(q.ok());
    q->bind(1, period);
    QStringList lines;
    while (q->next().valueOr(false))
        lines << q->value(0).toText() + QLatin1Char(':') + q->value(1).toText() + QLatin1Char('/') + q->value(2).toText();
    EXPECT_EQ(lines, (QStringList{"1698:0/100", "5591:33/0", "5592:33/0", "559301:34/0"})) << lines.join(" ").toStdString();
}

}  // namespace
}  // namespace qb::assets
