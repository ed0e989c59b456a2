// The fixed-asset page: category figures of older and new cards and the
// fixed-asset accounts' opening balances rewritten from them.
#include "tests/voucher/store_fixture.h"

#include "opening/init_assets.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class InitAssets : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        setPref("FCurrPeriod", 4);
        for (const char* sql :
             {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')", "DELETE FROM GLInitBal",
              "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup) VALUES "
              "('1696', 'A', 1, 0, 'D', 100), ('169601', 'A1', 2, 1, 'D', 100), ('1697', 'D', 1, 1, 'C', 100), "
              "('1698', 'V', 1, 1, 'C', 100)",
              "UPDATE GLPref SET FAssetAc = '1696', FDeprAc = '1697', FDevalueAc = '1698'",
              "INSERT OR REPLACE INTO FAGroup (FGroupID, FGroupName) VALUES (1, '房屋')"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        // Typed earlier into the accounts: the refresh overwrites it.
        for (const char* acct : {"1696", "169601", "1697", "1698"}) {
            InitRow junk;
            junk.v[kBal] = Money::units(77);
            junk.v[kYTD] = Money::units(5);
            ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {acct, 0, "*", "RMB"}, junk).ok());
        }
    }
    void card(const char* id, const char* service, double orgService, double org, double accDepr, double debitOrg,
              double ytdDepr) {
        auto r = db->exec("INSERT INTO FACard (FAssetID, FAssetName, FServiceDate, FOrgValService, FDeprService, "
                          "FAssetAcID, FDeprAcID, FDevalueAcID) VALUES (?, ?, ?, ?, 0, '169601', '1697', '')",
                          {u(id), u(id), u(service), *Money::fromDouble(orgService)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        r = db->exec("INSERT INTO FABal (FPeriod, FAssetID, FGroupID, FOrgVal, FAccumDepr, FAccumDevalue) "
                     "VALUES (4, ?, 1, ?, ?, 0)",
                     {u(id), *Money::fromDouble(org), *Money::fromDouble(accDepr)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        r = db->exec("INSERT INTO FAInitBal (FAssetID, FYtdDepr, FDebitOrg, FCreditOrg, FDebitDepr, FCreditDepr, "
                     "FYtdDevalue) VALUES (?, ?, ?, 0, 0, 0, 0)",
                     {u(id), *Money::fromDouble(ytdDepr), *Money::fromDouble(debitOrg)});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // "debit,credit,bal,debitFor,creditFor,balFor,ytd" of the account row, "-" when missing.
    QString row(const QString& acct, const QString& cy = "RMB") {
        const InitRows rows =
            LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND FCyID = ?", {acct, cy})
                .value();
        if (rows.empty())
            return "-";
        const InitRow& r = rows.begin()->second;
        QStringList s;
        for (InitColumn c : {kDebit, kCredit, kBal, kDebitFor, kCreditFor, kBalFor, kYTD})
            s << r.v[c].toString(0);
        return s.join(',');
    }
};

TEST_F(InitAssets, OlderAndNewCardsGiveTheCategoryFiguresAndTheAccountBalances) {
    card("A1", "2023-05-01", 0, 1000, 300, 100, 30);  // older card
    card("A2", "2024-02-10", 500, 500, 20, 0, 20);    // in service this year
    auto page = RefreshFAData(*db, true);
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page->categories.size(), 1u);
    const InitAssetCategory& cat = page->categories[0];
    EXPECT_EQ(cat.name, u("房屋"));
    EXPECT_EQ(cat.count, 2);
    const std::pair<AssetFigure, int> want[] = {{kOrgYear, 900},  {kOrgDebit, 600},  {kOrgOpen, 1500},
                                                {kDeprYear, 270}, {kDeprCredit, 50}, {kDeprOpen, 320}};
    for (const auto& [f, v] : want)
        EXPECT_EQ(cat.figures[f], Money::units(v)) << f;
    EXPECT_EQ(page->cards[1].figures[kOrgYear], Money());  // a new card has no year opening
    EXPECT_EQ(page->bodyRows(), 2 + 1 + 1);
    EXPECT_EQ(page->total[kOrgYear], Money::units(900));

    // The card's own accounts (For columns equal the base ones), the
    // first-level totals; the year-to-date column is left alone.
    EXPECT_EQ(row("169601"), "600,0,1500,600,0,1500,5");
    EXPECT_EQ(row("169601", "*"), "600,0,1500,600,0,1500,0");
    EXPECT_EQ(row("1697"), "0,50,-320,0,50,-320,5");
    EXPECT_EQ(row("1696"), "600,0,1500,0,0,0,5");
    EXPECT_EQ(row("1698"), "0,0,0,0,0,0,5");
}

// Without any opening card the page shows nothing and writes nothing: the
// balances typed into the fixed-asset accounts stay (a set that keeps no
// cards enters them on the base page).
TEST_F(InitAssets, NoCardsLeaveTheFixedAssetAccountsAsTyped) {
    auto page = RefreshFAData(*db, true);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->bodyRows(), 0);
    for (const char* acct : {"1696", "1697", "1698"}) {
        EXPECT_EQ(row(acct), "0,0,77,0,0,0,5") << acct;
        EXPECT_EQ(row(acct, "*"), "-") << acct;
    }
}

TEST_F(InitAssets, WithoutDepreciationTheFirstLevelAccountKeepsTheCardsShare) {
    card("A1", "2023-05-01", 0, 1000, 300, 0, 0);
    ASSERT_TRUE(RefreshFAData(*db, false).ok());
    EXPECT_EQ(row("1697"), "0,0,-300,0,0,-300,5");  // written by the card itself
}

// A card's impairment account outside the set's impairment account (or in
// a set that names none) holds the card's figures however often the page
// is refreshed: each refresh writes them afresh instead of adding them again.
TEST_F(InitAssets, ACardAccountOutsideTheSpecialAccountsIsNotAddedAgainAtEachRefresh) {
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup) VALUES "
                         "('1699', 'W', 1, 0, 'C', 100), ('169901', 'W1', 2, 1, 'C', 100)")
                    .ok());
    struct Case {
        const char* name;
        const char* setDevalue;   // the set's impairment account
        const char* cardDevalue;  // the card's
    } cases[] = {{"outside_the_sets_account", "1698", "169901"}, {"set_names_none", "", "1698"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* sql : {"DELETE FROM FACard", "DELETE FROM FABal", "DELETE FROM FAInitBal"})
            ASSERT_TRUE(db->exec(u(sql)).ok());
        ASSERT_TRUE(db->exec("UPDATE GLPref SET FDevalueAc = ?", {u(c.setDevalue)}).ok());
        card("A1", "2023-05-01", 0, 1000, 300, 0, 0);
        ASSERT_TRUE(db->exec("UPDATE FACard SET FDevalueAcID = ?", {u(c.cardDevalue)}).ok());
        ASSERT_TRUE(db->exec("UPDATE FABal SET FAccumDevalue = 100").ok());
        for (int refresh = 1; refresh <= 3; ++refresh) {
            ASSERT_TRUE(RefreshFAData(*db, true).ok());
            EXPECT_EQ(row(c.cardDevalue, "*"), "0,0,-100,0,0,-100,0") << refresh;
            EXPECT_EQ(row("169601", "*"), "0,0,1000,0,0,1000,0") << refresh;
        }
    }
}

TEST_F(InitAssets, DeletingACardTakesItsRows) {
    card("A1", "2023-05-01", 0, 1000, 300, 0, 0);
    ASSERT_TRUE(DeleteInitAssetCard(*db, "A1").ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAInitBal"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FPeriod = 4"), 0);
}

}  // namespace
}  // namespace qb::opening
