// The item-balance dialog's save on a set made by CreateAccountSet: a line
// removed from the dialog takes its figures with it, in its all-currency row
// and its quantities as well as in the currency saved, and the account's
// rows say what the remaining lines say, on the pages the window shows right
// after the save and after its rebuild and enabling.
#include "tests/opening/opening_set_fixture.h"

#include "basedata/item_maintenance.h"
#include "opening/init_item_balance.h"
#include "opening/init_item_grid.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using midyear::U;

class ItemBalanceLines : public OpeningSetFixture {
protected:
    static opening::ItemBalLine line(int cls, const char* obj, double bal, double qty = 0, double balFor = 0) {
        opening::ItemBalLine l;
        l.cls = cls;
        l.obj = QString::fromLatin1(obj);
        l.balFor = *Money::fromDouble(balFor != 0 ? balFor : bal);
        l.bal = *Money::fromDouble(bal);
        l.qtyBal = qty;
        return l;
    }
    bool save(const char* acct, const char* cy, const std::vector<opening::ItemBalLine>& lines) {
        const opening::ItemBalSaveResult r =
            opening::SaveItemBalances(*db, QString::fromLatin1(acct), QString::fromLatin1(cy), lines);
        return r.saved && r.skipped.isEmpty();
    }
    // The stored row as "balance/quantity" (the base balance, and the
    // quantity its all-currency row keeps), debit-positive; "-" when missing.
    std::string row(const char* acct, int cls, const char* obj, const char* cy) {
        const opening::InitRows rows =
            opening::LoadInitRows(*db, "GLInitBal", "FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ?",
                                  {QString::fromLatin1(acct), cls, QString::fromLatin1(obj), QString::fromLatin1(cy)})
                .valueOr({});
        if (rows.empty())
            return "-";
        const opening::InitRow& r = rows.begin()->second;
        return QStringLiteral("%1/%2").arg(r.v[opening::kBal].toString(2)).arg(r.v[opening::kBalFor].toDouble()).toStdString();
    }
    // The balance of the account's row on a page of the window, debit-positive.
    std::string pageBalance(const opening::InitPageRequest& request, const char* acct) {
        const opening::InitPage page = opening::RefreshInitPage(*db, request);
        for (const opening::InitPageRow& r : page.rows)
            if (r.key.acct == QLatin1String(acct))
                return r.row.v[opening::kBal].toString(2).toStdString();
        return "no row";
    }
};

