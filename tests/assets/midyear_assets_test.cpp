// The asset books of a set that starts in a later period of its year: an
// opening card with the year's earlier depreciation, entered through the
// opening card's save before enabling, read back on every page of the
// sub-ledger (all assets, by category, by department, by asset).
#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/opening_card.h"
#include "assets/reports/asset_list.h"
#include "assets/reports/asset_subledger.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_scratch.h"
#include "common/ui_service.h"
#include "db/glpref.h"
#include "db/scratch_db.h"
#include "opening/init_assets.h"
#include "period/period_close.h"
#include "period/posting_run.h"

#include <gtest/gtest.h>
#include <map>

namespace qb::assets {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class MidYearAssets : public test::AdminFixture {
protected:
    void TearDown() override {
        db::CloseScratchDatabase();
        test::AdminFixture::TearDown();
    }

    // The set started in period 4, its opening data typed; then a category
    // and the card of A01 (12,000, accumulated
    // depreciation 1,600 at the start of period 4 of which 600 this year,
    // 60/40 over D01 and D02), the opening data made to balance again, and
    // the set enabled.
    void makeSet() {
        test::MidYearOptions options;
        options.stage = test::MidYearStage::OpeningEntered;
        ASSERT_TRUE(test::MakeMidYearSet(path("midyear.AIS"), set, options));
        Db& d = *set.db;
        auto category = SaveCategory(d, 0, u("机器设备"), 1, 0);
        ASSERT_TRUE(category.ok() && category->saved);
        const CardContext ctx = ReadCardContext(d, true);
        ASSERT_EQ(ctx.period, 4);
        OpeningCard c;
        c.id = QStringLiteral("A01");
        c.name = u("车床");
        c.assetAcct = QStringLiteral("1601");
        c.deprAcct = QStringLiteral("1602");
        c.entryDate = QDate(2023, 6, 1);
        c.group = category->id;
        c.method = 1;
        c.life = 60;
        c.periods = 8;
        c.orgValService = c.orgVal = Money::units(12000);
        c.deprService = Money::units(1000);
        c.accumDepr = Money::units(1600);
        c.ytdDepr = Money::units(600);
        c.formularyType = 0;
        c.severalDepts = true;
        c.depts = {{QStringLiteral("D01"), 60, 60}, {QStringLiteral("D02"), 40, 40}};
        c.expense = {QStringLiteral("6601"), 0, QString(), 100};
        auto saved = SaveOpeningCard(d, c, ctx);
        ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
        // The opening window's asset page writes the cards into the asset
        // accounts; the year's depreciation so far is booked on 6601 and
        // carried to 4103, and the capital takes the difference.
        ASSERT_TRUE(opening::RefreshFAData(d, true).ok());
        using K = opening::InitPageKind;
        ASSERT_TRUE(test::midyear::TypeCells(d, {K::Base},
                                             {{"6601", 4, "600"},
                                              {"6601", 6, "600"},
                                              {"6601", 11, "600"},
                                              {"4103", 4, "3600"},
                                              {"4103", 9, "4400"},
                                              {"4001", 9, "35700"}}));
        ASSERT_TRUE(test::midyear::Enable(d));
        RegisterFAReportScratchTables();
        ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
        scratch = db::TempDb();
        ASSERT_NE(scratch, nullptr);
    }

    // The depreciation credits of the year-total line of each page at
    // period 4, by page key, of the periods `from` to 4.
    std::map<std::string, std::string> yearDepreciation(int scope, const QString& asset = {}, int from = 4) {
        FAReportOptions o;
        o.scope = scope;
        o.startPeriod = from;
        o.endPeriod = 4;
        o.startAsset = asset;
        EXPECT_TRUE(DeleteFAReportRows(*scratch, 11));
        const SubLedgerResult r = BuildAssetSubLedger(*set.db, *scratch, 11, true, o);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        SubLedgerReader reader(*set.db, *scratch, 11);
        std::map<std::string, std::string> out;
        for (int i = 0; i < r.lines; ++i) {
            auto l = reader.line(i);
            if (!l || l->period != 4 || l->exp != u(kYearTotalText))
                continue;
            out[l->navId.toStdString()] = l->creditDepr ? l->creditDepr->toString(2).toStdString() : "-";
        }
        return out;
    }

