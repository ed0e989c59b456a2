// The asset picker, the card finder, the lookup by code or name, the
// deletion of change documents and the card print layout.
#include "tests/assets/asset_fixture.h"

#include "assets/asset_documents.h"
#include "assets/code_tables.h"
#include "assets/depreciation.h"
#include "assets/dlgListAsset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

class AssetDocuments : public test::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"房屋", "机器", "车辆"})
            ASSERT_TRUE(SaveCategory(*db, 0, u(name), 1, 0).ok());
        test::AssetPlan a;
        a.id = "A01";
        a.name = u("O'Neil 车床");
        a.group = 3;
        addAsset(a);
        test::AssetPlan b;
        b.id = "A02";
        b.group = 2;
        addAsset(b);
        test::AssetPlan gone;
        gone.id = "A03";
        gone.post = 2;
        addAsset(gone);
        test::AssetPlan added;
        added.id = "A04";
        addAsset(added);
        // A04 marked taken on in the period on its opening card: the tests
        // enable the set themselves, and an addition comes only after that.
        ASSERT_TRUE(db->exec("UPDATE FABal SET FService = 1 WHERE FAssetID = 'A04'").ok());
        ui.clearRecords();
    }
    QStringList listed(dlgListAsset& picker) {
        QStringList l;
        for (int i = 0; i < picker.assets()->topLevelItemCount(); ++i)
            l << picker.assets()->topLevelItem(i)->text(0);
        return l;
    }
    // A voucher of 记 with the number, on 5591/5592.
    void voucherNumber(int number) {
        auto h = header(u("记"), number);
        std::vector<voucher::VoucherEntry> e = {entry("5591", Money::units(10), {}), entry("5592", {}, Money::units(10))};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    }
    // A document's row and department row naming a typed voucher as its
    // own: what the deletion goes by (a saved document makes its voucher).
    void document(int type, int number, const char* asset, int voucher) {
        auto r = db->exec("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FGroup, FNum) VALUES (1, ?, ?, ?, ?, ?)",
                          {type, number, QString::fromLatin1(asset), u("记"), voucher});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        r = db->exec("INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, FDeptID, FRate) VALUES (1, ?, ?, ?, '01', "
                     "100)",
                     {type, number, QString::fromLatin1(asset)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
};

TEST_F(AssetDocuments, ThePickerOpensOnTheStartCodesCategoryAndListsWhatThePeriodHolds) {
    enableSet();
    {
        dlgListAsset picker(*db, "a01", 0);
        EXPECT_EQ(picker.categories()->currentText(), u("车辆"));
        EXPECT_EQ(listed(picker), QStringList{"A01"});
        EXPECT_EQ(picker.chosen(), "A01");
    }
    {
        dlgListAsset picker(*db, "nothing", 0);
        EXPECT_EQ(picker.categories()->currentText(), u("(全部)"));
        // Out of the books never, taken on this period only when asked.
        EXPECT_EQ(listed(picker), (QStringList{"A01", "A02"}));
        EXPECT_EQ(picker.chosen(), "A01");
        picker.includeNew()->setChecked(true);
        EXPECT_EQ(listed(picker), (QStringList{"A01", "A02", "A04"}));
    }
    AddingAssetDocument = true;
    dlgListAsset adding(*db, QString(), 1);
    AddingAssetDocument = false;
    EXPECT_FALSE(adding.categories()->isEnabled());
    EXPECT_FALSE(adding.includeNew()->isEnabled());
    EXPECT_TRUE(adding.includeNew()->isChecked());
    EXPECT_TRUE(listed(adding).contains("A04"));
}

TEST_F(AssetDocuments, TheFinderChecksTheCurrentPeriodAndKeepsTheLastSixteenCodes) {
    dlgFindInitFA::history().clear();
    // A02 without a row of the current period: a damaged set.
    ASSERT_TRUE(db->exec("DELETE FROM FABal WHERE FAssetID = 'A02' AND FPeriod = 1").ok());
    {
        dlgFindInitFA finder(*db);
        finder.codeList()->setEditText(" A02 ");
        finder.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("固定资产编码A02不存在！"));
        finder.codeList()->setEditText("");
        finder.ok();
        EXPECT_EQ(ui.lastBox().prompt, u("固定资产编码不能为空！"));
        finder.codeList()->setEditText("a01");
        ui.clearRecords();
        finder.ok();
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_EQ(finder.foundGroup(), 3);
        EXPECT_EQ(finder.result(), int(QDialog::Accepted));
    }
    for (int i = 1; i <= 17; ++i) {
        const QString id = QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0'));
        test::AssetPlan s;
        s.id = id;
        addAsset(s);
        dlgFindInitFA finder(*db);
        finder.codeList()->setEditText(id);
        finder.ok();
    }
    const QStringList& codes = dlgFindInitFA::history();
    ASSERT_EQ(codes.size(), 16);
    EXPECT_EQ(codes.front(), "B02");
    EXPECT_EQ(codes.back(), "B17");
    dlgFindInitFA::history().clear();
}

TEST_F(AssetDocuments, AnAssetIsFoundByCodeOrNameWithAQuoteInIt) {
    enableSet();
    EXPECT_EQ(FindAssetId(*db, u("O'Neil 车床")), "A01");
    EXPECT_EQ(FindAssetId(*db, "A02"), "A02");
    EXPECT_EQ(FindAssetId(*db, "' OR '1'='1"), "");
}

TEST_F(AssetDocuments, DeletingAnOtherChangeTakesTheReductionOfThePeriodAndBothVouchers) {
    enableSet();
    voucherNumber(1);
    voucherNumber(2);
    voucherNumber(3);
    document(ChangeType::Other, 1, "A02", 1);
    document(ChangeType::Reduction, 4, "A02", 2);
    document(ChangeType::Other, 2, "A01", 3);
    const QString before = dump();

    // A posted voucher refuses it all (posted in place and back: a posting
    // run would post the period's documents as well).
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1 WHERE FNum = 2").ok());
    EXPECT_FALSE(DeleteAssetChangeDocument(*db, 1, ChangeType::Other, 1));
    EXPECT_TRUE(ui.lastBox().prompt.contains(u("已过账"))) << ui.lastBox().prompt.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch"), 3);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 0 WHERE FNum = 2").ok());
    EXPECT_EQ(dump(), before);

    ASSERT_TRUE(DeleteAssetChangeDocument(*db, 1, ChangeType::Other, 1)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FAssetID = 'A02'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVchDept WHERE FAssetID = 'A02'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum IN (1, 2) AND IFNULL(FDeleted, 0) = 0"), 0);
    // The other asset's document and voucher stay.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FAssetID = 'A01'"), 1);
    EXPECT_GT(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 3"), 0);
    // A document that does not exist deletes nothing.
    EXPECT_TRUE(DeleteAssetChangeDocument(*db, 1, ChangeType::Other, 9));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch"), 1);
}

TEST(CardPrintLayout, TheDialogsDefaultsAndTheCopyOfTheFirstTwentyOne) {
    const CardPrintLayout d = DefaultCardPrintLayout();
    EXPECT_EQ(d[4], 1);
    EXPECT_EQ(d[14], 2500);
    EXPECT_EQ(d[21], 1);
    CardPrintLayout copy{};
    copy[21] = 7;
    CopyCardPrintLayout(copy, d);
    EXPECT_EQ(copy[20], 30);
    EXPECT_EQ(copy[21], 7);
}

TEST_F(AssetDocuments, ADateIsBeforeTheStartWhenItIsBeforeTheFirstDayOfTheStartPeriod) {
    enableSet();
    setPref("FStartYear", 2005);
    setPref("FstartPeriod", 4);
    EXPECT_TRUE(IsBeforeStartPeriod(*db, QDate(2005, 3, 31)));
    EXPECT_FALSE(IsBeforeStartPeriod(*db, QDate(2005, 4, 1)));
    EXPECT_TRUE(IsBeforeStartPeriod(*db, QDate(2004, 12, 31)));
    EXPECT_TRUE(IsBeforeStartPeriod(*db, QDate()));
}

}  // namespace
}  // namespace qb::assets
