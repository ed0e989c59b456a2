// The fixed-asset accounts' opening balances written by the fixed-asset page
// of the initial-data window, on a set of the small-enterprise regime made
// by CreateAccountSet, whose opening cards carry impairment accounts of their
// own: a card's impairment on an account outside the set's impairment
// account is counted there only, and an account a card no longer names
// (the card pointed at another account, or deleted) keeps nothing of it.
#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/support/midyear_set.h"

#include "admin/admin_globals.h"
#include "admin/preset_charts.h"
#include "assets/code_tables.h"
#include "assets/opening_card.h"
#include "opening/frmInitData.h"
#include "opening/init_assets.h"
#include "opening/init_rows.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using midyear::U;

class InitAssetAccounts : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        if (HasFatalFailure())
            return;
        modules::RegisterModules();
        admin::NewAccountSetPlan plan = TestSetPlan(-1);
        plan.companyType = admin::kSmallEnterpriseSystemType - 1;  // 小企业会计制度
        const QString file = path(QStringLiteral("regime.AIS"));
        ASSERT_TRUE(CreateSetAsManager(file, plan)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        ASSERT_TRUE(admin::DriftRegime);
        basedata::ItemRecord dept;
        dept.classId = 2;
        dept.code = QStringLiteral("D1");
        dept.name = U("一车间");
        ASSERT_TRUE(basedata::AddItem(*db, dept).ok());
        // An impairment account of the user's beside the set's 1505.
        ASSERT_TRUE(midyear::AddChartAccount(*db, "1506", "其他资产减值准备", [](basedata::AccountRecord& r) {
            r.dc = QStringLiteral("C");
        }));
        auto category = assets::SaveCategory(*db, 0, U("机器设备"), 1, 0);
        ASSERT_TRUE(category.ok() && category->saved);
        categoryId = category->id;
        auto bought = assets::SaveChangeMethod(*db, 0, 0, U("购入"), QStringLiteral("1002"), U("转"), U("购入固定资产"));
        ASSERT_TRUE(bought.ok() && bought->saved);
        alterId = bought->id;
        ctx = assets::ReadCardContext(*db, true);
        ASSERT_EQ(ctx.devalueAc, "1505");
        ui.clearRecords();
    }
    // The card as the regime's opening card saves it after its checks.
    void saveCard(const char* id, const char* devalueAcct, const char* devalue) {
        auto loaded = assets::LoadOpeningCard(*db, QString::fromLatin1(id), true, ctx);
        ASSERT_TRUE(loaded.ok());
        assets::OpeningCard c;
        if (*loaded) {
            c = **loaded;
        } else {
            c.drift = true;
            c.id = QString::fromLatin1(id);
            c.name = U("车床") + c.id;
            c.assetAcct = QStringLiteral("1501");
            c.deprAcct = QStringLiteral("1502");
            c.entryDate = QDate(2023, 6, 1);
            c.group = categoryId;
            c.alter = alterId;
            c.method = 1;
            c.life = 60;
            c.orgValService = c.orgVal = Money::units(12000);
            c.accumDepr = Money::units(1200);
            c.formularyType = 0;
            c.dept = QStringLiteral("D1");
            c.expense = {QStringLiteral("5502"), 0, QString(), 100};
            c.contra = {QStringLiteral("5601"), 0, QString(), 100};
        }
        c.devalueAcct = QString::fromLatin1(devalueAcct);
        c.devalue = *Money::parse(QString::fromLatin1(devalue));
        const assets::CardCheck check = assets::ValidateOpeningCard(*db, c, ctx);
        ASSERT_TRUE(check.ok) << check.check << " " << ui.prompts().join("|").toStdString();
        auto saved = assets::SaveOpeningCard(*db, c, ctx);
        ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    }
    // The balance of the account's base and all-currency rows, "base/all".
    std::string balance(const char* acct) {
        QStringList out;
        for (const char* cy : {"RMB", "*"}) {
            const opening::InitRows rows =
                opening::LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND FCyID = ?",
                                      {QString::fromLatin1(acct), QString::fromLatin1(cy)})
                    .valueOr({});
            out << (rows.empty() ? QStringLiteral("-") : rows.begin()->second.v[opening::kBal].toString(2));
        }
        return out.join('/').toStdString();
    }

    Db* db = nullptr;
    int categoryId = 0, alterId = 0;
    assets::CardContext ctx;
};

