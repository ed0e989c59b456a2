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

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

Money m(const char* t) {
    return *Money::parse(QString::fromLatin1(t));
}

}  // namespace

void ChangeDocumentFixture::SetUp() {
    AssetFixture::SetUp();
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
    ctx = ReadChangeContext(*db, false, true);
    ctx.user = common::CurrentSession.userName;
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ui.clearRecords();
}

void ChangeDocumentFixture::TearDown() {
    voucher::FAChangeMode = 0;
    FAChangeType = 0;
    FAChangeToOpen = FAChangeKey{};
    AssetFixture::TearDown();
}

AssetChangeRecord ChangeDocumentFixture::addition(const QString& id, const char* cost) {
    AssetChangeRecord r;
    r.FAssetID = id;
    r.FAssetName = u("车床") + id;
    r.FAssetAcID = "160102";
    r.FDeprAcID = "1698";
    r.FGroupID = category;
    r.FDeptObjID = "01";
    r.expense = {"5591", 0, QString(), 100};
    r.FDeprMethod = 1;
    r.FLife = 60;
    r.FCyID = ctx.baseCy;
    r.FExchrate = "1";
    r.FOrgVal = m(cost);
    r.FOrgValFor = m(cost);
    r.FFormularyType = 0;
    r.FChangeDate = QDate(2024, 1, 20);
    r.FAlterID = addMethod;
    r.accessories.assign(100, Accessory{});
    return r;
}

ChangeBatch ChangeDocumentFixture::batchOf(std::vector<AssetChangeRecord> records, std::vector<QString> originals) {
    ChangeBatch b;
    for (size_t i = 0; i < records.size(); ++i) {
        b.records.push_back(records[i]);
        b.originalIds.push_back(i < originals.size() ? originals[i] : QString());
        b.loaded.emplace_back();
    }
    b.current = 0;
    return b;
}

bool ChangeDocumentFixture::buildAndSave(ChangeBatch& b, int mode, int type, FAChangeKey key,
                                         const QString& adjustAc) {
    AssetVoucherBuilder builder(*db, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
    builder.setDocument(&b, mode, type);
    builder.rebuild();
    ChangeSave save{b, mode, type, key, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries, adjustAc};
    return SaveAssetDocument(*db, ctx, save);
}

}  // namespace qb::test
