// Who reaches the impairment worksheet, and the impairment voucher of a set
// whose vouchers keep no decimals.
#include "tests/assets/asset_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/rights.h"
#include "assets/depreciation_run.h"
#include "assets/dlgDevalue.h"
#include "assets/impairment.h"
#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

class ImpairmentBooking : public test::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
    }
    QStringList lines() {
        QStringList l;
        auto q = db->prepare("SELECT FAcctID, FDebit, FCredit FROM GLVch WHERE FModule = 'DV' AND IFNULL(FDeleted, 0) = 0 "
                             "ORDER BY FEntryID");
        while (q && q->next().valueOr(false))
            l << q->value(0).toText() + QLatin1Char(':') + q->value(1).toMoney().toString(2) + QLatin1Char('/') +
                     q->value(2).toMoney().toString(2);
        return l;
    }
    QStringList contraShares(const char* asset) {
        QStringList l;
        auto q = db->prepare("SELECT FDevAcctID, FDevalue FROM FABalDevalue WHERE FPeriod = 1 AND FAssetID = ? "
                             "ORDER BY rowid");
        q->bind(1, QString::fromLatin1(asset));
        while (q && q->next().valueOr(false))
            l << q->value(0).toText() + QLatin1Char(':') + q->value(1).toMoney().toString(2);
        return l;
    }
    // The navigator's 计提减值准备: whether the worksheet opened.
    bool openSheet() {
        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            if (auto* sheet = dynamic_cast<dlgDevalue*>(QApplication::activeModalWidget())) {
                opened = true;
                static_cast<QDialog*>(sheet)->reject();
            }
        });
        common::FindNavigatorCommand("mnuWFADevalue")->handler();
        QApplication::processEvents();
        return opened;
    }
};

// Shares cut to the cent would be stored as whole units line by line and
// no longer add up to the credit: the voucher would be refused as
// unbalanced, and the period's depreciation with it.
TEST_F(ImpairmentBooking, WholeUnitSharesBalanceTheProvisionsCredit) {
    setPref("FVchNeedDecimal", false);
    test::AssetPlan thirds;
    thirds.id = "A01";
    thirds.contra = {{"5595", 2, "01", 33.33}, {"5596", 2, "01", 33.33}, {"5594", 2, "01", 33.34}};
    addAsset(thirds);
    test::AssetPlan halves;
    halves.id = "A02";
    halves.contra = {{"5595", 2, "02", 50}, {"5596", 2, "02", 50}};
    addAsset(halves);
    enableSet();
    struct Case {
        const char* asset;
        const char* provision;
        QStringList shares;
        QStringList lines;
    };
    const Case cases[] = {
        {"A01", "1000", {"5595:333.00", "5596:333.00", "5594:334.00"},
         {"5595:333.00/0.00", "5596:333.00/0.00", "5594:334.00/0.00", "1699:0.00/1000.00"}},
        {"A02", "1001", {"5595:501.00", "5596:500.00"}, {"5595:501.00/0.00", "5596:500.00/0.00", "1699:0.00/1001.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        // One asset's provision at a time, the other's cleared.
        storeProvisions(1, {{"A01", "0"}, {"A02", "0"}});
        storeProvisions(1, {{QString::fromLatin1(c.asset), QString::fromLatin1(c.provision)}});
        ASSERT_EQ(RunImpairmentVoucher(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(contraShares(c.asset), c.shares) << contraShares(c.asset).join(" ").toStdString();
        EXPECT_EQ(lines(), c.lines) << lines().join(" ").toStdString();
        // The period's depreciation may run now.
        EXPECT_TRUE(CheckDepreciationAllowed(*db)) << ui.prompts().join("|").toStdString();
        // The voucher deleted, as the voucher journal deletes it: the sheet
        // opens again for the next case.
        const char* live = "FROM GLVch WHERE FModule = 'DV' AND IFNULL(FDeleted, 0) = 0 LIMIT 1";
        auto num = db->scalar(QStringLiteral("SELECT FNum ") + QLatin1String(live));
        auto group = db->scalar(QStringLiteral("SELECT FGroup ") + QLatin1String(live));
        ASSERT_TRUE(num.ok() && group.ok());
        ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, group->toText(), int(num->toInt()), true, false, true, false));
        ui.clearRecords();
    }
}

TEST_F(ImpairmentBooking, TheWorksheetAsksForTheDepreciationRight) {
    RegisterAssetCommands();
    test::AssetPlan a;
    a.id = "A01";
    addAsset(a);
    enableSet();
    struct Case {
        const char* user;
        std::set<admin::AccessTriple> rights;
        bool opens;
    };
    const Case cases[] = {
        {"voucher_clerk", {{0, 1, 2}, {0, 1, 4}}, false},
        {"asset_clerk", {{2, 0, 2}, {2, 0, 4}, {2, 0, 8}, {2, 0, 2048}}, false},
        {"depr_clerk", {{2, 0, 4096}}, true},
    };
    // Made and given their rights by the administrator, as the users and
    // rights windows do.
    for (const Case& c : cases) {
        ASSERT_TRUE(test::AddClerk(*db, QString::fromLatin1(c.user)));
        ASSERT_TRUE(test::SaveUserAccess(*db, QString::fromLatin1(c.user), c.rights));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_TRUE(logOnAndOpen(file, QString::fromLatin1(c.user))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        ui.clearRecords();
        EXPECT_EQ(openSheet(), c.opens);
        if (!c.opens) {
            ASSERT_EQ(ui.boxes().size(), 1u);
            EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
}

}  // namespace
}  // namespace qb::assets
