// The books of a set just enabled against the opening data they were made
// from, on sets made by CreateAccountSet and started in period 4: what the
// opening window and its dialogs show before enabling is what the first
// period shows after it.
#include "tests/opening/opening_set_fixture.h"
#include "tests/support/quiet_enabling.h"

#include "admin/key_lock.h"
#include "assets/code_tables.h"
#include "assets/opening_card.h"
#include "basedata/stock_locations.h"
#include "db/glpref.h"
#include "contacts/openitems/init_trans_store.h"
#include "exchange/open_items_import.h"
#include "opening/init_assets.h"
#include "opening/init_enable.h"
#include "opening/init_inventory.h"
#include "opening/init_inventory_cells.h"
#include "opening/init_open_items.h"
#include "opening/init_page.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using midyear::U;

class EnabledOpening : public OpeningSetFixture {
protected:
    // One amount, as its column stores it ("" when no row holds it).
    std::string amount(const char* sql, const Params& params = {}) {
        auto q = db->prepare(QString::fromUtf8(sql));
        EXPECT_TRUE(q.ok()) << sql;
        if (!q)
            return {};
        q->bindAll(params);
        auto has = q->next();
        return has && *has ? opening::AmountOf(*q, 0).toString(2).toStdString() : std::string();
    }
    bool balancedTrial() {
        if (!midyear::RebuildOpening(*db))
            return false;
        const opening::InitPage trial = opening::RefreshInitPage(*db, {K::TrialBalance});
        EXPECT_TRUE(trial.totals.balanced) << trial.status.toStdString();
        return trial.totals.balanced;
    }
    bool enable() {
        if (!midyear::RebuildOpening(*db))
            return false;
        QuietEnabling reporter;
        const bool ok = opening::EnableAccountSet(*db, reporter);
        EXPECT_TRUE(ok) << reporter.message.toStdString() << " " << ui.prompts().join("|").toStdString();
        return ok;
    }
};

// A set that keeps no opening asset cards: the fixed-asset accounts'
// balances are typed on the base page (1601 50,000.00, 1602 10,000.00).
// Choosing the 固定资产 page, which shows no card, leaves them as typed, and
// the books open with them.
TEST_F(EnabledOpening, TheFixedAssetPageWithoutCardsLeavesTheTypedBalances) {
    ASSERT_TRUE(make(4));
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    ASSERT_TRUE(midyear::TypeCells(*db, {K::Base}, {{"1601", 9, "50000"}, {"1602", 9, "10000"}, {"4001", 9, "40000"}}));
    for (int refresh = 0; refresh < 2; ++refresh) {
        auto page = opening::RefreshFAData(*db, true);
        ASSERT_TRUE(page.ok());
        EXPECT_EQ(page->bodyRows(), 0);
    }
    const char* typed = "SELECT FBal FROM GLInitBal WHERE FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND FCyID = ?";
    EXPECT_EQ(amount(typed, {"1601", "RMB"}), "50000.00");
    EXPECT_EQ(amount(typed, {"1602", "*"}), "-10000.00");
    ASSERT_TRUE(balancedTrial());
    ASSERT_TRUE(enable());
    EXPECT_EQ(amount("SELECT FBegBal FROM GLBal WHERE FPeriod = 4 AND FAcctID = '1601' AND FClsID = 0 AND "
                     "FObjID = '*' AND FCyID = '*'"),
              "50000.00");
}

