/*
 * Prepares the accounts, preferences, methods and category that change-document tests build on,
 * and resets the shared state they touch. Setup keeps the ids of the saved rows in members, from
 * which the record helpers fill their documents. The voucher header and entries are globals,
 * emptied in setup and again before a reduction is saved.
 */
#include "tests/assets/change_fixture.h"

#include "assets/changedoc/change_load.h"
#include "assets/changedoc/change_save.h"
#include "assets/changedoc/change_voucher.h"
#include "assets/code_tables.h"
#include "common/app_session.h"
#include "voucher/voucher_handover.h"

#include <gtest/gtest.h>

namespace qb::test {

using namespace assets;

void ChangeDocumentFixture::SetUp() {
    AssetFixture::SetUp();
    // A fatal assertion inside the base setup returns only from that function, so it has to be
    // tested for here.
    if (HasFatalFailure())
        return;
    addChartAccount("1601", u("固定资产"), 0);
    addChartAccount("160102", u("机器"), 0);
    addChartAccount("2202", u("应付账款"), 0);
    if (HasFatalFailure())
        return;
    cardAssetAccount = QStringLiteral("160102");
    setPref("FAssetAc", "1601");
    setPref("FDeprAc", "1698");
    auto add = SaveChangeMethod(*db, 0, 0, u("购入"), "2202", QString(), u("购入固定资产"));
    ASSERT_TRUE(add.ok() && add->saved);
    addMethod = add->id;
    auto red = SaveChangeMethod(*db, 0, 1, u("出售"), "2202", QString(), u("出售固定资产"));
    ASSERT_TRUE(red.ok() && red->saved);
    reduceMethod = red->id;
    auto cat = SaveCategory(*db, 0, u("机器"), 1, 0);
    ASSERT_TRUE(cat.ok() && cat->saved);
    category = cat->id;
    common::CurrentSession.depreciationOn = -1;
    period = currentPeriod();
    readChangeContext();
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ui.clearRecords();
}

void ChangeDocumentFixture::TearDown() {
    // These globals outlive the fixture object; a mode or key left set would carry into the next
    // test.
    voucher::FAChangeMode = 0;
    FAChangeType = 0;
    FAChangeToOpen = FAChangeKey{};
    AssetFixture::TearDown();
}

AssetChangeRecord ChangeDocumentFixture::addition(const QString& id, const char* cost) {
    return additionOf(id, cost, addMethod, category);
}

bool ChangeDocumentFixture::saveReduction(const QString& id) {
    AssetChangeRecord r;
    // A failed read returns before the shared voucher is emptied.
    if (!ReadAssetBalance(*db, ctx, ChangeKind{1, 10}, period, id, r))
        return false;
    r.FChangeDate = QDate(2024, 1, 20);
    r.FAlterID = reduceMethod;
    r.FAssetAcID = "160102";
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch b = batchOf({r}, {id});
    // Same kind, 1 and 10, as the balance was read for.
    return buildAndSave(b, 1, 10);
}

}  // namespace qb::test
