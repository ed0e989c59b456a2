// 冲销: the reversing copy the entry window makes of a stored voucher, on a
// set of the period-end fixture (accounts and items through the base-data
// editors' rules, vouchers through the store, posted by the posting run).

#include "db/gloptions.h"
#include "period/period_end/pnl_schemes.h"
#include "period/period_end/pnl_transfer.h"
#include "period/period_end/rate_adjustment_run.h"
#include "tests/period/period_end_fixture.h"
#include "tests/support/query_rows.h"
#include "tests/voucher/voucher_window.h"
#include "voucher/frmVoucher.h"

namespace qb::test {
namespace {

using voucher::frmVoucher;
namespace VoucherMode = voucher::VoucherMode;

class ReversingVoucherTest : public PeriodEndFixture {
protected:
    void TearDown() override {
        CloseVoucherWindow(w);
        PeriodEndFixture::TearDown();
    }
    QString rowsOf(const QString& sql, const Params& params = {}) {
        return QueryRows(*db, sql, params).join('\n');
    }
    // The item breakdown of the module entries of group 转's voucher.
    QString details(int number) {
        return rowsOf(QStringLiteral("SELECT v.FAcctID, d.FClsID, d.FObjID, d.FFcyAmt, d.FAmt FROM GLVchDetail d "
                                     "JOIN GLVch v ON v.FID = d.FID WHERE v.FGroup = ? AND v.FNum = ? ORDER BY 1, 2, 3"),
                      {u("转"), number});
    }
    // The 冲销 of 转-`number` as the journal opens it, saved as the window saves.
    void reverse(int number) {
        OpenVoucherWindow(w, *db, {VoucherMode::Reverse, 1, u("转"), number});
        ui.clearRecords();
        w->runTool("Save");
        ASSERT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
        CloseVoucherWindow(w);
    }

    std::unique_ptr<frmVoucher> w;
};

// The copy of a profit-and-loss transfer keeps its module code and takes
// its item breakdown with the signs turned, so posting it gives every
// department its balance back, not the account total alone.
TEST_F(ReversingVoucherTest, AReversedTransferTakesItsItemBreakdownWithItsSignsTurned) {
    addItem(2, "D01", u("部门一"));
    addItem(2, "D02", u("部门二"));
    // Kept by departments among the classes of a several-class account:
    // its transfer entry carries the departments in its breakdown.
    changeAccount("6601", [](basedata::AccountRecord& a) {
        a.classId = 0;
        a.multiClass = true;
        a.department = true;
    });
    for (const auto& [department, amount] : {std::pair{"D01", 70}, std::pair{"D02", 50}}) {
        auto e = entry("6601", Money::units(amount), {});
        e.FDeptID = QString::fromLatin1(department);
        voucher({e, entry("1001", {}, Money::units(amount))});
    }
    post();
    period::PnlTransferRequest r;
    r.summary = u("结转本期损益");
    r.group = u("转");
    r.earnAccount = u("4103");
    r.mapping = period::MappingOf(*period::DefaultTransferMapping(*db, r.earnAccount));
    ASSERT_EQ(period::TransferProfitAndLoss(*db, r).outcome, period::RunOutcome::Done)
        << ui.prompts().join("|").toStdString();
    post();
    const QString balances = QStringLiteral("SELECT FClsID, FObjID, FEndBal FROM GLBal WHERE FPeriod = 1 AND "
                                            "FAcctID = '6601' AND FCyID = 'RMB' AND FBase = 0 ORDER BY 1, 2");
    ASSERT_EQ(rowsOf(balances).toStdString(), "0|*|0.0000\n2|*|0.0000\n2|D01|0.0000\n2|D02|0.0000");
    ASSERT_EQ(details(1).toStdString(), "6601|2|D01|70.0000|70.0000\n6601|2|D02|50.0000|50.0000");

    reverse(1);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT FAcctID, FDebit, FCredit, FModule FROM GLVch WHERE FGroup = ? AND "
                                    "FNum = 2 ORDER BY FEntryID"),
                     {u("转")})
                  .toStdString(),
              "4103|-120.0000|0.0000|GL\n6601|0.0000|-120.0000|GL");
    EXPECT_EQ(details(2).toStdString(), "6601|2|D01|-70.0000|-70.0000\n6601|2|D02|-50.0000|-50.0000");
    post();
    EXPECT_EQ(rowsOf(balances).toStdString(), "0|*|120.0000\n2|*|120.0000\n2|D01|70.0000\n2|D02|50.0000");
}

// The same for the rate adjustment's voucher: its entry on a bank account
// kept by departments splits the adjustment by department.
TEST_F(ReversingVoucherTest, AReversedRateAdjustmentTakesItsItemBreakdownWithItsSignsTurned) {
    addItem(2, "D01", u("部门一"));
    addItem(2, "D02", u("部门二"));
    addCurrency("USD", 7.0);
    addSubAccount("1002", "100202", u("美元户"));
    changeAccount("100202", [](basedata::AccountRecord& a) {
        a.forCy = "USD";
        a.rateAdj = true;
        a.classId = 0;
        a.multiClass = true;
        a.department = true;
    });
    for (const auto& [department, amount] : {std::pair{"D01", 100}, std::pair{"D02", 50}}) {
        auto e = foreign("100202", "USD", 7.0, Money::units(amount), true, Money::units(7 * amount));
        e.FDeptID = QString::fromLatin1(department);
        voucher({e, entry("1001", {}, Money::units(7 * amount))});
    }
    post();
    period::RateAdjustmentRequest r;
    r.rates = {{"USD", 7.2}};
    r.exchangeAccount = "6603";
    r.group = u("转");
    r.summary = u("结转汇兑损益");
    ASSERT_EQ(period::AdjustExchangeRates(*db, r).outcome, period::RunOutcome::Done)
        << ui.prompts().join("|").toStdString();
    post();
    const QString balances = QStringLiteral("SELECT FClsID, FObjID, FEndBal FROM GLBal WHERE FPeriod = 1 AND "
                                            "FAcctID = '100202' AND FCyID = 'USD' AND FBase = 1 ORDER BY 1, 2");
    ASSERT_EQ(rowsOf(balances).toStdString(), "0|*|1080.0000\n2|*|1080.0000\n2|D01|720.0000\n2|D02|360.0000");
    // The breakdown as the run signs it; the copy carries the opposite.
    ASSERT_EQ(details(1).toStdString(), "100202|2|D01|0.0000|-20.0000\n100202|2|D02|0.0000|-10.0000");

    reverse(1);
    EXPECT_EQ(details(2).toStdString(), "100202|2|D01|0.0000|20.0000\n100202|2|D02|0.0000|10.0000");
    post();
    EXPECT_EQ(rowsOf(balances).toStdString(), "0|*|1050.0000\n2|*|1050.0000\n2|D01|700.0000\n2|D02|350.0000");
}

}  // namespace
}  // namespace qb::test