// An asset in use before the year, whose accumulated depreciation was
// raised by 300 and lowered by 100 besides the year's charge of 600 before
// period 4, at 5,000.00 in period 4: it opened the year at 4,200.00 (the
// card's 年初累计折旧, the page's 年初余额).  Period 1 after enabling opens
// there and closes at period 4's opening; the depreciation account's
// period 1 in the ledger opens at the same figure.
TEST_F(EnabledOpening, AnAssetsDepreciationOpensPeriodOneWhereItsCardOpensTheYear) {
    ASSERT_TRUE(make(4));
    ASSERT_TRUE(midyear::RebuildOpening(*db));  // the window opening on a new set
    auto category = assets::SaveCategory(*db, 0, U("机器设备"), 1, 0);
    ASSERT_TRUE(category.ok() && category->saved);
    auto bought = assets::SaveChangeMethod(*db, 0, 0, U("购入"), QStringLiteral("100201"), U("转"), U("购入固定资产"));
    ASSERT_TRUE(bought.ok() && bought->saved);
    const assets::CardContext ctx = assets::ReadCardContext(*db, true);
    ASSERT_EQ(ctx.period, 4);
    assets::OpeningCard c;
    c.id = QStringLiteral("A01");
    c.name = U("车床");
    c.assetAcct = QStringLiteral("1601");
    c.deprAcct = QStringLiteral("1602");
    c.entryDate = QDate(2022, 6, 1);
    c.group = category->id;
    c.alter = bought->id;
    c.method = 1;
    c.life = 120;
    c.orgValService = c.orgVal = Money::units(12000);
    c.accumDepr = Money::units(5000);
    c.debitDepr = Money::units(300);   // 本年累计折旧调增
    c.creditDepr = Money::units(100);  // 本年累计折旧减少
    c.ytdDepr = Money::units(600);     // 本年计提折旧
    c.formularyType = 0;
    c.dept = QStringLiteral("D01");
    c.expense = {QStringLiteral("6601"), 0, QString(), 100};
    const assets::CardCheck check = assets::ValidateOpeningCard(*db, c, ctx);
    ASSERT_TRUE(check.ok) << check.check << " " << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(assets::SaveOpeningCard(*db, c, ctx).ok());
    ASSERT_EQ(assets::YearBeginFigures(c).accumDepr, Money::units(4200));

    // The fixed-asset page: the card's year opening, and the accounts.
    auto page = opening::RefreshFAData(*db, true);
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page->cards.size(), 1u);
    EXPECT_EQ(page->cards[0].figures[opening::kDeprYear], Money::units(4200));
    // Balanced by the owners' equity: 1601 12,000 and 1602 -5,000 (借 100,
    // 贷 900) against 4001 -7,000 (借 800).
    ASSERT_TRUE(midyear::TypeCells(*db, {K::Base}, {{"4001", 4, "800"}, {"4001", 9, "7000"}}));
    ASSERT_TRUE(balancedTrial());
    ASSERT_TRUE(enable());

    // Period 1: opening, the raise, the charge and the decrease before
    // period 4; its closing is period 4's opening.
    const char* period1 = "SELECT %1 FROM FABal WHERE FPeriod = 1 AND FAssetID = 'A01'";
    std::string row;
    for (const char* column : {"FAccumDepr", "FDebitDepr", "FDepr", "FCreditDepr", "FOrgVal"})
        row += amount(QString::fromUtf8(period1).arg(QLatin1String(column)).toUtf8().constData()) + " ";
    EXPECT_EQ(row, "4200.00 300.00 600.00 100.00 12000.00 ");
    EXPECT_EQ(amount("SELECT FAccumDepr FROM FABal WHERE FPeriod = 4 AND FAssetID = 'A01'"), "5000.00");
    // The ledger's depreciation account opens the year at the same figure
    // (a credit balance).
    EXPECT_EQ(amount("SELECT FBegBal FROM GLBal WHERE FPeriod = 1 AND FAcctID = '1602' AND FClsID = 0 AND "
                     "FObjID = '*' AND FCyID = '*'"),
              "-4200.00");
}

