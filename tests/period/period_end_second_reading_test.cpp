// The period-end vouchers read again from the user's side: the roads into
// the exchange-rate adjustment agree with what its run refuses, on sets
// made by CreateAccountSet with vouchers the store saved and posting posted.
#include "tests/period/period_end_fixture.h"

#include "common/ui_service.h"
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

}  // namespace
}  // namespace qb::period