    test::MidYearSet set;
    Db* scratch = nullptr;
};

// 本年累计 of the sub-ledger holds the year's depreciation before the first
// period of use on every page: the asset's, the category's, each
// department's by its share, as the all-assets page has it from the ledger.
TEST_F(MidYearAssets, TheYearTotalsOfEveryPageHoldTheDepreciationBeforeTheStart) {
    makeSet();
    ASSERT_FALSE(HasFatalFailure());
    const std::string category = CategoryPageKey(int(set.db->scalar("SELECT FGroupID FROM FAGroup")->toInt())).toStdString();
    using Totals = std::map<std::string, std::string>;
    EXPECT_EQ(yearDepreciation(0), (Totals{{"All", "600.00"}}));
    EXPECT_EQ(yearDepreciation(3, QStringLiteral("A01")), (Totals{{"A01", "600.00"}}));
    EXPECT_EQ(yearDepreciation(1), (Totals{{category, "600.00"}}));
    EXPECT_EQ(yearDepreciation(2), (Totals{{"D01", "360.00"}, {"D02", "240.00"}}));

    // The period's depreciation on top, posted: 200, 60/40.
    ASSERT_EQ(RunDepreciation(*set.db, {}).end, RunEnd::Booked);
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    ASSERT_EQ(period::RunPosting(*set.db, request).outcome, period::PostingOutcome::Posted);
    EXPECT_EQ(yearDepreciation(0), (Totals{{"All", "800.00"}}));
    EXPECT_EQ(yearDepreciation(3, QStringLiteral("A01")), (Totals{{"A01", "800.00"}}));
    EXPECT_EQ(yearDepreciation(1), (Totals{{category, "800.00"}}));
    EXPECT_EQ(yearDepreciation(2), (Totals{{"D01", "480.00"}, {"D02", "320.00"}}));
    // Periods 1 to 4: the earlier movements are the category's and the
    // departments', no page of their own.
    EXPECT_EQ(yearDepreciation(1, {}, 1), (Totals{{category, "800.00"}}));
    EXPECT_EQ(yearDepreciation(2, {}, 1), (Totals{{"D01", "480.00"}, {"D02", "320.00"}}));
    EXPECT_EQ(yearDepreciation(0, {}, 1), (Totals{{"All", "800.00"}}));
}

// Two depreciation runs after the start, with period 4 posted and closed
// between them: the balance rows, the depreciation vouchers, the ledger of
// the accumulated depreciation and the sub-ledger's pages (all assets,
// category, departments 60/40, the asset) give the same figures: 200 a
// period (12,000 over 60 periods, straight line), the year 600 + 200 + 200.
TEST_F(MidYearAssets, TwoRunsAfterTheStartGiveOneFigureInEveryWindow) {
    makeSet();
    ASSERT_FALSE(HasFatalFailure());
    Db& d = *set.db;
    // 凭证过账前必须审核 off, as the system settings' save writes it.
    ASSERT_TRUE(db::SetPref(41, false));
    const std::string category = CategoryPageKey(int(d.scalar("SELECT FGroupID FROM FAGroup")->toInt())).toStdString();
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    ASSERT_EQ(RunDepreciation(d, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(period::RunPosting(d, request).outcome, period::PostingOutcome::Posted);
    ui.answer(common::MsgResult::Yes);  // the period-end tasks not done
    ASSERT_EQ(period::ClosePeriod(d), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    ASSERT_EQ(d.scalar("SELECT FCurrPeriod FROM GLPref")->toInt(), 5);
    ASSERT_EQ(RunDepreciation(d, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(period::RunPosting(d, request).outcome, period::PostingOutcome::Posted);

    auto money = [&](const QString& sql, const Params& params) {
        auto q = d.prepare(sql);
        EXPECT_TRUE(q.ok());
        if (!q.ok())
            return std::string("-");
        q->bindAll(params);
        Money sum;
        while (q->next().valueOr(false))
            sum += q->getMoney(0);
        return sum.toString(2).toStdString();
    };
    for (const int p : {4, 5}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(money("SELECT FDepr FROM FABal WHERE FPeriod = ? AND FAssetID = 'A01'", {p}), "200.00");
        EXPECT_EQ(money("SELECT FCredit FROM GLVch WHERE FPeriod = ? AND FModule = 'FD' AND FAcctID = '1602'", {p}),
                  "200.00");
        EXPECT_EQ(money("SELECT FCredit FROM GLBal WHERE FPeriod = ? AND FAcctID = '1602' AND FClsID = 0 AND "
                        "FObjID = '*' AND FCyID = '*'",
                        {p}),
                  "200.00");
    }
    EXPECT_EQ(money("SELECT FYtdCredit FROM GLBal WHERE FPeriod = 5 AND FAcctID = '1602' AND FClsID = 0 AND "
                    "FObjID = '*' AND FCyID = '*'",
                    {}),
              "1000.00");

    // The sub-ledger's year totals at period 5, over periods 4-5 and 1-5.
    auto yearAt5 = [&](int scope, int from) {
        FAReportOptions o;
        o.scope = scope;
        o.startPeriod = from;
        o.endPeriod = 5;
        EXPECT_TRUE(DeleteFAReportRows(*scratch, 12));
        const SubLedgerResult r = BuildAssetSubLedger(d, *scratch, 12, true, o);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        SubLedgerReader reader(d, *scratch, 12);
        std::map<std::string, std::string> out;
        for (int i = 0; i < r.lines; ++i) {
            auto l = reader.line(i);
            if (!l || l->period != 5 || l->exp != u(kYearTotalText))
                continue;
            out[l->navId.toStdString()] = l->creditDepr ? l->creditDepr->toString(2).toStdString() : "-";
        }
        return out;
    };
    using Totals = std::map<std::string, std::string>;
    for (const int from : {4, 1}) {
        SCOPED_TRACE(from);
        EXPECT_EQ(yearAt5(0, from), (Totals{{"All", "1000.00"}}));
        EXPECT_EQ(yearAt5(1, from), (Totals{{category, "1000.00"}}));
        EXPECT_EQ(yearAt5(2, from), (Totals{{"D01", "600.00"}, {"D02", "400.00"}}));
        EXPECT_EQ(yearAt5(3, from), (Totals{{"A01", "1000.00"}}));
    }
}

}  // namespace
}  // namespace qb::assets