// A01's impairment of 100 on 1506, A02's of 50 on the set's 1505; then A01
// pointed at 1505, back at 1506, and deleted: each refresh of the page
// writes what the cards say, whatever the last one wrote.
TEST_F(InitAssetAccounts, EachAccountHoldsTheCardsThatNameItAndNoOthers) {
    saveCard("A01", "1506", "100");
    saveCard("A02", "1505", "50");
    auto page = opening::RefreshFAData(*db, true);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->total[opening::kDevOpen], Money::units(150));  // the page's total row: every card
    EXPECT_EQ(balance("1506"), "-100.00/-100.00");
    EXPECT_EQ(balance("1505"), "-50.00/-50.00");
    // Refreshed again: nothing is added twice.
    page = opening::RefreshFAData(*db, true, page->cardAccounts);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(balance("1506"), "-100.00/-100.00");
    EXPECT_EQ(balance("1505"), "-50.00/-50.00");

    saveCard("A01", "1505", "100");
    page = opening::RefreshFAData(*db, true, page->cardAccounts);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(balance("1506"), "0.00/0.00");
    EXPECT_EQ(balance("1505"), "-150.00/-150.00");

    saveCard("A01", "1506", "100");
    page = opening::RefreshFAData(*db, true, page->cardAccounts);
    ASSERT_TRUE(page.ok());
    ASSERT_TRUE(opening::DeleteInitAssetCard(*db, "A01").ok());
    page = opening::RefreshFAData(*db, true, page->cardAccounts);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(balance("1506"), "0.00/0.00");
    EXPECT_EQ(balance("1505"), "-50.00/-50.00");
    EXPECT_EQ(balance("1501"), "12000.00/12000.00");
    EXPECT_EQ(balance("1502"), "-1200.00/-1200.00");
}

// The window's page: after deleting a card through its 删除, the account the
// card alone named is back at zero.
TEST_F(InitAssetAccounts, DeletingACardOnThePageClearsTheAccountOnlyItNamed) {
    saveCard("A01", "1506", "100");
    saveCard("A02", "1505", "50");
    opening::frmInitData w(*db);
    w.show();
    const int index = w.FindPageIndex(opening::InitPageKind::Assets, {});
    ASSERT_GE(index, 0);
    w.pageList()->setCurrentIndex(index);
    EXPECT_EQ(balance("1506"), "-100.00/-100.00");
    LedgerGrid* g = w.assetGrid();
    int row = 0;
    for (int r = g->fixedRows() + 1; r <= g->rows() && row == 0; ++r)
        if (g->cellText(r, 2) == QLatin1String("A01"))
            row = r;
    ASSERT_GT(row, 0);
    g->setCurrentRow(row);
    ui.answer(common::MsgResult::Yes);
    w.deleteAssetCard();
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM FACard")->toInt(), 1);
    EXPECT_EQ(balance("1506"), "0.00/0.00");
    EXPECT_EQ(balance("1505"), "-50.00/-50.00");
}

// 1501 kept with quantities: the number of machines typed on the quantity
// page stays when the page rewrites the account's amounts from the cards.
TEST_F(InitAssetAccounts, TheQuantitiesOfAFixedAssetAccountStay) {
    ASSERT_TRUE(midyear::ChangeChartAccount(*db, "1501", [](basedata::AccountRecord& r) {
        r.qtyAux = true;
        r.qtyUnit = U("台");
    }));
    saveCard("A01", "1505", "0");
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    ASSERT_TRUE(midyear::TypeCells(*db, {opening::InitPageKind::Quantity}, {{"1501", 8, "2"}}));
    auto quantity = [&] {
        const opening::InitRows rows =
            opening::LoadInitRows(*db, "GLInitBal", "FAcctID = '1501' AND FClsID = 0 AND FObjID = '*' AND FCyID = '*'")
                .valueOr({});
        return rows.empty() ? -1.0 : rows.begin()->second.v[opening::kBalFor].toDouble();
    };
    EXPECT_EQ(quantity(), 2);
    QStringList former;
    for (int refresh = 0; refresh < 2; ++refresh) {
        auto page = opening::RefreshFAData(*db, true, former);
        ASSERT_TRUE(page.ok());
        former = page->cardAccounts;
        EXPECT_EQ(balance("1501"), "12000.00/12000.00");
        EXPECT_EQ(quantity(), 2) << "refresh " << refresh;
    }
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    EXPECT_EQ(quantity(), 2);
}

}  // namespace
}  // namespace qb::test