// Stock kept with quantities on an inventory account (丙商品, 件) at one
// location: I1 received 5 (500.00) and issued 2 (200.00) before period 4
// and holds 10 (1,000.00); I2 holds 4 (300.00).  The account's quantity
// page shows 5 / 2 / 14 as its amounts show 500 / 200 / 1,300, also after
// the inventory roll-up; once enabled, with the business module in use
// and without it, the quantity books open period 1 at 11 with 5 in and 2
// out, and period 4 at 14.
TEST_F(EnabledOpening, AnInventoryAccountKeptWithQuantitiesOpensWithItsItemsQuantities) {
    for (int useMode : {1, 3}) {
        SCOPED_TRACE(useMode);
        ASSERT_TRUE(make(4, useMode)) << ui.prompts().join("|").toStdString();
        ASSERT_TRUE(midyear::RebuildOpening(*db));
        ASSERT_TRUE(midyear::AddChartAccount(*db, "140503", "丙商品", [](basedata::AccountRecord& r) {
            r.qtyAux = true;
            r.qtyUnit = U("件");
            r.inventory = true;
        }));
        ASSERT_TRUE(midyear::RebuildOpening(*db));  // the window, on the account added
        std::vector<basedata::StockLocation> stocks = basedata::ReadStockLocations(*db);
        ASSERT_GE(basedata::AddStockLocation(*db, stocks, U("一号库")), 0);
        stocks = basedata::ReadStockLocations(*db);
        ASSERT_EQ(stocks.size(), 1u);
        const int stock = int(stocks[0].id);
        // The items come from the business module (no window here makes one).
        for (const char* item : {"I1", "I2"})
            ASSERT_TRUE(db->exec("INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES (?, ?, '140503', 0)",
                                 {QString::fromLatin1(item), QString::fromLatin1(item)})
                            .ok());
        // The inventory page's cells at the location.
        struct Typed {
            const char* item;
            int col;
            const char* text;
        };
        for (const Typed& t : {Typed{"I1", opening::kInvReceiveCol, "5"}, Typed{"I1", opening::kInvDebitCol, "500"},
                               Typed{"I1", opening::kInvSendCol, "2"}, Typed{"I1", opening::kInvCreditCol, "200"},
                               Typed{"I1", opening::kInvBegQtyCol, "10"}, Typed{"I1", opening::kInvBegBalCol, "1000"},
                               Typed{"I2", opening::kInvBegQtyCol, "4"}, Typed{"I2", opening::kInvBegBalCol, "300"}})
            ASSERT_EQ(opening::SaveInventoryCell(*db, stock, QString::fromLatin1(t.item), t.col,
                                                 QString::fromLatin1(t.text))
                          .outcome,
                      opening::InventoryCellOutcome::Stored)
                << t.item << "/" << t.col;
        EXPECT_EQ(quantityPage("140503"), "5/2/14");
        // The roll-up the window and 启用账套 run on changed inventory data.
        {
            admin::KeyLockGuard lock(true);
            ASSERT_TRUE(opening::SumInitInventoryToBalances(*db));
        }
        ASSERT_TRUE(midyear::RebuildOpening(*db));
        EXPECT_EQ(quantityPage("140503"), "5/2/14");
        ASSERT_TRUE(midyear::TypeCells(*db, {K::Base}, {{"4001", 6, "300"}, {"4001", 9, "1300"}}));
        ASSERT_TRUE(balancedTrial());
        ASSERT_TRUE(enable());
        auto only = [](const std::string& rows) {
            std::string out;
            for (const QString& r : QString::fromStdString(rows).split(QStringLiteral(" | ")))
                if (r.startsWith(QLatin1String("140503/")))
                    out += r.toStdString();
            return out;
        };
        EXPECT_EQ(only(quantityLedger(1, 1)), "140503/* 11,5,2,14");
        EXPECT_EQ(only(quantityLedger(4, 4)), "140503/* 14,0,0,14");
        EXPECT_EQ(detailOpening("140503"), 14);
    }
}