// 2203 预收账款 (a credit account) kept by customer: C01 of 100 and C02 of 40
// saved, then C01's line removed.  140502, kept in all currencies with
// quantities by department: D01 with 10 dollars, then D01 of 100 (7 件) and
// D02 of 40 (3 件) in RMB, then D01's RMB line removed: D01 keeps its dollars
// and loses its quantity.
TEST_F(ItemBalanceLines, ARemovedLineKeepsNothingOfItsFigures) {
    ASSERT_TRUE(make(1)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(midyear::ChangeChartAccount(*db, "2203", [](basedata::AccountRecord& r) { r.classId = 1; }));
    ASSERT_TRUE(midyear::RebuildOpening(*db));

    // Credit balances are typed positive on a credit account.
    ASSERT_TRUE(save("2203", "RMB", {line(1, "C01", 100), line(1, "C02", 40)}));
    EXPECT_EQ(row("2203", 1, "C01", "*"), "-100.00/0");
    ASSERT_TRUE(save("2203", "RMB", {line(1, "C02", 40)}));
    EXPECT_EQ(row("2203", 1, "C01", "RMB"), "0.00/0");
    EXPECT_EQ(row("2203", 1, "C01", "*"), "0.00/0");
    EXPECT_EQ(row("2203", 0, "*", "RMB"), "-40.00/-40");
    EXPECT_EQ(row("2203", 0, "*", "*"), "-40.00/0");

    ASSERT_TRUE(save("140502", "USD", {line(2, "D01", 70, 7, 10)}));
    ASSERT_TRUE(save("140502", "RMB", {line(2, "D01", 100, 7), line(2, "D02", 40, 3)}));
    EXPECT_EQ(row("140502", 2, "D01", "*"), "170.00/7");
    EXPECT_EQ(row("140502", 0, "*", "*"), "210.00/10");
    ASSERT_TRUE(save("140502", "RMB", {line(2, "D02", 40, 3)}));
    EXPECT_EQ(row("140502", 2, "D01", "RMB"), "0.00/0");
    EXPECT_EQ(row("140502", 2, "D01", "*"), "70.00/0");
    EXPECT_EQ(row("140502", 2, "D01", "USD"), "70.00/10");
    EXPECT_EQ(row("140502", 0, "*", "*"), "110.00/3");
    EXPECT_EQ(row("1405", 0, "*", "*"), "110.00/3");

    // What the window shows right after the save, and after its rebuild.
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        SCOPED_TRACE(rebuild == 0 ? "after the save" : "after the rebuild");
        EXPECT_EQ(pageBalance({K::Base}, "2203"), "-40.00");
        EXPECT_EQ(pageBalance({K::Combined}, "2203"), "-40.00");
        EXPECT_EQ(pageBalance({K::Combined}, "140502"), "110.00");
        EXPECT_EQ(quantityPage("140502"), "0/0/3");
        auto grid = opening::LoadItemBalanceGrid(*db, "140502", "RMB", true);
        ASSERT_TRUE(grid.ok());
        QStringList items;
        for (const opening::ItemGridLine& g : grid->lines)
            items << QStringLiteral("%1:%2:%3").arg(g.obj).arg(g.value[9]).arg(g.value[11]);
        EXPECT_EQ(items.join(' ').toStdString(), "D02:40:3");
        ASSERT_TRUE(midyear::RebuildOpening(*db));
    }
    // Balanced by the capital, the set is enabled: the quantity books hold
    // D02's quantity only, D01 its amount without one.
    ASSERT_TRUE(midyear::TypeCells(*db, {K::Base}, {{"4001", 9, "70"}}));
    ASSERT_TRUE(midyear::Enable(*db)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(quantityLedger(1, 1), "140502/* 3,0,0,3 | 140502/D01 0,0,0,0 | 140502/D02 3,0,0,3");
    EXPECT_EQ(detailOpening("140502"), 3);
}

// An account kept by customers and departments together: each class breaks
// the whole balance down, so the account's row right after the save is one
// class's total, as the rebuild makes it, not the two added.
TEST_F(ItemBalanceLines, AnAccountOfTwoClassesHoldsOneClasssTotal) {
    ASSERT_TRUE(make(1)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    ASSERT_TRUE(save("122101", "RMB",
                     {line(1, "C01", 500), line(1, "C02", 300), line(2, "D01", 600), line(2, "D02", 200)}));
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        SCOPED_TRACE(rebuild == 0 ? "after the save" : "after the rebuild");
        EXPECT_EQ(row("122101", 0, "*", "RMB"), "800.00/800");
        EXPECT_EQ(row("122101", 0, "*", "*"), "800.00/0");
        EXPECT_EQ(row("122101", 1, "*", "*"), "800.00/0");
        EXPECT_EQ(row("122101", 2, "*", "RMB"), "800.00/800");
        EXPECT_EQ(pageBalance({K::Base}, "1221"), "800.00");
        ASSERT_TRUE(midyear::RebuildOpening(*db));
    }
}

// A customer added to the list while the window is open (another
// workstation, or the item picker's 新增) has no opening rows until the
// next rebuild.  Its line in the dialog is stored all the same: 1122 holds
// C01's 100.00 and the new C03's 300.00, and the dialog shows C03 again.
TEST_F(ItemBalanceLines, ALineOfAnItemAddedSinceTheRebuildIsStored) {
    ASSERT_TRUE(make(4)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    basedata::ItemRecord c03;
    c03.classId = 1;
    c03.code = QStringLiteral("C03");
    c03.name = U("华北公司");
    ASSERT_TRUE(basedata::AddItem(*db, c03).ok());
    ASSERT_EQ(row("1122", 1, "C03", "RMB"), "-");
    ASSERT_TRUE(save("1122", "RMB", {line(1, "C01", 100), line(1, "C03", 300)}));
    EXPECT_EQ(row("1122", 1, "C03", "RMB"), "300.00/300");
    EXPECT_EQ(row("1122", 1, "C03", "*"), "300.00/0");
    EXPECT_EQ(row("1122", 0, "*", "RMB"), "400.00/400");
    EXPECT_EQ(pageBalance({K::Base}, "1122"), "400.00");
    auto grid = opening::LoadItemBalanceGrid(*db, "1122", "RMB", true);
    ASSERT_TRUE(grid.ok());
    QStringList lines;
    for (const opening::ItemGridLine& g : grid->lines)
        lines << QStringLiteral("%1:%2").arg(g.obj).arg(g.value[9]);
    EXPECT_EQ(lines.join(' ').toStdString(), "C01:100 C03:300");
    ASSERT_TRUE(midyear::RebuildOpening(*db));
    EXPECT_EQ(row("1122", 0, "*", "RMB"), "400.00/400");
}

}  // namespace
}  // namespace qb::test
