// The asset figures read from every window that shows them, with decimals
// and in whole units.  A card of 10,000.00 split 60/40 over two
// departments and an addition of 3,000.00 in period 1, an impairment
// provision of 500.40 on the card, two depreciation runs with the period
// between them posted and closed.  The depreciation of each period is worked
// out by hand (straight line over 60 periods: 166.67 a period, 167 in whole
// units; the addition from the period after its entry: 50.00), and compared
// with the balance rows, the depreciation voucher and the ledger, the asset
// and depreciation sub-ledger of every page (all assets, category,
// department, asset), the asset list, the depreciation table and its
// summary.
#include "tests/assets/asset_fixture.h"
#include "tests/assets/report_windows.h"

#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/impairment.h"
#include "assets/reports/asset_list.h"
#include "assets/reports/asset_subledger.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_scratch.h"
#include "assets/reports/fa_table_report.h"
#include "db/gloptions.h"
#include "db/scratch_db.h"
#include "voucher/voucher_handover.h"

#include <gtest/gtest.h>
#include <map>

namespace qb::assets {
namespace {

using test::u;

std::string T(Money m) {
    return m.toString(2).toStdString();
}

class AssetsCrossCheck : public test::FAReportFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FAReportFixture::SetUp();
        if (HasFatalFailure())
            return;
        whole = GetParam();
        scratch = db::TempDb();
        ASSERT_NE(scratch, nullptr);
        setPref("fCheckVch", false);
        if (whole)
            setPref("FVchNeedDecimal", false);
        addDepartment("03", u("销售部"));
        addDepartment("04", u("财务部"));
        ASSERT_TRUE(db::SetOption(QStringLiteral("FA_UseDevalue"), true));
        ui.clearRecords();
    }
    void TearDown() override {
        scratch = nullptr;
        FAReportFixture::TearDown();
    }
    Money money(const char* decimals, const char* units) const { return test::m(whole ? units : decimals); }
    // The sum of the money column the query selects, read row by row as
    // the column's type holds it (an aggregate loses the type).
    Money scalar(const QString& sql, const Params& params = {}) {
        auto q = db->prepare(sql);
        EXPECT_TRUE(q.ok()) << sql.toStdString();
        if (!q.ok())
            return Money();
        q->bindAll(params);
        Money sum;
        while (q->next().valueOr(false))
            sum += q->getMoney(0);
        return sum;
    }
    // The period's depreciation of the asset on its balance row.
    Money balanceDepr(int period, const char* asset) {
        return scalar("SELECT FDepr FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {period, QString::fromLatin1(asset)});
    }
    // The credit of the period's depreciation voucher on the accumulated
    // depreciation account, and the debits of its expense lines.
    std::pair<Money, Money> depreciationVoucher(int period) {
        return {scalar("SELECT FCredit FROM GLVch WHERE FPeriod = ? AND FModule = 'FD' AND FAcctID = '1698'",
                       {period}),
                scalar("SELECT FDebit FROM GLVch WHERE FPeriod = ? AND FModule = 'FD'", {period})};
    }
    // The period line's depreciation credit of every page of the
    // sub-ledger's scope over periods 1 to 2.
    std::map<std::string, Money> subLedgerPeriod(int scope, int period) {
        FAReportOptions o;
        o.scope = scope;
        o.startPeriod = 1;
        o.endPeriod = 2;
        EXPECT_TRUE(DeleteFAReportRows(*scratch, 9));
        const SubLedgerResult r = BuildAssetSubLedger(*db, *scratch, 9, true, o);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        SubLedgerReader reader(*db, *scratch, 9);
        std::map<std::string, Money> out;
        for (int i = 0; i < r.lines; ++i) {
            auto l = reader.line(i);
            if (!l || l->period != period || !l->exp.startsWith(u(kPeriodTotalText)))
                continue;
            out[l->navId.toStdString()] = l->creditDepr.value_or(Money());
        }
        return out;
    }

    bool whole = false;
    Db* scratch = nullptr;
};

TEST_P(AssetsCrossCheck, EveryWindowShowsTheDepreciationOfBothRunsAlike) {
    test::AssetPlan card;
    card.id = "A01";
    card.cost = "10000";
    card.departments = {{"03", 60}, {"04", 40}};
    addAsset(card);
    enableSet();
    addChartAccount("2202", u("应付账款"), 0);
    auto bought = SaveChangeMethod(*db, 0, 0, u("购入"), "2202", QString(), u("购入"));
    ASSERT_TRUE(bought.ok() && bought->saved);
    readChangeContext();
    {
        AssetChangeRecord r = additionOf(QStringLiteral("N1"), "3000", bought->id, 2);
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        ChangeBatch b = batchOf({r});
        ASSERT_TRUE(buildAndSave(b, ChangeMode::New, 0)) << ui.prompts().join("|").toStdString();
    }
    storeProvisions(p, {{"A01", "500.40"}});
    ASSERT_EQ(RunImpairmentVoucher(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    const Money provision = money("500.40", "500");
    EXPECT_EQ(T(scalar("SELECT FCredit FROM GLVch WHERE FPeriod = ? AND FModule = 'DV'", {p})),
              T(provision));

    // Period 1: the card alone (the addition depreciates from the next
    // period).  Period 2: both.
    const Money cardDepr = money("166.67", "167"), addedDepr = test::m("50");
    const Money hand[] = {cardDepr, cardDepr + addedDepr};
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    postAll();
    closePeriod();
    ASSERT_EQ(currentPeriod(), p + 1);
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    postAll();

    for (int period : {p, p + 1}) {
        SCOPED_TRACE(QStringLiteral("period %1").arg(period).toStdString());
        const Money expected = hand[period - p];
        EXPECT_EQ(T(balanceDepr(period, "A01") + balanceDepr(period, "N1")), T(expected)) << "balance rows";
        const auto [credit, debit] = depreciationVoucher(period);
        EXPECT_EQ(T(credit), T(expected)) << "the voucher's accumulated depreciation";
        EXPECT_EQ(T(debit), T(expected)) << "the voucher's expense lines";
        EXPECT_EQ(T(scalar("SELECT FCredit FROM GLBal WHERE FPeriod = ? AND FAcctID = '1698' AND "
                           "FClsID = 0 AND FObjID = '*' AND FCyID = '*'",
                           {period})),
                  T(expected))
            << "the ledger";
        // Department 03's share of the card's depreciation: 60 % (the
        // addition is department 01's), kept to the cent also where the
        // vouchers keep whole units (the reports round what they show).
        const Money first = money("100.00", "100.20");
        const auto byDept = subLedgerPeriod(2, period);
        const auto all = subLedgerPeriod(0, period);
        const auto byCategory = subLedgerPeriod(1, period);
        const auto byAsset = subLedgerPeriod(3, period);
        Money depts, categories, assets;
        for (const auto& [key, m] : byDept)
            depts += m;
        for (const auto& [key, m] : byCategory)
            categories += m;
        for (const auto& [key, m] : byAsset)
            assets += m;
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(T(all.begin()->second), T(expected)) << "all assets";
        EXPECT_EQ(T(categories), T(expected)) << "categories";
        EXPECT_EQ(T(assets), T(expected)) << "assets";
        EXPECT_EQ(T(depts), T(expected)) << "departments";
        ASSERT_TRUE(byAsset.count("A01"));
        EXPECT_EQ(T(byAsset.at("A01")), T(cardDepr));
        EXPECT_EQ(T(scalar("SELECT FDepr FROM FABalDept WHERE FPeriod = ? AND FAssetID = 'A01' AND FDeptID = '03'",
                           {period})),
                  T(first))
            << "the run's share";
        ASSERT_TRUE(byDept.count("03"));
            EXPECT_EQ(T(byDept.at("03")), T(first)) << "department 03";

        // The depreciation table and its summary of the period.
        FATableSettings s;
        s.currentPeriod = currentPeriod();
        s.keepDecimals = !whole;
        FAReportOptions o;
        o.deprPeriod = period;
        auto summary = BuildDepreciationSummary(*db, o, s);
        ASSERT_TRUE(summary);
        ASSERT_GE(summary->bodyRows(), 1);
        const QStringList total = summary->bodyText(summary->bodyRows() - 1, nullptr).split('|');
        EXPECT_EQ(total.value(0), u(kTotalText));
        bool found = false;
        for (const QString& cell : total)
            found = found || Money::parse(cell.trimmed()).value_or(Money()) == expected;
        EXPECT_TRUE(found) << "the summary's total names the period's depreciation: " << total.join("|").toStdString();
    }

    // The asset list at the end of period 2: accumulated depreciation of
    // both runs, net of the provision.
    FAReportOptions o;
    o.listPeriod = p + 1;
    o.listEnd = true;
    AssetList l;
    AssetListSettings s;
    s.currentPeriod = currentPeriod();
    QString error;
    ASSERT_TRUE(l.build(*db, o, {}, s, &error)) << error.toStdString();
    const QStringList total = l.totalRowText().split('|');
    EXPECT_EQ(Money::parse(total.value(15)).value_or(Money()), test::m("13000")) << total.join("|").toStdString();
    EXPECT_EQ(Money::parse(total.value(16)).value_or(Money()), hand[0] + hand[1]) << total.join("|").toStdString();
    EXPECT_EQ(T(scalar("SELECT FAccumDepr + FDepr FROM FABal WHERE FPeriod = ?", {p + 1})),
              T(hand[0] + hand[1]));
}

INSTANTIATE_TEST_SUITE_P(Units, AssetsCrossCheck, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WholeUnits" : "Decimals"; });

}  // namespace
}  // namespace qb::assets