// With the business module in use every preset stock account (14xx) is an
// inventory account, items or not.  在途物资 1402 holds 300.00 typed on the
// base page, 存货跌价准备 1471 a provision of 500.00, and the planned-cost
// item I3 of 委托加工物资 1408 (10 at 2.50) a variance of -5.00 in 材料成本差异 1404 from its
// dialog.  The inventory roll-up and enabling set the accounts of the
// items from their stock and leave these as entered: period 4 opens 1402 at
// 300.00, 1471 at -500.00, 1404 at -5.00, and the books balance.
TEST_F(EnabledOpening, InventoryAccountsWithoutItemsKeepWhatWasEntered) {
    ASSERT_TRUE(make(4, 3)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    ASSERT_TRUE(db::GetPrefOfDatabase(*db, 27).toText().trimmed() == QLatin1String("1404"));
    std::vector<basedata::StockLocation> stocks = basedata::ReadStockLocations(*db);
    ASSERT_GE(basedata::AddStockLocation(*db, stocks, U("一号库")), 0);
    const int stock = int(basedata::ReadStockLocations(*db).at(0).id);
    ASSERT_TRUE(db->exec("INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack, FCost) VALUES ('I3', 'I3', '1408', 5, ?)",
                         {Money::fromRaw(25000)})
                    .ok());
    ASSERT_TRUE(opening::SavePlannedCostStock(*db, stock, "I3", 10, Money::units(25), -Money::units(5)).ok());
    ASSERT_TRUE(midyear::TypeCells(*db, {K::Base}, {{"1402", 9, "300"}, {"1471", 9, "500"}, {"4001", 9, "-180"}}));
    auto balance = [&](const char* acct) {
        const opening::InitPage page = opening::RefreshInitPage(*db, {K::Base});
        for (const opening::InitPageRow& r : page.rows)
            if (r.key.acct == QLatin1String(acct))
                return r.row.v[opening::kBal].toString(2).toStdString();
        return std::string("no row");
    };
    // The roll-up the window and 启用账套 run on changed inventory data.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FICInitChanged = 1").ok());
    {
        admin::KeyLockGuard lock(true);
        ASSERT_TRUE(opening::SumInitInventoryToBalances(*db));
    }
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    EXPECT_EQ(balance("1408"), "25.00");
    EXPECT_EQ(balance("1402"), "300.00");
    EXPECT_EQ(balance("1471"), "-500.00");
    EXPECT_EQ(balance("1404"), "-5.00");
    ASSERT_TRUE(balancedTrial());
    ASSERT_TRUE(enable());
    const char* opening = "SELECT FBegBal FROM GLBal WHERE FPeriod = 4 AND FAcctID = ? AND FClsID = 0 AND FObjID = '*' "
                          "AND FCyID = '*'";
    EXPECT_EQ(amount(opening, {"1408"}), "25.00");
    EXPECT_EQ(amount(opening, {"1402"}), "300.00");
    EXPECT_EQ(amount(opening, {"1471"}), "-500.00");
    EXPECT_EQ(amount(opening, {"1404"}), "-5.00");
    EXPECT_EQ(amount("SELECT TOTAL(FBegBal) FROM GLBal WHERE FPeriod = 4 AND FClsID = 0 AND FObjID = '*' AND "
                     "FCyID = '*' AND length(FAcctID) = 4"),
              "0.00");
}

// The base page takes figures on an inventory account that items are kept
// on as well: 100.00 typed there over the 25.00 of its item's stock
// balances the opening trial balance, but enabling would open the account
// at its stock's 25.00 and the books out of balance by 100.00.  The set is
// not enabled; the account is named and the set stays as it was.
TEST_F(EnabledOpening, AnInventoryAccountAtOddsWithItsStockIsNamedAndNotEnabled) {
    ASSERT_TRUE(make(4, 3)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    std::vector<basedata::StockLocation> stocks = basedata::ReadStockLocations(*db);
    ASSERT_GE(basedata::AddStockLocation(*db, stocks, U("一号库")), 0);
    const int stock = int(basedata::ReadStockLocations(*db).at(0).id);
    ASSERT_TRUE(db->exec("INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('I4', 'I4', '1408', 0)").ok());
    for (const auto& [col, text] : {std::pair{opening::kInvBegQtyCol, "10"}, std::pair{opening::kInvBegBalCol, "25"}})
        ASSERT_EQ(opening::SaveInventoryCell(*db, stock, "I4", col, QString::fromLatin1(text)).outcome,
                  opening::InventoryCellOutcome::Stored);
    ASSERT_TRUE(midyear::TypeCells(*db, {K::Base}, {{"1408", 9, "125"}, {"4001", 9, "125"}}));
    ASSERT_TRUE(balancedTrial());
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    QuietEnabling reporter;
    EXPECT_FALSE(opening::EnableAccountSet(*db, reporter));
    EXPECT_EQ(reporter.message, U("科目1408的存货项目初始数据与科目初始数据不吻合！"));
    EXPECT_FALSE(db->scalar("SELECT FClosed FROM GLPref")->toBool());
    EXPECT_EQ(amount("SELECT FBal FROM GLInitBal WHERE FAcctID = '1408' AND FClsID = 0 AND FObjID = '*' AND "
                     "FCyID = '*'"),
              "125.00");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GLBal")->toInt(), 0);
}

// Dollar open items of a prepayment account kept by customer: B1 entered
// with the open-item editor, USD 100.00 at the historic 6.90 typed as its
// base amount (690.00); B2 of USD 50.00 brought in from another set, whose
// rows carry no base amount (350.00 at the opening rate of 7.00).  The
// account's dollar page shows 1,040.00 after the editor's sum, the window's
// rebuild keeps it and the books open there once the set is enabled.
TEST_F(EnabledOpening, ForeignOpenItemsKeepTheirBaseAmountsIntoTheBooks) {
    ASSERT_TRUE(make(4)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(midyear::ChangeChartAccount(*db, "1123", [](basedata::AccountRecord& r) {
        r.classId = 1;
        r.trans = true;
        r.forCy = QStringLiteral("USD");
    }));
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    contacts::InitTransRecord r;
    r.acct = QStringLiteral("1123");
    r.cls = 1;
    r.obj = r.cust = QStringLiteral("C01");
    r.cy = QStringLiteral("USD");
    r.transId = QStringLiteral("B1");
    r.date = QDate(2024, 2, 10);
    r.serial = 1;
    r.exp = U("预付货款");
    r.debit = r.bal = Money::units(100);
    r.debitBase = r.balBase = r.baseCyBal = Money::units(690);
    ASSERT_EQ(contacts::SaveInitTrans(*db, r, nullptr), contacts::InitTransSaveOutcome::Saved);
    exchange::OpenItemRow imported;
    imported.acct = QStringLiteral("1123");
    imported.cls = 1;
    imported.obj = imported.cust = QStringLiteral("C02");
    imported.dept = imported.empl = QStringLiteral("*");
    imported.cy = QStringLiteral("USD");
    imported.transId = QStringLiteral("B2");
    imported.date = QDate(2024, 3, 5);
    imported.serial = 1;
    imported.debit = imported.bal = Money::units(50);
    ASSERT_TRUE(exchange::WriteOpenItems(*db, {imported}).ok());
    // 补充资料 on the account's dollar balance, closed with 确定.
    ASSERT_TRUE(opening::SumInitTransToBalances(*db, "1123", "USD")) << ui.prompts().join("|").toStdString();

    auto dollars = [&](const char* obj) {
        const opening::InitRows rows =
            opening::LoadInitRows(*db, "GLInitBal",
                                  "FAcctID = '1123' AND FObjID = ? AND (FClsID = 0) = (FObjID = '*') AND FCyID = 'USD'",
                                  {QString::fromLatin1(obj)})
                .valueOr({});
        QStringList out;
        for (const auto& [k, row] : rows)
            out << row.v[opening::kBalFor].toString(2) + '=' + row.v[opening::kBal].toString(2) + '/' +
                       row.v[opening::kDebit].toString(2);
        return out.join(' ').toStdString();
    };
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        SCOPED_TRACE(rebuild == 0 ? "summed by the editor" : "after the window's rebuild");
        EXPECT_EQ(dollars("C01"), "100.00=690.00/690.00");
        EXPECT_EQ(dollars("C02"), "50.00=350.00/350.00");
        EXPECT_EQ(dollars("*"), "150.00=1040.00/1040.00");
        ASSERT_TRUE(midyear::RebuildOpening(*db));
    }
    ASSERT_TRUE(midyear::TypeCells(*db, {K::Base}, {{"4001", 6, "1040"}, {"4001", 9, "1040"}}));
    ASSERT_TRUE(balancedTrial());
    ASSERT_TRUE(enable());
    EXPECT_EQ(amount("SELECT FBegBal FROM GLBal WHERE FPeriod = 4 AND FAcctID = '1123' AND FClsID = 0 AND "
                     "FObjID = '*' AND FCyID = 'USD' AND FBase = 1"),
              "1040.00");
    EXPECT_EQ(amount("SELECT FBegBal FROM GLBal WHERE FPeriod = 4 AND FAcctID = '1123' AND FClsID = 1 AND "
                     "FObjID = 'C01' AND FCyID = '*'"),
              "690.00");
}

}  // namespace
}  // namespace qb::test
