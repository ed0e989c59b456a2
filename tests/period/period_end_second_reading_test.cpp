// The period-end vouchers read again from the user's side: the roads into
// the exchange-rate adjustment agree with what its run refuses, on sets
// made by CreateAccountSet with vouchers the store saved and posting posted.
#include "tests/period/period_end_fixture.h"

#include "common/ui_service.h"
#include "db/gloptions.h"
#include "tests/support/query_rows.h"
#include "period/period_end/period_end_support.h"
#include "period/period_end/rate_adjustment_run.h"
#include "period/period_end/wizRateAdj.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::period {
namespace {

using test::u;

Money m(const char* text) {
    return *Money::parse(QString::fromLatin1(text));
}

class PeriodEndSecondReading : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        addCurrency("USD", 7.0);
        addSubAccount("1002", "100202", u("美元户"));
        changeAccount("100202", [](basedata::AccountRecord& a) {
            a.forCy = "USD";
            a.rateAdj = true;
        });
        voucher({foreign("100202", "USD", 7.0, m("1000"), true, m("7000")), entry("1001", {}, m("7000"))});
        post();
    }

    RateAdjustmentRequest request(double rate) {
        RateAdjustmentRequest r;
        r.rates = {{"USD", rate}};
        r.exchangeAccount = "6603";
        r.group = u("转");
        r.summary = u("结转汇兑损益");
        return r;
    }
};

// A voided adjustment voucher keeps its rates while it may be restored, and
// the run refuses to adjust again: the wizard says so when it is opened,
// instead of letting the user go through its four pages to be refused at
// 完成.  Once the voucher is gone for good the wizard opens again.
TEST_F(PeriodEndSecondReading, TheAdjustmentWizardRefusesToOpenOverAVoidedAdjustmentAsTheRunDoes) {
    const RateAdjustmentResult first = AdjustExchangeRates(*db, request(7.1));
    ASSERT_EQ(first.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    // A later voucher of the group: deleting the adjustment voids it.
    voucher::VoucherHeader later = header(first.group, 0);
    later.FDate = QDate(2024, 1, 20);
    std::vector<voucher::VoucherEntry> e{entry("1001", m("5"), {}), entry("6603", {}, m("5"))};
    ASSERT_EQ(save(voucher::VoucherMode::New, later, e), 0) << ui.prompts().join("|").toStdString();
    const int laterNumber = int(count("SELECT max(FNum) FROM GLVch WHERE FPeriod = 1 AND FGroup = ?", {first.group}));
    ASSERT_GT(laterNumber, first.number);
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, first.group, first.number, true, false, true, false))
        << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(voucher::IsVoucherVoided(*db, 1, first.group, first.number));

    // What the run answers, and what the wizard's opening must answer too.
    ui.clearRecords();
    EXPECT_EQ(AdjustExchangeRates(*db, request(7.2)).outcome, RunOutcome::Refused);
    EXPECT_EQ(ui.prompts(), QStringList({u(kRateAdjRerunText)}));
    ui.clearRecords();
    EXPECT_FALSE(wizRateAdj::mayOpen(*db));
    EXPECT_EQ(ui.prompts(), QStringList({u(kRateAdjRerunText)}));

    // Deleted for good (the later voucher first, then the voided one).
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, first.group, laterNumber, true, false, true, false))
        << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, first.group, first.number, true, false, true, false))
        << ui.prompts().join("|").toStdString();
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'RA'"), 0);
    ui.clearRecords();
    EXPECT_TRUE(wizRateAdj::mayOpen(*db)) << ui.prompts().join("|").toStdString();
}

// A set that keeps no decimals: the breakdown of a multi-class account's
// adjustment over its customers is in whole units, the last customer taking
// what the rounding left, as the entry itself is, whichever way the option
// splits it (by balance share, the customers' rows came to 3.33, 3.33 and
// 3.34 of a whole-unit entry of 10).
TEST_F(PeriodEndSecondReading, WholeUnitAdjustmentSplitsItsItemsInWholeUnits) {
    setPref("FVchNeedDecimal", false);
    for (const char* c : {"C01", "C02", "C03"})
        addItem(1, QString::fromLatin1(c), QString::fromLatin1(c));
    changeAccount("1122", [](basedata::AccountRecord& a) {
        a.group = 101;
        a.classId = 0;
        a.multiClass = true;
        a.customer = true;
        a.trans = false;
        a.forCy = "USD";
        a.rateAdj = true;
    });
    for (const char* customer : {"C01", "C02", "C03"}) {
        voucher::VoucherEntry e = foreign("1122", "USD", 7, m("100"), true, m("700"));
        e.FCustID = QString::fromLatin1(customer);
        voucher({e, entry("1001", {}, m("700"))});
    }
    post();
    for (bool byItem : {true, false}) {
        SCOPED_TRACE(byItem ? "by item difference" : "by balance share");
        ASSERT_TRUE(db::SetOption("GL_MultiClsAccuAdjER", byItem));
        ui.clearRecords();
        // 300 dollars at 7.0333: 2110 against 2100 on the books.
        const RateAdjustmentResult r = AdjustExchangeRates(*db, request(7.0333));
        ASSERT_EQ(r.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(test::QueryRows(*db,
                                  QStringLiteral("SELECT v.FCredit, d.FClsID, d.FObjID, d.FAmt FROM GLVchDetail d "
                                                 "JOIN GLVch v ON v.FID = d.FID WHERE v.FModule = 'RA' AND "
                                                 "v.FAcctID = '1122' AND v.FNum = ? ORDER BY 2, 3"),
                                  {r.number})
                      .join('\n')
                      .toStdString(),
                  "-10.0000|1|C01|-3.0000\n-10.0000|1|C02|-3.0000\n-10.0000|1|C03|-4.0000");
        ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, r.group, r.number, true, false, true, false));
    }
}

}  // namespace
}  // namespace qb::period
