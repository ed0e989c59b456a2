// The books of a set just enabled against the opening data they were made
// from, on sets made by CreateAccountSet and started in period 4: what the
// opening window and its dialogs show before enabling is what the first
// period shows after it.
#include "tests/opening/opening_set_fixture.h"
#include "tests/support/quiet_enabling.h"

#include "assets/code_tables.h"
#include "assets/opening_card.h"
#include "opening/init_assets.h"
#include "opening/init_enable.h"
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

}  // namespace
}  // namespace qb::test
